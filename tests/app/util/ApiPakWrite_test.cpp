/*
 * Builds folders and packs in a temporary program folder, runs CreatePakFile and DecodePakFile on
 * them, and checks both the results and what is left on disk. Most tests compare a Tree snapshot
 * of a folder with an expected map, so a stray, lost or changed entry shows up as a difference.
 * Failures come in two kinds: some inputs give an empty string, others throw an Error whose number
 * ErrorNumber hands back. Packs with unusual names or damaged bytes come from BuildPak, while the
 * layout tests read the packer's own output through ApiPak::ReadPakTable.
 */
#include "util/ApiPakWrite.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "util/CApi.h"
#include "util/error.h"
#include "util_fixture.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using testing_util::BuildPak;
using testing_util::ReadBytes;
using testing_util::TempProgram;
using testing_util::ToBytes;
using testing_util::WriteBytes;

// Every entry below a folder: "d name" for folders, "f name" plus the
// bytes for files, "l name" for links.
std::map<std::string, std::string> Tree(const fs::path& root) {
  // A missing root gives the same empty map as an empty folder, so a test that needs the folder to
  // exist must check that separately.
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    // The link test has to come first, because is_directory follows a link and would report a
    // linked folder as a real one. The iterator itself does not descend into linked folders.
    if (e.is_symlink())
      out["l " + rel] = "";
    else if (e.is_directory())
      out["d " + rel] = "";
    else
      out["f " + rel] = ReadBytes(e.path());
  }
  return out;
}

// Returns 0 when nothing was thrown, so comparing with an error constant also proves that the call
// failed. An exception of another type passes through and fails the test.
int ErrorNumber(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.Number();
  }
  return 0;
}

class ApiPakWriteTest : public TempProgram {
 protected:
  // The tree covers an empty file, nested and non-ASCII folders, a dot file, and two folders
  // without files that only the pack's folder table can preserve.
  void MakeSource() {
    const fs::path src = prog_ / "src";
    WriteBytes(src / "a.txt", "alpha");
    WriteBytes(src / "Empty.bin", "");
    // Mostly zero bytes with every seventh one set to the low byte of its index, for example index
    // 259 holds 3. Code that stopped at a zero byte would lose nearly all of it.
    std::string binary(3000, '\0');
    for (size_t i = 0; i < binary.size(); i += 7) binary[i] = static_cast<char>(i);
    WriteBytes(src / "sub" / "B.dat", binary);
    WriteBytes(src / "sub" / "deep" / "z", "z");
    WriteBytes(src / "画像" / "絵.bbi", "kanji");
    WriteBytes(src / ".hidden", "dot");
    fs::create_directories(src / "hollow");
    fs::create_directories(src / "sub" / "Hollow2");
  }
  CApi api_;
};

TEST_F(ApiPakWriteTest, PackThenUnpackGivesBackEveryFileAndFolder) {
  MakeSource();
  const std::u16string pak = api_.CreatePakFile(Sys(prog_ / "src"));
  EXPECT_EQ(pak, Sys(prog_ / "src.pak"));
  ASSERT_TRUE(fs::is_regular_file(prog_ / "src.pak"));

  fs::create_directories(prog_ / "out");
  EXPECT_EQ(api_.DecodePakFile(Sys(prog_ / "out"), pak), Sys(prog_ / "out"));
  const auto before = Tree(prog_ / "src");
  EXPECT_EQ(Tree(prog_ / "out"), before);
  EXPECT_EQ(before.count("d hollow"), 1u);
  EXPECT_EQ(before.count("f Empty.bin"), 1u);

  // The reading layer finds the same bytes in the pack.
  fs::remove_all(prog_ / "src");
  // With the loose source gone, the bytes can only come from src.pak. A new object carries over
  // nothing from the packing, and the changed letter case in the name exercises the lookup as
  // well.
  CApi reader;
  ASSERT_EQ(reader.PakFileOpen(u"\\src\\SUB\\b.dat"), 0);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(reader.PakFileRead(bytes));
  reader.PakFileClose();
  EXPECT_EQ(ToBytes(bytes), before.at("f sub/B.dat"));
  EXPECT_EQ(reader.LoadText(u"\\src\\画像\\絵.bbi"), u"kanji");
}

