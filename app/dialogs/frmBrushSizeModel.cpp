/*
 * Maps click positions to brush sizes and draws the matching grid, both counting cells from the
 * left, row by row.
 */
#include "dialogs/frmBrushSizeModel.h"

#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"

namespace tw {

std::optional<int32_t> frmBrushSizeModel::SizeAt(int32_t x, int32_t y) {
  // Tested before dividing, because -1 / 32 is 0 and would hit the first cell.
  if (x < 0 || y < 0) return std::nullopt;
  const int32_t c = x / kCell, r = y / kCell;
  if (c >= kColumns || r >= kRows) return std::nullopt;
  // Point (70, 40) is column 2, row 1, which gives 2 + 5 * 1 + 1 = 8.
  return c + kColumns * r + 1;
}

void frmBrushSizeModel::DrawGrid(CtwBBI& picture, const CtwBBI* toolSizeImage) {
  CtwBBIFunction& f = BBIFunction();
  picture.CreateBBI(kWidth, kHeight, 0);
  picture.ChooseColor((kBack >> 16) & 0xFF, (kBack >> 8) & 0xFF, kBack & 0xFF, 0);
  CtwBBI cell;
  for (int32_t i = 0; i < kColumns * kRows; ++i) {
    cell.CreateBBI(kCell + 1, kCell + 1, 0);
    cell.ChooseColor((kBack >> 16) & 0xFF, (kBack >> 8) & 0xFF, kBack & 0xFF, 0);
    // Icon i starts at x = i * 32 in the row, so the third one is read from 64.
    if (toolSizeImage) f.BBIBltKeying(cell, *toolSizeImage, 0, 0, kCell, kCell, i * kCell, 0);
    f.fxOutLine(cell, {}, {}, {}, {}, kOutline);
    f.BBIBlt(picture, cell, (i % kColumns) * kCell, (i / kColumns) * kCell);
  }
}

}  // namespace tw
