/*
 * Checks the free functions around the plug-ins: the log store, the path and text helpers, the
 * checked local-memory calls and the building of a plug-in collection. The store and the loader
 * factory are shared by the whole process, so what one test leaves in them can reach the next. The
 * collection tests lay out folders with copies of real plug-ins, build a collection from a base
 * folder and read from the joined pattern list which modules were loaded and in what order. The
 * parts that need a folder or link owned by another user run only for the super-user.
 */
#include "plugins/mdSPI.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "fake_loader.h"
#include "plugin_fixture.h"
#include "plugins/CollectionSusie.h"
#include "plugins/LocalMemory.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using mdSPI::kAppName;

// The slot counts below hold only if the store is empty when a test starts.
class LogStoreTest : public test::PluginTest {};

// Keys are told apart by letter case, so S/k, S/K and T/k fill three slots, while the second save
// of S/k replaces the first. A value may contain the same line break that separates the parts of a
// slot.
TEST_F(LogStoreTest, SavesReplacesReadsAndDeletes) {
  mdSPI::SaveSPISetting(kAppName, u"S", u"k", u"1");
  mdSPI::SaveSPISetting(kAppName, u"S", u"k", u"2");
  mdSPI::SaveSPISetting(kAppName, u"S", u"K", u"upper");
  mdSPI::SaveSPISetting(kAppName, u"T", u"k", u"line\r\nbreak");
  EXPECT_EQ(mdSPI::GetSPISetting(kAppName, u"S", u"k"), u"2");
  EXPECT_EQ(mdSPI::GetSPISetting(kAppName, u"S", u"K"), u"upper");
  EXPECT_EQ(mdSPI::GetSPISetting(kAppName, u"T", u"k"), u"line\r\nbreak");
  EXPECT_EQ(mdSPI::GetSPISetting(kAppName, u"S", u"missing", u"0"), u"0");
  EXPECT_EQ(mdSPI::GetSPISetting(kAppName, u"S", u"missing"), u"");
  auto used = [] {
    int n = 0;
    for (const auto& s : mdSPI::SettingSlots()) n += !s.empty();
    return n;
  };
  EXPECT_EQ(used(), 3);
  // Without a key the whole section goes, here both k and K.
  mdSPI::DeleteSPISetting(kAppName, u"S");
  EXPECT_EQ(mdSPI::GetSPISetting(kAppName, u"S", u"k"), u"");
  // The first blanked slot takes the next entry.
  mdSPI::SaveSPISetting(kAppName, u"U", u"k", u"new");
  EXPECT_EQ(mdSPI::SettingSlots()[0], u"U\r\nk\r\nnew");
  // Without a section the key is deleted in all of them, which clears both T/k and U/k.
  mdSPI::DeleteSPISetting(kAppName, std::nullopt, u"k");
  EXPECT_EQ(used(), 0);
}

// The value has to come back from the file, since the store is closed in between.
TEST_F(LogStoreTest, RoundTripsThroughAFile) {
  const std::u16string file = test::Sys(dir_ / "spi.dat");
  mdSPI::OpenSPISetting(file);
  mdSPI::SaveSPISetting(kAppName, u"a.spi_SPI_ERRORLOG", u"Total", u"4");
  mdSPI::CloseSPISetting();
  mdSPI::OpenSPISetting(file);
  EXPECT_EQ(mdSPI::GetSPISetting(kAppName, u"a.spi_SPI_ERRORLOG", u"Total"), u"4");
  // A damaged file leaves the store empty.
  { std::ofstream(dir_ / "bad.dat", std::ios::binary) << "\x01\x02garbage"; }
  // The stream's own block above closed it, so the bytes are on disk by now. The value read before
  // must be gone: nothing carries over from the file opened earlier.
  mdSPI::OpenSPISetting(test::Sys(dir_ / "bad.dat"));
  EXPECT_EQ(mdSPI::GetSPISetting(kAppName, u"a.spi_SPI_ERRORLOG", u"Total"), u"");
}

