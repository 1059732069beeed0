/*
 * Writes integers as decimal text and cuts texts at separators. The parts are views into the
 * caller's text, not copies, so that text must outlive them.
 */
#include "util/text_helpers.h"

namespace tw {

std::u16string DecimalText(int64_t v) { return DecimalText(v, 0); }

std::u16string DecimalText(int64_t v, int digits) {
  // Magnitude in unsigned arithmetic: the lowest value has no positive twin.
  uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  // A 64-bit magnitude has at most 20 digits; they are filled in from the end.
  char16_t buf[24];
  char16_t* end = buf + sizeof buf / sizeof buf[0];
  char16_t* p = end;
  do {
    *--p = static_cast<char16_t>(u'0' + m % 10);
    m /= 10;
  } while (m != 0);
  std::u16string out;
  if (v < 0) out += u'-';
  // The sign does not count as a digit: -7 with 3 digits gets two zeros.
  if (end - p < digits) out.append(static_cast<size_t>(digits - (end - p)), u'0');
  out.append(p, end);
  return out;
}

std::vector<std::u16string_view> SplitText(std::u16string_view text, std::u16string_view sep) {
  std::vector<std::u16string_view> parts;
  if (text.empty()) return parts;
  if (sep.empty()) return {text};
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(sep, start);
    if (end == std::u16string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    // Empty parts are kept: "a,,b" gives three, and a separator at the end adds an empty last one.
    start = end + sep.size();
  }
}

std::vector<std::u16string_view> SplitText(std::u16string_view text, char16_t sep) {
  return SplitText(text, std::u16string_view(&sep, 1));
}

}  // namespace tw
