/*
 * Tests the main window's widget layer: picture boxes drawn and given the mouse, tool-window
 * frames dragged, sized and closed, files dropped, and the close request. Boxes are set up in a
 * PictureBoxForm, attached to a TheAppWidget, and then observed through grabbed pixels, logged
 * events or widget geometry. The drop and close tests put a real core on a TheAppForm with fake
 * document files instead. Frame drags depend on time, so those tests step a fake clock by hand.
 */
#include "shell/forms/TheAppForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QInputDevice>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/ToolContainer.h"
#include "app/platform/qt/qt_app.h"
#include "shell/TheAppCore.h"
#include "support/fake_clock.h"
#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw {
namespace {

// Runs the device query during static initialisation, normally before main and so ahead of the
// application that the fixtures ask for. The constant exists only to make that call happen.
const bool kDeviceListFirst = [] {
  (void)QInputDevice::devices();
  return true;
}();

// Documents that load every file and refuse to close in the slots listed.
struct Files final : DocumentFiles {
  // Returning false does not mean the load failed to the core: in the drop test the document still
  // counts as open afterwards.
  bool LoadDocument(BWork&, std::u16string_view name) override {
    loads.push_back(ToUtf8(name));
    return false;
  }
  bool NewDocument(BWork&) override { return false; }
  bool SaveOverWrite(BWork&) override { return false; }
  bool SaveReName(BWork&) override { return false; }
  void Show(BWork&) override {}
  // False is the refusal, so setting refuse makes a document stay and the close request stop
  // there.
  bool Hide(BWork&) override { return !refuse; }
  void Poll(BWork&) override {}
  std::u16string GetName(BWork&) override { return {}; }
  std::u16string GetCaption(BWork&) override { return u"doc"; }
  std::vector<std::string> loads;
  bool refuse = false;
};

// Stands in for the event pump. It counts the unload requests that get through and cancels each
// one, so the window is left open for the test to look at.
struct Recorder final : platform::FormEventSink {
  void Unload(bool& Cancel) override {
    ++unloads;
    Cancel = true;
  }
  int unloads = 0;
};

class TheAppFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig = AppConfigRecord{};
    AppConfig.SDI = false;
  }
  // AppConfig is global, so it is put back to its defaults to keep one test's settings out of the
  // next.
  void TearDown() override { AppConfig = AppConfigRecord{}; }

  // Made before any widget member of a derived fixture.
  QApplication& app_ = test::QtApp();
};

TEST_F(TheAppFormTest, ShowsVisibleBoxesAndTheirChildrenInPlace) {
  platform::PictureBoxForm boxes;
  platform::PictureBox *outer = nullptr, *inner = nullptr, *hidden = nullptr;
  ASSERT_EQ(boxes.AddPictureBox(u"outer", nullptr, outer), platform::AddStatus::Added);
  ASSERT_EQ(boxes.AddPictureBox(u"inner", outer, inner), platform::AddStatus::Added);
  ASSERT_EQ(boxes.AddPictureBox(u"hidden", nullptr, hidden), platform::AddStatus::Added);
  // The outer box covers x 10 to 17 and y 5 to 10. The inner one is placed relative to it, so it
  // covers x 12 to 14 and y 6 to 7 of the window. Box colours hold red in the low byte, while the
  // grabbed pixels hold it in the high one, hence 0x0000FF here and 0xFF0000 below.
  outer->Move(10, 5, 8, 6);
  outer->SetBackColor(0x0000FF);  // toolkit order: red
  outer->SetVisible(true);
  inner->Move(2, 1, 3, 2);
  inner->SetBackColor(0xFF0000);  // blue
  inner->SetVisible(true);
  hidden->Move(0, 0, 4, 4);
  hidden->SetBackColor(0x00FF00);
  TheAppWidget w;
  w.resize(40, 30);
  w.Attach(&boxes, nullptr);
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const auto at = [&](int x, int y) { return shot.pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(10, 5), 0xFF0000u);
  EXPECT_EQ(at(17, 10), 0xFF0000u);
  EXPECT_EQ(at(12, 6), 0x0000FFu);
  EXPECT_EQ(at(14, 7), 0x0000FFu);
  EXPECT_EQ(at(15, 8), 0xFF0000u);
  EXPECT_NE(at(1, 1), 0x00FF00u) << "a hidden box is not shown";
  EXPECT_NE(at(18, 5), 0xFF0000u) << "nothing right of the box";
  EXPECT_EQ(w.width(), 40);
  EXPECT_EQ(boxes.ScaleWidth, 40) << "the boxes' form takes the client size";
  EXPECT_EQ(boxes.ScaleHeight, 30);
}