TEST_F(ApiPakWriteTest, TablesAreSortedAndBodiesSpacedByTwoZeros) {
  MakeSource();
  api_.CreatePakFile(u"\\src\\");  // base-relative, trailing backslash
  const std::string file = ReadBytes(prog_ / "src.pak");
  PakTable table;
  ASSERT_TRUE(ApiPak::ReadPakTable(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size()), table));
  std::vector<std::u16string> names;
  // Starts are one-based, so a body begins at byte offset start - 1. Each next start is the last
  // one plus the length plus 2: a 5-byte file at start s puts the next at s + 7.
  int32_t expectStart = table.files.front().start;
  for (const PakEntry& e : table.files) {
    names.push_back(e.name);
    EXPECT_EQ(e.start, expectStart) << ToUtf8(e.name);
    // If fewer than two bytes were left, substr would return a shorter string and the comparison
    // would fail, so this also checks that the zeros exist.
    EXPECT_EQ(file.substr(static_cast<size_t>(e.start - 1 + e.length), 2), std::string(2, '\0'));
    expectStart += e.length + 2;
  }
  // After the last entry the running start points just past its two zeros, which must be the end
  // of the file, so nothing may follow.
  EXPECT_EQ(static_cast<size_t>(expectStart - 1), file.size());
  // Letter case is ignored in the order: by plain character codes the capital E of Empty.bin would
  // come before a.txt.
  EXPECT_EQ(names, (std::vector<std::u16string>{u".hidden", u"a.txt", u"Empty.bin", u"sub\\B.dat",
                                                u"sub\\deep\\z", u"画像\\絵.bbi"}));
  // Direct subfolders first, then each one's own subtree.
  EXPECT_EQ(table.folders, (std::vector<std::u16string>{u"hollow", u"sub", u"画像", u"sub\\deep",
                                                        u"sub\\Hollow2"}));
}

TEST_F(ApiPakWriteTest, OneEmptyFileHasOffsetZeroAndABodyOfTwoZeros) {
  WriteBytes(prog_ / "one" / "e", "");
  ASSERT_EQ(api_.CreatePakFile(Sys(prog_ / "one")), Sys(prog_ / "one.pak"));
  const std::string file = ReadBytes(prog_ / "one.pak");
  PakTable table;
  ASSERT_TRUE(ApiPak::ReadPakTable(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size()), table));
  ASSERT_EQ(table.files.size(), 1u);
  EXPECT_EQ(table.files[0].length, 0);
  // An empty body still gets a valid start, pointing at the two zeros that end the file.
  EXPECT_EQ(static_cast<size_t>(table.files[0].start - 1), file.size() - 2);
  EXPECT_EQ(file.substr(file.size() - 2), std::string(2, '\0'));
  // No subfolder: one empty folder entry.
  EXPECT_EQ(table.folders, std::vector<std::u16string>{u""});
  // Data start = 41 + both table lengths.
  const uint32_t dataStart = static_cast<uint8_t>(file[8]) | static_cast<uint8_t>(file[9]) << 8;
  // The position is one-based and little-endian, and its two low bytes are enough for a pack this
  // small. The data is just two zeros at offset size - 2, hence size - 1 here.
  EXPECT_EQ(dataStart, file.size() - 1);
}

// A tree of folders alone and a missing folder are both answered with an empty string, not an
// error, and leave no file behind.
TEST_F(ApiPakWriteTest, FolderWithoutFilesWritesNoPack) {
  fs::create_directories(prog_ / "bare" / "only" / "folders");
  EXPECT_EQ(api_.CreatePakFile(Sys(prog_ / "bare")), u"");
  EXPECT_FALSE(fs::exists(prog_ / "bare.pak"));
  EXPECT_EQ(api_.CreatePakFile(Sys(prog_ / "missing")), u"");
  EXPECT_FALSE(fs::exists(prog_ / "missing.pak"));
}

