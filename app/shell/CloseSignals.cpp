#include "shell/CloseSignals.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace tw {
namespace {

// The pipe's write end for the handler; -1 while no object is live.
volatile sig_atomic_t g_write_fd = -1;
// Set by the handler before its write, so a pass without a request reads
// nothing.
std::atomic<bool> g_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Async-signal-safe: one write, errno kept. A full pipe already holds a
// request, so a lost byte loses nothing.
void OnCloseSignal(int) {
  const int saved = errno;
  const int fd = g_write_fd;
  if (fd >= 0) {
    g_pending.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

CloseSignals::CloseSignals() {
  if (g_write_fd >= 0) return;
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  g_write_fd = write_fd_;
  struct sigaction action {};
  action.sa_handler = OnCloseSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
  size_t set = 0;
  while (set < kSignals.size() && sigaction(kSignals[set], &action, &previous_[set]) == 0) ++set;
  installed_ = set == kSignals.size();
  if (!installed_) {
    for (size_t i = 0; i < set; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
    g_write_fd = -1;
  }
}

CloseSignals::~CloseSignals() {
  if (installed_) {
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
    g_write_fd = -1;
  }
  if (read_fd_ >= 0) ::close(read_fd_);
  if (write_fd_ >= 0) ::close(write_fd_);
}

bool CloseSignals::TakeRequest() {
  if (!installed_ || !g_pending.exchange(false)) return false;
  // Drain what was written; a byte written after the flag was taken goes
  // with the next request.
  char bytes[64];
  ssize_t n = 0;
  while ((n = ::read(read_fd_, bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR)) {
  }
  return true;
}

}  // namespace tw
