// What the pop-up tests share: the application, the recording main window,
// a clean settings record, and the toolkit's deactivation and deferred
// deletion run on demand.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QInputDevice>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include "app/platform/qt/qt_app.h"
#include "documents/AppConfig.h"
#include "documents/EditingState.h"
#include "support/fake_main_window.h"

namespace tw::test {

// The toolkit's device list outlives the application object only when it
// was made first (the pointer QTest uses lives in it).
inline const bool kPopupDeviceListFirst = [] {
  (void)QInputDevice::devices();
  return true;
}();

// A click on a check box's or option button's mark, as a user aims it.
inline void Tick(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// The window loses activation, as a click elsewhere does.
inline void Deactivate(QWidget* w) {
  QEvent e(QEvent::WindowDeactivate);
  QApplication::sendEvent(w, &e);
}
// Windows closed with deletion pending are deleted now.
inline void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The field gets the focus, as a click or Tab gives it.
inline void FocusIn(QWidget* w) {
  QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(w, &e);
}

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig = AppConfigRecord{};
    Editing() = EditingState{};
    owner.resize(400, 300);
    owner.move(50, 40);
    owner.show();
  }
  void TearDown() override {
    Flush();
    AppConfig = AppConfigRecord{};
    Editing() = EditingState{};
  }
  QApplication& qt = QtApp();
  FakeMainWindow app;
  QWidget owner;
};

}  // namespace tw::test
