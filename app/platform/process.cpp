#include "platform/process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

bool Process::AnotherInstanceRunning() {
  if (g_lock_fd >= 0) return false;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string dir = runtime != nullptr && runtime[0] == '/' ? runtime : "/tmp";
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
