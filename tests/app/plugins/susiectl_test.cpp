#include "plugins/susiectl.h"

#include <sys/stat.h>

#include "plugin_fixture.h"
#include "plugins/LocalMemory.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

class LoaderFiles : public test::PluginTest {};

TEST_F(LoaderFiles, DetectsFormatsByTheirFirstBytes) {
  struct Case {
    const char* name;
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
  EXPECT_LT(spi::GetFileInformation(test::Sys(dir_ / "missing")), 0);
  EXPECT_LT(spi::GetFileInformation(Write("empty", "")), 0);
}

TEST_F(LoaderFiles, LoadFileAndWriteToFile) {
  const std::u16string name = Write("data.bin", std::string("abc\0def", 7));
  void* p = spi::LoadFile(name);
  ASSERT_NE(p, nullptr);
  const SpiHandle h = local::HandleOf(p);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(local::Size(h), 7u);
  EXPECT_EQ(std::string(static_cast<const char*>(p), 7), std::string("abc\0def", 7));
  // Written through a temporary file: the old file is replaced whole.
  EXPECT_EQ(spi::WriteToFile(name, "xyz", 3), 0);
  std::ifstream in(dir_ / "data.bin", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "xyz");
  local::Unlock(h);
  local::Free(h);
  EXPECT_EQ(spi::LoadFile(test::Sys(dir_ / "missing")), nullptr);
  EXPECT_NE(spi::WriteToFile(test::Sys(dir_), "x", 1), 0);
  EXPECT_NE(spi::WriteToFile(test::Sys(dir_ / "no" / "such" / "folder.bin"), "x", 1), 0);
  EXPECT_EQ(local::Count(), 0u);
}

TEST_F(LoaderFiles, OnlyPluginFilesOfTheAdmittedFoldersAreOpened) {
  const fs::path plugins = dir_ / "spi";
  fs::create_directories(plugins);
  fs::copy_file(test::SpiDir() / "ppm24.spi", plugins / "Ppm.SPI");
  fs::copy_file(test::SpiDir() / "ppm24.spi", plugins / "ppm.so");
  fs::copy_file(test::SpiDir() / "ppm24.spi", dir_ / "outside.spi");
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
    EXPECT_EQ(loader.LastLoadError().empty(), c.opens) << c.name;
  }
  EXPECT_EQ(loader.SPILoadLibrary(test::Sys(dir_ / "outside.spi")), 0u);
  // The same module by another spelling of its path is the same handle.
  const uint32_t a = loader.SPILoadLibrary(test::Sys(plugins / "Ppm.SPI"));
  EXPECT_EQ(loader.GetModuleHandle(test::Sys(plugins / "." / "Ppm.SPI")), a);
  EXPECT_NE(loader.GetProcAddress(a, spi::kGetPicture), 0u);
  EXPECT_EQ(loader.GetProcAddress(a, spi::kGetArchiveInfo), 0u);
  EXPECT_NE(loader.SPIFreeLibrary(a), 0);
  EXPECT_EQ(loader.GetModuleHandle(test::Sys(plugins / "Ppm.SPI")), 0u);
}

}  // namespace
}  // namespace tw