TEST_F(TheAppFormTest, MouseGoesToTheBoxUnderThePointerAndThePressedBoxKeepsIt) {
  platform::PictureBoxForm boxes;
  platform::PictureBox *a = nullptr, *b = nullptr;
  ASSERT_EQ(boxes.AddPictureBox(u"a", nullptr, a), platform::AddStatus::Added);
  ASSERT_EQ(boxes.AddPictureBox(u"b", a, b), platform::AddStatus::Added);
  a->Move(10, 10, 20, 20);
  a->SetVisible(true);
  // Relative to box a, so b covers 15 to 18 of the window both ways.
  b->Move(5, 5, 4, 4);
  b->SetVisible(true);
  std::vector<std::string> log;
  const auto listen = [&](platform::PictureBox* box, const std::string& name) {
    platform::PictureBoxEvents e;
    const auto rec = [&log, name](const char* what) {
      return [&log, name, what](int16_t button, int16_t, float x, float y) {
        log.push_back(name + " " + what + " " + std::to_string(button) + " " +
                      std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
      };
    };
    e.MouseDown = rec("down");
    e.MouseMove = rec("move");
    e.MouseUp = rec("up");
    e.Click = [&log, name] { log.push_back(name + " click"); };
    box->AddListener(std::move(e));
  };
  listen(a, "a");
  listen(b, "b");
  TheAppWidget w;
  w.resize(60, 60);
  w.Attach(&boxes, nullptr);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QWindow* win = w.windowHandle();
  QTest::mouseMove(win, {12, 12});
  QTest::mousePress(win, Qt::LeftButton, {}, {16, 17});
  // Box b was pressed and keeps the mouse outside its own area: 40,45 less its corner 15,15 gives
  // 25,30. The release out there sends an up but no click.
  QTest::mouseMove(win, {40, 45});
  QTest::mouseRelease(win, Qt::LeftButton, {}, {40, 45});
  // No box lies under 50,50, so nothing is logged. The next point, 29,29, is the last pixel inside
  // a, at 19,19 from its corner.
  QTest::mouseMove(win, {50, 50});
  QTest::mouseMove(win, {29, 29});
  QTest::mouseClick(win, Qt::LeftButton, {}, {16, 16});
  // A press away from the last pointer position first moves the pointer.
  const std::vector<std::string> want = {
      "a move 0 2,2",   "b move 0 1,2", "b down 1 1,2", "b move 1 25,30", "b up 1 25,30",
      "a move 0 19,19", "b move 0 1,1", "b down 1 1,1", "b up 1 1,1",     "b click"};
  EXPECT_EQ(log, want);
}

// A tool-window frame in the main window's area, driven through the
// window: 20 ms steps on the test's clock.
class FrameTest : public TheAppFormTest {
 protected:
  void SetUp() override {
    TheAppFormTest::SetUp();
    // The window drag keeps its last step time between frames.
    static uint32_t start = 0;
    // Starts each test a million milliseconds after the one before, so its first drag step is
    // never judged too soon against a time left over from an earlier test.
    start += 1000000;
    clock_.ms = start;
    widget_.resize(400, 300);
    widget_.Attach(&boxes_, nullptr);
    ct_.Connect(boxes_);
    // The frame adds its edges to the 100 by 80 client: 100 + 4 + 4 = 108 wide, and 80 + 11 + 4 +
    // 4 = 99 high with the title strip.
    ct_.Design(100, 80, 11, platform::kSysButtonFace, 4, 0xC0C0C0, 0, u"frame", 0xFFFFFF, true,
               true, true, true, false, 0);
    ct_.Container->Move(150, 120, ct_.Container->Width(), ct_.Container->Height());
    ct_.Container->SetVisible(true);
    ct_.Client->SetVisible(true);
    widget_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget_));
    widget_.RefreshIfChanged();
    // Clears what the set-up itself may have raised, so a flag seen later comes from the test's
    // own input.
    ct_.ContainerActive = false;
    ct_.ClientRePaint = false;
  }
  // Gives the geometry of the widget that shows a box, after bringing the widgets up to date. A
  // box with no widget or a hidden one gives an empty rectangle, which the close test relies on.
  QRect Shown(const platform::PictureBox* box) {
    widget_.RefreshIfChanged();
    const QWidget* w = widget_.Boxes().WidgetOf(box);
    return w == nullptr || w->isHidden() ? QRect() : w->geometry();
  }
  QWindow* Win() { return widget_.windowHandle(); }

  test::FakeClock clock_;
  platform::PictureBoxForm boxes_;
  TheAppWidget widget_;
  ToolContainer ct_;
};

