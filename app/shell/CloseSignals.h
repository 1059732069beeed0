// SIGTERM, SIGINT and SIGHUP as a close request: the handler only writes
// a byte to a pipe of its own; the main loop takes the request, backs up
// the changed documents and asks the main window to close, as its close
// box does (questions for unsaved documents, then the settings file).
#pragma once

#include <array>
#include <csignal>

namespace tw {

class CloseSignals {
 public:
  static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

  // Routes the signals here; one object at a time.
  CloseSignals();
  // Gives the signals their previous actions back.
  ~CloseSignals();
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

  // False when the pipe or a handler could not be set up (the signals
  // then keep their previous actions).
  bool Installed() const { return installed_; }
  // True when a signal came since the last call; never blocks.
  bool TakeRequest();
  // Readable while a request waits (-1 when not installed): a toolkit
  // watcher on it sees a signal inside a nested event loop too.
  int WaitFd() const { return installed_ ? read_fd_ : -1; }

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  bool installed_ = false;
  std::array<struct sigaction, kSignals.size()> previous_{};
};

}  // namespace tw
