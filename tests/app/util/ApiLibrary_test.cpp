/*
 * Tests the CPU level, shift and random calls that ApiLibrary takes from libtolvo.so, and how that
 * library is found and bound. The value tests run in this process with the library beside the
 * program. The case without a library needs a fresh process, so MissingLibraryIsRetried copies
 * this executable to an empty folder and runs it there with TW_TOLVO_TO_COPY set, which switches
 * on the ApiLibraryNoLibrary test in the copy.
 */
#include "util/ApiLibrary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "util/error.h"
#include "util/tolvo_binding.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// Follows the link Linux keeps to the running executable, so the result depends neither on argv[0]
// nor on the working directory.
fs::path SelfPath() { return fs::read_symlink("/proc/self/exe"); }

TEST(ApiLibraryTest, CpuIdIsALevelWithSse2) {
  ApiLibrary api;
  const int32_t level = api.CpuID();
  // With the check for bit 16 below, only 20 (16 + 4) and 28 (16 + 8 + 4) can pass.
  const std::set<int32_t> levels = {1, 2, 3, 4, 12, 20, 28};
  EXPECT_TRUE(levels.count(level)) << level;
  EXPECT_TRUE(level & 16) << "x86-64 always has SSE2: " << level;
  EXPECT_EQ(api.CpuID(), level);
}

TEST(ApiLibraryTest, ShiftsAreLogicalWithTheCountModulo32) {
  // For -1 by 28 a logical shift leaves the top four bits, 15, where an arithmetic one would give
  // -1. A count of 33 acts as 1, and 32 acts as 0 and leaves the value alone.
  struct Case {
    int32_t value, count;
    int32_t shr, shl;
  } cases[] = {
      {-1, 28, 15, int32_t(0xF0000000u)},
      {1, 33, 0, 2},
      {INT32_MIN, 31, 1, 0},
      {1, 32, 1, 1},
      {1, 31, 0, INT32_MIN},
      {0x12345678, -4, 0x1, int32_t(0x80000000u)},  // -4 AND 31 is 28
      {0x12345678, 0, 0x12345678, 0x12345678},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.value << " by " << k.count);
    const int32_t v = k.value;
    EXPECT_EQ(ApiLibrary::SHR(v, k.count), k.shr);
    EXPECT_EQ(ApiLibrary::SHL(v, k.count), k.shl);
    EXPECT_EQ(v, k.value);
  }
}

TEST(ApiLibraryTest, RndStaysInItsRangeAndCoversIt) {
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ApiLibrary::Rnd(5, 5), 5);
  std::set<int32_t> seen;
  // Each of the 256 values is expected about 78 times, so the chance of one staying unseen is
  // negligible.
  for (int i = 0; i < 20000; ++i) {
    const int32_t r = ApiLibrary::Rnd(0, 255);
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 255);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 256u);
  for (int i = 0; i < 1000; ++i) {
    const int32_t r = ApiLibrary::Rnd(-10, -8);
    ASSERT_GE(r, -10);
    ASSERT_LE(r, -8);
  }
}

TEST(ApiLibraryTest, RndRangesWrapIn32Bits) {
  // Max = Min - 1: the bound wraps to 0 and the draw covers every value,
  // so Min + draw wraps past INT32_MAX.
  int below = 0, above = 0;
  // About 1000 draws should fall on each side of zero with a spread of some 22, so the limit of
  // 800 does not fail by chance.
  for (int i = 0; i < 2000; ++i) {
    const int32_t r = ApiLibrary::Rnd(INT32_MAX, INT32_MAX - 1);
    (r < 0 ? below : above)++;
  }
  EXPECT_GT(below, 800);
  EXPECT_GT(above, 800);
  // The whole range: Max - Min + 1 is 2^32, also a bound of 0.
  below = above = 0;
  for (int i = 0; i < 2000; ++i) (ApiLibrary::Rnd(INT32_MIN, INT32_MAX) < 0 ? below : above)++;
  EXPECT_GT(below, 800);
  EXPECT_GT(above, 800);
  // Max below Min: the bound is 2^32 - 199, so Min + draw runs from 100 up
  // past INT32_MAX, wraps, and stops at -100: never -99..99.
  below = above = 0;
  for (int i = 0; i < 2000; ++i) {
    const int32_t r = ApiLibrary::Rnd(100, -100);
    ASSERT_TRUE(r >= 100 || r <= -100) << r;
    (r < 0 ? below : above)++;
  }
  EXPECT_GT(below, 800);
  EXPECT_GT(above, 800);
}

