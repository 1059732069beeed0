/*
 * Checks how a name that starts with a backslash is turned into bytes, either from a pack that
 * stands in for a folder or from a loose file on disk. The lookup tests write packs and loose
 * files with different contents under the same name, so the text read back tells which source won.
 * A CApi object remembers the pack it last used, which is why many tests make a new one for each
 * step. The table tests call ReadPakTable directly on bytes in memory, and the LoadText tests go
 * one layer up, from bytes to decoded text.
 */
#include "util/ApiPak.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "util/CApi.h"
#include "util/FileNumbers.h"
#include "util_fixture.h"

namespace tw {
namespace {

using testing_util::BuildPak;
using testing_util::ReadBytes;
using testing_util::TempProgram;
using testing_util::ToBytes;
using testing_util::WriteBytes;

// The using-declaration makes ListPakFolder public here, so a test can call it directly.
class PakApi : public CApi {
 public:
  using ApiPak::ListPakFolder;
};

class ApiPakTest : public TempProgram {
 protected:
  // The bytes PakFileOpen finds for a name, or "<none>".
  static std::string Read(ApiPak& api, std::u16string_view name) {
    // PakFileOpen reports success as 0. Each successful open is paired with a close, so no entry
    // stays open between two calls of this helper.
    if (api.PakFileOpen(name) != 0) return "<none>";
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(api.PakFileRead(bytes));
    api.PakFileClose();
    return ToBytes(bytes);
  }
};

TEST_F(ApiPakTest, GoldenPackReadsBackEveryEntry) {
  // The length 9 is passed because a plain literal would end at the embedded zero. The other
  // entries cover a larger body, an empty one two folders down, and non-ASCII names.
  std::map<std::u16string, std::string> files = {
      {u"a.bbi", "first"},
      {u"B.txt", std::string("with\0zero", 9)},
      {u"parts\\img.bbi", std::string(3000, '\x5A')},
      {u"parts\\deep\\z.bin", ""},
      {u"画像\\絵.bbi", "kanji"},
  };
  WriteBytes(prog_ / "data.pak", BuildPak(files, {u"parts", u"画像", u"parts\\deep"}));
  PakApi api;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(ToUtf8(name));
    ASSERT_EQ(api.PakFileOpen(u"\\data\\" + name), 0);
    EXPECT_EQ(api.PakFileLength(), static_cast<int32_t>(bytes.size()));
    // Bodies lie behind the pack's header and tables, so an entry cannot start at the very first
    // position.
    EXPECT_GT(api.PakFileRecnumber(), 1);
    EXPECT_TRUE(FileNumbers::IsOpen(api.PakFileNumber()));
    // Reads the same range straight through the file number and position, without PakFileRead, to
    // prove that the two values handed out are usable by themselves. For the empty entry both
    // sides are 0.
    std::string raw(bytes.size(), '\0');
    EXPECT_EQ(FileNumbers::Get(api.PakFileNumber(), api.PakFileRecnumber(), raw.data(), raw.size()),
              bytes.size());
    EXPECT_EQ(raw, bytes);
    api.PakFileClose();
  }
  // The current pack outlasts PakFileClose and is known by the folder it stands for, without the
  // .pak ending.
  EXPECT_EQ(api.CurrentPakFolder(), Sys(prog_ / "data"));
  EXPECT_EQ(Read(api, u"\\data\\missing.bbi"), "<none>");

  std::vector<std::u16string> names;
  // Mode 1 lists files and mode 0 lists subfolders, direct children only. The extension filter has
  // no dot and ignores case, and an empty filter accepts everything. The vector is reused on
  // purpose: old names must not survive a new call.
  ASSERT_TRUE(api.ListPakFolder(u"\\data\\parts", 1, u"", names));
  EXPECT_EQ(names, std::vector<std::u16string>{u"img.bbi"});
  ASSERT_TRUE(api.ListPakFolder(u"\\data\\", 1, u"BBI", names));
  EXPECT_EQ(names, std::vector<std::u16string>{u"a.bbi"});
  ASSERT_TRUE(api.ListPakFolder(u"\\data\\", 0, u"", names));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"parts", u"画像"}));
  // The folder exists and holds z.bin but has no subfolders, and an empty listing is reported as
  // false.
  EXPECT_FALSE(api.ListPakFolder(u"\\data\\parts\\deep", 0, u"", names));
}

