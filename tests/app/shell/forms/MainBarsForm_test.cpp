/*
 * Checks the real bar widgets against the core they are attached to: where they sit, what their
 * pop-ups list, and which commands mouse and key events reach. Events are sent to the main
 * window's QWindow, so they travel through Qt's own delivery to the label or control under the
 * point. The core still answers to the fixture's recording host, so a command shows up in
 * host_.log, in a replaced hook or Click function, or in the document's own state.
 */
#include "shell/forms/MainBarsForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDevice>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <string>
#include <vector>

#include "app/platform/qt/qt_app.h"
#include "platform/qt/qt_engine.h"
#include "platform/qt/qt_windows.h"
#include "shell/TheAppCore.h"
#include "shell/forms/TheAppForm.h"
#include "support/shell_fixture.h"

namespace tw {
namespace {

// Being a namespace-scope constant, this runs its call during static initialisation, normally
// before main and so before any test creates the application. The value only gives the call a
// place to run.
const bool kDeviceListFirst = [] {
  (void)QInputDevice::devices();
  return true;
}();

// Passes the length along, since a string view need not end in a null character.
QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// The logic on recording fakes, its window shown offscreen.
class MainBarsFormTest : public test::ShellFixture {
 protected:
  // The application must exist before any widget is made. The core is started before the form is
  // attached to it, and the bars are fetched only after that. Waiting for exposure matters because
  // the tests send events to the native window.
  void SetUp() override {
    test::QtApp();
    ShellFixture::SetUp();
    Saved();
    Started();
    form_ = std::make_unique<TheAppForm>();
    form_->Widget().resize(kMainClientWidth, kMainClientHeight);
    form_->Attach(core_.get());
    form_->Widget().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_->Widget()));
    bars_ = form_->Bars();
    ASSERT_NE(bars_, nullptr);
  }
  // The form holds a plain pointer to the core, so it is detached and destroyed before the base
  // fixture tears down.
  void TearDown() override {
    form_->Attach(nullptr);
    form_.reset();
    ShellFixture::TearDown();
  }
  // Captions of a pop-up's actions ("-" for a separator, "(off)" after a
  // disabled one).
  static std::vector<std::string> Captions(const PopupMenu& popup) {
    std::vector<std::string> out;
    for (QAction* a : popup.menu->actions())
      out.push_back(a->isSeparator() ? "-" : a->text().toStdString() + (a->isEnabled() ? "" : " (off)"));
    return out;
  }
  std::unique_ptr<TheAppForm> form_;
  MainBarsForm* bars_ = nullptr;
};

