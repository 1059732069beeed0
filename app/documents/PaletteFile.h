// Palette files (.pal) of the colour palette window: a 32 x 32 picture
// whose pixel (x, y) holds cell (row y, column x). A cell's colour is
// written with alpha 255, an empty cell as 0 (alpha 0). Reading takes any
// picture the image readers load; a larger one is scaled down to fit the
// block, and a picture with no alpha at all counts as opaque.
//
// Cells are the palette window's data list: decimal colour texts
// (0xRRGGBB) indexed row * 100 + column, an empty text for an empty cell.
// Files only ever hold rows and columns 0..31.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "documents/AppConfig.h"
#include "image/CtwBBI.h"

namespace tw {

// Rows and columns of the block a file holds.
inline constexpr int32_t kPaletteFileSide = 32;
// Cells per row of the cell list.
inline constexpr int32_t kPaletteRowCells = 100;

// The colour a cell text stands for: its leading number (0 when there is
// none), held within 32 bits.
int32_t PaletteCellColor(std::u16string_view text);
// The text a cell holds for a colour.
std::u16string PaletteCellText(int32_t color);

// The file's picture for the cells of the block; cells the list does not
// hold count as empty.
CtwBBI PalettePicture(const ConfigStringArray& cells);
// Sets the cells of the block from a loaded picture (any size): alpha 0
// empties a cell, any other alpha gives the pixel's colour. False, the
// cells unchanged, when the list does not hold the block or the raster
// library is missing.
bool ApplyPalettePicture(const CtwBBI& picture, ConfigStringArray& cells);

// Loads the file and applies it. False, the cells unchanged, when the file
// does not load (no message is shown) or the picture cannot be applied.
bool ReadPaletteFile(std::u16string_view path, ConfigStringArray& cells);
// Writes the block as a 32-bit bitmap through a temporary file renamed
// over the target. False when it was not written; the old file is then
// as it was.
bool WritePaletteFile(std::u16string_view path, const ConfigStringArray& cells);

}  // namespace tw
