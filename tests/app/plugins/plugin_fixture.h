// What the plug-in tests share: a temporary folder with files written by
// the test, the test plug-ins' folder, and a fresh log store.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/mdSPI.h"
#include "support/scratch_dir.h"
#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw::test {

namespace fs = std::filesystem;

// The system's path of a file-system name.
inline std::u16string Sys(const fs::path& p) { return FromNativePath(p.string()); }

inline fs::path SpiDir() { return fs::path(TW_TEST_SPI_DIR); }
inline std::u16string Spi(const char* name) { return Sys(SpiDir() / name); }
// The plug-ins that hang or die, kept out of SpiDir().
inline fs::path FaultSpiDir() { return fs::path(TW_TEST_FAULT_SPI_DIR); }
inline std::u16string FaultSpi(const char* name) { return Sys(FaultSpiDir() / name); }

// A binary PPM of w x h pixels whose pixel (x, y) is px(x, y) = 0xRRGGBB.
template <typename F>
std::string Ppm(int w, int h, F px) {
  std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = px(x, y);
      s += static_cast<char>(c >> 16);
      s += static_cast<char>(c >> 8);
      s += static_cast<char>(c);
    }
  return s;
}

struct ArchiveEntry {
  std::string path, name, data;
};
inline std::string Archive(const std::vector<ArchiveEntry>& entries) {
  std::string s = "TWARC1";
  for (const auto& e : entries) {
    s += static_cast<char>(e.path.size());
    s += e.path;
    s += static_cast<char>(e.name.size());
    s += e.name;
    const uint32_t n = static_cast<uint32_t>(e.data.size());
    s.append(reinterpret_cast<const char*>(&n), 4);
    s += e.data;
  }
  return s;
}

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeScratchDir("tw_spi_");
    ASSERT_FALSE(dir_.empty());
    mdSPI::OpenSPISetting(u"");
    // The test plug-ins that log their calls log them here.
    setenv("TW_TEST_SPI_CALLS", (dir_ / "calls.log").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TW_TEST_SPI_CALLS");
    mdSPI::CloseSPISetting();
    RemoveScratchDir(dir_);
  }
  // The calls the test plug-ins logged, one "name number" line each.
  std::vector<std::string> LoggedCalls() const {
    std::vector<std::string> out;
    std::ifstream in(dir_ / "calls.log");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  void ForgetCalls() { fs::remove(dir_ / "calls.log"); }
  // Writes a file in the temporary folder; its system path.
  std::u16string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return Sys(dir_ / name);
  }
  fs::path dir_;
};

}  // namespace tw::test
