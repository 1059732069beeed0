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

namespace tw::platform {
namespace {

const bool kDeviceListFirst = [] {
  (void)QInputDevice::devices();
  return true;
}();

QPoint Read(QtDesktop& desktop) {
  int32_t x = 0, y = 0;
  desktop.CursorPos(x, y);
  return {x, y};
}

TEST(QtPointer, MovesOverAWindowAreTakenAndTheServerAskedOnceThePointerLeft) {
  test::QtApp();
  QPointingDevice mouse("test mouse", 1, QInputDevice::DeviceType::Mouse,
                        QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3);
  QtInputFilter filter;
  QtDesktop desktop;
  QWindow window;
  window.resize(50, 50);
  QCursor::setPos(300, 200);
  EXPECT_EQ(Read(desktop), QPoint(300, 200)) << "asked";
  QMouseEvent move(QEvent::MouseMove, QPointF(3, 4), QPointF(3, 4), QPointF(40, 30), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier, &mouse);
  QCoreApplication::sendEvent(&window, &move);
  EXPECT_EQ(Read(desktop), QPoint(40, 30)) << "from the window's event";
  EXPECT_EQ(QCursor::pos(), QPoint(300, 200)) << "the server was not told";
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&window, &leave);
  QCursor::setPos(310, 220);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Read(desktop), QPoint(310, 220)) << "asked again once the pointer left";
  QEnterEvent enter(QPointF(1, 2), QPointF(1, 2), QPointF(12, 22), &mouse);
  QCoreApplication::sendEvent(&window, &enter);
  EXPECT_EQ(Read(desktop), QPoint(12, 22)) << "entered";
  desktop.SetCursorPos(320, 230);
  EXPECT_EQ(Read(desktop), QPoint(320, 230)) << "a pointer placed is asked for at once";
}

}  // namespace
}  // namespace tw::platform
