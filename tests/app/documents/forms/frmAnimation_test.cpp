// The animation palette's window and its size dialog on the offscreen
// platform: placement and panes from the defaults, the menus with their
// items and shortcuts (driven through actions and keys), the check marks,
// the divider dragged with the mouse on the injected clock, Esc asking
// the main window to close, a JPEG-opened sheet and the size dialog's
// texts. Every question is scripted.
#include "documents/forms/frmAnimation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QImage>
#include <QInputDevice>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <array>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/qt/qt_app.h"
#include "documents/AppConfig.h"
#include "documents/MainWindowPort.h"
#include "documents/forms/frmAnimeSize.h"
#include "engine/ImageServices.h"
#include "engine/spLibShared.h"
#include "platform/picture_loader.h"
#include "platform/qt/picture_loader_qt.h"
#include "platform/qt/qt_windows.h"
#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"
#include "util/fs_path.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using platform::MessageAnswer;
using Texts = std::array<QString, 4>;

// The toolkit's device list outlives the application object only when it
// was made first (the pointer QTest uses lives in it).
const bool kDeviceListFirst = [] {
  (void)QInputDevice::devices();
  return true;
}();

// Registers itself as the main window port for as long as it lives. The registered pointer refers
// to this very object, so copying is deleted. The palette reports its loading here, and the tests
// read paletteLoaded to see whether it counts as open.
struct PaletteMainWindow final : MainWindowPort {
  PaletteMainWindow() { SetMainWindowPort(this); }
  ~PaletteMainWindow() override { SetMainWindowPort(nullptr); }
  PaletteMainWindow(const PaletteMainWindow&) = delete;
  PaletteMainWindow& operator=(const PaletteMainWindow&) = delete;
  bool FrmAnimePaletteExist() override { return paletteLoaded; }
  void SetFrmAnimePaletteExist(bool loaded) override { paletteLoaded = loaded; }
  bool paletteLoaded = false;
};

// Types the texts into the dialog's boxes and clicks OK; nothing clicks
// キャンセル.
void Answer(frmAnimeSize& d, const std::optional<Texts>& texts) {
  d.show();
  if (!texts) {
    QTest::mouseClick(d.Command2, Qt::LeftButton);
    return;
  }
  // The boxes run sheet width, sheet height, cell width, cell height: 100, 80, 16, 24 gives a
  // sheet of 100 x 80 and cells 24 high.
  for (int i = 0; i < 4; ++i) {
    // keyClicks() adds to what the box holds, so the shown value goes first; an empty text then
    // leaves the box empty.
    d.Text1[i]->clear();
    QTest::keyClicks(d.Text1[i], (*texts)[i]);
  }
  QTest::mouseClick(d.Command1, Qt::LeftButton);
}

