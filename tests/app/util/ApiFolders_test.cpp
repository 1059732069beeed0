/*
 * Checks listing, moving, copying and deleting of files and folders through CApi on a real
 * temporary tree, and the special folder lookups that need no tree. The fixture tests lay out
 * files under prog_ or root_, call the api with backslash paths, then compare the returned names
 * or look at the disk. A path with a leading backslash is taken from prog_, while Sys turns a host
 * path into the full form the api accepts. Refused moves, copies and deletes leave the disk as it
 * was and raise nothing, but an unreadable folder does raise.
 */
#include "util/ApiFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/user_folders.h"
#include "util/CApi.h"
#include "util/error.h"
#include "util_fixture.h"

namespace tw {
namespace {

using testing_util::BuildPak;
using testing_util::ReadBytes;
using testing_util::TempProgram;
using testing_util::WriteBytes;
using Names = std::vector<std::u16string>;

class ApiFoldersTest : public TempProgram {};

// The third argument is a mask of what to leave out: bit 1 drops read-only files, bit 2 drops
// names with a leading dot, and 0 keeps both kinds. Extensions match and names sort without regard
// to letter case, which puts B.bmp between a.bbi and d.BBI.
TEST_F(ApiFoldersTest, FileListingsFilterAndSort) {
  const auto d = prog_ / "pics";
  for (const char* f : {"c.png", "B.bmp", "a.bbi", ".h.bbi", "d.BBI"}) WriteBytes(d / f, "x");
  WriteBytes(d / "sub" / "e.bbi", "x");
  // Makes d.BBI the one read-only file, so mask 1 drops it while masks 0 and 2 keep it.
  chmod((d / "d.BBI").c_str(), 0444);
  CApi api;
  EXPECT_EQ(api.GetFiles(u"\\pics", u"bbi;BMP", 2, u"", false),
            (Names{u"a.bbi", u"B.bmp", u"d.BBI"}));
  EXPECT_EQ(api.GetFiles(u"\\pics", u"bbi", 0, u"", false),
            (Names{u".h.bbi", u"a.bbi", u"d.BBI"}));
  EXPECT_EQ(api.GetFiles(u"\\pics", u"bbi", 1, u"", false), (Names{u".h.bbi", u"a.bbi"}));
  // The fourth argument picks a subfolder of the listed one and comes back in front of the name.
  EXPECT_EQ(api.GetFiles(u"\\pics", u"", 3, u"sub", false), (Names{u"sub\\e.bbi"}));
  EXPECT_EQ(api.GetFiles(Sys(d), u"png", 0, u"", false), (Names{u"c.png"}));
  EXPECT_EQ(api.GetFolders(u"\\pics", 0, u"", false), (Names{u"sub"}));
  EXPECT_TRUE(api.GetFiles(u"\\missing", u"", 0, u"", false).empty());
}

// Names from disk come first and names from the pack follow, each group sorted by itself: b.bbi is
// loose, so it precedes a.bbi and z.bbi. The pack entry in img\q stays out because the listing is
// not recursive.
TEST_F(ApiFoldersTest, PackEntriesFollowTheDiskNames) {
  WriteBytes(prog_ / "data.pak",
             BuildPak({{u"img\\z.bbi", "1"}, {u"img\\a.bbi", "2"}, {u"img\\q\\x.bbi", "3"}},
                      {u"img", u"img\\q"}));
  WriteBytes(prog_ / "data" / "img" / "b.bbi", "loose");
  CApi api;
  EXPECT_EQ(api.GetFiles(u"\\data\\img", u"bbi", 0, u"", true),
            (Names{u"b.bbi", u"a.bbi", u"z.bbi"}));
  EXPECT_EQ(api.GetFiles(u"\\data", u"", 0, u"img", true),
            (Names{u"img\\b.bbi", u"img\\a.bbi", u"img\\z.bbi"}));
  // The folder q exists only inside the pack; on disk img holds just b.bbi.
  EXPECT_EQ(api.GetFolders(u"\\data\\img", 0, u"", true), (Names{u"q"}));
  std::filesystem::remove_all(prog_ / "data");
  // The folder is gone from disk; the pack still stands in for it.
  EXPECT_EQ(api.GetFiles(u"\\data\\img\\q", u"", 0, u"", true), (Names{u"x.bbi"}));
}

// A pack named like the listed folder itself is left out until it has been opened, whereas
// data.pak above served folders below data without any opening.
TEST_F(ApiFoldersTest, PackOfTheFolderItselfCountsOnlyWhileCurrent) {
  WriteBytes(prog_ / "d.pak", BuildPak({{u"in.bbi", "x"}}));
  CApi api;
  EXPECT_TRUE(api.GetFiles(u"\\d", u"", 0, u"", true).empty());
  std::vector<uint8_t> bytes;
  ASSERT_EQ(api.PakFileOpen(u"\\d\\in.bbi"), 0);  // d.pak becomes current
  api.PakFileClose();
  // PakFileClose does not end the pack's time as the current one, so its entries are listed now.
  EXPECT_EQ(api.GetFiles(u"\\d", u"", 0, u"", true), (Names{u"in.bbi"}));
}

// Files of a folder come before those of its subfolders, and both are sorted without regard to
// case: A, b, then w, then x with x\y under it.
TEST_F(ApiFoldersTest, RecursiveListingsDepthFirstWithoutFollowingLinks) {
  const auto d = prog_ / "t";
  WriteBytes(d / "b", "");
  WriteBytes(d / "A", "");
  WriteBytes(d / "x" / "c", "");
  WriteBytes(d / "x" / "y" / "e", "");
  WriteBytes(d / "w" / "f", "");
  // The link points back to t, so a walk that followed it would go round through x\loop again and
  // again.
  std::filesystem::create_directory_symlink(d, d / "x" / "loop");
  CApi api;
  EXPECT_EQ(api.GetFilesWithSubFolder(u"\\t", u"", 0, 0, u""),
            (Names{u"A", u"b", u"w\\f", u"x\\c", u"x\\y\\e"}));
  EXPECT_EQ(api.GetFoldersWithSubFolder(u"\\t", 0, u""), (Names{u"w", u"x", u"x\\y"}));
  // Direct listings still show the link as a folder.
  EXPECT_EQ(api.GetFolders(u"\\t\\x", 0, u"", false), (Names{u"loop", u"y"}));
}

TEST_F(ApiFoldersTest, UnreadableFolderRaises) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const auto d = prog_ / "locked";
  std::filesystem::create_directories(d);
  chmod(d.c_str(), 0);
  CApi api;
  try {
    api.GetFiles(u"\\locked", u"", 0, u"", false);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), kErrPermissionDenied);
  }
  // Gives the permissions back so that the folder can be opened again when the tree is removed.
  chmod(d.c_str(), 0755);
}

