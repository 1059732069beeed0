/*
 * Starts programs with posix_spawnp and collects their exit status, on the calling thread or on a
 * detached one. The Launcher methods only build argument vectors for RunProgram and never wait.
 */
#include "platform/launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace tw::platform {

bool RunProgram(const std::vector<std::string>& argv, bool wait) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  if (!wait) {
    // An unreaped child stays a zombie, so a detached thread waits for it, with its own copy of
    // pid because it outlives this call.
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return true;
  }
  int status = 0;
  // A signal can interrupt waitpid, so EINTR retries; any other error counts as failure.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Launcher::Open(const std::string& path) {
  if (path.empty()) return false;
  // A name that starts with a dash would read as an option.
  const std::string arg = path[0] == '-' ? "./" + path : path;
  return RunProgram({"xdg-open", arg}, false);
}

bool Launcher::Start(const std::vector<std::string>& argv) { return RunProgram(argv, false); }

namespace {
Launcher g_default;
Launcher* g_current = &g_default;
}  // namespace

Launcher& Shell() { return *g_current; }

void SetLauncher(Launcher* launcher) { g_current = launcher != nullptr ? launcher : &g_default; }

}  // namespace tw::platform
