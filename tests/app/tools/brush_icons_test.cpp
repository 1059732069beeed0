// The project's brush-size icons: the generator script writes
// ButtonSize.img (20 cells of 32 x 32, black discs on a key colour) into a
// folder; read back through the image readers and cut into cells as the
// main window does, each cell builds the brush shape of its size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "documents/AppConfig.h"
#include "documents/MainWindowPort.h"
#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"
#include "tools/mdToolBrush.h"
#include "util/fs_path.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// Cells of the read icon image, drawn keyed on the back colour.
class IconCells final : public MainWindowPort {
 public:
  IconCells() { SetMainWindowPort(this); }
  ~IconCells() override { SetMainWindowPort(nullptr); }
  std::unique_ptr<CtwBBI> GetToolSizeImage(int32_t size, int32_t back) override {
    auto im = std::make_unique<CtwBBI>();
    im->CreateBBI(32, 32, 0);
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x) im->dwSetPixel(x, y, back);
    BBIFunction().BBIBltKeying(*im, icons, 0, 0, 32, 32, 32 * (size - 1), 0);
    return im;
  }
  CtwBBI icons;
};

TEST(BrushIcons, GeneratedCellsBuildDiscsOfEachSize) {
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const char* data = std::getenv("TW_TEST_DATA");
  ASSERT_NE(data, nullptr);
  const fs::path script =
      fs::path(data).parent_path().parent_path() / "scripts" / "make_brush_icons.py";
  const fs::path dir = fs::temp_directory_path() / ("tw_brush_icons_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string cmd = "python3 '" + script.string() + "' '" + dir.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  // One file, no temporary left behind.
  int32_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    ++files;
    EXPECT_EQ(e.path().filename(), "ButtonSize.img");
  }
  EXPECT_EQ(files, 1);

  IconCells app;
  ASSERT_EQ(app.icons.Load(FromNativePath((dir / "ButtonSize.img").string()), u""), 0);
  EXPECT_EQ(app.icons.Width(), 640);
  EXPECT_EQ(app.icons.Height(), 32);

  // Lattice points within s / 2 of the centre, and the reach on each side.
  const struct { int32_t size, count, reach; } cases[] = {
      {1, 1, 0}, {2, 5, 1}, {3, 9, 1}, {4, 13, 2}, {10, 81, 5}, {20, 317, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    AppConfig.ToolSize = c.size;
    mdTool::BuildBrushShape();
    ASSERT_EQ(mdTool::BrushShape.Count, c.count);
    int32_t lo = 99, hi = -99;
    bool centre = false;
    for (int32_t k = 0; k < c.count; ++k) {
      lo = std::min(lo, mdTool::BrushShape.dx[k]);
      hi = std::max(hi, mdTool::BrushShape.dx[k]);
      centre |= mdTool::BrushShape.dx[k] == 0 && mdTool::BrushShape.dy[k] == 0;
    }
    EXPECT_EQ(lo, -c.reach);
    EXPECT_EQ(hi, c.reach);
    EXPECT_TRUE(centre);
  }
  // Sizes grow monotonically through all 20 cells.
  int32_t last = 0;
  for (int32_t s = 1; s <= 20; ++s) {
    AppConfig.ToolSize = s;
    mdTool::BuildBrushShape();
    EXPECT_GE(mdTool::BrushShape.Count, last) << s;
    last = mdTool::BrushShape.Count;
  }
  AppConfig = AppConfigRecord{};
  mdTool::BrushShape = {};
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tw
