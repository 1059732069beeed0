#include "platform/process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tw::platform {
namespace {

std::vector<std::string> g_args;
int g_lock_fd = -1;

}  // namespace

std::string Process::ProgramFile() {
  std::string buf(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

std::vector<std::string> Process::Arguments() { return g_args; }

ProgramVersion Process::Version() {
#ifdef TW_VERSION_MAJOR
  return {TW_VERSION_MAJOR, TW_VERSION_MINOR, TW_VERSION_PATCH};
#else
  return {};
#endif
}

namespace {

// Where the instance lock lives: the session's runtime folder, or else a
// folder of the temporary folder that only this user can reach (made
// here, and refused when it is not this user's own private folder, so no
// one else can hold or plant the lock). Empty when there is none.
std::string LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return runtime;
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  const std::string dir = base + "/tintwick-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st{};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0) {
    return {};
  }
  return dir;
}

}  // namespace

bool Process::AnotherInstanceRunning() {
  if (g_lock_fd >= 0) return false;
  const std::string dir = LockFolder();
  if (dir.empty()) return false;
  const std::string path = dir + "/tintwick-" + std::to_string(getuid()) + ".lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return true;
  }
  g_lock_fd = fd;
  return false;
}

void Process::ExitNow() { _exit(0); }

namespace {
Process g_default;
Process* g_current = &g_default;
}  // namespace

Process& CurrentProcess() { return *g_current; }

void SetProcess(Process* process) { g_current = process != nullptr ? process : &g_default; }

void SetArguments(int argc, char** argv) {
  g_args.clear();
  for (int i = 1; i < argc; ++i) g_args.emplace_back(argv[i]);
}

}  // namespace tw::platform