TEST_F(ApiPakTest, NearestPackWinsThenParentPackThenDisk) {
  const auto loose = prog_ / "data" / "img" / "a.bbi";
  WriteBytes(loose, "loose");
  WriteBytes(prog_ / "data.pak", BuildPak({{u"img\\a.bbi", "outer"}}, {u"img"}));
  WriteBytes(prog_ / "data" / "img.pak", BuildPak({{u"a.bbi", "inner"}}));
  {
    // Each step gets its own object, since one that had already settled on a pack would not repeat
    // the search from the start.
    CApi api;
    EXPECT_EQ(Read(api, u"\\data\\img\\a.bbi"), "inner");
  }
  std::filesystem::remove(prog_ / "data" / "img.pak");
  {
    CApi api;
    EXPECT_EQ(Read(api, u"\\data\\img\\a.bbi"), "outer");
  }
  std::filesystem::remove(prog_ / "data.pak");
  {
    CApi api;
    EXPECT_EQ(Read(api, u"\\data\\img\\a.bbi"), "loose");
  }
}

// The nearest pack, img.pak, has no a.bbi. The search then goes to the disk and does not try
// data.pak, although that pack does hold the entry.
TEST_F(ApiPakTest, SearchStopsAtTheNearestPack) {
  WriteBytes(prog_ / "data" / "img" / "a.bbi", "loose");
  WriteBytes(prog_ / "data.pak", BuildPak({{u"img\\a.bbi", "outer"}}));
  WriteBytes(prog_ / "data" / "img.pak", BuildPak({{u"other.bbi", "x"}}));
  CApi api;
  EXPECT_EQ(Read(api, u"\\data\\img\\a.bbi"), "loose");
}

TEST_F(ApiPakTest, CurrentPackIsSearchedFirstAndAlone) {
  WriteBytes(prog_ / "data.pak", BuildPak({{u"x.bbi", "from data.pak"}}));
  WriteBytes(prog_ / "data" / "sub.pak", BuildPak({{u"y.bbi", "from sub.pak"}}));
  WriteBytes(prog_ / "data" / "sub" / "y.bbi", "loose y");
  CApi api;
  // This first lookup makes data.pak the current pack, and the next result depends on it. For
  // sub\y.bbi only data.pak is asked; it has no such entry, so the loose file is read even though
  // sub.pak lies nearer.
  EXPECT_EQ(Read(api, u"\\data\\x.bbi"), "from data.pak");
  EXPECT_EQ(Read(api, u"\\data\\sub\\y.bbi"), "loose y");
  // A lookup outside the current pack's folder finds the nearer pack again.
  EXPECT_EQ(Read(api, u"\\elsewhere.bbi"), "<none>");
  // Without a current pack the search begins at the nearest folder, so the same name now comes
  // from sub.pak.
  CApi fresh;
  EXPECT_EQ(Read(fresh, u"\\data\\sub\\y.bbi"), "from sub.pak");
}

// A pack is used only if it belongs to the running user and is not writable by others; write
// access for the group is accepted. Contents do not matter here, as the pack is well formed
// throughout.
TEST_F(ApiPakTest, PacksOthersCouldHavePlantedAreNeverRead) {
  WriteBytes(prog_ / "data.pak", BuildPak({{u"img\\a.bbi", "outer"}}, {u"img"}));
  WriteBytes(prog_ / "data" / "img.pak", BuildPak({{u"a.bbi", "planted"}}));
  const std::string pak = (prog_ / "data" / "img.pak").string();
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;  // 0: left as it is
    const char* reads;
  } cases[] = {
      {"own, private", 0644, 0, "planted"},
      {"writable by others", 0666, 0, "outer"},
      {"writable by the group only", 0664, 0, "planted"},
      {"another user's", 0644, 4321, "outer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chmod(pak.c_str(), c.mode), 0);
    // Giving a file to another user normally needs root rights. Without them the whole test is
    // skipped from here on, including the checks after the loop.
    if (c.owner != 0 && chown(pak.c_str(), c.owner, getegid()) != 0)
      GTEST_SKIP() << "chown to another user is not allowed here";
    // Passed over silently: the next pack out, then the disk.
    CApi api;
    EXPECT_EQ(Read(api, u"\\data\\img\\a.bbi"), c.reads);
    // Takes the file back, so that the case after the loop depends on the mode alone.
    ASSERT_EQ(chown(pak.c_str(), geteuid(), getegid()), 0);
  }
  // No pack at all to stand in: the loose file.
  ASSERT_EQ(chmod(pak.c_str(), 0666), 0);
  // Now both packs are writable by others, which leaves no pack to fall back on.
  ASSERT_EQ(chmod((prog_ / "data.pak").c_str(), 0666), 0);
  WriteBytes(prog_ / "data" / "img" / "a.bbi", "loose");
  CApi api;
  EXPECT_EQ(Read(api, u"\\data\\img\\a.bbi"), "loose");
}

