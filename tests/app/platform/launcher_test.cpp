/*
 * Launches a small recording script through RunProgram and compares the argument list it wrote
 * with the one passed in, then checks which launches count as failed.
 */
#include "platform/launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tw::platform {
namespace {

namespace fs = std::filesystem;

// A program that writes each argument on a line of its own.
struct ArgRecorder {
  ArgRecorder() {
    dir = fs::temp_directory_path() / ("tw_launcher_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The space in the file name makes the program path itself a check against splitting on
    // blanks.
    program = (dir / "record args").string();
    out = (dir / "args.txt").string();
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is run.
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$TW_ARGS_OUT\"\n";
    ::chmod(program.c_str(), 0755);
    ::setenv("TW_ARGS_OUT", out.c_str(), 1);
  }
  ~ArgRecorder() { fs::remove_all(dir); }
  std::string Read() const {
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir;
  std::string program, out;
};

TEST(Launcher, ArgumentsReachTheProgramUntouchedByAnyShell) {
  ArgRecorder r;
  const std::string tricky = "a b; touch " + (r.dir / "pwned").string() + " $(id) `id` *";
  ASSERT_TRUE(RunProgram({r.program, tricky, "絵.bbi"}, true));
  EXPECT_EQ(r.Read(), tricky + "\n絵.bbi\n");
  EXPECT_FALSE(fs::exists(r.dir / "pwned"));
}

TEST(Launcher, FailuresAreReported) {
  EXPECT_FALSE(RunProgram({}, true));
  EXPECT_FALSE(RunProgram({""}, false));
  EXPECT_FALSE(RunProgram({"/nonexistent/tw-no-such-program"}, true));
  // This program does start; its non-zero exit status alone makes the result false.
  EXPECT_FALSE(RunProgram({"false"}, true));
  EXPECT_TRUE(RunProgram({"true"}, true));
  EXPECT_FALSE(Shell().Open(""));
}

}  // namespace
}  // namespace tw::platform
