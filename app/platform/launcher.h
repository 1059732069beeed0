// Opening files and folders with the desktop's default application, and
// starting programs. Programs get an argument vector; no shell ever reads
// a name.
#pragma once

#include <string>
#include <vector>

namespace tw::platform {

// Starts argv[0] (searched in PATH when it has no slash) with the given
// arguments. With wait, returns true when it ran and exited with status 0;
// without, true when it started (it is reaped in the background).
bool RunProgram(const std::vector<std::string>& argv, bool wait);

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Opens a file or folder (UTF-8 path) with its default application
  // through xdg-open; true when that started.
  virtual bool Open(const std::string& path);
  // Starts a program with its arguments (RunProgram without waiting);
  // true when it started.
  virtual bool Start(const std::vector<std::string>& argv);
};

// The launcher in use; xdg-open until SetLauncher.
Launcher& Shell();
// Installs a launcher (not owned); nullptr restores the default.
void SetLauncher(Launcher* launcher);

}  // namespace tw::platform
