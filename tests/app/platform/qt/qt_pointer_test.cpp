// The pointer's place: taken from the mouse events of the application's
// windows while the pointer is over one, asked of the display server
// after it left.
#include <gtest/gtest.h>

#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWindow>
#include <chrono>
#include <thread>

#include "platform/qt/qt_engine.h"
#include "platform/qt/qt_windows.h"
#include "qt_app.h"
#include "support/fake_clock.h"

namespace tw::platform {
namespace {

const bool kDeviceListFirst = [] {
  (void)QInputDevice::devices();
  return true;
}();

// A test mouse, the input filter and desktop, and a window it moves over.
struct PointerScene {
  PointerScene() { window.resize(50, 50); }
  const bool app = (test::QtApp(), true);
  QPointingDevice mouse{"test mouse", 1, QInputDevice::DeviceType::Mouse,
                        QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3};
  QtInputFilter filter;
  QtDesktop desktop;
  QWindow window;
};

QPoint Read(QtDesktop& desktop) {
  int32_t x = 0, y = 0;
  desktop.CursorPos(x, y);
  return {x, y};
}

TEST(QtPointer, MovesOverAWindowAreTakenAndTheServerAskedOnceThePointerLeft) {
  PointerScene s;
  QCursor::setPos(300, 200);
  EXPECT_EQ(Read(s.desktop), QPoint(300, 200)) << "asked";
  QMouseEvent move(QEvent::MouseMove, QPointF(3, 4), QPointF(3, 4), QPointF(40, 30), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier, &s.mouse);
  QCoreApplication::sendEvent(&s.window, &move);
  EXPECT_EQ(Read(s.desktop), QPoint(40, 30)) << "from the window's event";
  EXPECT_EQ(QCursor::pos(), QPoint(300, 200)) << "the server was not told";
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&s.window, &leave);
  QCursor::setPos(310, 220);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Read(s.desktop), QPoint(310, 220)) << "asked again once the pointer left";
  QEnterEvent enter(QPointF(1, 2), QPointF(1, 2), QPointF(12, 22), &s.mouse);
  QCoreApplication::sendEvent(&s.window, &enter);
  EXPECT_EQ(Read(s.desktop), QPoint(12, 22)) << "entered";
  s.desktop.SetCursorPos(320, 230);
  EXPECT_EQ(Read(s.desktop), QPoint(320, 230)) << "a pointer placed is asked for at once";
}

// Over a window the events serve; the server is asked only after a second
// with no report (a leave the toolkit did not pass on), and off the
// windows an answer is kept for 8 ms. The clock is the test's own.
TEST(QtPointer, OverAWindowTheServerIsAskedOnlyAfterASecondWithoutAReport) {
  test::FakeClock clock;
  clock.ms = 50000;
  PointerScene s;
  const auto move = [&](int x, int y) {
    QMouseEvent e(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), QPointF(x, y), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier, &s.mouse);
    QCoreApplication::sendEvent(&s.window, &e);
  };
  constexpr uint32_t kInside = 1000, kOutside = 8;  // milliseconds

  move(40, 30);
  // The server's pointer differs from the reports: it shows whenever the
  // server is asked.
  QCursor::setPos(500, 400);
  EXPECT_EQ(Read(s.desktop), QPoint(40, 30));
  clock.Advance(kInside - 1);
  EXPECT_EQ(Read(s.desktop), QPoint(40, 30)) << "no round trip while the reports serve";
  clock.Advance(1);
  EXPECT_EQ(Read(s.desktop), QPoint(500, 400)) << "a quiet second: asked";
  QCursor::setPos(510, 410);
  clock.Advance(kInside - 1);
  EXPECT_EQ(Read(s.desktop), QPoint(500, 400)) << "the answer is kept as long; the old report does not return";
  move(41, 31);
  EXPECT_EQ(Read(s.desktop), QPoint(41, 31)) << "a newer report wins over the answer";
  clock.Advance(kInside - 1);
  EXPECT_EQ(Read(s.desktop), QPoint(41, 31));

  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&s.window, &leave);
  EXPECT_EQ(Read(s.desktop), QPoint(510, 410)) << "off the windows: asked";
  QCursor::setPos(520, 420);
  clock.Advance(kOutside - 1);
  EXPECT_EQ(Read(s.desktop), QPoint(510, 410));
  clock.Advance(1);
  EXPECT_EQ(Read(s.desktop), QPoint(520, 420));

  // A placed pointer is asked for at once, even over a window.
  move(42, 32);
  s.desktop.SetCursorPos(330, 240);
  EXPECT_EQ(Read(s.desktop), QPoint(330, 240));
  clock.Advance(kInside - 1);
  QCursor::setPos(340, 250);
  EXPECT_EQ(Read(s.desktop), QPoint(330, 240)) << "the report from before the move does not count";
  QCoreApplication::sendEvent(&s.window, &leave);
}

}  // namespace
}  // namespace tw::platform
