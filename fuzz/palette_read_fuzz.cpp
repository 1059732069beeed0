// Arbitrary file bytes read as a palette file. A refused file leaves the
// cells as they were; a read one changes only the 32 x 32 block, whose
// cells become empty or the decimal text of a colour 0..0xFFFFFF. Checked
// are rows 0..32 and the list's last entry: every cell a reader of the
// block could reach by a wrong index or a row too many.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "documents/AppConfig.h"
#include "documents/PaletteFile.h"
#include "util/fs_path.h"
#include "fuzz/scratch_file.h"

namespace {

// The list every run starts from: each cell holds a text of its own.
const tw::ConfigStringArray& Start() {
  static const tw::ConfigStringArray cells = [] {
    tw::ConfigStringArray c;
    c.Resize(0, tw::kPaletteCells);
    for (int32_t i = 0; i <= tw::kPaletteCells; i += 3) *c.At(i) = tw::PaletteCellText(i * 7);
    return c;
  }();
  return cells;
}

bool ColorText(const std::u16string& t) {
  if (t.empty()) return true;
  if (t.size() > 8 || (t.size() > 1 && t[0] == u'0')) return false;
  uint32_t v = 0;
  for (char16_t ch : t) {
    if (ch < u'0' || ch > u'9') return false;
    v = v * 10 + static_cast<uint32_t>(ch - u'0');
  }
  return v <= 0xFFFFFFu;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz::WriteScratch("twpalread", data, size);
  if (path == nullptr) return 0;

  // One working list for every run, put back to the start after a read.
  const tw::ConfigStringArray& start = Start();
  static tw::ConfigStringArray cells = start;
  const bool read = tw::ReadPaletteFile(tw::FromNativePath(path), cells);
  if (cells.LowerBound != start.LowerBound || cells.Items.size() != start.Items.size()) std::abort();
  if (*cells.At(tw::kPaletteCells) != *start.At(tw::kPaletteCells)) std::abort();
  for (int32_t i = 0; i < (tw::kPaletteFileSide + 1) * tw::kPaletteRowCells; ++i) {
    const int32_t row = i / tw::kPaletteRowCells, column = i % tw::kPaletteRowCells;
    if (read && row < tw::kPaletteFileSide && column < tw::kPaletteFileSide) {
      if (!ColorText(*cells.At(i))) std::abort();
      *cells.At(i) = *start.At(i);
    } else if (*cells.At(i) != *start.At(i)) {
      std::abort();
    }
  }
  return 0;
}
