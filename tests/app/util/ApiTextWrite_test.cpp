/*
 * Exercises saving text and numbered binary files through CApi, judging each call by its return
 * code (0 for success, 1 for a refusal) and by the bytes then found on disk. Text names that begin
 * with a backslash resolve under the temporary program folder prog_, while the binary calls get
 * full names built by Sys. The numbered-file test depends on the state in FileNumbers: a number
 * from FreeFile is opened, used by Put or Get, and closed or abandoned before it can be opened
 * again. The last test repeats an open in a forked child that has no root rights, because folder
 * modes do not bind root.
 */
#include "util/ApiTextWrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "util/CApi.h"
#include "util/FileNumbers.h"
#include "util/error.h"
#include "util_fixture.h"

namespace tw {
namespace {

using testing_util::BuildPak;
using testing_util::ReadBytes;
using testing_util::TempProgram;
using testing_util::WriteBytes;

class ApiTextWriteTest : public TempProgram {};

TEST_F(ApiTextWriteTest, TextsWrittenReadBack) {
  CApi api;
  EXPECT_EQ(api.SaveText(u"\\empty.txt", u""), 0);
  EXPECT_TRUE(std::filesystem::exists(prog_ / "empty.txt"));
  EXPECT_EQ(ReadBytes(prog_ / "empty.txt"), "");
  EXPECT_EQ(api.SaveText(u"\\plain.txt", u"画像 a\r\n"), 0);
  // The file holds CP932, so 画 is 89 E6 and 像 is 91 9C. The space also ends the \x9c escape; an a
  // directly behind it would be taken as a further hex digit.
  EXPECT_EQ(ReadBytes(prog_ / "plain.txt"), "\x89\xe6\x91\x9c a\r\n");
  EXPECT_EQ(api.LoadText(u"\\plain.txt"), u"画像 a\r\n");
  const std::u16string text = u"設定=1\r\n名前=テスト";
  EXPECT_EQ(api.SaveTextEncode(u"\\enc.dat", text), 0);
  // The explicit length 8 keeps the four leading zero bytes, at which a plain literal would end.
  // LoadText then reads this form back through the same call as plain text.
  EXPECT_EQ(ReadBytes(prog_ / "enc.dat").substr(0, 8), std::string("\0\0\0\0DATA", 8));
  EXPECT_EQ(api.LoadText(u"\\enc.dat"), text);
  // Replacing leaves no temporary file behind.
  EXPECT_EQ(api.SaveText(u"\\plain.txt", u"second"), 0);
  EXPECT_EQ(ReadBytes(prog_ / "plain.txt"), "second");
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(prog_)) files += e.is_regular_file();
  // The three files are empty.txt, plain.txt and enc.dat; a leftover temporary file in this folder
  // would make it four.
  EXPECT_EQ(files, 3u);
}

TEST_F(ApiTextWriteTest, FailedSavesReportAndKeepTheOldFile) {
  WriteBytes(prog_ / "keep.txt", "old");
  std::filesystem::create_directories(prog_ / "dir.txt");
  CApi api;
  // The refused names are an empty one, one that is already a folder, one whose parent folders do
  // not exist, and a network share.
  EXPECT_EQ(api.SaveText(u"", u"x"), 1);
  EXPECT_EQ(api.SaveText(u"\\dir.txt", u"x"), 1);
  EXPECT_EQ(api.SaveText(u"\\no\\such\\folder.txt", u"x"), 1);
  EXPECT_EQ(api.SaveText(u"\\\\srv\\share\\x.txt", u"x"), 1);
  EXPECT_EQ(api.SaveTextEncode(u"\\no\\such\\folder.txt", u"x"), 1);
  EXPECT_EQ(ReadBytes(prog_ / "keep.txt"), "old");
}

TEST_F(ApiTextWriteTest, WritersWriteLooseBesideAPack) {
  WriteBytes(prog_ / "data.pak", BuildPak({{u"t.txt", "packed"}}));
  // Saving does not create missing parent folders, so the real folder must exist. It is still
  // empty at the first load, and the text comes from the pack.
  std::filesystem::create_directories(prog_ / "data");
  CApi api;
  EXPECT_EQ(api.LoadText(u"\\data\\t.txt"), u"packed");
  EXPECT_EQ(api.SaveText(u"\\data\\t.txt", u"loose"), 0);
  EXPECT_EQ(ReadBytes(prog_ / "data" / "t.txt"), "loose");
}

TEST_F(ApiTextWriteTest, NumberedBinaryFiles) {
  WriteBytes(prog_ / "old.bin", "old");
  CApi api;
  const std::u16string old = Sys(prog_ / "old.bin");
  const int16_t n = FileNumbers::FreeFile();
  // With false as the last argument an existing file is refused, and the number stays free for the
  // opens below.
  EXPECT_EQ(api.FileOpenWrite(old, n, false), 1);
  EXPECT_FALSE(FileNumbers::IsOpen(n));
  EXPECT_EQ(api.FileOpenWrite(u"\\\\srv\\s\\x.bin", n, true), 1);
  // Replaced only when the new file is complete.
  ASSERT_EQ(api.FileOpenWrite(old, n, true), 0);
  EXPECT_TRUE(FileNumbers::Put(n, 1, "new bytes", 9));
  EXPECT_EQ(ReadBytes(prog_ / "old.bin"), "old");
  EXPECT_TRUE(FileNumbers::Close(n));
  EXPECT_EQ(ReadBytes(prog_ / "old.bin"), "new bytes");
  ASSERT_EQ(api.FileOpenWrite(old, n, true), 0);
  FileNumbers::Put(n, 1, "x", 1);
  // Abandon drops the x written so far and frees the number, so the file keeps the bytes of the
  // last Close.
  FileNumbers::Abandon(n);
  EXPECT_EQ(ReadBytes(prog_ / "old.bin"), "new bytes");

  ASSERT_EQ(api.FileOpenRead(old, n), 0);
  char buf[4] = {};
  // Positions count from 1: in "new bytes" position 5 is the b. Position 0 carries on after the
  // last read, where just the final s is left.
  EXPECT_EQ(FileNumbers::Get(n, 5, buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "byte");
  EXPECT_EQ(FileNumbers::Get(n, 0, buf, 4), 1u);  // continues, short at the end
  EXPECT_THROW(api.FileOpenRead(old, n), Error);  // the number is taken
  FileNumbers::Close(n);
  EXPECT_EQ(api.FileOpenRead(Sys(prog_ / "missing"), n), 1);
  EXPECT_EQ(api.FileOpenRead(u"old.bin", n), 1);
  EXPECT_THROW(api.FileOpenWrite(u"relative.bin", n, true), Error);
  EXPECT_FALSE(FileNumbers::IsOpen(n));
}


// Runs FileOpenWrite in a child process as a user whom folder modes bind
// (nobody when the test runs as root) and gives its result.
int OpenWriteAsUser(const std::u16string& name) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The group goes first, because a process that has given up root may no longer change it. 90
    // and 91 differ from the results 0 and 1, so a failed switch or a thrown error cannot pass for
    // one.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    CApi api;
    const int16_t n = FileNumbers::FreeFile();
    int32_t r = 91;
    try {
      r = api.FileOpenWrite(name, n, true);
    } catch (...) {
    }
    if (FileNumbers::IsOpen(n)) FileNumbers::Abandon(n);
    // _exit runs no destructors or exit handlers, so the child does not tear down the state it
    // shares with the parent test.
    _exit(r);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ApiTextWriteTest, ReplacingThroughALinkAsksTheTargetsFolder) {
  // open/: the user may write there; shut/: only read.
  const auto open = root_ / "open";
  const auto shut = root_ / "shut";
  WriteBytes(open / "file.bin", "o");
  WriteBytes(shut / "file.bin", "s");
  std::filesystem::create_symlink(shut / "file.bin", open / "to_shut.bin");
  std::filesystem::create_symlink(open / "file.bin", shut / "to_open.bin");
  chmod(root_.c_str(), 0755);
  chmod(open.c_str(), 0777);
  // Write permission is taken away last, after the file and the link inside have been made.
  chmod(shut.c_str(), 0555);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(open.c_str(), 65534, 65534), 0);
  }
  struct Case {
    std::filesystem::path name;
    int result;
  } const cases[] = {
      {open / "file.bin", 0},
      {shut / "file.bin", 1},
      {open / "to_shut.bin", 1},  // the target's folder refuses the swap
      {shut / "to_open.bin", 0},  // the link's folder is never written
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenWriteAsUser(Sys(c.name)), c.result) << c.name;
  }
  EXPECT_EQ(ReadBytes(shut / "file.bin"), "s");
  // Without write permission an ordinary user could not delete the entries in this folder.
  chmod(shut.c_str(), 0755);
}

}  // namespace
}  // namespace tw
