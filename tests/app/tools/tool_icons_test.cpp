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

#include "app/documents/bitem_fixture.h"
#include "documents/BItem.h"
#include "engine/ImageServices.h"
#include "image/CtwBBI.h"
#include "tools/mdTool.h"
#include "util/fs_path.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kCell = 32;

bool HavePython() { return std::system("python3 -c pass >/dev/null 2>&1") == 0; }

// Runs the generator into a fresh folder of its own.
void Generate(const fs::path& dir) {
  const char* data = std::getenv("TW_TEST_DATA");
  ASSERT_NE(data, nullptr);
  const fs::path script =
      fs::path(data).parent_path().parent_path() / "scripts" / "make_tool_icons.py";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string cmd = "python3 '" + script.string() + "' '" + dir.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

fs::path Folder(const char* name) {
  return fs::temp_directory_path() / (name + std::to_string(::getpid()));
}

TEST(ToolIcons, GeneratedCellsHoldOneDistinctGlyphPerNamedTool) {
  if (!HavePython()) GTEST_SKIP() << "no python3";
  const fs::path dir = Folder("tw_tool_icons_");
  ASSERT_NO_FATAL_FAILURE(Generate(dir));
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

// The tools window on the generated icons and the real tool table: the
// visible cells (tools 0..3, 10..13, ... 60..63) show a glyph exactly for
// the named tools, and only those cells select their tool.
class ToolsWindowIcons : public test::BItemFixture {};

TEST_F(ToolsWindowIcons, VisibleCellsShowAndSelectTheNamedTools) {
  if (!HavePython()) GTEST_SKIP() << "no python3";
  const fs::path dir = Folder("tw_tools_window_");
  ASSERT_NO_FATAL_FAILURE(Generate(dir));
  CtwBBI icons;
  ASSERT_EQ(icons.Load(FromNativePath((dir / "ButtonTools.img").string()), u""), 0);
  fs::remove_all(dir);
  spLibDraw::InstallImageServices();
  mdTool::InitToolTable();
  app.toolImage = &icons;
  AppConfig.Tool = -1;
  BItem& w = Open(kItemTools);
  w.Paint();
  ASSERT_EQ(w.Client->Width(), 4 * kCell);
  ASSERT_EQ(w.Client->Height(), 7 * kCell);
  const uint32_t face = static_cast<uint32_t>(w.FaceColor);
  for (int32_t r = 0; r < 7; ++r) {
    for (int32_t c = 0; c < 4; ++c) {
      const int32_t n = r * 10 + c;
      SCOPED_TRACE(n);
      int32_t ink = 0;
      for (int32_t y = 0; y < kCell; ++y)
        for (int32_t x = 0; x < kCell; ++x) ink += ClientAt(c * kCell + x, r * kCell + y) != face;
      const bool named = !mdTool::ToolTable[static_cast<size_t>(n)].Name.empty();
      EXPECT_EQ(ink > 0, named);
      app.tools.clear();
      Down(1, c * kCell + 16.0f, r * kCell + 16.0f);
      Up(1, c * kCell + 16.0f, r * kCell + 16.0f);
      EXPECT_EQ(app.tools, named ? std::vector<int32_t>{n} : std::vector<int32_t>{});
    }
  }
}

}  // namespace
}  // namespace tw
