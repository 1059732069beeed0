/*
 * Checks how plug-in files are recognised, read, written and, above all, admitted for loading.
 * Each test builds its own files below the fixture's scratch folder and passes their system paths
 * to the spi functions or to a DirectLoader. The two permission tests run tables of cases: a row
 * lays out fresh folders in a good state, spoils one thing or plants links, then loads a module
 * through a new loader. A refusal must give handle 0 and a LastLoadError holding the expected
 * reason. Rows that need another owner are skipped unless the tests run as the super-user.
 */
#include "plugins/susiectl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "plugin_fixture.h"
#include "plugins/LocalMemory.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

class LoaderFiles : public test::PluginTest {};

TEST_F(LoaderFiles, DetectsFormatsByTheirFirstBytes) {
  struct Case {
    const char* name;
    // A plain literal ends at its first zero byte, so a.bin holds just the three bytes "BM\x36"; a
    // length has to be given where zeros matter.
    std::string bytes;
    int32_t kind;
  } cases[] = {
      {"a.bin", "BM\x36\0\0\0", 0},
      {"b.bin", std::string("\x89PNG\r\n\x1a\n", 8), 1},
      {"c.bin", "\xFF\xD8\xFF\xE0", 2},
      {"d.bin", "GIF89a", 3},
      {"e.bin", "xx-lh5-", 16},
      {"f.bin", "PK\x03\x04", 17},
      {"g.bin", "P6\n1 1\n255\n", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(spi::GetFileInformation(Write(c.name, c.bytes)), c.kind) << c.name;
  // A missing file and an empty one must give a negative answer, as must unknown bytes, for which
  // the table asks for exactly -1.
  EXPECT_LT(spi::GetFileInformation(test::Sys(dir_ / "missing")), 0);
  EXPECT_LT(spi::GetFileInformation(Write("empty", "")), 0);
}

TEST_F(LoaderFiles, LoadFileAndWriteToFile) {
  // The zero byte in the middle shows that the length comes from the file and not from a string
  // end.
  const std::u16string name = Write("data.bin", std::string("abc\0def", 7));
  void* p = spi::LoadFile(name);
  ASSERT_NE(p, nullptr);
  // LoadFile hands out a pointer into a locked local block; its handle is needed to ask the size
  // and to release it.
  const SpiHandle h = local::HandleOf(p);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(local::Size(h), 7u);
  EXPECT_EQ(std::string(static_cast<const char*>(p), 7), std::string("abc\0def", 7));
  // Written through a temporary file: the old file is replaced whole.
  EXPECT_EQ(spi::WriteToFile(name, "xyz", 3), 0);
  std::ifstream in(dir_ / "data.bin", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "xyz");
  // The caller owns the block: it is unlocked first, then freed.
  local::Unlock(h);
  local::Free(h);
  EXPECT_EQ(spi::LoadFile(test::Sys(dir_ / "missing")), nullptr);
  // Neither a folder as the target nor a path whose parent folders are missing can be written.
  EXPECT_NE(spi::WriteToFile(test::Sys(dir_), "x", 1), 0);
  EXPECT_NE(spi::WriteToFile(test::Sys(dir_ / "no" / "such" / "folder.bin"), "x", 1), 0);
  // No block may be left, neither from the load that worked nor from the one that failed.
  EXPECT_EQ(local::Count(), 0u);
}

TEST_F(LoaderFiles, OnlyPluginFilesOfTheAdmittedFoldersAreOpened) {
  const fs::path plugins = dir_ / "spi";
  fs::create_directories(plugins);
  // The capital extension must be accepted too, while the same module named ".so" must not.
  fs::copy_file(test::SpiDir() / "ppm24.spi", plugins / "Ppm.SPI");
  fs::copy_file(test::SpiDir() / "ppm24.spi", plugins / "ppm.so");
  fs::copy_file(test::SpiDir() / "ppm24.spi", dir_ / "outside.spi");
  // The link lies in the admitted folder but leads to a module outside it, so it must not open.
  fs::create_symlink(dir_ / "outside.spi", plugins / "link.spi");
  fs::create_directories(plugins / "folder.spi");
  spi::DirectLoader loader;
  loader.SetAdmittedFolders({plugins.string()});
  struct Case {
    const char* name;
    bool opens;
  } cases[] = {{"Ppm.SPI", true}, {"ppm.so", false}, {"link.spi", false}, {"folder.spi", false},
               {"missing.spi", false}};
  for (const Case& c : cases) {
    const uint32_t m = loader.SPILoadLibrary(test::Sys(plugins / c.name));
    EXPECT_EQ(m != 0, c.opens) << c.name;
    // A load that works leaves the error text empty; one that fails must set it.
    EXPECT_EQ(loader.LastLoadError().empty(), c.opens) << c.name;
  }
  EXPECT_EQ(loader.SPILoadLibrary(test::Sys(dir_ / "outside.spi")), 0u);
  // The same module by another spelling of its path is the same handle.
  const uint32_t a = loader.SPILoadLibrary(test::Sys(plugins / "Ppm.SPI"));
  // The added "." must not make a second module of the same file.
  EXPECT_EQ(loader.GetModuleHandle(test::Sys(plugins / "." / "Ppm.SPI")), a);
  EXPECT_NE(loader.GetProcAddress(a, spi::kGetPicture), 0u);
  // The module is the PPM plug-in, which exports GetPicture but no archive functions.
  EXPECT_EQ(loader.GetProcAddress(a, spi::kGetArchiveInfo), 0u);
  // The module was loaded in the loop and again for a, yet one call to free it must be enough to
  // make its handle unknown.
  EXPECT_NE(loader.SPIFreeLibrary(a), 0);
  EXPECT_EQ(loader.GetModuleHandle(test::Sys(plugins / "Ppm.SPI")), 0u);
}

// The text of a refusal for the module itself and for one of its folders.
constexpr std::u16string_view kModuleRefused = u"他のユーザーが変更できるファイル";
// The reasons are told apart by substring search, so none of these texts may occur within another.
constexpr std::u16string_view kFolderRefused = u"他のユーザーが変更できるフォルダー";
constexpr std::u16string_view kLinkRefused = u"他のユーザーが作成したリンクのフォルダー";
constexpr std::u16string_view kMissing = u"ファイルが見つかりません";
// It only has to differ from the user running the tests; it serves as the group id too.
constexpr uid_t kOtherUser = 65534;

TEST_F(LoaderFiles, OnlyModulesNoOtherUserCanChangeAreOpened) {
  // A shared sticky folder like /tmp holds the base folder app and the
  // sibling spi folder; the loader is set up as for base app.
  struct Case {
    const char* name;
    const char* folder;   // of the module m.spi, below the shared folder
    const char* changed;  // below the shared folder ("." itself, "" nothing)
    int mode;             // its new permission bits, -1 unchanged
    bool otherOwner;      // given to another user
    // A pointer, so that a null can mean that no refusal is expected.
    const std::u16string_view* reason;  // nullptr: the module opens
  } cases[] = {
      {"installed in ..\\spi", "spi", "", -1, false, nullptr},
      {"installed in the base", "app", "", -1, false, nullptr},
      {"installed in spi", "app/spi", "", -1, false, nullptr},
      {"..\\spi made by another user", "spi", "spi", -1, true, &kFolderRefused},
      {"a module of another user", "app/spi", "app/spi/m.spi", -1, true, &kModuleRefused},
      {"a group-writable module", "app", "app/m.spi", 0775, false, &kModuleRefused},
      {"a group-writable plug-in folder", "app/spi", "app/spi", 0775, false, &kFolderRefused},
      {"a sticky plug-in folder anyone may write", "spi", "spi", 01777, false, &kFolderRefused},
      {"a base folder anyone may write", "app/spi", "app", 0777, false, &kFolderRefused},
      {"a group-writable folder above the base", "app", ".", 0775, false, &kFolderRefused},
      {"a base folder of another user", "app", "app", -1, true, &kFolderRefused},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.otherOwner && geteuid() != 0) {
      std::printf("skipped \"%s\": only the super-user can give a file to another user\n", c.name);
      continue;
    }
    // A folder of its own for each row keeps changed modes and owners from reaching the next one.
    const fs::path shared = dir_ / std::to_string(++row);
    for (const char* f : {"app/spi", "spi"}) fs::create_directories(shared / f);
    for (const char* f : {".", "app", "app/spi", "spi"})
      fs::permissions(shared / f, fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    // Set after the loop above, which gave the shared folder 0755 through ".". The sticky bit
    // matters: with it the folder is accepted above the base, but the row that makes it 0775
    // without the bit is refused.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    fs::copy_file(test::SpiDir() / "ppm24.spi", shared / c.folder / "m.spi");
    ASSERT_EQ(chmod((shared / c.folder / "m.spi").c_str(), 0755), 0);
    // The one change comes last, after the module is in place, so that nothing else can be the
    // cause of a refusal.
    if (*c.changed) {
      const fs::path changed = shared / c.changed;
      if (c.mode >= 0) {
        ASSERT_EQ(chmod(changed.c_str(), static_cast<mode_t>(c.mode)), 0);
      }
      if (c.otherOwner) {
        ASSERT_EQ(chown(changed.c_str(), kOtherUser, kOtherUser), 0);
      }
    }
    spi::DirectLoader loader;
    // The second argument is the folder above the base, which the loader is also expected to
    // check.
    loader.SetAdmittedFolders(
        {(shared / "app").string(), (shared / "app" / "spi").string(), (shared / "spi").string()},
        shared.string());
    const uint32_t m = loader.SPILoadLibrary(test::Sys(shared / c.folder / "m.spi"));
    if (c.reason == nullptr) {
      EXPECT_NE(m, 0u);
      EXPECT_EQ(loader.LastLoadError(), u"");
    } else {
      EXPECT_EQ(m, 0u);
      EXPECT_NE(loader.LastLoadError().find(*c.reason), std::u16string::npos)
          << ToUtf8(loader.LastLoadError());
    }
  }
}

TEST_F(LoaderFiles, LinksOnTheWayToAModuleMustBeOursToo) {
  // The base folder app in a shared sticky folder, as above; ours/plugins
  // is a folder of this user's own elsewhere (a downloads folder), open
  // is one anyone may write. Links are made below the shared folder, or
  // in open; the module is loaded by its name in `load`.
  struct Link {
    const char* at;      // below the shared folder ("open/..." in open)
    // A target without "@" is kept as written and resolved from the folder the link is in:
    // "../m.spi" in app/spi means app/m.spi.
    const char* to;      // its target; "@x" is x below the scratch folder
    bool otherOwner;     // the link is given to another user
  };
  struct Case {
    const char* name;
    std::vector<Link> links;
    const char* load;  // below the shared folder
    const std::u16string_view* reason;  // nullptr: the module opens
  } cases[] = {
      {"..\\spi a link of ours to a folder of ours", {{"spi", "@ours/plugins", false}}, "spi/m.spi", nullptr},
      {"..\\spi a relative link of ours", {{"spi", "app/spi", false}}, "spi/m.spi", nullptr},
      {"..\\spi planted by another user", {{"spi", "@ours/plugins", true}}, "spi/m.spi", &kLinkRefused},
      {"a link to a link, both ours",
       {{"spi", "hop", false}, {"hop", "@ours/plugins", false}}, "spi/m.spi", nullptr},
      {"a link to a link another user made",
       {{"spi", "hop", false}, {"hop", "@ours/plugins", true}}, "spi/m.spi", &kLinkRefused},
      {"a link to a link in a folder anyone may write",
       {{"spi", "@open/hop", false}, {"open/hop", "@ours/plugins", false}}, "spi/m.spi", &kFolderRefused},
      {"the base's spi folder a link another user made",
       {{"app/spi", "@ours/plugins", true}}, "app/spi/m.spi", &kLinkRefused},
      {"a module that is a link of ours", {{"app/spi/l.spi", "../m.spi", false}}, "app/spi/l.spi", nullptr},
      {"a module that is a link of another user",
       {{"app/spi/l.spi", "../m.spi", true}}, "app/spi/l.spi", &kModuleRefused},
      {"links in a ring", {{"spi", "hop", false}, {"hop", "spi", false}}, "spi/m.spi", &kMissing},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool needsRoot = false;
    // One link for another user is enough to make the whole row need the super-user.
    for (const Link& l : c.links) needsRoot = needsRoot || l.otherOwner;
    if (needsRoot && geteuid() != 0) {
      std::printf("skipped \"%s\": only the super-user can give a link to another user\n", c.name);
      continue;
    }
    const fs::path scratch = dir_ / ("links" + std::to_string(++row));
    const fs::path shared = scratch / "shared";
    for (const char* f : {"shared/app/spi", "ours/plugins", "open"}) fs::create_directories(scratch / f);
    // Modes are set outright because those of new folders depend on the umask; "" is the scratch
    // folder itself.
    for (const char* f : {"", "shared", "shared/app", "shared/app/spi", "ours", "ours/plugins"})
      ASSERT_EQ(chmod((scratch / f).c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    // Unlike the shared folder, this one has no sticky bit.
    ASSERT_EQ(chmod((scratch / "open").c_str(), 0777), 0);
    for (const char* f : {"ours/plugins/m.spi", "shared/app/m.spi", "shared/app/spi/m.spi"}) {
      fs::copy_file(test::SpiDir() / "ppm24.spi", scratch / f);
      ASSERT_EQ(chmod((scratch / f).c_str(), 0755), 0);
    }
    for (const Link& l : c.links) {
      const std::string at = l.at;
      // "open/hop" starts with "open/" and is made in the scratch folder's open; "spi" is made
      // below the shared folder.
      const fs::path link = at.rfind("open/", 0) == 0 ? scratch / at : shared / at;
      const fs::path to = l.to[0] == '@' ? scratch / (l.to + 1) : fs::path(l.to);
      // A link cannot be created where something exists. For app/spi this also removes the module
      // copied into it; a missing path is no error.
      fs::remove_all(link);  // a link in place of a folder
      fs::create_symlink(to, link);
      if (l.otherOwner) {
        // lchown changes the link itself, where chown would follow it and change the target's
        // owner.
        ASSERT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0);
      }
    }
    spi::DirectLoader loader;
    // The sibling folder is spelled through app/.., as is the module's path below, so the loader
    // has to cope with ".." as well as with links.
    loader.SetAdmittedFolders(
        {(shared / "app").string(), (shared / "app" / "spi").string(), (shared / "app" / ".." / "spi").string()},
        (shared / "app" / "..").string());
    const uint32_t m = loader.SPILoadLibrary(test::Sys(shared / "app" / ".." / c.load));
    if (c.reason == nullptr) {
      EXPECT_NE(m, 0u);
      EXPECT_EQ(loader.LastLoadError(), u"") << ToUtf8(loader.LastLoadError());
    } else {
      // In the ring row spi and hop name each other and no file is ever reached, so the expected
      // reason is a missing file.
      EXPECT_EQ(m, 0u);
      EXPECT_NE(loader.LastLoadError().find(*c.reason), std::u16string::npos)
          << ToUtf8(loader.LastLoadError());
    }
  }
}

}  // namespace
}  // namespace tw
