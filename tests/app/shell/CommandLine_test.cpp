// The command line names one file and nothing else: arguments that look
// like toolkit options are file names, and "--" may come first.
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "util/fs_path.h"

namespace tw {
namespace {

// Each row holds only the arguments after the program's name; the loop puts a made-up name in
// front so that the first one lands at argv[1]. A single leading "--" is skipped: {"--", "--"}
// names a file called "--", while "--" alone names none.
TEST(CommandLine, TheFirstArgumentOrTheOneAfterTwoDashesIsTheFile) {
  struct Case {
    std::vector<const char*> args;  // after the program's name
    const char* file;
  } cases[] = {
      {{}, ""},
      {{"pic.png"}, "pic.png"},
      {{"-reverse"}, "-reverse"},
      {{"-style=x.png"}, "-style=x.png"},
      {{"-platform", "offscreen"}, "-platform"},
      {{"--", "-reverse.png"}, "-reverse.png"},
      {{"--", "--"}, "--"},
      {{"--"}, ""},
      {{"a.png", "b.png"}, "a.png"},
      {{""}, ""},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"tintwick"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const std::string got = CommandFileArgument(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(got, c.file) << (c.args.empty() ? "(none)" : c.args[0]);
  }
  // With a count of 0 there is not even a program name, so argv may be null and its entries must
  // not be used.
  EXPECT_EQ(CommandFileArgument(0, nullptr), "");
  const char* none[] = {nullptr};
  EXPECT_EQ(CommandFileArgument(0, none), "");
}

TEST(CommandLine, TheFileIsAnAbsoluteNameInTheSystemsForm) {
  const std::string here = std::filesystem::current_path().string();
  const char* relative[] = {"tintwick", "-reverse"};
  // A relative name is joined to the current directory, so the expected name is built at run time.
  EXPECT_EQ(CommandFile(2, relative), FromNativePath(here + "/-reverse"));
  const char* dashed[] = {"tintwick", "--", "sub/../-style=x.png"};
  // "sub/.." drops out of the name; the test creates no such directory.
  EXPECT_EQ(CommandFile(3, dashed), FromNativePath(here + "/-style=x.png"));
  const char* absolute[] = {"tintwick", "/pics/a.png"};
  // The root becomes drive Z: and each slash a backslash.
  EXPECT_EQ(CommandFile(2, absolute), u"Z:\\pics\\a.png");
  const char* nothing[] = {"tintwick"};
  EXPECT_EQ(CommandFile(1, nothing), u"");
}

}  // namespace
}  // namespace tw