TEST_F(MainBarsFormTest, BarsAndTheirControlsAtTheirPlaces) {
  EXPECT_EQ(bars_->LabelBar()->geometry(), QRect(0, 0, 249, 20));
  EXPECT_EQ(bars_->ToolBar()->geometry(), QRect(256, -1, 472, 22));
  const char* menus[] = {"ﾌｧｲﾙ", "編集", "表示", "サイズ", "設定"};
  // The positions follow the label index, not the order on screen: index 3, the size label, stands
  // at 192, to the right of index 4 at 144.
  const int menuX[] = {0, 48, 96, 192, 144};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(bars_->MenuLabel(i)->text().toStdString(), menus[i]);
    EXPECT_EQ(bars_->MenuLabel(i)->geometry(), QRect(menuX[i], 0, 47, 18));
  }
  // Zoom labels also run by index. From left to right the bar reads 25, 50, 100, 200, 400, 800,
  // each label 31 wide with one pixel between neighbours.
  const char* zooms[] = {"100%", "200%", "400%", "50%", "800%", "25%"};
  const int zoomX[] = {72, 104, 136, 40, 168, 8};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(bars_->ZoomLabel(i)->text().toStdString(), zooms[i]);
    EXPECT_EQ(bars_->ZoomLabel(i)->geometry(), QRect(zoomX[i], 0, 31, 18));
  }
  EXPECT_EQ(bars_->Control(ToolBarControl::ColorBox)->geometry(), QRect(202, -1, 32, 18));
  EXPECT_EQ(bars_->Control(ToolBarControl::SizeLabel)->geometry(), QRect(430, 0, 31, 18));
  // The tool bar shows the logic's state.
  core_->SetColor(0x00FF00);
  core_->SetToolSize(3);
  // The widgets are brought up to date here, before their texts and colours are compared with the
  // new state.
  bars_->Refresh();
  EXPECT_EQ(bars_->Control(ToolBarControl::ColorLabel)->text(), QStringLiteral("00FF00"));
  EXPECT_EQ(bars_->Control(ToolBarControl::SizeLabel)->text(), QStringLiteral("3pt"));
  const QImage box = bars_->Control(ToolBarControl::ColorBox)->grab().toImage();
  EXPECT_EQ(box.pixel(10, 9) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(MainBarsFormTest, FileAndViewPopUpsShowTheirVisibleRowsWithDisplayOnlyShortcuts) {
  const PopupMenu file = bars_->BuildPopup(kLabelFile, false, false);
  EXPECT_EQ(Captions(file), (std::vector<std::string>{
                                "新規作成(&N)", "ファイルを開く(&O)\tCtrl+O", "-", "上書き保存(&S)\tCtrl+S",
                                "名前を付けて保存(&A) [Ctrl+Shift+S]", "バックアップを作成(&B)\tCtrl+B", "-",
                                "Tintwick のバージョン情報(&V)", "Tintwick を閉じる(&Q)"}));
  // A shortcut appears only as text after the tab or in brackets. The actions carry no real key
  // sequence, so Qt cannot run a row from the keyboard in addition to the core's own key table.
  for (QAction* a : file.menu->actions()) EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
  const PopupMenu view = bars_->BuildPopup(kLabelView, false, false);
  EXPECT_EQ(view.menu->actions().size(), 9) << "seven windows, a separator, the palette";
  EXPECT_EQ(view.menu->actions().back()->text(), Q(u"アニメーションパレット(&A) [Ctrl+Shift+A] [A]"));
}

TEST_F(MainBarsFormTest, EditPopUpEnablesPasteAndTrimAndRunsTheChosenRow) {
  std::vector<std::string> ran;
  // Row 13 is marked not visible and must be left out altogether, unlike rows 12, 14 and 15, which
  // stay listed but disabled when both flags are false. The Moira row reuses number 12, so a
  // chosen row has to remember its menu as well as its number.
  core_->EditMenu.Items = {{0, u"元に戻す(&U)", true, u"Ctrl+Z"}, {9, u"-", true, u""},
                           {12, u"貼り付け(&P)", true, u"Ctrl+V"}, {13, u"削除", false, u""},
                           {14, u"サイズ変更貼り付け", true, u""}, {15, u"トリミング", true, u""}};
  core_->EditMenu.Click = [&ran](int32_t i) { ran.push_back("Edit " + std::to_string(i)); };
  core_->MoiraMenu.Items = {{12, u"オートレベル", true, u"Ctrl+F8"}};
  core_->MoiraMenu.Click = [&ran](int32_t i) { ran.push_back("Moira " + std::to_string(i)); };
  EXPECT_EQ(Captions(bars_->BuildPopup(kLabelEdit, false, false)),
            (std::vector<std::string>{"元に戻す(&U)\tCtrl+Z", "-", "貼り付け(&P)\tCtrl+V (off)",
                                      "サイズ変更貼り付け (off)", "トリミング (off)", "オートレベル\tCtrl+F8"}));
  const PopupMenu edit = bars_->BuildPopup(kLabelEdit, true, true);
  EXPECT_EQ(Captions(edit), (std::vector<std::string>{"元に戻す(&U)\tCtrl+Z", "-", "貼り付け(&P)\tCtrl+V",
                                                      "サイズ変更貼り付け", "トリミング", "オートレベル\tCtrl+F8"}));
  // Positions count the rows shown, separator included: position 4 is Edit item 15 and position 5
  // is Moira item 12. A null action, as when a pop-up is dismissed, runs nothing.
  edit.Run(edit.menu->actions()[4]);
  edit.Run(edit.menu->actions()[5]);
  edit.Run(nullptr);
  EXPECT_EQ(ran, (std::vector<std::string>{"Edit 15", "Moira 12"}));
}

TEST_F(MainBarsFormTest, APopUpFollowsItsDraggedLabel) {
  test::FakeClock clock;
  platform::QtDesktop desktop;
  platform::SetDesktop(&desktop);
  platform::QtInputFilter input;
  QWindow* win = form_->Widget().windowHandle();
  const QPoint origin = form_->Widget().mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(bars_->PopupPoint(kLabelEdit), origin + QPoint(48, 18));
  // A press on the bar beside its labels, then moves 20 ms apart.
  QTest::mouseMove(win, {244, 10});
  QTest::mousePress(win, Qt::LeftButton, {}, {244, 10});
  for (int step = 1; step <= 5; ++step) {
    clock.Advance(20);
    // Five steps of 40,30 carry the bar by 200,150. The edit label is 48 into the bar and 18 high,
    // so its pop-up point becomes 248,168 from the window's origin.
    QTest::mouseMove(win, {244 + 40 * step, 10 + 30 * step});
  }
  QTest::mouseRelease(win, Qt::LeftButton, {}, {444, 160});
  // The desktop object is a local, so the global pointer is cleared before it goes out of scope.
  platform::SetDesktop(nullptr);
  EXPECT_EQ(bars_->LabelBar()->pos(), QPoint(200, 150));
  EXPECT_EQ(core_->Option1.Left, 200);
  EXPECT_EQ(core_->Option1.Top, 150);
  EXPECT_EQ(bars_->PopupPoint(kLabelEdit), origin + QPoint(248, 168));
}

TEST_F(MainBarsFormTest, ZoomLabelsSetTheZoomAndADoubleClickRecentres) {
  BWork& doc = *core_->Act();
  QWindow* win = form_->Widget().windowHandle();
  const QPoint label50 = bars_->ZoomLabel(3)->mapTo(&form_->Widget(), QPoint(10, 8));
  QTest::mouseClick(win, Qt::LeftButton, {}, label50);
  EXPECT_EQ(doc.Zoom(), 50);
  doc.SetCX(0.5f);
  const QPoint label400 = bars_->ZoomLabel(2)->mapTo(&form_->Widget(), QPoint(10, 8));
  // A simulated double click includes an ordinary first press, which is why the zoom becomes 400
  // as well as the centre going back to 0.
  QTest::mouseDClick(win, Qt::LeftButton, {}, label400);
  EXPECT_EQ(doc.Zoom(), 400);
  EXPECT_EQ(doc.CX(), 0.0f);
}

TEST_F(MainBarsFormTest, PressesOnTheBarsReachTheirCommands) {
  std::vector<std::string> ran;
  const auto at = [&ran](const char* name) {
    return [&ran, name](int32_t x, int32_t y) {
      ran.push_back(std::string(name) + " " + std::to_string(x) + "," + std::to_string(y));
    };
  };
  core_->hooks.ShowColorCode = at("colour");
  core_->hooks.ShowBrushSize = at("brush");
  core_->hooks.ShowSizeDialog = at("size");
  core_->hooks.ShowSettings = at("settings");
  host_.log.clear();
  QWindow* win = form_->Widget().windowHandle();
  // Turns a point in the widget into one in the main window, where the event is sent. The default
  // 3,5 lies inside each widget pressed without a point of its own.
  const auto press = [&](QWidget* w, QPoint at = QPoint(3, 5)) {
    QTest::mouseClick(win, Qt::LeftButton, {}, w->mapTo(&form_->Widget(), at));
  };
  press(bars_->Control(ToolBarControl::ColorLabel));
  // The part of the background box that the foreground box leaves.
  press(bars_->Control(ToolBarControl::BkColorBox), QPoint(30, 16));
  press(bars_->Control(ToolBarControl::SizeBox));
  press(bars_->Control(ToolBarControl::ToolName));
  press(bars_->MenuLabel(kLabelSize));
  press(bars_->MenuLabel(kLabelSettings));
  // Six presses, four hook entries and one tool window: the background box opens none of them, and
  // the tool name opens item 12.
  EXPECT_EQ(ran, (std::vector<std::string>{"colour 458,17", "brush 664,19", "size 192,18", "settings 144,18"}));
  EXPECT_EQ(host_.log, (std::vector<std::string>{"item 12 connect", "item 12 show"}));
}

TEST_F(MainBarsFormTest, KeysInTheMainWindowReachTheTableOnceAndGoOn) {
  std::vector<std::string> ran;
  core_->FileMenu.Click = [&ran](int32_t i) { ran.push_back("File " + std::to_string(i)); };
  // A text box inside the main window has the focus and still gets its keys.
  auto* inside = new QLineEdit(&form_->Widget());
  inside->setGeometry(500, 300, 100, 20);
  inside->show();
  form_->Widget().activateWindow();
  inside->setFocus();
  QWindow* main = form_->Widget().windowHandle();
  QTest::keyClick(main, Qt::Key_O, Qt::ControlModifier);
  // Ctrl+Alt+B must not count as Ctrl+B, so it leaves no entry between File 1 and File 11.
  QTest::keyClick(main, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
  QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(ran, (std::vector<std::string>{"File 1", "File 11"}));
  // Empties the box so that the text compared next comes from the D key alone.
  inside->clear();
  QTest::keyClick(main, Qt::Key_D);
  EXPECT_EQ(inside->text(), QStringLiteral("d"));
  EXPECT_EQ(AppConfig.BKColor, 0xFFFFFF) << "D: black on white";
  EXPECT_EQ(AppConfig.Color, 0);
  // A window of its own (a pop-up's text box) is not previewed.
  QLineEdit own;
  own.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
  own.activateWindow();
  own.setFocus();
  QTest::keyClick(own.windowHandle(), Qt::Key_F);
  QTest::keyClick(own.windowHandle(), Qt::Key_F);
  EXPECT_FALSE(AppConfig.FullScreen);
  EXPECT_EQ(own.text(), QStringLiteral("ff"));
  EXPECT_EQ(ran.size(), 2u);
}

}  // namespace
}  // namespace tw
