// The brush-size pop-up's model: the 5 x 4 grid of brush-size icons and
// the size under a click.
#pragma once

#include <cstdint>
#include <optional>

namespace tw {

class CtwBBI;

class frmBrushSizeModel {
 public:
  static constexpr int32_t kColumns = 5;
  static constexpr int32_t kRows = 4;
  static constexpr int32_t kCell = 32;
  // Client size: the cells' 33-pixel outlines overlap into single lines.
  static constexpr int32_t kWidth = kColumns * kCell + 1;
  static constexpr int32_t kHeight = kRows * kCell + 1;
  static constexpr int32_t kBack = 0xC0C0C0;
  static constexpr int32_t kOutline = 0x404040;

  // The brush size of the cell under client point (x, y), none outside
  // the grid.
  static std::optional<int32_t> SizeAt(int32_t x, int32_t y);
  // The grid picture (kWidth x kHeight): each size's icon from the icon
  // row (none: empty cells) keyed onto the back colour, outlined.
  static void DrawGrid(CtwBBI& picture, const CtwBBI* toolSizeImage);
};

}  // namespace tw