TEST(SpiPaths, NamesFoldersAndTitles) {
  // A title loses only its last extension, so b.tar.gz gives b.tar, and a leading dot does not
  // start an extension. A path that ends in a backslash has no file part: the name is then the
  // whole path and the title is empty.
  struct Case {
    std::u16string path, name, folder, title;
  } cases[] = {
      {u"C:\\a\\b.tar.gz", u"b.tar.gz", u"C:\\a\\", u"b.tar"},
      {u"C:\\a\\.hidden", u".hidden", u"C:\\a\\", u".hidden"},
      {u"C:\\a\\", u"C:\\a\\", u"C:\\a\\", u""},
      {u"plain", u"plain", u"", u"plain"},
      {u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mdSPI::GetFileName(c.path), c.name);
    EXPECT_EQ(mdSPI::GetFolderName(c.path), c.folder);
    EXPECT_EQ(mdSPI::GetFileTitle(c.path), c.title);
  }
  EXPECT_EQ(mdSPI::AddPathSeparator(u"C:\\"), u"C:\\");
  // A text of three characters, the length of a drive root, is left as it is; abcd gets its
  // backslash.
  EXPECT_EQ(mdSPI::AddPathSeparator(u"abc"), u"abc");
  EXPECT_EQ(mdSPI::AddPathSeparator(u"abcd"), u"abcd\\");
  // The explicit length keeps the zero and what follows it in the input; otherwise the text would
  // be cut before the call.
  EXPECT_EQ(mdSPI::TrimNull(std::u16string(u"ab\0cd", 5)), u"ab");
}

// A closing backslash is accepted. A server name alone is no folder that can be made, and a plain
// file in the middle of the path stops the work.
TEST_F(LogStoreTest, MakePathCreatesEveryFolder) {
  EXPECT_TRUE(mdSPI::MakePath(test::Sys(dir_ / "x" / "y" / "z") + u"\\"));
  EXPECT_TRUE(fs::is_directory(dir_ / "x" / "y" / "z"));
  EXPECT_FALSE(mdSPI::MakePath(u"\\\\server"));
  { std::ofstream(dir_ / "file") << "x"; }
  EXPECT_FALSE(mdSPI::MakePath(test::Sys(dir_ / "file" / "sub")));
}

// The meaning of -1 depends on the call: from LockLocal and SizeLocal it is failure, from
// FreeLocal it is success.
TEST(SpiLocalMemory, HandlesAreCheckedLockedAndFreed) {
  uint32_t h = local::Alloc(local::kZeroInit, 10);
  ASSERT_TRUE(mdSPI::IsLocalHandle(h));
  EXPECT_EQ(mdSPI::SizeLocal(h), 10);
  EXPECT_EQ(mdSPI::UnlockLocal(h), -1);
  const int64_t a = mdSPI::LockLocal(h);
  ASSERT_NE(a, -1);
  EXPECT_EQ(local::HandleOf(reinterpret_cast<void*>(a)), h);
  // The handle has been locked once, and the flags give that count.
  EXPECT_EQ(local::Flags(h), 1u);
  // FreeLocal sets its argument to zero, so a copy is needed to try the dead handle later. The
  // block is freed here while still locked.
  const uint32_t old = h;
  EXPECT_EQ(mdSPI::FreeLocal(h), -1);
  EXPECT_EQ(h, 0u);
  // A freed handle is unknown, even once its slot is used again.
  const uint32_t again = local::Alloc(0, 4);
  EXPECT_NE(again, old);
  EXPECT_EQ(local::Flags(old), local::kInvalidHandle);
  EXPECT_FALSE(mdSPI::IsLocalHandle(old));
  EXPECT_EQ(mdSPI::LockLocal(old), -1);
  EXPECT_EQ(mdSPI::SizeLocal(0), -1);
  uint32_t unknown = old;
  // An unknown handle gives 0, but the variable is set to zero all the same.
  EXPECT_EQ(mdSPI::FreeLocal(unknown), 0);
  EXPECT_EQ(unknown, 0u);
  local::Free(again);
}

