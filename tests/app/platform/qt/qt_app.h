// One QApplication for a test program, made on first use (offscreen
// platform under CTest).
#pragma once

#include <QApplication>
#include <cstdlib>

namespace tw::test {

inline QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "tw_qt_test";
  static char* argv[] = {name, nullptr};
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(argc, argv);
  return app;
}

}  // namespace tw::test
