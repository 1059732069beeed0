// The composite filter's 22 values (0..1) and their text form, used for
// the settings record and the filter settings files (*.fsc): each value
// as a blank and up to 7 significant digits, followed by ",".
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tw {

constexpr int kFilterValueCount = 22;
using FilterValueArray = std::array<float, kFilterValueCount>;

// 0.5 at 0, 10 and 21; 1 at 4, 5, 6 and 13; 0 elsewhere.
FilterValueArray DefaultFilterValues();

// A value as a slider holds it: not at least 0 (NaN too) gives 0, above 1
// gives 1.
float ClampFilterValue(float v);

// " .5", " 0", " 1", " .3663366": a blank (a minus sign when negative),
// then the value to 7 significant digits, written out without an exponent,
// trailing zeros, a trailing point or a zero before the point.
std::u16string FilterValueText(float v);

// Every value's text followed by ",".
std::u16string SaveValues(const FilterValueArray& values);

// Values from a text: "" gives the defaults; otherwise the text is split
// at "," into 22 parts (extra parts dropped, missing ones empty), each
// read as a leading number (blanks before it skipped, "." as the point,
// an exponent allowed, what follows ignored, none gives 0) and clamped.
FilterValueArray LoadValues(std::u16string_view text);

}  // namespace tw