// Runs only inside the copy of this program made by the test below, in a
// folder without the library.
TEST(ApiLibraryNoLibrary, FailsQuietlyThenBindsOnceTheLibraryIsThere) {
  // The variable is both the switch for this test and the path of the library to copy.
  const char* lib = std::getenv("TW_TOLVO_TO_COPY");
  if (lib == nullptr) GTEST_SKIP() << "run by MissingLibraryIsRetried";
  ApiLibrary api;
  // Each call reports the missing library in its own way: CpuID gives -1, Rnd gives 0 and SHR
  // raises. Rnd(5, 5) can only be 5 once the library is bound, so 0 is a clear sign.
  EXPECT_EQ(api.CpuID(), -1);
  EXPECT_EQ(ApiLibrary::Rnd(5, 5), 0);
  try {
    ApiLibrary::SHR(8, 1);
    ADD_FAILURE() << "SHR without the library did not raise";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), kErrDllNotFound);
  }
  // The library appears beside the program: the next calls bind it.
  fs::copy_file(lib, SelfPath().parent_path() / "libtolvo.so");
  // Passes only if the failed attempts above were not remembered.
  EXPECT_GT(api.CpuID(), 0);
  EXPECT_EQ(ApiLibrary::Rnd(5, 5), 5);
  EXPECT_EQ(ApiLibrary::SHR(8, 1), 4);
}

TEST(ApiLibraryTest, MissingLibraryIsRetried) {
  if (std::getenv("TW_TOLVO_TO_COPY") != nullptr) GTEST_SKIP();
  const fs::path self = SelfPath();
  const fs::path lib = self.parent_path() / "libtolvo.so";
  ASSERT_TRUE(fs::exists(lib));
  // mkdtemp writes the final name over the X characters, so this must be a writable array.
  char tmpl[] = "/tmp/tw_nolib_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  fs::copy_file(self, dir / self.filename());
  // LD_LIBRARY_PATH is removed so that the loader cannot find a library elsewhere. The quotes keep
  // paths with spaces whole.
  const std::string cmd = "env -u LD_LIBRARY_PATH TW_TOLVO_TO_COPY='" + lib.string() + "' '" +
                          (dir / self.filename()).string() +
                          "' --gtest_brief=1 --gtest_filter=ApiLibraryNoLibrary.* > '" +
                          (dir / "out.txt").string() + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  std::string out;
  if (FILE* f = std::fopen((dir / "out.txt").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  EXPECT_EQ(rc, 0) << out;
  // A skipped test also ends with exit code 0, so rc alone would not show that the test really
  // ran.
  EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
  EXPECT_NE(out.find("PASSED"), std::string::npos) << out;
  fs::remove_all(dir);
}

TEST(ApiLibraryTest, FolderSearchIsTheProgramFolderAndItsLibOnly) {
  // The closing slash is added if absent, and a relative program folder gives no search folders at
  // all.
  EXPECT_EQ(TolvoFolders("/opt/tw/bin/"),
            (std::vector<std::string>{"/opt/tw/bin/", "/opt/tw/bin/lib/"}));
  EXPECT_EQ(TolvoFolders("/opt/tw/bin"),
            (std::vector<std::string>{"/opt/tw/bin/", "/opt/tw/bin/lib/"}));
  EXPECT_TRUE(TolvoFolders("relative/").empty());

  const fs::path lib = SelfPath().parent_path() / "libtolvo.so";
  char tmpl[] = "/tmp/tw_libsearch_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  const fs::path prog = dir / "prog";
  fs::create_directories(prog / "lib");
  fs::create_directories(dir / "sibling");
  ApiLibrary api;
  // The level from the library already in use is the reference for the copies below.
  const int32_t level = api.CpuID();
  // None in the program folder or lib/: -1, even with one in a sibling.
  fs::copy_file(lib, dir / "sibling" / "libtolvo.so");
  EXPECT_EQ(ApiLibrary::CpuIDFrom(TolvoFolders(prog.string())), -1);
  fs::copy_file(lib, prog / "lib" / "libtolvo.so");
  EXPECT_EQ(ApiLibrary::CpuIDFrom(TolvoFolders(prog.string())), level);
  // Removed so that the next match can only come from the program folder itself.
  fs::remove(prog / "lib" / "libtolvo.so");
  fs::copy_file(lib, prog / "libtolvo.so");
  EXPECT_EQ(ApiLibrary::CpuIDFrom(TolvoFolders(prog.string())), level);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tw