// Each test gets default settings, its own scratch folder, scripted answers and a clock moved by
// hand. The palette exists only after Open(), and its close road is the lambda given to the owner,
// so closeRequests and mainClosed show how far an Esc got.
class AnimationWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    AppConfig = AppConfigRecord{};
    spLibDraw::InstallImageServices();
    Shared().DDraw = std::make_shared<platform::DirectDraw>();
    // mkdtemp() writes over the six X's in place, so it needs a writable string, and dir can be
    // set only afterwards.
    std::string tmpl = (fs::temp_directory_path() / "twanimewinXXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    clock.ms = 100000;
  }
  void TearDown() override {
    // The palette goes first, then the deletes it deferred, and only then what it may still use.
    // The settings are reset after that because unloading the palette writes them, and they would
    // otherwise outlast the test.
    owner.reset();
    Flush();
    Shared().DDraw.reset();
    AppConfig = AppConfigRecord{};
    std::error_code ec;
    fs::remove_all(dir, ec);
    EXPECT_TRUE(ask.Spent());
  }
  // deleteLater() waits for control to return to an event loop, which does not happen inside a
  // test body; this carries out the pending deletes of all objects of the thread.
  static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  std::u16string Name(const std::string& file) const { return FromNativePath((dir / file).string()); }

  // Opens the palette with the main window's close road behind Esc.
  frmAnimation* Open() {
    if (!owner) {
      owner = std::make_unique<AnimePaletteOwner>(&mainWindow, [this] {
        ++closeRequests;
        // True means the question was cancelled: palette and main window both stay. Otherwise
        // Unload() closes the palette without a second question, and mainClosed records that the
        // main window would go too.
        if (owner->UnloadALT()) return;
        owner->Unload();
        mainClosed = true;
      });
    }
    owner->Open();
    frmAnimation* f = owner->Form();
    if (f == nullptr) return nullptr;
    // Takes the place of waiting for the user. The texts are recorded before Answer() types over
    // them, so sizeShown holds what the user would see first.
    f->ShowSizeDialog = [this](frmAnimeSize& d) {
      sizeShown.push_back({d.Text1[0]->text(), d.Text1[1]->text(), d.Text1[2]->text(), d.Text1[3]->text()});
      // With no answer queued this stays null, and the dialog is cancelled.
      std::optional<Texts> a;
      if (!sizeAnswers.empty()) {
        a = sizeAnswers.front();
        sizeAnswers.pop_front();
      }
      Answer(d, a);
    };
    return f;
  }
  bool Active(frmAnimation* f) {
    // Qt matches window shortcuts only in the active window, so key tests ask for this first;
    // false means the wait ran out.
    f->activateWindow();
    return QTest::qWaitForWindowActive(f);
  }

  // Members are built in this order: the application has to exist before mainWindow, which is a
  // QWidget.
  QApplication& qt = test::QtApp();
  test::FakeClock clock;
  PaletteMainWindow app;
  test::ScriptedDialogs ask;
  QWidget mainWindow;
  std::unique_ptr<AnimePaletteOwner> owner;
  std::deque<std::optional<Texts>> sizeAnswers;
  std::vector<Texts> sizeShown;
  int closeRequests = 0;
  bool mainClosed = false;
  fs::path dir;
};

TEST_F(AnimationWindow, DefaultsPlaceTheWindowAndItsPanes) {
  frmAnimation* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(app.paletteLoaded);
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->parentWidget(), &mainWindow);
  EXPECT_TRUE(f->windowFlags().testFlag(Qt::Tool));  // owned, not in the task bar
  EXPECT_EQ(f->frameGeometry().topLeft(), QPoint(0, 0));
  EXPECT_EQ(f->Client()->size(), QSize(640, 240));
  EXPECT_EQ(f->Client()->geometry().top(), f->MenuBar()->geometry().bottom() + 1);
  // The panes fill the client's 640 pixels: 160, then 4 for the divider, then 476.
  EXPECT_EQ(f->PictureAnimation->geometry(), QRect(0, 0, 160, 240));
  EXPECT_EQ(f->PictureDiv->geometry(), QRect(160, 0, 4, 240));
  EXPECT_EQ(f->PicturePalette->geometry(), QRect(164, 0, 476, 240));
  EXPECT_EQ(f->PictureAnimation->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(f->PicturePalette->palette().color(QPalette::Window), QColor(128, 128, 128));
  EXPECT_EQ(f->PictureDiv->cursor().shape(), Qt::SizeHorCursor);
  EXPECT_EQ(f->windowTitle(), QString::fromUtf16(u"新規作成 - アニメーションパレット"));

  // Both ends are held: 10 is raised to 32, and 1000 is lowered to 624, which is 16 short of the
  // client's 640 and leaves 640 - 624 - 4 = 12 for the palette pane.
  f->SetDivPos(10);
  EXPECT_EQ(f->PictureDiv->x(), 32);
  EXPECT_EQ(f->PictureAnimation->width(), 32);
  f->SetDivPos(1000);
  EXPECT_EQ(f->PictureDiv->x(), 624);
  EXPECT_EQ(f->PicturePalette->geometry(), QRect(628, 0, 12, 240));
  EXPECT_EQ(f->Palette().DivPos(), 624);
}

