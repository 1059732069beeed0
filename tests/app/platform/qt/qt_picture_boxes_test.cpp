// Picture boxes shown by widgets: placed, stacked and hidden as the boxes
// are, painting the boxes' buffers; mouse events through the window reach
// the box under the pointer in its own pixels, the pressed box keeps them
// and a click needs the release over the box; a removed box's widget does
// nothing and goes.
#include "platform/qt/qt_picture_boxes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "qt_app.h"

namespace tw::platform {
namespace {

// Initialising this constant calls QInputDevice::devices(), so the call comes before a test body
// runs; the value true only gives the call a place to stand.
const bool kDeviceListFirst = [] {
  (void)QInputDevice::devices();
  return true;
}();

class QtPictureBoxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    area_.resize(80, 60);
    QPalette pal = area_.palette();
    pal.setColor(QPalette::Window, Qt::black);
    area_.setPalette(pal);
    area_.setAutoFillBackground(true);
  }
  // Position and size are in the parent's pixels. The colour has red in the low byte, so 0x0000FF
  // here reads back from At as 0xFF0000.
  PictureBox* Add(const char16_t* name, PictureBox* parent, int l, int t, int w, int h,
                  uint32_t toolkitColor) {
    PictureBox* box = nullptr;
    EXPECT_EQ(form_.AddPictureBox(name, parent, box), AddStatus::Added);
    box->Move(l, t, w, h);
    box->SetBackColor(toolkitColor);
    box->SetVisible(true);
    return box;
  }
  // Syncs first, so the check sees the boxes as they are now, and grabs the widget tree, which
  // works without a shown window. The result is 0xRRGGBB with the alpha masked off.
  uint32_t At(int x, int y) {
    shown_.Sync();
    const QImage shot = area_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return shot.pixel(x, y) & 0xFFFFFF;
  }
  // Needed before mouse events are sent: showing the widget makes the native window that
  // windowHandle() returns.
  void Show() {
    area_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area_));
  }
  // Each event becomes one log entry, such as "b down 1 1,2" for button 1 at x 1, y 2 of box b;
  // fractions of a pixel are cut off.
  void Listen(PictureBox* box, const std::string& name) {
    PictureBoxEvents e;
    const auto rec = [this, name](const char* what) {
      return [this, name, what](int16_t button, int16_t, float x, float y) {
        log_.push_back(name + " " + what + " " + std::to_string(button) + " " +
                       std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
      };
    };
    e.MouseDown = rec("down");
    e.MouseMove = rec("move");
    e.MouseUp = rec("up");
    e.Click = [this, name] { log_.push_back(name + " click"); };
    e.Paint = [this, name] { log_.push_back(name + " paint"); };
    box->AddListener(std::move(e));
  }

  // Stays the first member, because a QWidget such as area_ may only be built once the application
  // exists.
  QApplication& app_ = test::QtApp();
  PictureBoxForm form_;
  QWidget area_;
  // Declared after form_ and area_, so it is destroyed before the boxes and the widget it works
  // on.
  QtPictureBoxes shown_{area_};
  std::vector<std::string> log_;
};

TEST_F(QtPictureBoxesTest, BoxesArePlacedStackedAndHiddenAsTheyAre) {
  PictureBox* red = Add(u"red", nullptr, 10, 5, 20, 10, 0x0000FF);
  // Lands at 10 + 2, 5 + 1 in the area and covers x 12 to 14 and y 6 to 7, so (15, 8) is still
  // red.
  PictureBox* blue = Add(u"blue", red, 2, 1, 3, 2, 0xFF0000);
  // Shares x 25 to 29 and y 10 to 14 with red. The point (27, 12) lies in both, so its colour
  // tells which box is in front.
  PictureBox* green = Add(u"green", nullptr, 25, 10, 10, 10, 0x00FF00);
  shown_.Attach(&form_);
  EXPECT_EQ(At(10, 5), 0xFF0000u);
  EXPECT_EQ(At(12, 6), 0x0000FFu) << "a box inside a box, in its parent's pixels";
  EXPECT_EQ(At(15, 8), 0xFF0000u);
  EXPECT_EQ(At(27, 12), 0x00FF00u) << "the later box is in front";
  EXPECT_EQ(At(30, 5), 0u) << "nothing beside the boxes";
  red->ZOrder(0);
  EXPECT_EQ(At(27, 12), 0xFF0000u) << "brought to the front";
  green->ZOrder(0);
  EXPECT_EQ(At(27, 12), 0x00FF00u);
  red->Move(40, 30, 20, 10);
  EXPECT_EQ(At(10, 5), 0u) << "moved away";
  EXPECT_EQ(At(42, 31), 0x0000FFu) << "its child moved with it";
  blue->SetVisible(false);
  EXPECT_EQ(At(42, 31), 0xFF0000u);
  red->SetVisible(false);
  EXPECT_EQ(At(45, 35), 0u);
  red->SetVisible(true);
  // Starts at (0, 9) and goes 19 to the right, along the last row of the box, which is row 30 + 9
  // = 39 of the area.
  red->LineRel(0, 9, 19, 0, 0xFFFFFF);
  EXPECT_EQ(At(50, 39), 0xFFFFFFu) << "drawing shows after the next sync";
  ASSERT_NE(shown_.WidgetOf(red), nullptr);
  EXPECT_EQ(shown_.WidgetOf(red)->geometry(), QRect(40, 30, 20, 10));
}