TEST_F(ApiPakWriteTest, PackOver2GiBIsRefusedBeforeAnythingIsWritten) {
  WriteBytes(prog_ / "old.pak", "old pack");
  // 2^31 is one more than a signed 32-bit number can hold. The second case has two files of 2^30
  // that each fit alone, so it is their sum that must be refused.
  for (const std::vector<uintmax_t>& sizes :
       {std::vector<uintmax_t>{uintmax_t{1} << 31}, std::vector<uintmax_t>{1u << 30, 1u << 30}}) {
    fs::remove_all(prog_ / "old");
    fs::create_directories(prog_ / "old");
    int i = 0;
    for (uintmax_t size : sizes) {
      const fs::path p = prog_ / "old" / ("sparse" + std::to_string(i++));
      WriteBytes(p, "");
      fs::resize_file(p, size);  // sparse: no disk space used
    }
    EXPECT_EQ(ErrorNumber([&] { api_.CreatePakFile(Sys(prog_ / "old")); }), kErrOverflow);
    EXPECT_EQ(ReadBytes(prog_ / "old.pak"), "old pack");
  }
  // Listing the whole program folder also catches a temporary file left over from the refused
  // attempt.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(prog_)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"old", "old.pak"}));
}

TEST_F(ApiPakWriteTest, HostileNamesRefuseTheWholePack) {
  // The forms are parent steps, rooted and drive paths, a drive letter without a backslash,
  // forward slashes, empty and single-dot components, a trailing backslash and a lone dot. Some
  // would resolve to a place inside the target, yet they are refused too.
  const std::u16string bad[] = {
      u"..\\evil.txt",     u"\\abs.txt",  u"Z:\\evil.txt", u"c:evil.txt", u"a\\..\\..\\evil.txt",
      u"a/../../evil.txt", u"a\\\\b.txt", u"a\\.\\b.txt",  u"sub\\",      u"."};
  // The target lies two levels down so that a name climbing one level would land in deep, where
  // the size check below sees it.
  fs::create_directories(prog_ / "deep" / "target");
  for (const std::u16string& name : bad) {
    SCOPED_TRACE(ToUtf8(name));
    for (bool asFolder : {false, true}) {
      // A valid a.txt goes along with each bad name. Finding the target empty afterwards shows
      // that names are checked before the first write, not entry by entry.
      std::map<std::u16string, std::string> files = {{u"a.txt", "fine"}};
      std::vector<std::u16string> folders = {u""};
      if (asFolder)
        folders = {u"ok", name};
      else
        files[name] = "escaped";
      WriteBytes(prog_ / "h.pak", BuildPak(files, folders));
      EXPECT_EQ(ErrorNumber([&] {
                  api_.DecodePakFile(Sys(prog_ / "deep" / "target"), Sys(prog_ / "h.pak"));
                }),
                kErrBadFileNumber);
      EXPECT_TRUE(Tree(prog_ / "deep" / "target").empty());
      EXPECT_EQ(Tree(prog_ / "deep").size(), 1u);
      EXPECT_FALSE(fs::exists(prog_ / "evil.txt"));
      EXPECT_FALSE(fs::exists("/abs.txt"));
    }
  }
}