// A star matches any run, also an empty one or one with dots in it; ? needs exactly one character,
// # one digit, and [!AB] one character outside the set. Letter case counts.
TEST(SpiTexts, WildcardsMatchTheWholeName) {
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    bool match;
  } cases[] = {
      {u"A.PNG", u"*.PNG", true},   {u"*.PNG", u"*.PNG", true},  {u"A.PNGX", u"*.PNG", false},
      {u"A.png", u"*.PNG", false},  {u"IMG7.BMP", u"IMG#.*", true}, {u"IMGX.BMP", u"IMG#.*", false},
      {u"B.JPG", u"[AB].JPG", true}, {u"C.JPG", u"[!AB].JPG", true}, {u"A.JPG", u"[!AB].JPG", false},
      {u"AB", u"A?", true},         {u"A", u"A?", false},        {u"", u"*", true},
      {u"X.TAR.GZ", u"*.GZ", true},
  };
  for (const Case& c : cases) EXPECT_EQ(mdSPI::Like(c.text, c.pattern), c.match) << std::string(c.text, c.text + 3);
}

TEST(SpiTexts, PluginTextsAreCutSafely) {
  // 199 ASCII bytes then a three-byte character cut by the 200-byte limit.
  std::string s(199, 'a');
  // The limit leaves only the first byte of this character. The cut character is dropped whole and
  // not turned into a question mark, so 199 letters remain.
  s += "\xE6\x97\xA5";
  const std::u16string t = mdSPI::PluginText(s.data(), s.size(), 200);
  EXPECT_EQ(t, std::u16string(199, u'a'));
  EXPECT_EQ(mdSPI::PluginText("ab\0cd", 5, 200), u"ab");
  // A byte that is not valid UTF-8 becomes a question mark. The literal is split because the b
  // would otherwise be read as part of the hex number.
  EXPECT_EQ(mdSPI::PluginText("a\xFF" "b", 3, 200), u"a?b");
  EXPECT_EQ(mdSPI::PluginText("\xE6\x97\xA5", 3, 200), u"日");
}

// The factory is set for the whole process, so it is taken back after each test or later tests
// would get this one's loader.
class BuilderTest : public test::PluginTest {
 protected:
  void TearDown() override {
    mdSPI::SetLoaderFactory(nullptr);
    PluginTest::TearDown();
  }
};

// A factory may give no loader. The result is then null, and GetSupportedExt takes that null and
// answers with an empty text.
TEST_F(BuilderTest, NoLoaderGivesNoCollection) {
  mdSPI::SetLoaderFactory([] { return std::unique_ptr<spi::Loader>(); });
  EXPECT_EQ(mdSPI::CreateSusieCollection(test::Sys(dir_) + u"\\"), nullptr);
  EXPECT_EQ(mdSPI::GetSupportedExt(nullptr), u"");
}

TEST_F(BuilderTest, ScansTheBaseFolderAndBothSpiFolders) {
  // B = dir/base; plug-ins in B, B\spi and B\..\spi.
  const fs::path base = dir_ / "base";
  fs::create_directories(base / "spi");
  fs::create_directories(dir_ / "spi");
  fs::copy_file(test::SpiDir() / "ppm24.spi", base / "ppm24.spi");
  fs::copy_file(test::SpiDir() / "rgba32.spi", base / "spi" / "rgba32.spi");
  fs::copy_file(test::SpiDir() / "grey8.spi", dir_ / "spi" / "grey8.spi");
  fs::copy_file(test::SpiDir() / "archive.spi", dir_ / "spi" / "archive.spi");
  // The same file name in other letter case counts as a duplicate of the copy in the base folder.
  fs::copy_file(test::SpiDir() / "ppm24.spi", dir_ / "spi" / "PPM24.SPI");
  { std::ofstream(dir_ / "spi" / "text.spi") << "not a module"; }
  mdSPI::SetLoaderFactory([] { return std::make_unique<spi::DirectLoader>(); });
  auto c = mdSPI::CreateSusieCollection(test::Sys(base) + u"\\");
  ASSERT_NE(c, nullptr);
  // Picture plug-ins only, one per file name, the last scanned first.
  EXPECT_EQ(c->count(), 3);
  // The folders are scanned as base, base\spi, then the sibling spi, and the list runs backwards:
  // grey8, rgba32, ppm24. The archive plug-in, the text file and the second ppm24 add nothing.
  EXPECT_EQ(mdSPI::GetSupportedExt(c.get()), u"*.PGM;*.RGBA;*.PPM;*.PNM");
}

