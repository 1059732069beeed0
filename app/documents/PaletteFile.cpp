/*
 * Converts between the palette's decimal cell texts and a 32 x 32 picture, with alpha telling a
 * coloured cell from an empty one. Writing builds the picture from the cells and saves it. Reading
 * loads a picture, fits it into a block of the same size and copies the pixels back to texts. All
 * picture work that can fail comes before the first cell is changed, which is how a failed read
 * leaves the list as it was.
 */
#include "documents/PaletteFile.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "image/CtwBBIFunction.h"
#include "util/ApiStrings.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// The list is 100 cells wide although the block is 32, so the block's last cell (31, 31) is
// element 3131.
const std::u16string* Cell(const ConfigStringArray& cells, int32_t row, int32_t column) {
  return cells.At(int64_t{row} * kPaletteRowCells + column);
}

// The size of a side scaled by f, rounded, kept within 1..32.
int32_t ScaledSide(int32_t side, double f) {
  // A 1000 x 10 picture has scale 0.032: the width becomes 32, while the height of 0.32 rounds to
  // 0 and is raised to 1 so that the stretch has a row to fill.
  const double v = std::nearbyint(side * f);
  return static_cast<int32_t>(std::clamp(v, 1.0, double{kPaletteFileSide}));
}

}  // namespace

int32_t PaletteCellColor(std::u16string_view text) { return ApiStrings::LVal(text); }

std::u16string PaletteCellText(int32_t color) { return DecimalText(color); }

CtwBBI PalettePicture(const ConfigStringArray& cells) {
  CtwBBI picture;
  picture.CreateBBI(kPaletteFileSide, kPaletteFileSide, 0);
  for (int32_t y = 0; y < kPaletteFileSide; ++y) {
    for (int32_t x = 0; x < kPaletteFileSide; ++x) {
      const std::u16string* text = Cell(cells, y, x);
      // The alpha keeps black apart from empty: the text "0" becomes 0xFF000000, an empty text 0.
      const uint32_t v = text == nullptr || text->empty()
                             ? 0u
                             : static_cast<uint32_t>(PaletteCellColor(*text)) | kOpaque;
      picture.dwSetPixel(x, y, static_cast<int32_t>(v));
    }
  }
  return picture;
}

bool ApplyPalettePicture(const CtwBBI& picture, ConfigStringArray& cells) {
  const int32_t last = kPaletteFileSide - 1;
  if (Cell(cells, 0, 0) == nullptr || Cell(cells, last, last) == nullptr) return false;
  const int32_t w = picture.Width(), h = picture.Height();
  CtwBBI block;
  block.CreateBBI(kPaletteFileSide, kPaletteFileSide, 0);
  try {
    CtwBBIFunction& f = BBIFunction();
    CtwBBI source;
    // Works on a copy because the alpha may be overwritten below and the caller's picture is
    // const.
    source.CreateBBICopy(picture);
    // A picture without any alpha (a 24-bit file) is all colour.
    if (f.BBICompare(source, source, 4) == 0) source.ChooseColor(std::nullopt, std::nullopt, std::nullopt, 255);
    // A picture that fits is placed unscaled at the top left. A larger one is scaled by its longer
    // side, so 100 x 50 becomes 32 x 16.
    if (w <= kPaletteFileSide && h <= kPaletteFileSide) {
      f.BBIBlt(block, source, 0, 0);
    } else {
      const double scale = double{kPaletteFileSide} / std::max(w, h);
      f.BBIExpandBlt(block, source, 0, 0, ScaledSide(w, scale), ScaledSide(h, scale));
    }
  } catch (const std::exception&) {
    return false;
  }
  for (int32_t y = 0; y < kPaletteFileSide; ++y) {
    for (int32_t x = 0; x < kPaletteFileSide; ++x) {
      const auto v = static_cast<uint32_t>(block.dwGetPixel(x, y));
      std::u16string& cell = *cells.At(int64_t{y} * kPaletteRowCells + x);
      // Only alpha 0 empties a cell. Partial alpha is dropped, so 0x80FF0000 is stored as
      // 16711680.
      if ((v & kOpaque) == 0) {
        cell.clear();
      } else {
        cell = PaletteCellText(static_cast<int32_t>(v & 0xFFFFFFu));
      }
    }
  }
  return true;
}

bool ReadPaletteFile(std::u16string_view path, ConfigStringArray& cells) {
  CtwBBI picture;
  if (picture.CreateBBIfromFile(path, u"", PakOrder::LooseFirst) != 0) return false;
  return ApplyPalettePicture(picture, cells);
}

bool WritePaletteFile(std::u16string_view path, const ConfigStringArray& cells) {
  // The try covers building the picture as well as saving it, so an exception from either becomes
  // false.
  try {
    return PalettePicture(cells).SaveToBitmapFormat(path, 32, u"") == 0;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tw