TEST_F(ApiPakWriteTest, NoWriteGoesThroughASymbolicLink) {
  const fs::path target = prog_ / "target", outside = root_ / "outside";
  fs::create_directories(target);
  fs::create_directories(outside);
  WriteBytes(outside / "keep.txt", "outside");
  fs::create_directory_symlink(outside, target / "linked");
  fs::create_symlink(outside / "keep.txt", target / "f.txt");

  // A link of the file's own name is replaced, its target left alone.
  WriteBytes(prog_ / "p.pak", BuildPak({{u"F.TXT", "packed"}}));
  // F.TXT matches the existing f.txt without regard to case, so the regular file that replaces the
  // link keeps the name already on disk.
  EXPECT_EQ(api_.DecodePakFile(Sys(target), Sys(prog_ / "p.pak")), Sys(target));
  EXPECT_FALSE(fs::is_symlink(target / "f.txt"));
  EXPECT_EQ(ReadBytes(target / "f.txt"), "packed");
  EXPECT_EQ(ReadBytes(outside / "keep.txt"), "outside");

  // A linked folder is never entered, as a file's folder or as a folder.
  WriteBytes(prog_ / "q.pak", BuildPak({{u"linked\\keep.txt", "through"}}, {u"linked"}));
  EXPECT_EQ(ErrorNumber([&] { api_.DecodePakFile(Sys(target), Sys(prog_ / "q.pak")); }),
            kErrPathFileAccess);
  WriteBytes(prog_ / "r.pak", BuildPak({{u"x.txt", "x"}}, {u"linked\\made"}));
  EXPECT_EQ(ErrorNumber([&] { api_.DecodePakFile(Sys(target), Sys(prog_ / "r.pak")); }),
            kErrPathFileAccess);
  // Neither keep.txt was overwritten nor the folder made created behind the link.
  EXPECT_EQ(Tree(outside), (std::map<std::string, std::string>{{"f keep.txt", "outside"}}));
}

// A pack that does not exist gives an empty string, while one that exists but cannot be parsed
// throws. In both cases the target folder stays as it was.
TEST_F(ApiPakWriteTest, MissingPackDamagedPackAndMissingFolder) {
  fs::create_directories(prog_ / "t");
  EXPECT_EQ(api_.DecodePakFile(Sys(prog_ / "t"), Sys(prog_ / "none.pak")), u"");
  WriteBytes(prog_ / "p.pak", BuildPak({{u"a.txt", "a"}}));
  // Made one level deep only.
  EXPECT_EQ(api_.DecodePakFile(Sys(prog_ / "new"), Sys(prog_ / "p.pak")), Sys(prog_ / "new"));
  EXPECT_EQ(ReadBytes(prog_ / "new" / "a.txt"), "a");
  // Here x is missing as well, so two levels would have to be made. The call gives up and does not
  // leave x behind.
  EXPECT_EQ(api_.DecodePakFile(Sys(prog_ / "x" / "y"), Sys(prog_ / "p.pak")), u"");
  EXPECT_FALSE(fs::exists(prog_ / "x"));

  std::string damaged = BuildPak({{u"a.txt", "a"}});
  damaged[40] ^= 0x01;  // inside the scrambled file table
  WriteBytes(prog_ / "d.pak", damaged);
  EXPECT_EQ(ErrorNumber([&] { api_.DecodePakFile(Sys(prog_ / "t"), Sys(prog_ / "d.pak")); }),
            kErrPathFileAccess);
  // Thirty bytes keep the header but only the first few bytes of the file table.
  WriteBytes(prog_ / "cut.pak", BuildPak({{u"a.txt", "abc"}}).substr(0, 30));
  EXPECT_EQ(ErrorNumber([&] { api_.DecodePakFile(Sys(prog_ / "t"), Sys(prog_ / "cut.pak")); }),
            kErrPathFileAccess);
  EXPECT_TRUE(Tree(prog_ / "t").empty());
}

TEST_F(ApiPakWriteTest, UnpackingReplacesFilesAndMatchesFoldersIgnoringCase) {
  WriteBytes(prog_ / "t" / "Parts" / "a.txt", "old");
  WriteBytes(prog_ / "p.pak", BuildPak({{u"parts\\A.TXT", "new"}}, {u"parts"}));
  api_.DecodePakFile(Sys(prog_ / "t"), Sys(prog_ / "p.pak"));
  // The folder and file keep their old spelling and take the new bytes. A case-sensitive match
  // would have left a second parts folder beside Parts.
  EXPECT_EQ(Tree(prog_ / "t"),
            (std::map<std::string, std::string>{{"d Parts", ""}, {"f Parts/a.txt", "new"}}));
}

}  // namespace
}  // namespace tw
