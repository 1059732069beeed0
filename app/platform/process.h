// What the program knows about itself: its own file, its arguments, its
// version and the single-instance test.
// The default reads /proc and the program's arguments set at start-up;
// tests install their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tw::platform {

struct ProgramVersion {
  int32_t major = 0;
  int32_t minor = 0;
  int32_t revision = 0;
};

class Process {
 public:
  virtual ~Process() = default;
  // Absolute file-system name of the running program's file.
  virtual std::string ProgramFile();
  // The arguments after the program's name.
  virtual std::vector<std::string> Arguments();
  virtual ProgramVersion Version();
  // True when another instance of the program holds the instance lock;
  // otherwise this process takes it.
  virtual bool AnotherInstanceRunning();
  // Ends the process at once, without shutdown steps.
  [[noreturn]] virtual void ExitNow();
};

// The services in use; the default until SetProcess.
Process& CurrentProcess();
// Installs services (not owned); nullptr restores the default.
void SetProcess(Process* process);
// Records the program's arguments for the default (called from main).
void SetArguments(int argc, char** argv);

}  // namespace tw::platform
