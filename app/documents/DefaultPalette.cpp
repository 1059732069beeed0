/*
 * Rebuilds the default palette as decimal texts in a flat array addressed as row * 100 + column.
 * It first proves that both ends of the block exist, then clears it, and only then writes greys,
 * ramps and hue rows, so cells outside those groups end up empty. Ramps come from hexadecimal stop
 * lists that are parsed and interpolated; hue rows come from three levels combined in twelve fixed
 * patterns.
 */
#include "documents/DefaultPalette.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/ApiMath.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

// Four stops per ramp, darkest first.
constexpr const char* kRamps[12] = {
    "000000 555555 AAAAAA FFFFFF", "401000 604020 DDCCBB FFFFFF", "501000 906030 FFDDBB FFFFFF",
    "601000 C08040 FFCC99 FFFFFF", "701000 F0A050 FFBB77 FFFFFF", "000000 C04000 FFC040 FFFFFF",
    "000000 FF0000 FFFF00 FFFFFF", "000000 C00040 C0FF40 FFFFFF", "000000 800080 80FF80 FFFFFF",
    "000000 4000C0 40FFC0 FFFFFF", "000000 0000FF 00FFFF FFFFFF", "000000 0040C0 40C0FF FFFFFF",
};

// Lightness levels c, d, e of hue rows 4 to 14.
constexpr int kHueLevels[11][3] = {
    {224, 192, 255}, {192, 128, 255}, {160, 0, 255}, {152, 80, 224}, {144, 128, 192}, {80, 0, 128},
    {88, 40, 120},   {96, 80, 112},   {48, 0, 80},   {56, 24, 76},   {64, 48, 72},
};

// The stops of a ramp text: hexadecimal RRGGBB values split at blanks.
std::vector<int32_t> RampStops(std::string_view text) {
  // Running to i == size() makes the end of the text act as a final blank, which pushes the last
  // value. The any flag keeps doubled blanks from pushing a false 0.
  std::vector<int32_t> stops;
  uint32_t v = 0;
  bool any = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ') {
      if (any) stops.push_back(static_cast<int32_t>(v));
      v = 0;
      any = false;
      continue;
    }
    const char ch = text[i];
    // ch | 0x20 folds capitals to lower case, so 'C' gives 12. Characters are not checked; the
    // table must hold only hexadecimal digits and blanks.
    const uint32_t d = ch <= '9' ? ch - '0' : (ch | 0x20) - 'a' + 10;
    v = v * 16 + d;
    any = true;
  }
  return stops;
}

}  // namespace

bool InitColorPalette(ConfigStringArray& cells) {
  if (cells.At(0) == nullptr || cells.At(kPaletteCells - 1) == nullptr) return false;
  auto cell = [&](int row, int column) -> std::u16string& { return *cells.At(row * 100 + column); };
  for (int i = 0; i < kPaletteCells; ++i) cells.At(i)->clear();

  const int32_t greys[4] = {0, 0x808080, 0xC0C0C0, 0xFFFFFF};
  for (int j = 0; j < 4; ++j) cell(0, j) = DecimalText(greys[j]);

  // Position i / 9 stays strictly between 0 and 1. Step 1 lands in row 22 and step 8 in row 15.
  for (int j = 0; j < 12; ++j) {
    const std::vector<int32_t> stops = RampStops(kRamps[j]);
    if (stops.size() != 4) continue;
    for (int i = 1; i <= 8; ++i)
      cell(23 - i, j) = DecimalText(ApiMath::Math_Color(static_cast<float>(i) / 9.0f, stops));
  }

  for (int row = 4; row <= 14; ++row) {
    const int c = kHueLevels[row - 4][0], d = kHueLevels[row - 4][1], e = kHueLevels[row - 4][2];
    // For row 4 (c 224, d 192, e 255) the first pattern {e, d, d} is 255, 192, 192, stored as
    // 16761024.
    const int rgb[12][3] = {{e, d, d}, {e, c, d}, {e, e, d}, {c, e, d}, {d, e, d}, {d, e, c},
                            {d, e, e}, {d, c, e}, {d, d, e}, {c, d, e}, {e, d, e}, {e, d, c}};
    for (int j = 0; j < 12; ++j)
      cell(row, j) = DecimalText(rgb[j][0] * 65536 + rgb[j][1] * 256 + rgb[j][2]);
  }
  return true;
}

}  // namespace tw
