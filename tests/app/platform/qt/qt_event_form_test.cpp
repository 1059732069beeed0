/*
 * Checks how a window's Qt events become calls on an event sink, and how that sink can refuse a
 * close. Hand-made events are sent straight to a widget, and a recording sink writes each call
 * down as a short text, so a whole sequence can be compared at once. Closing is a question to the
 * sink: the window stays while the sink sets Cancel. The last test runs the engine's pump on such
 * a form, with the desktop and shared state set up first and taken down in a fixed order.
 */
#include "platform/qt/qt_event_form.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWidget>
#include <string>
#include <vector>

#include "engine/CMaxwell.h"
#include "engine/spLibShared.h"
#include "qt_app.h"

namespace tw::platform {
namespace {

// Showing a window and pumping its events makes Qt create its default
// pointing device, which the application deletes at exit. The list of
// devices is made here, before the application, so that it is still there
// then.
const bool kDeviceListFirst = [] {
  (void)QInputDevice::devices();
  return true;
}();

// Logs calls as text in the order they arrive, for example "press 2 1 7,9" for button 2 with shift
// bits 1 at 7,9. Coordinates are cut to whole numbers to keep the strings simple.
struct Recorder final : FormEventSink {
  void Unload(bool& Cancel) override {
    log.push_back("unload");
    Cancel = cancel;
  }
  void Paint() override { log.push_back("paint"); }
  void KeyDown(int16_t k, int16_t s) override { log.push_back("down " + std::to_string(k) + " " + std::to_string(s)); }
  void KeyUp(int16_t k, int16_t s) override { log.push_back("up " + std::to_string(k) + " " + std::to_string(s)); }
  void MouseDown(int16_t b, int16_t s, float x, float y) override { Mouse("press", b, s, x, y); }
  void MouseMove(int16_t b, int16_t s, float x, float y) override { Mouse("move", b, s, x, y); }
  void MouseUp(int16_t b, int16_t s, float x, float y) override { Mouse("release", b, s, x, y); }
  void DblClick() override { log.push_back("dblclick"); }
  void Mouse(const char* what, int16_t b, int16_t s, float x, float y) {
    log.push_back(std::string(what) + " " + std::to_string(b) + " " + std::to_string(s) + " " +
                  std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
  }
  // Starts as true, so a close is refused until a test clears it.
  bool cancel = true;
  std::vector<std::string> log;
};

// Events carry devices of the test's own: Qt's default devices would
// outlive the application.
struct Devices {
  QInputDevice keyboard{"test keyboard", 2, QInputDevice::DeviceType::Keyboard};
  QPointingDevice mouse{"test mouse", 1, QInputDevice::DeviceType::Mouse,
                        QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3};
};

// sendEvent delivers before it returns, so the event can live on the stack and its effect can be
// checked at once. The native codes are 0, which leaves Qt's key and the modifiers to decide the
// result.
void Key(Devices& d, QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers m, bool repeat = false) {
  QKeyEvent e(type, key, m, 0, 0, 0, QString(), repeat, 1, &d.keyboard);
  QCoreApplication::sendEvent(w, &e);
}

// The button b is the one that caused the event, and held is the set still down after it: a move
// has no b, and a release no longer lists its button. The position is fixed at 7,9, which is what
// the logs show.
void Mouse(Devices& d, QWidget* w, QEvent::Type type, Qt::MouseButton b, Qt::MouseButtons held,
           Qt::KeyboardModifiers m) {
  QMouseEvent e(type, QPointF(7, 9), QPointF(7, 9), w->mapToGlobal(QPointF(7, 9)), b, held, m, &d.mouse);
  QCoreApplication::sendEvent(w, &e);
}

TEST(QtEventForm, KeyCodesShiftBitsAndButtons) {
  struct Case {
    int key;
    bool keypad;
    int16_t want;
  };
  // Function keys count up from 112, so F6 is 117. The digit 5 is 53 in the main row but 101 on
  // the keypad, while Return and the keypad's Enter share 13.
  const std::vector<Case> cases = {
      {Qt::Key_F6, false, 117}, {Qt::Key_F9, false, 120},  {Qt::Key_Return, false, 13},
      {Qt::Key_Enter, true, 13}, {Qt::Key_Escape, false, 27}, {Qt::Key_Alt, false, 18},
      {Qt::Key_A, false, 65},    {Qt::Key_Z, false, 90},     {Qt::Key_5, false, 53},
      {Qt::Key_5, true, 101},    {Qt::Key_Left, false, 37},  {Qt::Key_Space, false, 32},
      {Qt::Key_F1, false, 112},  {Qt::Key_unknown, false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ToolkitKeyCode(c.key, c.keypad), c.want) << std::hex << c.key;
  // Shift counts 1, Control 2 and Alt 4, so Shift with Alt makes 5. The keypad modifier adds
  // nothing.
  EXPECT_EQ(ToolkitShift(Qt::ShiftModifier | Qt::AltModifier), 5);
  EXPECT_EQ(ToolkitShift(Qt::ControlModifier | Qt::KeypadModifier), 2);
  // Left counts 1, right 2 and middle 4, so left with middle makes 5.
  EXPECT_EQ(ToolkitButtons(Qt::LeftButton | Qt::MiddleButton), 5);
  EXPECT_EQ(ToolkitButtons(Qt::RightButton), 2);
}

TEST(QtEventForm, EventsReachTheSinkAndACancelledCloseKeepsTheWindow) {
  test::QtApp();
  Devices d;
  QWidget w;
  QtEventForm form(&w);
  form.Load();
  form.Show();
  Recorder r;
  // Attached after Show, so that calls caused by the first showing stay out of the log.
  form.SetEventSink(&r);
  Key(d, &w, QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
  // A held key repeats as pairs of press and release. Repeated presses are passed on, but their
  // releases are dropped, so these three F7 events log one down and one up.
  Key(d, &w, QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier, true);
  Key(d, &w, QEvent::KeyRelease, Qt::Key_F7, Qt::NoModifier, true);  // the repeat's release
  Key(d, &w, QEvent::KeyRelease, Qt::Key_F7, Qt::NoModifier);
  Mouse(d, &w, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
  // No button causes a move, so the sink gets the held ones instead: "move 2" for the right
  // button.
  Mouse(d, &w, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  Mouse(d, &w, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  // A double click arrives as "dblclick" alone, with no press logged beside it.
  Mouse(d, &w, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(r.log, (std::vector<std::string>{"down 13 4", "down 118 0", "up 118 0", "press 2 1 7,9",
                                             "move 2 0 7,9", "release 2 0 7,9", "dblclick"}));
  r.log.clear();
  // Both ways of closing ask the sink: the window's own close and RequestUnload each log one
  // "unload" and leave the window visible.
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  form.RequestUnload();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(r.log, (std::vector<std::string>{"unload", "unload"}));
  r.cancel = false;
  form.RequestUnload();
  EXPECT_FALSE(w.isVisible());
  // Without a sink nothing is taken.
  form.Show();
  form.SetEventSink(nullptr);
  r.log.clear();
  Key(d, &w, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  // With no sink there is nobody to refuse, so the close goes through.
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(r.log.empty());
}

TEST(QtEventForm, PictureBoxEventsGoToTheirOwnSink) {
  test::QtApp();
  Devices d;
  QWidget w;
  auto* picture = new QWidget(&w);
  picture->setObjectName("Picture1");
  QtEventForm form(&w);
  Recorder own, pic;
  form.SetEventSink(&own);
  form.SetPictureEventSink(&pic);
  Key(d, picture, QEvent::KeyPress, Qt::Key_F8, Qt::ControlModifier);
  // Stops the test here if nothing arrived, as the next line reads the first entry: F8 is 119 and
  // Control is 2.
  ASSERT_FALSE(pic.log.empty());
  EXPECT_EQ(pic.log[0], "down 119 2");
  // The form's own sink stays attached; removing the picture's sink alone must silence the
  // picture's log.
  form.SetPictureEventSink(nullptr);
  pic.log.clear();
  Key(d, picture, QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
  EXPECT_TRUE(pic.log.empty());
}

TEST(QtEventForm, ClosingARealFormEndsThePumpsLoopButKeepsTheWindow) {
  test::QtApp();
  QtDesktop desktop;
  // The desktop is a local object, so the pointer to it is cleared again before this test returns.
  SetDesktop(&desktop);
  ReopenSpLibShared();
  {
    // The pump is declared last and so destroyed first, before the form and window it was
    // connected to. The block ends all three before the shared state is released.
    QWidget w;
    w.resize(200, 100);
    QtEventForm form(&w);
    CMaxwell pump;
    CMaxwellConfig& c = pump.Config();
    c.diCreateVKeyCounts = 1;
    c.WaitVsink = false;
    c.SleepTime = 1;
    c.SleepFrame = 0;
    c.ddInit = false;
    c.diInit = true;
    c.dsInit = false;
    c.GameAppService = false;
    // The test never shows the window itself; connecting the pump does.
    pump.Connect(&form, false);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(pump.Poll(), 0);
    // A posted event waits in the queue, and Qt takes ownership and deletes it. The next Poll both
    // delivers it and reports the end with 1, and later calls keep returning 1.
    QCoreApplication::postEvent(&w, new QCloseEvent);
    EXPECT_EQ(pump.Poll(), 1);
    EXPECT_TRUE(w.isVisible()) << "the close was cancelled";
    EXPECT_EQ(pump.Poll(), 1);
    pump.UnConnect();
  }
  ReleaseSpLibShared();
  ReopenSpLibShared();
  // Puts the shared state back to its defaults, so that nothing set here reaches a later test.
  Shared() = {};
  SetDesktop(nullptr);
}

}  // namespace
}  // namespace tw::platform