TEST_F(ApiPakTest, LooseFirstReadsTheLooseFileAndThePackOnlyWithout) {
  WriteBytes(prog_ / "pics" / "pic.bmp", "real picture");
  WriteBytes(prog_ / "pics.pak", BuildPak({{u"pic.bmp", "from the pack"}, {u"only.bmp", "packed"}}));
  CApi api;
  auto read = [&](std::u16string_view name, PakOrder order) {
    // The explicit std::string gives both return statements the same type, which a lambda with a
    // deduced return type requires.
    if (api.PakFileOpen(name, order) != 0) return std::string("<none>");
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(api.PakFileRead(bytes));
    api.PakFileClose();
    return ToBytes(bytes);
  };
  EXPECT_EQ(read(u"\\pics\\pic.bmp", PakOrder::LooseFirst), "real picture");
  EXPECT_EQ(read(u"\\pics\\only.bmp", PakOrder::LooseFirst), "packed");
  EXPECT_EQ(read(u"\\pics\\none.bmp", PakOrder::LooseFirst), "<none>");
  // The program's own data: the pack stands in for its folder.
  EXPECT_EQ(read(u"\\pics\\pic.bmp", PakOrder::PackFirst), "from the pack");
}

// Case is ignored in the pack's own file name, in folder names and in entry names alike.
TEST_F(ApiPakTest, EntriesMatchIgnoringLetterCase) {
  WriteBytes(prog_ / "Data.pak", BuildPak({{u"Img\\A.bbi", "found"}, {u"b.bbi", "b"}}));
  CApi api;
  EXPECT_EQ(Read(api, u"\\DATA\\img\\a.BBI"), "found");
  EXPECT_EQ(Read(api, u"\\data\\B.BBI"), "b");
}

TEST_F(ApiPakTest, RelativeAndNetworkPathsOpenNothing) {
  WriteBytes(prog_ / "a.bbi", "x");
  CApi api;
  // A file of this name does exist in the program folder, but without the leading backslash it is
  // not looked up there, and 1 is returned.
  EXPECT_EQ(api.PakFileOpen(u"a.bbi"), 1);
  EXPECT_EQ(api.PakFileOpen(u"\\\\srv\\share\\a.bbi"), 1);
  EXPECT_EQ(api.PakFileOpen(u"\\a.bbi"), 0);
  api.PakFileClose();
  // A base folder on a network path: nothing opens at all.
  WriteBytes(prog_ / "exepath.txt", "\\\\srv\\share");
  CApi net;
  EXPECT_EQ(net.Exepath(), u"\\\\srv\\share\\");
  EXPECT_EQ(net.PakFileOpen(u"\\a.bbi"), 1);
}

TEST_F(ApiPakTest, DamagedTableMakesThePackInvisible) {
  const std::string good = BuildPak({{u"a.bbi", "packed"}});
  WriteBytes(prog_ / "data" / "a.bbi", "loose");
  // The file table follows a header of 26 bytes.
  const size_t tableStart = 26;
  const std::vector<std::pair<const char*, std::string>> damaged = [&] {
    std::vector<std::pair<const char*, std::string>> v;
    std::string s = good;
    s[tableStart + 140] ^= 0x01;  // a check byte
    v.push_back({"check byte", s});
    s = good;
    s[0] ^= 0xFF;
    v.push_back({"magic", s});
    s = good;
    // Byte 12 is the low byte of the file count. It now claims 5 files where the list holds one.
    s[12] = 5;  // more files than the list holds
    v.push_back({"file count", s});
    s = good;
    // Byte 21 is the top byte of the little-endian table length at 18, so the length becomes at
    // least 0x7F000000, about two billion bytes.
    s[21] = 0x7F;  // file table length beyond the file
    v.push_back({"table length", s});
    v.push_back({"cut in the table", good.substr(0, 100)});
    // Four bytes fewer removes the two closing zeros and also the last two bytes of the body, so
    // the entry reaches past the end.
    v.push_back({"cut in the body", good.substr(0, good.size() - 4)});
    return v;
  }();
  for (const auto& [what, bytes] : damaged) {
    SCOPED_TRACE(what);
    WriteBytes(prog_ / "data.pak", bytes);
    CApi api;
    EXPECT_EQ(Read(api, u"\\data\\a.bbi"), "loose");
    // A refused pack must not become the current one either, or later lookups would go to it
    // first.
    EXPECT_EQ(api.CurrentPakFolder(), u"");
  }
}

