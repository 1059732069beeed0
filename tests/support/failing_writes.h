// Makes file writes fail for the life of the object: the folder turns
// read-only, which stops a normal user, and the file size limit drops to
// 1000 bytes, which stops anyone, the super-user included. Both come back
// when the object goes, even when a test stops early.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <utility>

namespace tw::test {

class FailingWrites {
 public:
  explicit FailingWrites(std::filesystem::path dir) : dir_(std::move(dir)) {
    if (getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    std::filesystem::permissions(
        dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    rlimit small = saved_;
    small.rlim_cur = 1000;
    limited_ = true;
    ready_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FailingWrites() {
    if (!limited_) return;
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
  }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;

  // False when the limits could not be set (the test should stop).
  bool Ready() const { return ready_; }

 private:
  std::filesystem::path dir_;
  rlimit saved_{};
  void (*oldHandler_)(int) = nullptr;
  bool limited_ = false;
  bool ready_ = false;
};

}  // namespace tw::test
