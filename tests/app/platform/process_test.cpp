#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/scratch_dir.h"

namespace tw::platform {
namespace {

namespace fs = std::filesystem;

// The instance check runs in children: the lock a process takes stays
// with it. Each child answers 1 (another instance) or 0 (none). Given
// `hold`, the child says when it has checked and keeps its lock until the
// other end of `hold` writes a byte.
pid_t StartCheck(const fs::path& tmp, int* hold = nullptr) {
  int fds[2] = {-1, -1};
  if (hold != nullptr && socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", tmp.c_str(), 1);
    const bool another = Process().AnotherInstanceRunning();
    if (fds[1] >= 0) {
      close(fds[0]);
      char c = 'r';
      (void)!write(fds[1], &c, 1);
      (void)!read(fds[1], &c, 1);
    }
    _exit(another ? 1 : 0);
  }
  if (fds[0] >= 0) {
    close(fds[1]);
    *hold = fds[0];
  }
  return pid;
}

int Answer(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = test::MakeScratchDir("twlock");
    ASSERT_FALSE(tmp_.empty());
    chmod(tmp_.c_str(), 01777);
    own_ = tmp_ / ("tintwick-" + std::to_string(getuid()));
  }
  void TearDown() override { test::RemoveScratchDir(tmp_); }

  fs::path tmp_, own_;
};

TEST_F(InstanceLockTest, WithoutARuntimeFolderTheLockIsInAPrivateFolder) {
  int hold = -1;
  const pid_t first = StartCheck(tmp_, &hold);
  ASSERT_GT(first, 0);
  char ready = 0;
  ASSERT_EQ(read(hold, &ready, 1), 1);
  // The second start sees the first one's lock.
  EXPECT_EQ(Answer(StartCheck(tmp_)), 1);
  (void)!write(hold, "x", 1);
  close(hold);
  EXPECT_EQ(Answer(first), 0);
  EXPECT_EQ(Answer(StartCheck(tmp_)), 0);
  struct stat st{};
  ASSERT_EQ(lstat(own_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());
}

TEST_F(InstanceLockTest, AFolderOthersCanReachIsNotUsed) {
  // Another user made the folder first, or left it open: a lock held
  // there must not stop the program, and none is taken there.
  struct Case {
    const char* what;
    mode_t mode;
    bool link;
  } const cases[] = {
      {"world-writable", 0777, false},
      {"group-writable", 0770, false},
      {"a link to a folder", 0700, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(own_);
    const fs::path real = tmp_ / "elsewhere";
    fs::remove_all(real);
    fs::create_directory(c.link ? real : own_);
    chmod((c.link ? real : own_).c_str(), c.mode);
    if (c.link) fs::create_directory_symlink(real, own_);
    EXPECT_EQ(Answer(StartCheck(tmp_)), 0);
    EXPECT_TRUE(fs::is_empty(c.link ? real : own_));
  }
}

TEST_F(InstanceLockTest, AFolderOfAnotherUserIsNotUsed) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to make a folder owned by another user";
  }
  fs::create_directory(own_);
  chmod(own_.c_str(), 0700);
  ASSERT_EQ(chown(own_.c_str(), 65534, 65534), 0);
  EXPECT_EQ(Answer(StartCheck(tmp_)), 0);
  EXPECT_TRUE(fs::is_empty(own_));
}

}  // namespace
}  // namespace tw::platform
