/*
 * Turns the filter values into a comma-separated text and back. Saving writes each number by hand
 * from its scientific form, without an exponent; loading accepts looser input, reads the number at
 * the start of each part and clamps it. Neither direction depends on the process locale.
 */
#include "dialogs/FilterValues.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/ApiStrings.h"

namespace tw {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The leading number of a part, read with "." as the point whatever the
// process locale is; 0 when there is none.
double LeadingNumber(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\r' || s[i] == u'\n')) ++i;
  std::string number;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) number += static_cast<char>(s[i++]);
  size_t digits = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i, ++digits) number += static_cast<char>(s[i]);
  if (i < s.size() && s[i] == u'.') {
    number += '.';
    for (++i; i < s.size() && IsDigit(s[i]); ++i, ++digits) number += static_cast<char>(s[i]);
  }
  // A part such as "-." or "abc" has no digit and counts as 0.
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    // The exponent is taken only if a digit follows, so "1e+" reads as 1.
    size_t j = i + 1;
    if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) ++j;
    if (j < s.size() && IsDigit(s[j])) {
      for (; i < j; ++i) number += static_cast<char>(s[i]);
      for (; i < s.size() && IsDigit(s[i]); ++i) number += static_cast<char>(s[i]);
    }
  }
  // Created on the first call and kept for the life of the process, so later calls reuse it.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return strtod_l(number.c_str(), nullptr, c_locale);
}

}  // namespace

FilterValueArray DefaultFilterValues() {
  FilterValueArray v{};
  v[0] = v[10] = v[21] = 0.5f;
  v[4] = v[5] = v[6] = v[13] = 1.0f;
  return v;
}

float ClampFilterValue(float v) {
  if (!(v > 0)) return 0;  // NaN and -0 too
  return v > 1 ? 1 : v;
}

std::u16string FilterValueText(float v) {
  // Infinities and NaN have no exponent part to take apart below, so they first become 1 or 0.
  if (!std::isfinite(v)) v = ClampFilterValue(v);
  if (v == 0) return u" 0";
  // d.dddddde±x, rounded to nearest.
  char buf[64];
  // Six decimals after the leading digit make seven significant digits: 0.3663366 becomes
  // 3.663366e-01.
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 6);
  const std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  const size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());

  std::string out(1, v < 0 ? '-' : ' ');
  if (exponent < 0) {
    out += '.';
    // An exponent of -1 needs no zero after the point, giving .5; -2 needs one, giving .05.
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    const size_t whole = static_cast<size_t>(exponent) + 1;
    // whole counts the digits before the point. For 100 the digits are "1" and whole is 3, so two
    // zeros are added; for 1.5 they are "15" and whole is 1, so the point goes after the first
    // digit.
    if (digits.size() <= whole) {
      out += digits;
      out.append(whole - digits.size(), '0');
    } else {
      out += digits.substr(0, whole);
      out += '.';
      out += digits.substr(whole);
    }
  }
  return std::u16string(out.begin(), out.end());
}

std::u16string SaveValues(const FilterValueArray& values) {
  std::u16string text;
  for (float v : values) {
    text += FilterValueText(v);
    text += u',';
  }
  return text;
}

FilterValueArray LoadValues(std::u16string_view text) {
  if (text.empty()) return DefaultFilterValues();
  // Saved text ends in a comma, which leaves an empty part after the last value; the limit drops
  // it.
  const std::vector<std::u16string> parts = ApiStrings::SplitEx(text, u",", kFilterValueCount);
  FilterValueArray values{};
  for (int i = 0; i < kFilterValueCount; ++i) {
    // Clamped before narrowing, so no number is out of the float's range.
    const double v = std::clamp(LeadingNumber(parts[static_cast<size_t>(i)]), -1.0, 2.0);
    values[static_cast<size_t>(i)] = ClampFilterValue(static_cast<float>(v));
  }
  return values;
}

}  // namespace tw
