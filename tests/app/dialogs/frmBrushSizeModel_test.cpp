// The brush-size grid: the size under a click, and the picture of keyed
// icons with outlines shared between neighbouring cells.
#include "dialogs/frmBrushSizeModel.h"

#include <gtest/gtest.h>

#include "image/CtwBBI.h"

namespace tw {
namespace {

using M = frmBrushSizeModel;

TEST(FrmBrushSizeModel, SizeUnderAClick) {
  const struct {
    int32_t x, y;
    std::optional<int32_t> size;
  } cases[] = {{0, 0, 1},     {31, 31, 1},  {32, 0, 2},  {150, 120, 20},        {159, 127, 20},
               {128, 96, 20}, {0, 96, 16},  {64, 32, 8}, {160, 0, std::nullopt}, {0, 128, std::nullopt},
               {-1, 5, std::nullopt}, {5, -40, std::nullopt}, {100000, 1, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(M::SizeAt(c.x, c.y), c.size);
  }
}

TEST(FrmBrushSizeModel, GridPictureKeysTheIconsAndOutlinesTheCells) {
  // A sheet of 20 cells on a key colour (its first pixel), cell i marked
  // by one pixel at (5, i).
  constexpr int32_t kKey = 0x00FF00FF;
  CtwBBI sheet;
  sheet.CreateBBI(20 * 32, 32, 0);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 20 * 32; ++x) sheet.dwSetPixel(x, y, kKey);
  for (int32_t i = 0; i < 20; ++i) sheet.dwSetPixel(i * 32 + 5, i + 1, 0x00000000 + i + 1);
  CtwBBI grid;
  M::DrawGrid(grid, &sheet);
  ASSERT_EQ(grid.Width(), 161);
  ASSERT_EQ(grid.Height(), 129);
  for (int32_t y = 0; y < 129; ++y) {
    for (int32_t x = 0; x < 161; ++x) {
      const int32_t c = grid.dwGetPixel(x, y) & 0xFFFFFF;
      int32_t want = M::kBack;
      if (x % 32 == 0 || y % 32 == 0) {
        want = M::kOutline;
      } else {
        const int32_t i = (y / 32) * 5 + x / 32;
        if (x % 32 == 5 && y % 32 == i + 1) want = i + 1;
      }
      ASSERT_EQ(c, want) << x << "," << y;
    }
  }
  // Without icons: empty outlined cells.
  M::DrawGrid(grid, nullptr);
  EXPECT_EQ(grid.dwGetPixel(5, 1) & 0xFFFFFF, M::kBack);
  EXPECT_EQ(grid.dwGetPixel(160, 128) & 0xFFFFFF, M::kOutline);
}

}  // namespace
}  // namespace tw
