// Text comparison that ignores letter case, shared by every family that
// orders or matches the system's strings.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace tw {

// One UTF-16 unit in lower case (ASCII, Latin-1, Latin Extended-A, Greek,
// Cyrillic and full-width Latin letters); other units unchanged.
char16_t FoldCase(char16_t c);
std::u16string LowerText(std::u16string_view s);

// Ordering of two texts ignoring letter case: -1, 0 or 1.
int CompareTextNoCase(std::u16string_view a, std::u16string_view b);

// Ordering of two values: texts ignore letter case, numbers compare
// numerically.
template <typename T>
int CompareValues(const T& a, const T& b) {
  if constexpr (std::is_convertible_v<const T&, std::u16string_view>) {
    return CompareTextNoCase(a, b);
  } else {
    return a < b ? -1 : (b < a ? 1 : 0);
  }
}

}  // namespace tw