TEST_F(QtPictureBoxesTest, MouseGoesToTheBoxUnderThePointerAndThePressedBoxKeepsIt) {
  PictureBox* a = Add(u"a", nullptr, 10, 10, 20, 20, 0x808080);
  PictureBox* b = Add(u"b", a, 5, 5, 4, 4, 0x404040);
  Listen(a, "a");
  Listen(b, "b");
  shown_.Attach(&form_);
  Show();
  // Showing the window can log paint events, which would spoil the exact comparison below.
  log_.clear();
  QWindow* win = area_.windowHandle();
  QTest::mouseMove(win, {12, 12});
  // Box b begins at 10 + 5 = 15 in the window, so (16, 17) is its pixel (1, 2). The pointer was
  // last over a, hence a move to b before the press.
  QTest::mousePress(win, Qt::LeftButton, {}, {16, 17});
  // Outside both boxes, yet b holds the button and still gets the move, as 40 - 15 = 25 and 45 -
  // 15 = 30.
  QTest::mouseMove(win, {40, 45});
  QTest::mouseRelease(win, Qt::LeftButton, {}, {40, 45});
  // With no button held and no box there, this move logs nothing. The next one, at (29, 29), is
  // the last pixel of a.
  QTest::mouseMove(win, {50, 50});
  QTest::mouseMove(win, {29, 29});
  // The release at (18, 16) is pixel (3, 1) of b, its last column, so it still counts as over the
  // box and gives the click.
  QTest::mousePress(win, Qt::RightButton, {}, {17, 16});
  QTest::mouseRelease(win, Qt::RightButton, {}, {18, 16});
  // A press or release away from the last pointer position first moves
  // the pointer there.
  const std::vector<std::string> want = {
      "a move 0 2,2",   "b move 0 1,2", "b down 1 1,2", "b move 1 25,30", "b up 1 25,30",
      "a move 0 19,19", "b move 0 2,1", "b down 2 2,1", "b move 2 3,1",   "b up 2 3,1",
      "b click"};
  EXPECT_EQ(log_, want) << "no click for a release away from the box";
}

TEST_F(QtPictureBoxesTest, TheBoxsPointerPictureIsTheCursorOverIt) {
  PictureBox* a = Add(u"a", nullptr, 10, 10, 20, 20, 0x808080);
  GdiBitmapRef picture = CreateBitmap(32, 32);
  // Row 16, column 16: the one pixel made opaque is where the hot spot is expected, and a corner
  // can be checked for transparency.
  picture->pixels[16 * 32 + 16] = 0xFF000000u;
  PictureBoxEvents e;
  // No Sync follows the clicks, so a pointer changed inside the handler has to reach the widget
  // without one.
  e.MouseDown = [a, picture](int16_t button, int16_t, float, float) {
    if (button == 1) a->SetCustomPointer(picture);
    else a->SetDefaultPointer();
  };
  a->AddListener(std::move(e));
  shown_.Attach(&form_);
  Show();
  QWidget* w = shown_.WidgetOf(a);
  ASSERT_NE(w, nullptr);
  // This attribute tells whether the widget has a cursor of its own; without it the parent's
  // cursor is used.
  EXPECT_FALSE(w->testAttribute(Qt::WA_SetCursor));
  QWindow* win = area_.windowHandle();
  QTest::mouseClick(win, Qt::LeftButton, {}, {15, 15});
  ASSERT_TRUE(w->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(w->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(w->cursor().hotSpot(), QPoint(16, 16));
  const QImage shown = w->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(shown.pixel(16, 16), 0xFF000000u);
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
  QTest::mouseClick(win, Qt::RightButton, {}, {15, 15});
  EXPECT_FALSE(w->testAttribute(Qt::WA_SetCursor)) << "the default pointer again";
}

TEST_F(QtPictureBoxesTest, AWidgetShownAsksItsBoxToPaint) {
  PictureBox* a = Add(u"a", nullptr, 0, 0, 8, 8, 0x808080);
  // Add made the box visible. Hiding it before Attach means that showing it later is what brings
  // the first paint request.
  a->SetVisible(false);
  Listen(a, "a");
  shown_.Attach(&form_);
  Show();
  EXPECT_TRUE(log_.empty()) << "hidden";
  a->SetVisible(true);
  shown_.Sync();
  EXPECT_EQ(log_, std::vector<std::string>{"a paint"});
  shown_.Sync();
  EXPECT_EQ(log_.size(), 1u) << "nothing changed, nothing asked";
}

TEST_F(QtPictureBoxesTest, ARemovedBoxsWidgetDoesNothingAndGoes) {
  PictureBox* a = Add(u"a", nullptr, 10, 10, 20, 20, 0x0000FF);
  Add(u"inner", a, 1, 1, 5, 5, 0xFF0000);
  Listen(a, "a");
  shown_.Attach(&form_);
  Show();
  // A QPointer turns null when its object is deleted, so the end of the widget can be checked
  // without a dangling pointer.
  QPointer<QtPictureBoxWidget> w = shown_.WidgetOf(a);
  ASSERT_NE(w, nullptr);
  form_.RemovePictureBox(u"a");
  // The widget lets go of the box at once but lives on until the next sync.
  EXPECT_EQ(w->Box(), nullptr);
  // Events before the next sync reach a widget whose box is gone.
  log_.clear();
  QTest::mousePress(area_.windowHandle(), Qt::LeftButton, {}, {20, 20});
  QTest::mouseRelease(area_.windowHandle(), Qt::LeftButton, {}, {20, 20});
  w->repaint();
  EXPECT_TRUE(log_.empty());
  shown_.Sync();
  // A deferred delete waits for an event loop, which the test does not run, so the posted delete
  // events are sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w, nullptr) << "the widget went";
  EXPECT_EQ(At(20, 20), 0u);
  // A new box of the same name is shown by a widget of its own.
  Add(u"a", nullptr, 0, 0, 4, 4, 0x00FF00);
  EXPECT_EQ(At(1, 1), 0x00FF00u);
}

}  // namespace
}  // namespace tw::platform