// The program folder directly in a shared sticky folder, as in /tmp: a
// sibling spi folder another user made is passed over, and a folder above
// the base that others may write stops the base's own plug-ins too.
TEST_F(BuilderTest, PluginsOtherUsersCanChangeAreNotLoaded) {
  const fs::path shared = dir_ / "shared";
  const fs::path base = shared / "base";
  fs::create_directories(base / "spi");
  fs::create_directories(shared / "spi");
  // Set with chmod because the umask would take bits away at creation. With the sticky bit, others
  // may add entries but cannot rename or remove the user's own.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  fs::copy_file(test::SpiDir() / "ppm24.spi", base / "ppm24.spi");
  fs::copy_file(test::SpiDir() / "rgba32.spi", base / "spi" / "rgba32.spi");
  fs::copy_file(test::SpiDir() / "grey8.spi", shared / "spi" / "grey8.spi");
  mdSPI::SetLoaderFactory([] { return std::make_unique<spi::DirectLoader>(); });
  auto all = mdSPI::CreateSusieCollection(test::Sys(base) + u"\\");
  ASSERT_NE(all, nullptr);
  // As long as all the folders belong to the user, the shared parent does not stop any of them.
  EXPECT_EQ(mdSPI::GetSupportedExt(all.get()), u"*.PGM;*.RGBA;*.PPM;*.PNM");

  if (geteuid() == 0) {
    // Giving the folder to another user is the only change, so only grey8 drops out, and the error
    // text says why.
    ASSERT_EQ(chown((shared / "spi").c_str(), 65534, 65534), 0);
    auto planted = mdSPI::CreateSusieCollection(test::Sys(base) + u"\\");
    ASSERT_NE(planted, nullptr);
    EXPECT_EQ(mdSPI::GetSupportedExt(planted.get()), u"*.RGBA;*.PPM;*.PNM");
    EXPECT_NE(planted->ErrorString().find(u"他のユーザーが変更できるフォルダー"), std::u16string::npos);
  } else {
    std::printf("skipped the planted folder: only the super-user can give it to another user\n");
  }

  // Without the sticky bit anyone could rename base and put another folder in its place, so its
  // own plug-ins are left out too. The collection still exists but is empty.
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  auto open = mdSPI::CreateSusieCollection(test::Sys(base) + u"\\");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->count(), 0);
}

// The sibling spi folder as a link to a folder of the user's own (a
// downloads folder): followed when the link is the user's, passed over
// when another user planted it in the shared folder.
TEST_F(BuilderTest, ASiblingSpiLinkIsFollowedOnlyWhenItIsOurs) {
  const fs::path shared = dir_ / "shared";
  const fs::path base = shared / "base";
  const fs::path downloads = dir_ / "downloads";
  fs::create_directories(base);
  fs::create_directories(downloads);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  // Fixed whatever the umask, so that the owner of the link is the only thing that differs between
  // the two halves.
  ASSERT_EQ(chmod(downloads.c_str(), 0755), 0);
  fs::copy_file(test::SpiDir() / "ppm24.spi", base / "ppm24.spi");
  fs::copy_file(test::SpiDir() / "grey8.spi", downloads / "grey8.spi");
  fs::create_symlink(downloads, shared / "spi");
  mdSPI::SetLoaderFactory([] { return std::make_unique<spi::DirectLoader>(); });
  auto ours = mdSPI::CreateSusieCollection(test::Sys(base) + u"\\");
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(mdSPI::GetSupportedExt(ours.get()), u"*.PGM;*.PPM;*.PNM");

  if (geteuid() != 0) {
    std::printf("skipped the planted link: only the super-user can give it to another user\n");
    return;
  }
  // lchown changes the link itself; chown would follow it and change the downloads folder instead.
  ASSERT_EQ(lchown((shared / "spi").c_str(), 65534, 65534), 0);
  auto planted = mdSPI::CreateSusieCollection(test::Sys(base) + u"\\");
  ASSERT_NE(planted, nullptr);
  EXPECT_EQ(mdSPI::GetSupportedExt(planted.get()), u"*.PPM;*.PNM");
  // The message names the link and not the folder it points to.
  EXPECT_NE(planted->ErrorString().find(u"他のユーザーが作成したリンクのフォルダーのプラグインは読み込みません: " +
                                        test::Sys(shared / "spi")),
            std::u16string::npos)
      << ToUtf8(planted->ErrorString());
}

}  // namespace
}  // namespace tw
