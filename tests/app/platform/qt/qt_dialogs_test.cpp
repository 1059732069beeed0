#include "platform/qt/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "qt_app.h"

namespace tw::platform {
namespace {

// Answers the next modal dialog from inside the event loop, as a user
// would, so exec() returns at once.
template <typename D>
void AnswerNext(std::function<void(D*)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    answer(d);
  });
}

TEST(QtDialogs, PatternsMatchIgnoringLetterCase) {
  EXPECT_EQ(CaseInsensitivePattern("*.bmp"), "*.[bB][mM][pP]");
  EXPECT_EQ(CaseInsensitivePattern("*.*"), "*.*");
  EXPECT_EQ(CaseInsensitivePattern("[ab]*.x1"), "[ab]*.[xX]1");
  EXPECT_EQ(CaseInsensitivePattern(QString::fromUtf16(u"絵*.ｂ")), QString::fromUtf16(u"絵*.[ｂＢ]"));

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* n : {"a.BMP", "b.bmp", "c.Bmp", "d.png", "e.bmpx"}) {
    QFile f(dir.filePath(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const std::vector<FileFilter> filters = ParseFilterList(std::u16string(u"Bitmap\0*.bmp\0", 13));
  const QStringList names = QtNameFilters(filters);
  ASSERT_EQ(names.size(), 1);
  EXPECT_EQ(names[0], "Bitmap (*.[bB][mM][pP])");
  // Even a case-sensitive listing finds every spelling.
  const QStringList found = QDir(dir.path()).entryList(QStringList{CaseInsensitivePattern("*.bmp")},
                                                       QDir::Files | QDir::CaseSensitive, QDir::Name);
  EXPECT_EQ(found, (QStringList{"a.BMP", "b.bmp", "c.Bmp"}));
}

TEST(QtDialogs, FileDialogTakesTheRequestAndReturnsTheChoice) {
  test::QtApp();
  QTemporaryDir dir;
  QtDialogs dialogs;
  FileDialogRequest r;
  r.save = true;
  r.title = u"保存";
  r.initialFolder = QDir::toNativeSeparators(dir.path()).toStdU16String();
  r.filters = ParseFilterList(std::u16string(u"画像\0*.bbi\0All\0*.*\0", 18));
  r.filterIndex = 2;
  r.defaultName = u"絵";
  r.defaultExt = u"bbi";
  r.confirmOverwrite = true;
  AnswerNext<QFileDialog>([&](QFileDialog* d) {
    EXPECT_EQ(d->windowTitle(), QString::fromUtf16(u"保存"));
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(d->nameFilters().size(), 2);
    EXPECT_EQ(d->selectedNameFilter(), "All (*.*)");
    EXPECT_EQ(d->defaultSuffix(), "bbi");
    EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
    static_cast<QDialog*>(d)->accept();
  });
  const auto chosen = dialogs.FileDialog(r);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(QString::fromStdU16String(*chosen), QDir(dir.path()).filePath(QString::fromUtf16(u"絵.bbi")));

  // A folder in the system's form opens where the file system has it.
  r.initialFolder = u"Z:" + QDir::toNativeSeparators(dir.path()).replace(u'/', u'\\').toStdU16String();
  AnswerNext<QFileDialog>([&](QFileDialog* d) {
    EXPECT_EQ(d->directory().absolutePath(), QDir(dir.path()).absolutePath());
    d->reject();
  });
  EXPECT_FALSE(dialogs.FileDialog(r).has_value());
  AnswerNext<QFileDialog>([](QFileDialog* d) { d->reject(); });
  r.save = false;
  EXPECT_FALSE(dialogs.FileDialog(r).has_value());
}

TEST(QtDialogs, FolderMessageAndInput) {
  test::QtApp();
  QTemporaryDir dir;
  QtDialogs dialogs;
  AnswerNext<QFileDialog>([&](QFileDialog* d) {
    EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
    d->setDirectory(dir.path());
    d->selectFile(dir.path());
    static_cast<QDialog*>(d)->accept();
  });
  const auto folder = dialogs.FolderDialog(nullptr, u"選択");
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(QDir(QString::fromStdU16String(*folder)).canonicalPath(), QDir(dir.path()).canonicalPath());

  AnswerNext<QMessageBox>([](QMessageBox* b) {
    EXPECT_EQ(b->text(), QString::fromUtf16(u"保存しますか"));
    b->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(dialogs.Message(u"保存しますか", u"t", MessageButtons::YesNoCancel), MessageAnswer::No);
  AnswerNext<QMessageBox>([](QMessageBox* b) { b->reject(); });
  EXPECT_EQ(dialogs.Message(u"m", u"t", MessageButtons::OkCancel), MessageAnswer::Cancel);

  const struct {
    MessageKind kind;
    QMessageBox::Icon icon;
  } kinds[] = {{MessageKind::Plain, QMessageBox::NoIcon},
               {MessageKind::Error, QMessageBox::Critical},
               {MessageKind::Warning, QMessageBox::Warning},
               {MessageKind::Question, QMessageBox::Question},
               {MessageKind::Information, QMessageBox::Information}};
  for (const auto& k : kinds) {
    AnswerNext<QMessageBox>([icon = k.icon](QMessageBox* b) {
      EXPECT_EQ(b->icon(), icon);
      b->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(dialogs.Message(u"m", u"t", MessageButtons::Ok, k.kind), MessageAnswer::Ok);
  }
  AnswerNext<QMessageBox>([](QMessageBox* b) {
    EXPECT_EQ(b->icon(), QMessageBox::NoIcon);
    b->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(dialogs.Message(u"m", u"t", MessageButtons::Ok), MessageAnswer::Ok);

  AnswerNext<QInputDialog>([](QInputDialog* d) {
    EXPECT_EQ(d->textValue(), "old");
    d->setTextValue(QString::fromUtf16(u"新しい"));
    static_cast<QDialog*>(d)->accept();
  });
  EXPECT_EQ(dialogs.Input(u"名前", u"t", u"old"), std::u16string(u"新しい"));
  AnswerNext<QInputDialog>([](QInputDialog* d) { d->reject(); });
  EXPECT_FALSE(dialogs.Input(u"p", u"t", u"").has_value());
}

}  // namespace
}  // namespace tw::platform
