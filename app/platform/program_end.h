// Ending the program from deep inside a call (the user chose Cancel on a
// failed read): EndProgram throws ProgramEndRequested, which unwinds every
// caller; the program's main loop and main catch it and return normally,
// so every object is destroyed in order.
#pragma once

#include <string>

namespace tw::platform {

struct ProgramEndRequested {
  int exitCode = 0;
};

[[noreturn]] inline void EndProgram(int exitCode = 0) { throw ProgramEndRequested{exitCode}; }

// The program's title, shown on its message boxes.
inline const std::u16string& ProgramTitle() {
  static const std::u16string title = u"Tintwick";
  return title;
}

}  // namespace tw::platform