// A folder is deleted only if it lies inside the guard folder. The name "database" begins with
// "data", so comparing the paths as plain text would let the first call through.
TEST_F(ApiFoldersTest, FolderDeleteKeepsToItsGuard) {
  const auto data = root_ / "data";
  const auto database = root_ / "database";
  WriteBytes(data / "sub" / "f", "x");
  WriteBytes(database / "g", "keep");
  WriteBytes(root_ / "outside" / "h", "keep");
  std::filesystem::create_directory_symlink(root_ / "outside", data / "sub" / "link");
  CApi api;
  const std::u16string guard = Sys(data);
  api.FolderDelete(Sys(database), guard);
  // The text starts with the guard, but the ".." leads out of it, so the call must be refused.
  api.FolderDelete(Sys(data) + u"\\..\\database", guard);
  // A trailing backslash is refused too, even though the folder is inside the guard.
  api.FolderDelete(Sys(data / "sub") + u"\\", guard);
  EXPECT_TRUE(std::filesystem::exists(database / "g"));
  EXPECT_TRUE(std::filesystem::exists(data / "sub" / "f"));
  api.FolderDelete(Sys(data / "sub"), guard);
  EXPECT_FALSE(std::filesystem::exists(data / "sub"));
  EXPECT_EQ(ReadBytes(root_ / "outside" / "h"), "keep");  // the link's target stays
}

// Folder calls take the source first and the target second; the file calls in FileOperations take
// them the other way round.
TEST_F(ApiFoldersTest, FolderMoveAndCopyNeverOverwrite) {
  const auto a = root_ / "a";
  WriteBytes(a / "x" / "f", "1");
  WriteBytes(root_ / "exists" / "g", "2");
  CApi api;
  api.FolderMove(Sys(a), Sys(root_ / "exists"), u"");
  EXPECT_TRUE(std::filesystem::exists(a / "x" / "f"));
  // The target lies inside the source, so a copy would keep meeting its own output.
  api.FolderCopy(Sys(a), Sys(a / "x" / "inner"), u"");  // into itself
  EXPECT_FALSE(std::filesystem::exists(a / "x" / "inner"));
  api.FolderCopy(Sys(a), Sys(root_ / "copy"), Sys(root_));
  EXPECT_EQ(ReadBytes(root_ / "copy" / "x" / "f"), "1");
  EXPECT_TRUE(std::filesystem::exists(a / "x" / "f"));
  api.FolderMove(Sys(a), Sys(root_ / "moved"), Sys(root_ / "elsewhere"));  // outside the guard
  EXPECT_TRUE(std::filesystem::exists(a));
  api.FolderMove(Sys(a), Sys(root_ / "moved"), Sys(root_));
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_EQ(ReadBytes(root_ / "moved" / "x" / "f"), "1");
}

