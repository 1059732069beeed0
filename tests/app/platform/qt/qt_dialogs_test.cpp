/*
 * Runs the modal boxes with nobody at the screen and checks the answers they give back. A test
 * first queues a zero-delay timer, then makes the blocking call; the timer fires inside the box's
 * own event loop, finds the box as the active modal widget, checks what it shows and answers it.
 * The order matters: queued after the call, the timer would never be reached while the box is
 * open. The last test closes its boxes through CancelFrontBox instead of touching the widgets.
 */
#include "platform/qt/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QInputDevice>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qt_app.h"

namespace tw::platform {
namespace {

// The Escape a box is cancelled with makes Qt create its default keyboard,
// which the application deletes at exit: the list of devices is made
// first, so that it is still there then.
const bool kDeviceListFirst = [] {
  (void)QInputDevice::devices();
  return true;
}();

// Answers the next modal dialog from inside the event loop, as a user
// would, so exec() returns at once.
template <typename D>
void AnswerNext(std::function<void(D*)> answer) {
  // The callback is captured by value because this function returns before the timer fires.
  // Callbacks may still hold references to the test's locals, as the blocking call that runs them
  // ends within the same test.
  QTimer::singleShot(0, [answer] {
    auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
    // D must be the class of the box about to open: a failed cast leaves this lambda without
    // answering, and the box stays open.
    ASSERT_NE(d, nullptr);
    answer(d);
  });
}

TEST(QtDialogs, PatternsMatchIgnoringLetterCase) {
  // Each letter becomes a set of its two cases while other characters pass through. A set already
  // in the pattern is copied unchanged, so [ab] stays and the x after the dot becomes [xX]. The
  // last case shows that full-width letters are paired too.
  EXPECT_EQ(CaseInsensitivePattern("*.bmp"), "*.[bB][mM][pP]");
  EXPECT_EQ(CaseInsensitivePattern("*.*"), "*.*");
  EXPECT_EQ(CaseInsensitivePattern("[ab]*.x1"), "[ab]*.[xX]1");
  EXPECT_EQ(CaseInsensitivePattern(QString::fromUtf16(u"絵*.ｂ")), QString::fromUtf16(u"絵*.[ｂＢ]"));

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Three spellings of the extension should match. The name e.bmpx guards the end of the pattern:
  // a match on a mere prefix would list it.
  for (const char* n : {"a.BMP", "b.bmp", "c.Bmp", "d.png", "e.bmpx"}) {
    QFile f(dir.filePath(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // The length is given because the text holds nulls, at which a plain conversion would stop. Six
  // characters, a null, five characters and a null make 13.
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
  // Here 18 units take in the literal's own closing null as well, so the list ends in two nulls
  // and must still yield two filters.
  r.filters = ParseFilterList(std::u16string(u"画像\0*.bbi\0All\0*.*\0", 18));
  // The index counts from 1: 2 selects the second filter, "All (*.*)".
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
    // QFileDialog makes accept() protected, so it is called through the base class, where it is
    // public; being virtual, it still runs the file dialog's own version.
    static_cast<QDialog*>(d)->accept();
  });
  const auto chosen = dialogs.FileDialog(r);
  ASSERT_TRUE(chosen.has_value());
  // The name was given without an extension and the chosen filter names none, so the ending comes
  // from defaultExt.
  EXPECT_EQ(QString::fromStdU16String(*chosen), QDir(dir.path()).filePath(QString::fromUtf16(u"絵.bbi")));

  // A folder in the system's form opens where the file system has it.
  r.initialFolder = u"Z:" + QDir::toNativeSeparators(dir.path()).replace(u'/', u'\\').toStdU16String();
  AnswerNext<QFileDialog>([&](QFileDialog* d) {
    EXPECT_EQ(d->directory().absolutePath(), QDir(dir.path()).absolutePath());
    d->reject();
  });
  EXPECT_FALSE(dialogs.FileDialog(r).has_value());
  AnswerNext<QFileDialog>([](QFileDialog* d) { d->reject(); });
  // The same request, now for opening: a cancelled dialog gives no value in either mode.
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
  // Canonical paths are compared because the temporary folder may be reached through a symbolic
  // link.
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
  // With no kind passed, the box must show no icon, the same as MessageKind::Plain.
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
  // Cancelling gives no value rather than an empty text, so a caller can tell it from an empty
  // entry that was accepted.
  AnswerNext<QInputDialog>([](QInputDialog* d) { d->reject(); });
  EXPECT_FALSE(dialogs.Input(u"p", u"t", u"").has_value());
}

// Turns an answer into a word, so that boxes with different result types can share one table of
// expected strings.
std::string AnswerName(MessageAnswer a) {
  switch (a) {
    case MessageAnswer::Ok: return "ok";
    case MessageAnswer::Cancel: return "cancel";
    case MessageAnswer::Yes: return "yes";
    case MessageAnswer::No: return "no";
  }
  return "?";
}
std::string TextName(const std::optional<std::u16string>& t) { return t ? "text" : "none"; }

TEST(QtDialogs, TheBoxInFrontIsCancelledAsEscapeWould) {
  test::QtApp();
  QtDialogs dialogs;
  EXPECT_FALSE(CancelFrontBox()) << "nothing in front";
  FileDialogRequest open;
  open.title = u"開く";
  // Each ask opens its box and blocks until it is closed. A box without a Cancel button still has
  // an answer for Escape: the single OK gives "ok", and Yes-No gives "no". The input box drops its
  // text, even though it opened with some.
  const struct Case {
    const char* name;
    std::function<std::string()> ask;
    std::string want;
  } cases[] = {
      {"OK box", [&] { return AnswerName(dialogs.Message(u"m", u"t", MessageButtons::Ok)); }, "ok"},
      {"OK-Cancel box", [&] { return AnswerName(dialogs.Message(u"m", u"t", MessageButtons::OkCancel)); }, "cancel"},
      {"Yes-No box", [&] { return AnswerName(dialogs.Message(u"m", u"t", MessageButtons::YesNo)); }, "no"},
      {"Yes-No-Cancel box",
       [&] { return AnswerName(dialogs.Message(u"m", u"t", MessageButtons::YesNoCancel)); }, "cancel"},
      {"input box", [&] { return TextName(dialogs.Input(u"p", u"t", u"typed")); }, "none"},
      {"file dialog", [&] { return TextName(dialogs.FileDialog(open)); }, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool closed = false;
    // Queued before ask() so that it runs inside the box's loop. The flag is read after ask()
    // returns, when the timer has fired.
    QTimer::singleShot(0, [&] { closed = CancelFrontBox(); });
    EXPECT_EQ(c.ask(), c.want);
    EXPECT_TRUE(closed);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }

  // A box over a dialog: two calls close both, the front one first.
  std::string inner;
  std::vector<bool> closed;
  // The outer timer runs in the file dialog's loop and opens a message box there; the inner one
  // waits for the message box's loop. Both cancels then happen in one callback, so the second must
  // find the file dialog although the message box's call has not yet returned.
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      closed.push_back(CancelFrontBox());
      closed.push_back(CancelFrontBox());
    });
    inner = AnswerName(dialogs.Message(u"m", u"t", MessageButtons::YesNoCancel));
  });
  EXPECT_EQ(TextName(dialogs.FileDialog(open)), "none");
  EXPECT_EQ(inner, "cancel");
  EXPECT_EQ(closed, (std::vector<bool>{true, true}));

  // A pop-up menu closes with nothing chosen.
  QMenu menu;
  menu.addAction("a");
  QTimer::singleShot(0, [] { EXPECT_TRUE(CancelFrontBox()); });
  EXPECT_EQ(menu.exec(QPoint(10, 10)), nullptr);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

}  // namespace
}  // namespace tw::platform
