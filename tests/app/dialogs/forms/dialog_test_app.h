// The application object of the filter dialogs' tests, with the toolkit's
// device list made first: it then outlives the application object, and
// the pointing device QTest keeps in it is released in order at exit.
#pragma once

#include <gtest/gtest.h>

#include <QInputDevice>

#include "app/platform/qt/qt_app.h"

namespace tw::test {

inline QApplication& DialogTestApp() {
  static const bool devices_first = [] {
    (void)QInputDevice::devices();
    return true;
  }();
  (void)devices_first;
  return QtApp();
}

// The dialogs' tests' fixture: the application object first.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { DialogTestApp(); }
};

}  // namespace tw::test