TEST_F(FrameTest, TheTitleStripDragsTheFrameOneStepPer20Ms) {
  ASSERT_EQ(Shown(ct_.Container), QRect(150, 120, 108, 99));
  // 30,5 from the frame's corner, which is within the title strip. The press makes the drag mode
  // 2, moving; the resize box gives mode 1.
  QPoint at(180, 125);
  QTest::mousePress(Win(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(ct_.ContainerActive);
  EXPECT_EQ(ct_.DragMode(), 2);
  struct Step {
    QPoint by;
    uint32_t wait;
    QPoint frame;
  };
  // Each offset is from the previous pointer position. The second move comes after only 5 ms and
  // shifts nothing, but its 10,5 is added to the third, so the frame jumps from 160,120 to
  // 180,130. The last would put the top at -70 and is held at 0.
  const std::vector<Step> steps = {
      {{10, 0}, 20, {160, 120}},
      {{10, 5}, 5, {160, 120}},  // too soon: the travel waits
      {{10, 5}, 20, {180, 130}},
      {{-30, -200}, 20, {150, 0}},  // never above the area's top
  };
  for (const Step& s : steps) {
    clock_.Advance(s.wait);
    at += s.by;
    QTest::mouseMove(Win(), at);
    EXPECT_EQ(QPoint(ct_.Container->Left(), ct_.Container->Top()), s.frame) << at.x() << "," << at.y();
    EXPECT_EQ(Shown(ct_.Container).topLeft(), s.frame) << "the widget follows";
  }
  QTest::mouseRelease(Win(), Qt::LeftButton, {}, at);
  EXPECT_EQ(ct_.DragMode(), 0);
  // Enough time passes for a step to be allowed, so only the release can explain why the frame
  // stays put.
  clock_.Advance(20);
  QTest::mouseMove(Win(), at + QPoint(30, 30));
  EXPECT_EQ(QPoint(ct_.Container->Left(), ct_.Container->Top()), QPoint(150, 0)) << "released";
  EXPECT_EQ(Shown(ct_.Container).size(), QSize(108, 99));
}

TEST_F(FrameTest, TheResizeBoxSizesTheFrameAndStopsAt40By40) {
  ASSERT_EQ(Shown(ct_.ScaleBox), QRect(93, 84, 11, 11));
  // The middle of the 11 by 11 resize box: the frame's corner, plus the box's place in it, plus 5.
  QPoint at(150 + 93 + 5, 120 + 84 + 5);
  QTest::mousePress(Win(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(ct_.ContainerActive);
  EXPECT_EQ(ct_.DragMode(), 1);
  struct Step {
    QPoint to;
    uint32_t wait;
    QSize frame;
  };
  // These are window positions, not offsets. Moving 20,10 from the press grows the frame from 108
  // by 99 to 128 by 109. The last two points lie above and left of the frame, where the size stops
  // at its minimum while the corner stays at 150,120.
  const std::vector<Step> steps = {
      {at + QPoint(20, 10), 20, {128, 109}},
      {at + QPoint(30, 10), 5, {128, 109}},  // too soon: dropped
      {{100, 100}, 20, {40, 40}},
      {{60, 50}, 20, {40, 40}},
  };
  for (const Step& s : steps) {
    clock_.Advance(s.wait);
    QTest::mouseMove(Win(), s.to);
    EXPECT_EQ(QSize(ct_.Container->Width(), ct_.Container->Height()), s.frame);
    EXPECT_EQ(Shown(ct_.Container), QRect(QPoint(150, 120), s.frame)) << "the widget follows";
  }
  QTest::mouseRelease(Win(), Qt::LeftButton, {}, {60, 50});
  EXPECT_EQ(ct_.DragMode(), 0);
  EXPECT_TRUE(ct_.ClientRePaint);
  // At 40 by 40 the client gets 40 - 4 - 4 = 32 across and 40 - 15 - 4 = 21 down, and the resize
  // box moves to 40 - 4 - 11 = 25.
  EXPECT_EQ(Shown(ct_.Client), QRect(4, 15, 32, 21)) << "the client laid out inside";
  EXPECT_EQ(Shown(ct_.ScaleBox), QRect(25, 25, 11, 11));
}

TEST_F(FrameTest, TheCloseBoxClosesTheFrame) {
  ASSERT_EQ(Shown(ct_.CloseBox), QRect(93, 4, 11, 11));
  QTest::mousePress(Win(), Qt::LeftButton, {}, {150 + 98, 120 + 9});
  EXPECT_TRUE(ct_.ContainerActive);
  EXPECT_FALSE(ct_.ContainerHide) << "not before the release";
  QTest::mouseRelease(Win(), Qt::LeftButton, {}, {150 + 98, 120 + 9});
  EXPECT_TRUE(ct_.ContainerHide);
  EXPECT_FALSE(ct_.Container->Visible());
  EXPECT_EQ(Shown(ct_.Container), QRect()) << "hidden on the screen";
}

TEST_F(TheAppFormTest, DropsTakeLocalFilesOnlyAndOpenTheFirst) {
  const auto dir = std::filesystem::temp_directory_path() / "theappform_drop";
  std::filesystem::create_directories(dir / "folder");
  std::ofstream(dir / "one.png") << "x";
  std::ofstream(dir / "two.png") << "x";
  struct Case {
    const char* name;
    std::vector<QUrl> urls;
    std::vector<std::string> loads;
  };
  const QString d = QString::fromStdString(dir.string());
  // Built with the same path conversions into UTF-8 that the log uses, so the names can be
  // compared as plain strings.
  const std::string one = ToUtf8(FromNativePath((dir / "one.png").string()));
  const std::vector<Case> cases = {
      {"two files", {QUrl::fromLocalFile(d + "/one.png"), QUrl::fromLocalFile(d + "/two.png")}, {one}},
      {"a web address first", {QUrl("http://example.com/a.png"), QUrl::fromLocalFile(d + "/one.png")}, {one}},
      {"a folder", {QUrl::fromLocalFile(d + "/folder")}, {}},
      {"a missing file", {QUrl::fromLocalFile(d + "/none.png")}, {}},
      {"no file", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new form, fake and core for each case, so that open documents and logged names do not
    // carry over.
    TheAppForm form;
    Files files;
    TheAppCore core(form, files);
    form.Attach(&core);
    form.Widget().Dropped(QList<QUrl>(c.urls.begin(), c.urls.end()));
    EXPECT_EQ(files.loads, c.loads);
    EXPECT_EQ(core.OpenDocumentCount(), static_cast<int32_t>(c.loads.size()));
    // The core is declared after the form and so is destroyed first; the form has to drop its
    // pointer before that.
    form.Attach(nullptr);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(TheAppFormTest, TheCloseRequestAsksTheDocumentsBeforeThePumpSeesIt) {
  for (const bool refuse : {true, false}) {
    SCOPED_TRACE(refuse ? "a document refuses" : "documents agree");
    TheAppForm form;
    Files files;
    files.refuse = refuse;
    TheAppCore core(form, files);
    form.Attach(&core);
    // One document must be open, or there would be nobody to refuse the close.
    ASSERT_EQ(core.NewDocumentSlot(), 0);
    Recorder pump;
    form.EventForm().SetEventSink(&pump);
    form.Widget().show();
    form.Widget().close();
    EXPECT_EQ(pump.unloads, refuse ? 0 : 1);
    EXPECT_TRUE(form.Widget().isVisible()) << "the pump keeps the window; the loop ends it";
    // The pump is also destroyed before the form, so it is taken off while both still exist.
    form.EventForm().SetEventSink(nullptr);
    form.Attach(nullptr);
  }
}

TEST_F(TheAppFormTest, WindowStateCaptionAndFullScreen) {
  TheAppForm form;
  form.SetupForm(0, 0, 1016, 738, 9, u"MS UI Gothic");
  EXPECT_EQ(form.Widget().width(), 1016);
  EXPECT_EQ(form.Widget().height(), 738);
  form.SetCaption(u"新規作成 - Tintwick");
  EXPECT_EQ(form.Caption(), u"新規作成 - Tintwick");
  form.SetFrameless(true);
  EXPECT_TRUE(form.Widget().windowFlags().testFlag(Qt::FramelessWindowHint));
  form.SetFrameless(false);
  EXPECT_FALSE(form.Widget().windowFlags().testFlag(Qt::FramelessWindowHint));
  form.CreateClipPictureBox();
  // A second call must keep to the existing clip box, which the count of one child by that name
  // confirms.
  form.CreateClipPictureBox();
  EXPECT_EQ(form.Widget().findChildren<QWidget*>(QStringLiteral("ClipPictureBox1")).size(), 1);
}

}  // namespace
}  // namespace tw
