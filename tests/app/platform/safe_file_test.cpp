// The one file writer: a replaced file keeps its mode and owner, a link at
// the target stays a link, a failed write leaves the old file and no
// temporary, a link or file planted at a temporary name is never written
// through, and a new-only file never replaces a name, also on file systems
// without a no-replace rename or hard links.
#include "platform/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/failing_writes.h"
#include "support/saved_files.h"
#include "support/scratch_dir.h"

// File systems without a no-replace rename (EINVAL) or without hard links
// (EPERM, as FAT answers): these definitions stand in for the C library's
// in this test program and pass through unless a test turns them off.
namespace {
bool g_noRenameNoReplace = false;
bool g_noHardLinks = false;
int g_noReplaceRenames = 0;  // calls with a flag, all told
int g_hardLinks = 0;
}  // namespace

extern "C" int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                         unsigned int flags) {
  if (flags != 0) ++g_noReplaceRenames;
  if (g_noRenameNoReplace && flags != 0) {
    errno = EINVAL;
    return -1;
  }
  return static_cast<int>(syscall(SYS_renameat2, olddirfd, oldpath, newdirfd, newpath, flags));
}

extern "C" int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                      int flags) {
  ++g_hardLinks;
  if (g_noHardLinks) {
    errno = EPERM;
    return -1;
  }
  return static_cast<int>(syscall(SYS_linkat, olddirfd, oldpath, newdirfd, newpath, flags));
}

namespace tw::platform {
namespace {

namespace fs = std::filesystem;
using test::FileNames;
using test::ModeOf;
using test::ReadAll;
using test::WriteText;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::MakeScratchDir("twsafefile");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    g_noRenameNoReplace = g_noHardLinks = false;
    SetTemporaryTagSource(nullptr);
    test::RemoveScratchDir(dir);
  }
  fs::path dir;
};

TEST_F(SafeFileTest, ReplacedFileKeepsItsModeAndNewFileTakesTheUmask) {
  for (const mode_t mode : {0600, 0640, 0604, 0755}) {
    const fs::path p = dir / ("m" + std::to_string(mode));
    WriteText(p, "old");
    ASSERT_EQ(chmod(p.c_str(), mode), 0);
    ASSERT_TRUE(WriteWholeFile(p, Bytes("new")));
    EXPECT_EQ(ModeOf(p), mode) << std::oct << mode;
    EXPECT_EQ(ReadAll(p), Bytes("new"));
  }
  const mode_t saved = umask(027);
  const bool made = WriteWholeFile(dir / "fresh", Bytes("x"));
  umask(saved);
  ASSERT_TRUE(made);
  EXPECT_EQ(ModeOf(dir / "fresh"), 0640u);
}

