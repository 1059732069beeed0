/*
 * Checks the path rules that the file functions rest on: how a path is classified, made absolute,
 * split, tested on disk and compared with a guard folder. Most tests are tables of input and
 * expected text, compared as UTF-8 so that a failure prints readably. The fixture supplies a
 * temporary program folder and a fake process whose arguments, version and second-instance flag a
 * test sets before the call. Some values are kept per CApi object, so cases that change the
 * surroundings make a new object.
 */
#include "util/ApiPaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "util/CApi.h"
#include "util_fixture.h"

namespace tw {
namespace {

using testing_util::FakeProcess;
using testing_util::TempProgram;
using testing_util::WriteBytes;

// Kind 1 is a drive path, 2 a relative one, 3 starts at the base folder and 4 is a network path. A
// colon in second place outranks a leading backslash, which is why \:x is kind 1.
TEST(ApiPathsKinds, FirstTwoCharactersDecide) {
  const struct {
    const char16_t* path;
    int32_t kind;
  } cases[] = {
      {u"C:", 1},        {u"c:\\a", 1},   {u"\\:x", 1},      {u"", 2},    {u"a\\b", 2},
      {u"a", 2},         {u"\\", 3},      {u"\\config.fig", 3}, {u"\\\\", 4}, {u"\\\\srv\\s", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(ApiPaths::GetFilePathTest(c.path), c.kind) << ToUtf8(c.path);
}

class ApiPathsBase : public TempProgram {
 protected:
  // Ends in a backslash because the base folder is reported that way, so names can be appended
  // directly.
  std::u16string ProgFolder() { return Sys(prog_) + u"\\"; }
};

TEST_F(ApiPathsBase, NormaliserCases) {
  CApi api;
  const std::u16string base = ProgFolder();  // Z:\...\prog\ (a drive path)
  const std::u16string parent = Sys(root_) + u"\\";
  // Parent steps stop at the root: in C:\a\..\..\..\x\y the first removes a, the others have
  // nothing left to remove, and C:\x\y remains. On a network path even the server name can be
  // removed. A trailing backslash is kept, a relative path gives an empty string, and a path from
  // the base folder may climb out of it.
  const struct {
    std::u16string path, absolute;
  } cases[] = {
      {u"C:", u"C:\\"},
      {u"C:\\", u"C:\\"},
      {u"C:\\a\\b", u"C:\\a\\b"},
      {u"C:\\a\\b\\", u"C:\\a\\b\\"},
      {u"C:\\a\\.\\b\\\\c", u"C:\\a\\b\\c"},
      {u"C:\\a\\b\\..", u"C:\\a"},
      {u"C:\\a\\b\\..\\..\\c\\", u"C:\\c\\"},
      {u"C:\\a\\..\\..\\..\\x\\y", u"C:\\x\\y"},
      {u"C:/x", u"C:\\x"},  // the third character is skipped whatever it is
      {u"a\\b", u""},
      {u"", u""},
      {u"\\\\srv\\share\\..\\x", u"\\\\srv\\x"},
      {u"\\\\srv\\..\\..\\x", u"\\\\x"},
      {u"\\img\\a.bbi", base + u"img\\a.bbi"},
      {u"\\img\\..\\b.bbi", base + u"b.bbi"},
      {u"\\..\\other\\c", parent + u"other\\c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToUtf8(api.GetAbolutePath(c.path)), ToUtf8(c.absolute)) << ToUtf8(c.path);
}

TEST_F(ApiPathsBase, BaseFolderIsTheProgramFolderWithoutExepathText) {
  CApi api;
  EXPECT_EQ(ApiPaths::GetExepath(), ProgFolder());
  EXPECT_EQ(api.Exepath(), ProgFolder());
  std::u16string p = u"\\config.fig";
  api.ExepathAddition(p);
  EXPECT_EQ(p, ProgFolder() + u"config.fig");
  // Only a path with a single leading backslash gets the base folder in front. Network, drive and
  // relative paths must come back unchanged.
  for (const std::u16string other : {u"\\\\srv\\x", u"C:\\x", u"rel\\x"}) {
    std::u16string q = other;
    api.ExepathAddition(q);
    EXPECT_EQ(q, other);
  }
}

TEST_F(ApiPathsBase, ExepathTextMovesTheBaseFolder) {
  const std::u16string data = Sys(root_ / "data");
  // Only an absolute folder in exepath.txt moves the base. Relative or empty text, or text that
  // begins with a NUL, leaves it at the program folder. The result ends in exactly one backslash
  // whether or not the text had one.
  const struct {
    std::string text;
    std::u16string base;
  } cases[] = {
      {ToUtf8(data), data + u"\\"},
      {ToUtf8(data) + "\\", data + u"\\"},
      {ToUtf8(data) + "\r\n", data + u"\\"},            // line end trimmed
      {"  " + ToUtf8(data) + " \n", data + u"\\"},       // blanks trimmed
      {ToUtf8(data) + "\\sub\\..", data + u"\\"},       // normalised
      {"data", ProgFolder()},                            // relative: ignored
      {"", ProgFolder()},
      {std::string("\0", 1) + ToUtf8(data), ProgFolder()},
  };
  for (const auto& c : cases) {
    WriteBytes(prog_ / "exepath.txt", c.text);
    // Made after the text is written and anew for each case, so no base folder from an earlier
    // case can carry over.
    CApi api;
    EXPECT_EQ(ToUtf8(api.Exepath()), ToUtf8(c.base)) << c.text;
    std::u16string p = u"\\config.fig";
    api.ExepathAddition(p);
    EXPECT_EQ(p, c.base + u"config.fig");
  }
}

// Both calls can be repeated without harm: an ending already there is not added twice, and
// removing one that is absent changes nothing.
TEST(ApiPathsText, RightAddAndRemoveIgnoreCase) {
  std::u16string p = u"C:\\a\\";
  ApiPaths::RightAdd(p, u"\\");
  EXPECT_EQ(p, u"C:\\a\\");
  p = u"C:\\a";
  ApiPaths::RightAdd(p, u"\\");
  EXPECT_EQ(p, u"C:\\a\\");
  p = u"pic.BBI";
  ApiPaths::RightRemove(p, u".bbi");
  EXPECT_EQ(p, u"pic");
  ApiPaths::RightRemove(p, u".bbi");
  EXPECT_EQ(p, u"pic");
}

TEST(ApiPathsText, NameSplitting) {
  // The extension starts at the last dot of the last component, so b.tar.gz gives b.tar and gz,
  // while a dot in a folder name does not count. One trailing backslash is ignored. The folder
  // part loses its closing backslash except at a drive root, and a bare drive has no parts at all.
  const struct {
    std::u16string path, folder, nameExt, name, ext;
  } cases[] = {
      {u"C:\\a\\b.txt", u"C:\\a", u"b.txt", u"b", u"txt"},
      {u"C:\\a\\b.tar.gz", u"C:\\a", u"b.tar.gz", u"b.tar", u"gz"},
      {u"C:\\a\\b\\", u"C:\\a", u"b", u"b", u""},
      {u"C:\\a", u"C:\\", u"a", u"a", u""},
      {u"C:\\", u"", u"", u"", u""},
      {u"C:", u"", u"", u"", u""},
      {u"a\\b.c\\d", u"a\\b.c", u"d", u"d", u""},
      {u"name.bbi", u"", u"name.bbi", u"name", u"bbi"},
      {u"\\\\srv\\share\\f.x", u"\\\\srv\\share", u"f.x", u"f", u"x"},
      {u"", u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.path));
    EXPECT_EQ(ToUtf8(ApiPaths::GetFilePath(c.path)), ToUtf8(c.folder));
    EXPECT_EQ(ToUtf8(ApiPaths::GetFileNameAndExt(c.path)), ToUtf8(c.nameExt));
    EXPECT_EQ(ToUtf8(ApiPaths::GetFileName(c.path)), ToUtf8(c.name));
    EXPECT_EQ(ToUtf8(ApiPaths::GetFileExt(c.path)), ToUtf8(c.ext));
  }
}

TEST_F(ApiPathsBase, ExistenceTestsTellFilesFromFoldersIgnoringCase) {
  WriteBytes(prog_ / "Sub" / "File.TXT", "x");
  const std::u16string sub = Sys(prog_ / "Sub");
  EXPECT_TRUE(ApiPaths::DirFolder(sub));
  EXPECT_FALSE(ApiPaths::DirFile(sub));
  EXPECT_TRUE(ApiPaths::DirFile(sub + u"\\File.TXT"));
  EXPECT_FALSE(ApiPaths::DirFolder(sub + u"\\File.TXT"));
  // The disk may tell letter case apart, so the match has to be made component by component, for
  // folders as well as for the file name.
  EXPECT_TRUE(ApiPaths::DirFile(Sys(prog_) + u"\\SUB\\file.txt"));
  EXPECT_TRUE(ApiPaths::DirFolder(Sys(prog_) + u"\\sub\\"));
  EXPECT_FALSE(ApiPaths::DirFile(sub + u"\\missing"));
  // A system call would stop at the NUL and find File.TXT. The name as a whole does not exist, so
  // the answer must be false.
  EXPECT_FALSE(ApiPaths::DirFile(sub + u"\\File.TXT" + std::u16string(1, u'\0') + u"x"));
  EXPECT_FALSE(ApiPaths::DirFile(u"\\\\srv\\share\\x"));
}

// Paths are normalised before the comparison, so C:\data\..\x counts as C:\x and lies outside
// C:\data. Whole components must match, or C:\database would pass as well. A folder is within
// itself, and a relative path on either side gives false.
TEST_F(ApiPathsBase, GuardsCompareWholeComponents) {
  CApi api;
  const struct {
    const char16_t* path;
    const char16_t* guard;
    bool inside;
  } cases[] = {
      {u"C:\\data\\x", u"C:\\data", true},
      {u"c:\\DATA\\x", u"C:\\data\\", true},
      {u"C:\\data", u"C:\\data", true},
      {u"C:\\database", u"C:\\data", false},
      {u"C:\\data\\..\\x", u"C:\\data", false},
      {u"C:\\data\\..\\data2\\x", u"C:\\data", false},
      {u"data\\x", u"C:\\data", false},
      {u"C:\\x", u"data", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(api.PathWithin(c.path, c.guard), c.inside) << ToUtf8(c.path) << " in " << ToUtf8(c.guard);
}

TEST(ApiPathsCommand, ParsingTheCommandLine) {
  // Only the first argument is taken, and quotes let it contain blanks. A quote that is never
  // closed gives an empty result, not the rest of the line.
  const struct {
    const char16_t* line;
    const char16_t* arg;
  } cases[] = {
      {u"\"C:\\my pics\\a.bbi\" more", u"C:\\my pics\\a.bbi"},
      {u"a.bbi b.bbi", u"a.bbi"},
      {u"  a.bbi  ", u"a.bbi"},
      {u"\"never closed", u""},
      {u"", u""},
      {u"\"\"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf8(ApiPaths::ParseCommand(c.line)), ToUtf8(c.arg));
}

TEST_F(ApiPathsBase, CommandArgumentIsMadeAbsoluteAndCached) {
  // The blank inside the first argument shows that it is kept whole, and the forward slash that it
  // is converted to a backslash.
  process_.args = {"pics/a b.bbi", "second"};
  CApi api;
  std::u16string cur = CurrentFolder();
  ApiPaths::RightAdd(cur, u"\\");
  EXPECT_EQ(ToUtf8(api.GetCommand()), ToUtf8(cur + u"pics\\a b.bbi"));
  process_.args = {"/abs/x.bbi"};
  EXPECT_EQ(ToUtf8(api.GetCommand()), ToUtf8(cur + u"pics\\a b.bbi"));  // kept once not empty
  // The kept argument belongs to one object, so a new one sees the changed arguments.
  CApi fresh;
  EXPECT_EQ(ToUtf8(fresh.GetCommand()), "Z:\\abs\\x.bbi");
  process_.args = {};
  CApi none;
  EXPECT_EQ(none.GetCommand(), u"");
  process_.args = {"late.bbi"};
  EXPECT_EQ(ToUtf8(none.GetCommand()), ToUtf8(cur + u"late.bbi"));  // empty is parsed again
}

TEST_F(ApiPathsBase, VersionText) {
  // The second and third numbers are padded to two digits, and a third number of 0 is left out: 1,
  // 5, 0 gives 1.05 and 2, 10, 3 gives 2.10.03.
  process_.version = {1, 5, 0};
  EXPECT_EQ(ApiPaths::GetExeVersion(), u" ver1.05");
  process_.version = {2, 10, 3};
  EXPECT_EQ(ApiPaths::GetExeVersion(), u" ver2.10.03");
}

TEST_F(ApiPathsBase, CurrentFolderMovesOnlyToAFolderThatExists) {
  // The current folder is shared by the whole process, so it is saved here and restored at the end
  // for the tests that follow.
  const std::string before = std::filesystem::current_path().string();
  ApiPaths::AppCurDir(Sys(root_));
  EXPECT_EQ(std::filesystem::current_path(), root_);
  // Missing folder, program file not here: the program folder.
  ApiPaths::AppCurDir(Sys(root_ / "missing"));
  EXPECT_EQ(std::filesystem::current_path(), prog_);
  // Missing folder, program file here: nothing changes.
  WriteBytes(root_ / "tintwick", "");
  // The call before moved to the program folder. The check for the program file looks in the
  // current folder, so the test has to go back to where that file was just written.
  ASSERT_EQ(chdir(root_.c_str()), 0);
  ApiPaths::AppCurDir(Sys(root_ / "missing"));
  EXPECT_EQ(std::filesystem::current_path(), root_);
  ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST_F(ApiPathsBase, SecondInstanceEndsAtOnce) {
  ApiPaths::AppPrevInstance();
  EXPECT_EQ(process_.exits, 0);
  process_.another = true;
  // In the fake process an exit arrives as a thrown int, so the test can go on and count it. In
  // the first call no other instance is running and the function simply returns.
  EXPECT_THROW(ApiPaths::AppPrevInstance(), int);
  EXPECT_EQ(process_.exits, 1);
}

}  // namespace
}  // namespace tw