TEST_F(AnimationWindow, ResizingStretchesThePalettePaneOnly) {
  frmAnimation* f = Open();
  ASSERT_NE(f, nullptr);
  // The height includes the menu bar, so it is grown by a difference: the client's 240 becomes
  // 300. The divider stays at 160, and the palette pane takes 800 - 164 = 636.
  f->resize(800, f->height() + 60);
  EXPECT_EQ(f->PictureDiv->geometry(), QRect(160, 0, 4, 300));
  EXPECT_EQ(f->PicturePalette->geometry(), QRect(164, 0, 636, 300));
  EXPECT_EQ(f->PictureAnimation->height(), 300);
  EXPECT_EQ(f->Palette().DivPos(), 160);
}

TEST_F(AnimationWindow, MenusHoldTheirItemsAndShortcuts) {
  frmAnimation* f = Open();
  ASSERT_NE(f, nullptr);
  const QList<QAction*> menus = f->MenuBar()->actions();
  ASSERT_EQ(menus.size(), 4);
  const char16_t* titles[] = {u"ファイル(&F)", u"編集(&E)", u"表示速度(&A)", u"パレットの表示(&V)"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(menus[i]->text(), QString::fromUtf16(titles[i]));
  // Item numbers are not positions: they have gaps, and separators sit at 9 and 19. item is a
  // pointer to the accessor of one menu, called with index; an empty key means the action has no
  // shortcut, even where the caption names one.
  struct Case {
    QAction* (frmAnimation::*item)(int) const;
    int index;
    const char16_t* caption;
    QKeySequence key;
  } cases[] = {
      {&frmAnimation::FileItem, 0, u"新規作成", {}},
      {&frmAnimation::FileItem, 1, u"ファイルを開く", QKeySequence(QStringLiteral("Ctrl+O"))},
      {&frmAnimation::FileItem, 10, u"上書き保存", QKeySequence(QStringLiteral("Ctrl+S"))},
      {&frmAnimation::FileItem, 11, u"名前を付けて保存 [Shift+Ctrl+S]", {}},
      {&frmAnimation::FileItem, 20, u"アニメーションパレットを閉じる", {}},
      {&frmAnimation::EditItem, 0, u"元に戻す", QKeySequence(QStringLiteral("Ctrl+Z"))},
      {&frmAnimation::EditItem, 10, u"パレットから作業領域にコピーする", QKeySequence(QStringLiteral("Ctrl+C"))},
      {&frmAnimation::EditItem, 11, u"作業領域からパレットに貼り付ける", QKeySequence(QStringLiteral("Ctrl+V"))},
      {&frmAnimation::EditItem, 12, u"削除", QKeySequence(QStringLiteral("Del"))},
      {&frmAnimation::EditItem, 20, u"シートとセルのサイズを変更する", QKeySequence(QStringLiteral("Ctrl+R"))},
      {&frmAnimation::SpeedItem, 0, u"60FPS", {}},
      {&frmAnimation::SpeedItem, 3, u"100ms間隔", {}},
      {&frmAnimation::SpeedItem, 7, u"500ms間隔", {}},
      {&frmAnimation::ViewItem, 0, u"実寸表示(100%)", {}},
      {&frmAnimation::ViewItem, 4, u"160x160サムネイル表示", {}},
  };
  for (const Case& c : cases) {
    QAction* a = (f->*c.item)(c.index);
    ASSERT_NE(a, nullptr) << c.index;
    EXPECT_EQ(a->text(), QString::fromUtf16(c.caption));
    EXPECT_EQ(a->shortcut(), c.key) << a->text().toStdString();
  }
  for (int i : {9, 19}) {
    EXPECT_TRUE(f->FileItem(i)->isSeparator());
    EXPECT_TRUE(f->EditItem(i)->isSeparator());
  }
  EXPECT_EQ(f->FileItem(2), nullptr);
  EXPECT_EQ(f->SpeedItem(8), nullptr);
  for (int i = 0; i < kAnimeSpeedItems; ++i) EXPECT_FALSE(f->SpeedItem(i)->isChecked());
  for (int i = 0; i < kAnimeViewItems; ++i) EXPECT_FALSE(f->ViewItem(i)->isChecked());
}

TEST_F(AnimationWindow, ShortcutsRunTheirCommands) {
  frmAnimation* f = Open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Active(f));
  AnimePalette& p = f->Palette();
  // Undo exchanges the sheet and the undo image: the pixel leaves the sheet, which takes the blank
  // undo image, and turns up in UndoImage.
  p.SheetImage.dwSetPixel(2, 2, 0x01020304);
  QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(p.SheetImage.dwGetPixel(2, 2), 0);
  EXPECT_EQ(p.UndoImage.dwGetPixel(2, 2), 0x01020304);
  // The entries without an action change nothing.
  QTest::keyClick(f, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(f, Qt::Key_Delete);
  EXPECT_EQ(p.SheetImage.dwGetPixel(2, 2), 0);

  // Ctrl+R opens the dialog and answers it within keyClick(), so the answer must be queued
  // beforehand and the new sizes can be read right after.
  sizeAnswers = {Texts{"100", "80", "16", "24"}};
  QTest::keyClick(f, Qt::Key_R, Qt::ControlModifier);
  ASSERT_EQ(sizeShown.size(), 1u);
  EXPECT_EQ(sizeShown[0], (Texts{"512", "512", "128", "128"}));
  EXPECT_EQ(p.SheetImage.Width(), 100);
  EXPECT_EQ(p.SheetImage.Height(), 80);
  EXPECT_EQ(p.CellImage.Height(), 24);

  ASSERT_TRUE(Active(f));
  ask.messages = {MessageAnswer::Cancel};  // the resized sheet is unsaved
  QTest::keyClick(f, Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(Active(f));
  ask.files = {std::nullopt};
  QTest::keyClick(f, Qt::Key_S, Qt::ControlModifier);
  // Cancel ends the opening before its file dialog, so the list holds no open between the message
  // and the save.
  EXPECT_EQ(ask.Kinds(), (std::vector<std::u16string>{u"message", u"save"}));
  // Shift+Ctrl+S is only part of a caption.
  QTest::keyClick(f, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(ask.asked.size(), 2u);
}

TEST_F(AnimationWindow, SpeedMarksOnlyItselfAndReopeningMarksNothing) {
  frmAnimation* f = Open();
  ASSERT_NE(f, nullptr);
  f->SpeedItem(1)->trigger();
  f->SpeedItem(1)->trigger();  // a second choice keeps the mark
  for (int i = 0; i < kAnimeSpeedItems; ++i) EXPECT_EQ(f->SpeedItem(i)->isChecked(), i == 1) << i;
  f->ViewItem(3)->trigger();
  f->ViewItem(2)->trigger();
  for (int i = 0; i < kAnimeViewItems; ++i) EXPECT_EQ(f->ViewItem(i)->isChecked(), i == 2) << i;
  EXPECT_EQ(f->Palette().AnimationSpeed(), 1);
  EXPECT_EQ(f->Palette().PaletteSize(), 2);

  f->FileItem(kAnimeFileClose)->trigger();
  Flush();
  EXPECT_EQ(owner->Form(), nullptr);
  EXPECT_FALSE(app.paletteLoaded);
  EXPECT_FALSE(mainClosed);

  // A new form: the chosen speed and size return, but the marks start empty until the user chooses
  // again.
  frmAnimation* g = Open();
  ASSERT_NE(g, nullptr);
  for (int i = 0; i < kAnimeSpeedItems; ++i) EXPECT_FALSE(g->SpeedItem(i)->isChecked()) << i;
  for (int i = 0; i < kAnimeViewItems; ++i) EXPECT_FALSE(g->ViewItem(i)->isChecked()) << i;
  EXPECT_EQ(g->Palette().AnimationSpeed(), 1);
  EXPECT_EQ(g->Palette().PaletteSize(), 2);
}

TEST_F(AnimationWindow, ShortSettingsPutTheMarkOnTheFirstItem) {
  PVAData stored;
  stored.NumberCount(5);
  for (int32_t i = 0; i < 5; ++i) stored.Number(i, i == 0 ? 160 : 300);
  AppConfig.AnimePaletteSettings = stored.strData();
  frmAnimation* f = Open();
  ASSERT_NE(f, nullptr);
  // The stored list has only five numbers, and a speed chosen over it reads back as 0. The mark
  // follows the value read back, not the item clicked, so choosing speed 3 marks item 0.
  f->SpeedItem(3)->trigger();
  f->ViewItem(2)->trigger();
  EXPECT_EQ(f->Palette().AnimationSpeed(), 0);
  for (int i = 0; i < kAnimeSpeedItems; ++i) EXPECT_EQ(f->SpeedItem(i)->isChecked(), i == 0) << i;
  for (int i = 0; i < kAnimeViewItems; ++i) EXPECT_EQ(f->ViewItem(i)->isChecked(), i == 0) << i;
}

TEST_F(AnimationWindow, DividerFollowsTheMouseAtMostOncePer20ms) {
  frmAnimation* f = Open();
  ASSERT_NE(f, nullptr);
  QWidget* div = f->PictureDiv;
  const QPoint start = div->mapToGlobal(QPoint(2, 10));
  // A move to a screen position, whatever the divider's place now.
  const auto moveTo = [div](int screenX) {
    // mouseMove() takes coordinates of the widget, and the divider shifts under the mouse, so the
    // screen position is converted anew on each call.
    QTest::mouseMove(div, div->mapFromGlobal(QPoint(screenX, 0)) + QPoint(0, 10));
  };
  QTest::mousePress(div, Qt::LeftButton, {}, QPoint(2, 10));
  moveTo(start.x() + 30);
  EXPECT_EQ(div->x(), 190);
  clock.Advance(5);
  moveTo(start.x() + 50);  // too soon: the travel waits
  EXPECT_EQ(div->x(), 190);
  // This makes 5 + 15 = 20 ms since the last move that took effect. The position is reckoned from
  // the press, so the skipped move loses nothing: 160 + 60 = 220.
  clock.Advance(15);
  moveTo(start.x() + 60);
  EXPECT_EQ(div->x(), 220);
  EXPECT_EQ(f->PicturePalette->x(), 224);
  EXPECT_EQ(f->PictureAnimation->width(), 220);
  clock.Advance(20);
  moveTo(start.x() + 1000);
  EXPECT_EQ(div->x(), 624);
  QTest::mouseRelease(div, Qt::LeftButton, {}, div->mapFromGlobal(QPoint(start.x() + 1000, start.y())));
  // Enough time passes that the limit cannot be what holds the divider still; the release is.
  clock.Advance(20);
  moveTo(start.x() - 300);
  EXPECT_EQ(div->x(), 624);
  EXPECT_EQ(f->Palette().DivPos(), 624);
}

TEST_F(AnimationWindow, EscWithAnUnsavedSheetAsksAndCancelKeepsBothOpen) {
  frmAnimation* f = Open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Active(f));
  f->Palette().SheetImage.dwSetPixel(0, 0, 0x7F000000);
  ask.messages = {MessageAnswer::Cancel};
  QTest::keyClick(f, Qt::Key_Escape);
  EXPECT_EQ(closeRequests, 1);
  ASSERT_EQ(ask.asked.size(), 1u);
  EXPECT_EQ(ask.asked[0].text, u"変更点を保存しますか？");
  Flush();
  EXPECT_EQ(owner->Form(), f);
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(mainClosed);
  // Esc reaches the form from a pane too; No closes both.
  ask.messages = {MessageAnswer::No};
  QTest::keyClick(f->PicturePalette, Qt::Key_Escape);
  Flush();
  EXPECT_EQ(closeRequests, 2);
  EXPECT_TRUE(mainClosed);
  EXPECT_EQ(owner->Form(), nullptr);
  EXPECT_EQ(ask.asked.size(), 2u);  // the palette's own close asked nothing more
  EXPECT_FALSE(AppConfig.AnimePaletteSettings.empty());
}

TEST_F(AnimationWindow, CloseBoxIsRefusedWhenTheQuestionIsCancelled) {
  frmAnimation* f = Open();
  ASSERT_NE(f, nullptr);
  f->Palette().SheetImage.dwSetPixel(1, 0, 5);
  ask.messages = {MessageAnswer::Cancel};
  EXPECT_FALSE(f->close());
  Flush();
  EXPECT_EQ(owner->Form(), f);
  EXPECT_TRUE(app.paletteLoaded);
}

TEST_F(AnimationWindow, JpegOpenedSheetIsSavedThroughSaveAsAndJpgNamesAreRefused) {
  // The loader is a local object and only its address is registered, so the registration is taken
  // back at the end of the test.
  platform::QtPictureLoader pictures;
  platform::SetPictureLoader(&pictures);
  QImage jpeg(40, 36, QImage::Format_RGB32);
  jpeg.fill(QColor(200, 100, 50));
  ASSERT_TRUE(jpeg.save(QString::fromStdString((dir / "photo.jpg").string()), "JPG"));
  frmAnimation* f = Open();
  ASSERT_NE(f, nullptr);
  ask.files = {Name("photo.jpg")};
  f->FileItem(kAnimeFileOpen)->trigger();  // the size dialog is cancelled
  EXPECT_EQ(f->Palette().SheetImage.Width(), 40);
  EXPECT_EQ(f->Palette().SheetImage.Height(), 36);
  ASSERT_EQ(sizeShown.size(), 1u);
  // The sheet's sizes come from the picture; the cell sizes are still the default 128.
  EXPECT_EQ(sizeShown[0], (Texts{"40", "36", "128", "128"}));
  EXPECT_EQ(f->windowTitle(), QString::fromUtf16(u"photo.jpg - アニメーションパレット"));

  ask.asked.clear();
  ask.files = {Name("again.jpg")};
  ask.messages = {MessageAnswer::Ok};
  // The sheet came from a JPEG, so saving does not write over it but goes to save-as. The chosen
  // .jpg name is then refused with a message, no file is made and the sheet keeps its old name.
  f->FileItem(kAnimeFileSave)->trigger();
  EXPECT_EQ(ask.Kinds(), (std::vector<std::u16string>{u"save", u"message"}));
  EXPECT_EQ(ask.asked[1].text, u"保存できません " + Name("again.jpg"));
  EXPECT_FALSE(fs::exists(dir / "again.jpg"));
  EXPECT_EQ(f->Palette().Dialog.GetName(), Name("photo.jpg"));
  platform::SetPictureLoader(nullptr);
}

class AnimeSizeDialog : public ::testing::Test {
 protected:
  void SetUp() override { test::QtApp(); }
};

TEST_F(AnimeSizeDialog, LooksAsDesignedAndShowsTheValues) {
  frmAnimeSize d;
  EXPECT_EQ(d.windowTitle(), QString::fromUtf16(u"シートとセルのサイズ"));
  EXPECT_EQ(d.size(), QSize(314, 236));
  EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(d.font().family(), platform::QtFamily(u"MS UI Gothic"));
  EXPECT_EQ(d.Text1[0]->font().pointSize(), 9);
  EXPECT_EQ(d.Text1[1]->geometry(), QRect(16, 72, 153, 25));
  EXPECT_EQ(d.Command2->text(), QString::fromUtf16(u"キャンセル"));
  d.UniWidth = 700, d.UniHeight = 300, d.SelWidth = 64, d.SelHeight = 32;
  d.Result = true;
  d.SetupAnimeSize();
  EXPECT_FALSE(d.Result);
  const Texts shown{d.Text1[0]->text(), d.Text1[1]->text(), d.Text1[2]->text(), d.Text1[3]->text()};
  EXPECT_EQ(shown, (Texts{"700", "300", "64", "32"}));
}

TEST_F(AnimeSizeDialog, OkHoldsEachTextToItsBounds) {
  // Sheet sizes are held to 32 to 8192 and cell sizes to 8 to 4096. Halves round to the even
  // number, so 64.5 gives 64 and 65.5 gives 66. Text that is no number counts as 0 and ends at the
  // lower bound; &H100 is hexadecimal, 256; 1e400 is too large for a double and ends at the upper
  // bound.
  struct Case {
    Texts texts;
    int32_t uniWidth, uniHeight, selWidth, selHeight;
  } cases[] = {
      {{"20", "9000", "64.5", "65.5"}, 32, 8192, 64, 66},
      {{"", "", "", ""}, 32, 32, 8, 8},
      {{"abc", "x", "y", "z"}, 32, 32, 8, 8},
      {{"&H100", "1e400", "-1e400", "4097"}, 256, 8192, 8, 4096},
      {{"640", "480", "16", "16"}, 640, 480, 16, 16},
  };
  for (const Case& c : cases) {
    frmAnimeSize d;
    // None of these equals an expected result, so a field that OK left unwritten would show.
    d.UniWidth = 1, d.UniHeight = 2, d.SelWidth = 3, d.SelHeight = 4;
    d.SetupAnimeSize();
    Answer(d, c.texts);
    EXPECT_TRUE(d.Result);
    EXPECT_FALSE(d.isVisible());  // hidden, still there to be read
    EXPECT_EQ(d.UniWidth, c.uniWidth) << c.texts[0].toStdString();
    EXPECT_EQ(d.UniHeight, c.uniHeight) << c.texts[1].toStdString();
    EXPECT_EQ(d.SelWidth, c.selWidth) << c.texts[2].toStdString();
    EXPECT_EQ(d.SelHeight, c.selHeight) << c.texts[3].toStdString();
  }
}

TEST_F(AnimeSizeDialog, CancelAndTheCloseBoxLeaveTheValues) {
  for (bool closeBox : {false, true}) {
    frmAnimeSize d;
    d.UniWidth = 700, d.UniHeight = 300, d.SelWidth = 64, d.SelHeight = 32;
    d.SetupAnimeSize();
    d.show();
    // The typed digit changes the box only; neither way out copies it to the fields.
    QTest::keyClicks(d.Text1[0], "9");
    if (closeBox) d.close();
    else QTest::mouseClick(d.Command2, Qt::LeftButton);
    EXPECT_FALSE(d.Result);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.UniWidth, 700);
    EXPECT_EQ(d.SelHeight, 32);
  }
}

TEST_F(AnimeSizeDialog, FocusSelectsTheWholeText) {
  frmAnimeSize d;
  d.UniWidth = 1234, d.UniHeight = 300, d.SelWidth = 64, d.SelHeight = 32;
  d.SetupAnimeSize();
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  // Setting the focus where it already is sends no event, and box 0 may have it once the window is
  // active, so box 2 goes first.
  for (int i : {2, 0}) {
    d.Text1[i]->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.Text1[i]->selectedText(), d.Text1[i]->text()) << i;
  }
  // The typing replaces the selected 1234; without the selection the digits would be added to it.
  QTest::keyClicks(d.Text1[0], "96");
  EXPECT_EQ(d.Text1[0]->text(), QString("96"));
}

}  // namespace
}  // namespace tw
