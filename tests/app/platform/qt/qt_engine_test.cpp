/*
 * Checks the Qt side of what the engine runs on: controls added to a form by name, a wait that
 * ends when an event arrives, and key and wheel events turned into input state. Controls are
 * created through the host and then looked up as the Qt objects behind them. Input events are
 * handed straight to the filter, and the result is read back from input_feed. That feed lives
 * outside the filter, so the test using it resets it before and after.
 */
#include "platform/qt/qt_engine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointingDevice>
#include <QLabel>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include "platform/direct_input.h"
#include "qt_app.h"

namespace tw::platform {
namespace {

// Takes a fresh copy of the whole key table and returns one entry; nonzero means the key is down.
// The scan code must lie within 0 to 255.
uint8_t Key(int32_t scan) {
  uint8_t keys[256];
  input_feed::ReadKeys(keys);
  return keys[scan];
}

TEST(QtHostForm, NamedControlsTimerAndHiddenPicture) {
  test::QtApp();
  QWidget form;
  auto* own = new QLabel(&form);
  // A label that belongs to the form before the host exists. Names are shared across kinds of
  // control, so a timer of the same name is refused, as is a picture box named like a timer
  // further down.
  own->setObjectName("spLibTimer1");
  QtHostForm host(&form);
  RuntimeControl* c = nullptr;
  EXPECT_EQ(host.AddControl(ControlKind::Timer, u"spLibTimer1", c), AddStatus::NameExists);
  ASSERT_EQ(host.AddControl(ControlKind::Timer, u"spLibTimer2", c), AddStatus::Added);
  EXPECT_EQ(host.AddControl(ControlKind::PictureBox, u"spLibTimer2", c), AddStatus::NameExists);
  ASSERT_EQ(host.AddControl(ControlKind::Timer, u"spLibTimer3", c), AddStatus::Added);
  auto* timer = dynamic_cast<TimerControl*>(c);
  ASSERT_NE(timer, nullptr);
  int ticks = 0;
  timer->SetOnTick([&] { ++ticks; });
  timer->SetInterval(10);
  timer->SetEnabled(true);
  auto* qtimer = qobject_cast<QTimer*>(host.Find(u"spLibTimer3"));
  ASSERT_NE(qtimer, nullptr);
  EXPECT_EQ(qtimer->interval(), 10);
  // The timer is enabled, but its ticks come from the event loop, which has not run yet. The loop
  // below pumps events until the first tick and gives up after five seconds.
  EXPECT_EQ(ticks, 0) << "no tick without the event loop";
  QElapsedTimer t;
  t.start();
  while (ticks == 0 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_GT(ticks, 0);

  ASSERT_EQ(host.AddControl(ControlKind::PictureBox, u"spLibPicture1", c), AddStatus::Added);
  auto* pic = dynamic_cast<PictureBoxControl*>(c);
  ASSERT_NE(pic, nullptr);
  // At x -32 and 16 wide, the box ends left of the form's edge.
  pic->Move(-32, 0, 16, 16);
  // Showing a parent also shows its children unless they were hidden explicitly, so the label
  // staying invisible proves that it was hidden in its own right.
  form.show();
  auto* label = qobject_cast<QLabel*>(host.Find(u"spLibPicture1"));
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->isVisible());
  EXPECT_EQ(label->geometry(), QRect(-32, 0, 16, 16));

  host.RemoveControl(u"spLibTimer3");
  host.RemoveControl(u"spLibPicture1");
  // No events are processed between the removal and these lookups, so a removal left to the event
  // loop would still be found here. Afterwards the name is free for a new control.
  EXPECT_EQ(form.findChild<QTimer*>("spLibTimer3"), nullptr);
  EXPECT_EQ(form.findChild<QLabel*>("spLibPicture1"), nullptr);
  EXPECT_EQ(host.AddControl(ControlKind::Timer, u"spLibTimer3", c), AddStatus::Added);
}

TEST(QtEventWait, InstallsItselfAndAPostedEventIsDispatchedAndEndsTheWait) {
  test::QtApp();
  EventWait& before = EventWaiter();
  {
    // The object makes itself the current waiter when built and puts the previous one back when
    // destroyed, hence the inner block.
    QtEventWait wait;
    EXPECT_EQ(&EventWaiter(), &wait);
    QObject target;
    int delivered = 0;
    // A queued call is posted as an event, so the count stays 0 until WaitEvents dispatches it.
    QMetaObject::invokeMethod(&target, [&] { ++delivered; }, Qt::QueuedConnection);
    // Far longer than the test may take: only the event can end it early.
    QElapsedTimer took;
    took.start();
    wait.WaitEvents(1000);
    EXPECT_EQ(delivered, 1);
    EXPECT_LT(took.elapsed(), 900);
  }
  EXPECT_EQ(&EventWaiter(), &before) << "the sleeping wait is back";
}

TEST(QtInput, KeyTable) {
  // The native code settles what Qt's key leaves open: Control gives 29 for native 37 but 157 for
  // native 105, the key on the other side. Num Lock must not matter either: the same keypad key
  // arrives as Key_7 or Key_Home, and both give 71. An unknown key gives 0.
  struct Case {
    int key;
    bool keypad;
    quint32 native;
    int32_t scan;
  };
  const Case cases[] = {
      {Qt::Key_Escape, false, 9, 1},      {Qt::Key_Backspace, false, 22, 14},
      {Qt::Key_Return, false, 36, 28},    {Qt::Key_Enter, true, 104, 156},
      {Qt::Key_Control, false, 37, 29},   {Qt::Key_Control, false, 105, 157},
      {Qt::Key_Shift, false, 50, 42},     {Qt::Key_Shift, false, 62, 54},
      {Qt::Key_Alt, false, 64, 56},       {Qt::Key_Alt, false, 108, 184},
      {Qt::Key_Space, false, 65, 57},     {Qt::Key_Up, false, 111, 200},
      {Qt::Key_Down, false, 116, 208},    {Qt::Key_Left, false, 113, 203},
      {Qt::Key_Right, false, 114, 205},   {Qt::Key_7, true, 79, 71},
      {Qt::Key_Home, true, 79, 71},       {Qt::Key_Plus, true, 86, 78},
      {Qt::Key_3, true, 89, 81},          {Qt::Key_Z, false, 52, 44},
      {Qt::Key_H, false, 43, 35},         {Qt::Key_Q, false, 24, 16},
      {Qt::Key_M, false, 58, 50},         {Qt::Key_unknown, false, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScanCodeForKey(c.key, c.keypad, c.native), c.scan) << std::hex << c.key;
}

TEST(QtInput, EventsReachTheFeedAndFocusLossReleasesKeys) {
  test::QtApp();
  input_feed::Reset();
  QtInputFilter filter;
  QWidget parent;
  auto* child = new QWidget(&parent);
  // Devices of the test's own: the default ones Qt makes on demand do not
  // survive the application's teardown at exit.
  QInputDevice keyboard("test keyboard", 2, QInputDevice::DeviceType::Keyboard);
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, 65, 0, 0, QString(), false, 1,
                  &keyboard);
  filter.eventFilter(child, &space);
  EXPECT_NE(Key(57), 0);
  QKeyEvent upSpace(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, 65, 0, 0, QString(), false,
                    1, &keyboard);
  filter.eventFilter(child, &upSpace);
  EXPECT_EQ(Key(57), 0);

  // The key is pressed again and left down, so that the focus loss at the end has something to
  // release.
  filter.eventFilter(child, &space);
  QPointingDevice mouse("test mouse", 1, QInputDevice::DeviceType::Mouse,
                        QPointingDevice::PointerType::Generic,
                        QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 1, 3);
  QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized, &mouse);
  // A child ignores the wheel: it is passed to the parent as the same event.
  filter.eventFilter(child, &wheel);
  // The same event object is passed twice, so the filter must recognise it: counting both would
  // give 240 instead of 120.
  filter.eventFilter(&parent, &wheel);
  DIMouseState m;
  input_feed::TakeMouse(m);
  EXPECT_EQ(m.lZ, 120) << "one notch counted once";

  QEvent deactivate(QEvent::ApplicationDeactivate);
  filter.eventFilter(qApp, &deactivate);
  EXPECT_EQ(Key(57), 0);
  input_feed::Reset();
}

}  // namespace
}  // namespace tw::platform
