// Small text helpers shared by every layer: numbers as text, splitting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// Decimal text of v ("-12", "0", "345").
std::u16string DecimalText(int64_t v);

// Decimal text of v with at least `digits` digits, zeros in front, the
// sign before them ("-007").
std::u16string DecimalText(int64_t v, int digits);

// The parts of text between separators. An empty text has no parts; an
// empty separator leaves the text whole.
std::vector<std::u16string_view> SplitText(std::u16string_view text, std::u16string_view sep);
std::vector<std::u16string_view> SplitText(std::u16string_view text, char16_t sep);

}  // namespace tw
