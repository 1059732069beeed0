// The project's tool icons: the generator script writes ButtonTools.img
// (10 x 10 cells of 32 x 32 on a key colour) into a folder. Read back
// through the image readers, every named tool of the tool table has a
// glyph of its own inside the 26 x 26 square the tools window copies, and
// numbers without a tool have an empty cell.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image/CtwBBI.h"
#include "tools/mdTool.h"
#include "util/fs_path.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kCell = 32;

TEST(ToolIcons, GeneratedCellsHoldOneDistinctGlyphPerNamedTool) {
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const char* data = std::getenv("TW_TEST_DATA");
  ASSERT_NE(data, nullptr);
  const fs::path script =
      fs::path(data).parent_path().parent_path() / "scripts" / "make_tool_icons.py";
  const fs::path dir = fs::temp_directory_path() / ("tw_tool_icons_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string cmd = "python3 '" + script.string() + "' '" + dir.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  // One file, no temporary left behind.
  int32_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    ++files;
    EXPECT_EQ(e.path().filename(), "ButtonTools.img");
  }
  EXPECT_EQ(files, 1);

  CtwBBI icons;
  ASSERT_EQ(icons.Load(FromNativePath((dir / "ButtonTools.img").string()), u""), 0);
  ASSERT_EQ(icons.Width(), 10 * kCell);
  ASSERT_EQ(icons.Height(), 10 * kCell);
  // Keyed copies take the image's first pixel as the key.
  const int32_t key = icons.dwGetPixel(0, 0);
  EXPECT_EQ(static_cast<uint32_t>(key), 0xFFFF00FFu);

  mdTool::InitToolTable();
  std::vector<int32_t> named;
  for (int32_t n = 0; n < mdTool::kToolCount; ++n) {
    SCOPED_TRACE(n);
    const mdTool::ToolEntry& e = mdTool::ToolTable[static_cast<size_t>(n)];
    int32_t ink = 0, outside = 0;
    for (int32_t y = 0; y < kCell; ++y) {
      for (int32_t x = 0; x < kCell; ++x) {
        if (icons.dwGetPixel(e.IconX + x, e.IconY + y) == key) continue;
        ++ink;
        if (x < 3 || y < 3 || x > 28 || y > 28) ++outside;
      }
    }
    EXPECT_EQ(outside, 0);
    if (e.Name.empty()) {
      EXPECT_EQ(ink, 0);
    } else {
      EXPECT_GE(ink, 20);
      named.push_back(n);
    }
  }
  EXPECT_GE(named.size(), 20u);

  // Every two named tools differ in a good part of their cells.
  for (size_t i = 0; i < named.size(); ++i) {
    for (size_t j = i + 1; j < named.size(); ++j) {
      const mdTool::ToolEntry& a = mdTool::ToolTable[static_cast<size_t>(named[i])];
      const mdTool::ToolEntry& b = mdTool::ToolTable[static_cast<size_t>(named[j])];
      int32_t differ = 0;
      for (int32_t y = 0; y < kCell; ++y)
        for (int32_t x = 0; x < kCell; ++x)
          differ += icons.dwGetPixel(a.IconX + x, a.IconY + y) !=
                    icons.dwGetPixel(b.IconX + x, b.IconY + y);
      EXPECT_GE(differ, 16) << named[i] << " and " << named[j];
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tw