TEST_F(SafeFileTest, ReplacedFileKeepsItsOwnerWhereAllowed) {
  const fs::path p = dir / "theirs.bin";
  WriteText(p, "old");
  if (chown(p.c_str(), 4321, 4322) != 0) GTEST_SKIP() << "chown is not allowed here";
  ASSERT_EQ(chmod(p.c_str(), 0600), 0);
  ASSERT_TRUE(WriteWholeFile(p, Bytes("new")));
  struct stat st{};
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(SafeFileTest, LinkAtTheTargetStaysALinkAndItsFileIsReplacedInItsFolder) {
  fs::create_directory(dir / "real");
  fs::create_directory(dir / "links");
  WriteText(dir / "real" / "pic.bmp", "old");
  ASSERT_EQ(chmod((dir / "real" / "pic.bmp").c_str(), 0640), 0);
  // Relative and absolute links, and a link to a link.
  fs::create_symlink("../real/pic.bmp", dir / "links" / "rel.bmp");
  fs::create_symlink(dir / "real" / "pic.bmp", dir / "links" / "abs.bmp");
  fs::create_symlink("rel.bmp", dir / "links" / "chain.bmp");
  for (const char* name : {"rel.bmp", "abs.bmp", "chain.bmp"}) {
    SCOPED_TRACE(name);
    const std::string text = std::string("through ") + name;
    ASSERT_TRUE(WriteWholeFile(dir / "links" / name, Bytes(text)));
    EXPECT_TRUE(fs::is_symlink(dir / "links" / name));
    EXPECT_EQ(ReadAll(dir / "real" / "pic.bmp"), Bytes(text));
    EXPECT_EQ(ModeOf(dir / "real" / "pic.bmp"), 0640u);
    EXPECT_EQ(FileNames(dir / "real"), std::vector<std::string>{"pic.bmp"});
    EXPECT_EQ(FileNames(dir / "links"), (std::vector<std::string>{"abs.bmp", "chain.bmp", "rel.bmp"}));
  }
  // A dangling link makes the file it names.
  fs::create_symlink("../real/new.bmp", dir / "links" / "dangling.bmp");
  ASSERT_TRUE(WriteWholeFile(dir / "links" / "dangling.bmp", Bytes("made")));
  EXPECT_EQ(ReadAll(dir / "real" / "new.bmp"), Bytes("made"));
  // Links in a loop write nothing.
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  EXPECT_FALSE(WriteWholeFile(dir / "loop1", Bytes("x")));
}

TEST_F(SafeFileTest, FailedWritesKeepTheOldFileAndLeaveNoTemporary) {
  const fs::path p = dir / "keep.bin";
  const std::vector<uint8_t> old = Bytes("the old file");
  const std::vector<uint8_t> big(5000, 0x5A);
  WriteText(p, "the old file");
  struct Case {
    const char* what;
    bool (*write)(const fs::path&, const std::vector<uint8_t>&);
  } cases[] = {
      {"bytes", [](const fs::path& t, const std::vector<uint8_t>& b) { return WriteWholeFile(t, b); }},
      {"descriptor",
       [](const fs::path& t, const std::vector<uint8_t>& b) {
         return WriteFileThrough(t, [&](int fd) { return write(fd, b.data(), b.size()) == ssize_t(b.size()); });
       }},
      {"stream",
       [](const fs::path& t, const std::vector<uint8_t>& b) {
         return WriteStreamThrough(t, [&](std::FILE* f) { return fwrite(b.data(), 1, b.size(), f) == b.size(); });
       }},
      {"fill refuses",
       [](const fs::path& t, const std::vector<uint8_t>&) { return WriteFileThrough(t, [](int) { return false; }); }},
      {"object left uncommitted",
       [](const fs::path& t, const std::vector<uint8_t>& b) {
         SafeFile f;
         const bool opened = f.Open(t);
         if (opened) f.Write(b.data(), 10);
         return !opened;  // opened, written, then dropped
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      test::FailingWrites failing(dir);
      ASSERT_TRUE(failing.Ready());
      EXPECT_FALSE(c.write(p, big));
    }
    EXPECT_EQ(ReadAll(p), old);
    EXPECT_EQ(FileNames(dir), std::vector<std::string>{"keep.bin"});
  }
  // Not into a folder, nor as a name that is a folder.
  EXPECT_FALSE(WriteWholeFile(dir / "none" / "x.bin", old));
  fs::create_directory(dir / "sub");
  EXPECT_FALSE(WriteWholeFile(dir / "sub", old));
  EXPECT_FALSE(WriteWholeFile(dir.string() + "/", old));
}

TEST_F(SafeFileTest, PlantedLinksAndFilesAtTemporaryNamesAreNeverWrittenThrough) {
  // The tags the writer will draw, so the test knows its temporary names.
  std::vector<uint64_t> tags = {7, 8, 9};
  size_t next = 0;
  SetTemporaryTagSource([&] { return tags[next++ % tags.size()]; });
  WriteText(dir / "victim", "victim");
  for (const SaveKind kind : {SaveKind::Replace, SaveKind::NewOnly}) {
    SCOPED_TRACE(kind == SaveKind::Replace ? "replace" : "new only");
    next = 0;
    const std::string name = kind == SaveKind::Replace ? "doc.png" : "backup.png";
    if (kind == SaveKind::Replace) WriteText(dir / name, "old");
    const fs::path linkAt = dir / TemporaryName(name, 7);
    const fs::path fileAt = dir / TemporaryName(name, 8);
    fs::create_symlink(dir / "victim", linkAt);
    WriteText(fileAt, "someone's");
    ASSERT_TRUE(WriteWholeFile(dir / name, Bytes("new"), kind));
    EXPECT_EQ(ReadAll(dir / name), Bytes("new"));
    EXPECT_FALSE(fs::is_symlink(dir / name));
    EXPECT_EQ(ReadAll(dir / "victim"), Bytes("victim"));
    EXPECT_TRUE(fs::is_symlink(linkAt));
    EXPECT_EQ(ReadAll(fileAt), Bytes("someone's"));
    EXPECT_EQ(next, 3u);
    // Nothing of the writer's own is left.
    EXPECT_FALSE(fs::exists(dir / TemporaryName(name, 9)));
    fs::remove(linkAt);
    fs::remove(fileAt);
  }
}

TEST_F(SafeFileTest, NewOnlyNeverReplacesANameOnAnyFileSystem) {
  struct Case {
    const char* what;
    bool noRenameNoReplace, noHardLinks;
  } cases[] = {{"no-replace rename", false, false},
               {"hard link", true, false},
               {"written in place", true, true}};
  const mode_t mask = CurrentUmask();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_noRenameNoReplace = c.noRenameNoReplace;
    g_noHardLinks = c.noHardLinks;
    const fs::path sub = dir / c.what;
    fs::create_directory(sub);
    const std::vector<uint8_t> big(200000, 0x33);
    g_noReplaceRenames = g_hardLinks = 0;
    ASSERT_TRUE(WriteWholeFile(sub / "new.bmp", big, SaveKind::NewOnly));
    EXPECT_EQ(g_noReplaceRenames, 1);
    EXPECT_EQ(g_hardLinks, c.noRenameNoReplace ? 1 : 0);
    EXPECT_EQ(ReadAll(sub / "new.bmp"), big);
    EXPECT_EQ(ModeOf(sub / "new.bmp"), 0666u & ~mask);
    // An existing name, a link of that name (even dangling) stay as they are.
    WriteText(sub / "taken.bmp", "taken");
    fs::create_symlink("nowhere", sub / "dangling.bmp");
    EXPECT_FALSE(WriteWholeFile(sub / "taken.bmp", Bytes("x"), SaveKind::NewOnly));
    EXPECT_FALSE(WriteWholeFile(sub / "dangling.bmp", Bytes("x"), SaveKind::NewOnly));
    EXPECT_EQ(ReadAll(sub / "taken.bmp"), Bytes("taken"));
    EXPECT_FALSE(fs::exists(sub / "nowhere"));
    // A failed write leaves no name behind.
    {
      test::FailingWrites failing(sub);
      ASSERT_TRUE(failing.Ready());
      EXPECT_FALSE(WriteWholeFile(sub / "failed.bmp", big, SaveKind::NewOnly));
    }
    EXPECT_EQ(FileNames(sub), (std::vector<std::string>{"dangling.bmp", "new.bmp", "taken.bmp"}));
  }
}

TEST_F(SafeFileTest, WriteBeneathAFolderDescriptorReplacesALinkItself) {
  WriteText(dir / "victim", "victim");
  fs::create_symlink(dir / "victim", dir / "entry");
  const int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(d, 0);
  SafeFile f;
  const bool opened = f.OpenAt(d, "entry");
  close(d);  // the writer keeps its own
  ASSERT_TRUE(opened);
  ASSERT_TRUE(f.Write("new", 3));
  ASSERT_TRUE(f.Commit());
  EXPECT_FALSE(fs::is_symlink(dir / "entry"));
  EXPECT_EQ(ReadAll(dir / "entry"), Bytes("new"));
  EXPECT_EQ(ReadAll(dir / "victim"), Bytes("victim"));
  EXPECT_FALSE(f.OpenAt(-1, "x"));
  for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_FALSE(f.OpenAt(AT_FDCWD, bad)) << bad;
}

}  // namespace
}  // namespace tw::platform