TEST_F(ApiFoldersTest, FileOperations) {
  WriteBytes(root_ / "src", "new");
  WriteBytes(root_ / "dst", "old");
  CApi api;
  api.FileMove(Sys(root_ / "dst"), Sys(root_ / "src"));  // never over a file
  EXPECT_EQ(ReadBytes(root_ / "dst"), "old");
  // FileCopy replaces an existing target, unlike FileMove just above.
  api.FileCopy(Sys(root_ / "dst"), Sys(root_ / "src"));
  EXPECT_EQ(ReadBytes(root_ / "dst"), "new");
  api.FileMove(Sys(root_ / "moved"), Sys(root_ / "src"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "src"));
  EXPECT_EQ(ReadBytes(root_ / "moved"), "new");
  chmod((root_ / "moved").c_str(), 0444);
  api.FileDelete(Sys(root_ / "moved"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "moved"));
  api.MakeDir(Sys(root_ / "made"));
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "made"));
  // Only the last level is created, so a missing parent means that nothing is made.
  api.MakeDir(Sys(root_ / "no" / "parent"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "no"));
  EXPECT_TRUE(api.GetFileVersion(Sys(root_ / "dst")).has_value());
  EXPECT_TRUE(api.GetFileCreated(Sys(root_ / "dst")).has_value());
  EXPECT_FALSE(api.GetFileVersion(Sys(root_ / "missing")).has_value());
  // The file was written moments ago; the absolute value allows for clocks that differ slightly
  // either way.
  const auto age = std::chrono::system_clock::now() - *api.GetFileVersion(Sys(root_ / "dst"));
  EXPECT_LT(std::chrono::abs(age), std::chrono::minutes(5));
}

// Knows only the Documents folder and answers every other request with an empty text.
struct FakeFolders : platform::UserFolders {
  std::string Folder(platform::UserFolder which) override {
    return which == platform::UserFolder::Documents ? "/home/u/Docs" : "";
  }
};

TEST(ApiFoldersSpecial, SpecialFoldersAndDrives) {
  FakeFolders fake;
  platform::SetUserFolders(&fake);
  // The host path gains the Z: drive, backslashes and a closing backslash.
  EXPECT_EQ(ApiFolders::GetSpecialFolder(4), u"Z:\\home\\u\\Docs\\");
  EXPECT_EQ(ApiFolders::GetSpecialFolder(3), u"");
  EXPECT_EQ(ApiFolders::GetSpecialFolder(8), u"\\");
  EXPECT_EQ(ApiFolders::GetSpecialFolder(-1), u"");
  // Must happen before fake goes out of scope, or the registered pointer would dangle.
  platform::SetUserFolders(nullptr);
  EXPECT_EQ(ApiFolders::GetDrives(), (Names{u"2:Z:"}));
}

// A leading $HOME is replaced by the given home folder, a closing slash is dropped, and a key that
// is absent gives an empty text. Of the two Documents lines the absolute one, which is also the
// later, decides.
TEST(ApiFoldersSpecial, XdgUserDirsText) {
  const std::string text =
      "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"docs\"\n"
      "XDG_DOCUMENTS_DIR=\"/data/papers/\"\nXDG_MUSIC_DIR=\"$HOME\"\n";
  EXPECT_EQ(platform::ParseUserDirs(text, "XDG_DESKTOP_DIR", "/home/me"), "/home/me/Schreibtisch");
  EXPECT_EQ(platform::ParseUserDirs(text, "XDG_DOCUMENTS_DIR", "/home/me"), "/data/papers");
  EXPECT_EQ(platform::ParseUserDirs(text, "XDG_MUSIC_DIR", "/home/me"), "/home/me");
  EXPECT_EQ(platform::ParseUserDirs(text, "XDG_VIDEOS_DIR", "/home/me"), "");
}

}  // namespace
}  // namespace tw