TEST(ApiPakTable, EveryTruncationIsRefusedOrStaysInside) {
  const std::string pak = BuildPak({{u"a", "12345"}, {u"b\\c", std::string(40, 'c')}}, {u"b"});
  // Tries every prefix from no bytes to the full pack. The whole string stays in memory behind the
  // span, so n is the only limit the parser is given.
  for (size_t n = 0; n <= pak.size(); ++n) {
    PakTable t;
    const auto* p = reinterpret_cast<const uint8_t*>(pak.data());
    const bool ok = ApiPak::ReadPakTable(std::span<const uint8_t>(p, n), t);
    // The last body must fit; the two zero bytes after it may be cut.
    EXPECT_EQ(ok, n >= pak.size() - 2) << n;
    // This holds for refused tables too: whatever entries were filled in must end within n. The
    // 64-bit sum cannot overflow.
    for (const PakEntry& e : t.files) EXPECT_LE(int64_t{e.start} - 1 + e.length, int64_t(n));
  }
}

TEST(ApiPakTable, OddTextByteCountIsRefused) {
  std::string pak = BuildPak({{u"a", "x"}});
  // Grow the file table by one byte, keeping every later offset consistent.
  const uint32_t f = static_cast<uint8_t>(pak[18]) | (static_cast<uint8_t>(pak[19]) << 8);
  // Offset 26 + f is the end of the file table, so the added byte becomes its last one. The length
  // at 18 and the data start at 8 then each grow by one, leaving the odd count as the only thing
  // wrong.
  pak.insert(26 + f, 1, '\0');
  pak[18] = static_cast<char>((f + 1) & 0xFF);
  pak[19] = static_cast<char>((f + 1) >> 8);
  pak[8] = static_cast<char>(pak[8] + 1);
  PakTable t;
  EXPECT_FALSE(ApiPak::ReadPakTable(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(pak.data()), pak.size()), t));
}

class LoadTextTest : public ApiPakTest {};

TEST_F(LoadTextTest, PlainDataAndBrokenForms) {
  const std::vector<uint8_t> data = ApiScrambledText::DataTextEncode(u"設定\r\nline two");
  std::string shortN = ToBytes(data);
  // Bytes 8 to 11 hold a little-endian count. One copy sets it to 148, the other raises the true
  // value by one so that it runs past the end. Both must give empty text, not the raw bytes.
  shortN[8] = static_cast<char>(148);
  shortN[9] = shortN[10] = shortN[11] = 0;
  std::string longN = ToBytes(data);
  longN[8] = static_cast<char>(longN[8] + 1);
  const struct {
    const char* what;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"plain", "abc", u"abc"},
      {"stops at NUL", std::string("abc\0def", 7), u"abc"},
      {"CP932", "\x89\xe6\x91\x9c", u"画像"},
      {"DATA form", ToBytes(data), u"設定\r\nline two"},
      {"DATA n of 148", shortN, u""},
      {"DATA n past the end", longN, u""},
      {"empty", "", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(prog_ / "t.txt", c.bytes);
    CApi api;
    EXPECT_EQ(ToUtf8(api.LoadText(u"\\t.txt")), ToUtf8(c.text));
    EXPECT_FALSE(FileNumbers::IsOpen(1));  // the entry is closed again
  }
  CApi api;
  // A missing file gives the same empty text as an empty one, so callers cannot tell the two apart
  // by the result.
  EXPECT_EQ(api.LoadText(u"\\missing.txt"), u"");
}

TEST_F(LoadTextTest, TextInsideAPack) {
  WriteBytes(prog_ / "texts.pak", BuildPak({{u"msg.txt", "hello"}}));
  CApi api;
  EXPECT_EQ(api.LoadText(u"\\texts\\MSG.TXT"), u"hello");
}

}  // namespace
}  // namespace tw
