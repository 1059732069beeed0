/*
 * Reads numbers out of loosely written text, searches and cuts strings without regard to letter
 * case, and handles small byte and string arrays. The readers LVal, SVal and their bounded forms
 * go through Val and turn its overflow errors into 0, and UVal first maps full-width digits and
 * then uses LVal. Replacing and splitting share FindText, which reports zero-based positions,
 * while SearchInStr counts from 1. The desktop wrappers at the end pass calls on, and two of them
 * remember the last state to skip repeats.
 */
#include "util/ApiStrings.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/random_source.h"
#include "util/ApiMath.h"
#include "util/numbers.h"
#include "util/text_codec.h"

namespace tw {
namespace {

// The line feed counts as a blank for Val, but the carriage return does not and ends a number.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

int DigitValue(char16_t c, int base) {
  int d = -1;
  if (c >= u'0' && c <= u'9') d = c - u'0';
  else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
  else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
  // A digit too high for the base ends the number like any other character, as 8 does in octal.
  return d < base ? d : -1;
}

// Decimal text of plain ASCII digits, sign, point and exponent, read in the
// C locale whatever the process locale is.
double ReadDecimal(const std::string& text) {
  // The locale is made once and kept for the life of the program. A process locale with a decimal
  // comma would otherwise stop the reading at the point.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  errno = 0;
  const double v = c_locale != static_cast<locale_t>(0) ? strtod_l(text.c_str(), nullptr, c_locale)
                                                        : std::strtod(text.c_str(), nullptr);
  if (std::isinf(v)) RaiseError(kErrOverflow);
  return v;  // an underflow gives 0 or a tiny value, not an error
}

// The signed 32-bit float conversion of a double, or an overflow error.
float ToSingle(double v) {
  // Values from FLT_MAX + half a step on round to infinity.
  if (std::fabs(v) >= 0x1.ffffffp+127) RaiseError(kErrOverflow);
  return static_cast<float>(v);
}

// The flag tells a failed reading from a text whose value really is 0.
double ValOrError(std::u16string_view s, bool& ok) {
  try {
    ok = true;
    return Val(s);
  } catch (const Error&) {
    ok = false;
    return 0;
  }
}

}  // namespace

// Reads the number at the start of the text and stops at the first character that does not fit.
// Blanks are skipped even between digits, so " 1 2.5x" gives 12.5. A text without a number gives
// 0; a number too large raises kErrOverflow.
double Val(std::u16string_view s) {
  const size_t n = s.size();
  size_t i = 0;
  auto skip = [&] {
    while (i < n && IsBlank(s[i])) ++i;
  };
  skip();
  if (i < n && s[i] == u'&') {
    ++i;
    skip();
    if (i >= n) return 0;
    int base = 0;
    if (s[i] == u'H' || s[i] == u'h') base = 16;
    else if (s[i] == u'O' || s[i] == u'o') base = 8;
    else return 0;
    ++i;
    // The 64-bit sum is tested after each digit, so it can pass 32 bits by one digit without
    // wrapping.
    uint64_t v = 0;
    bool any = false;
    for (;;) {
      skip();
      if (i >= n) break;
      const int d = DigitValue(s[i], base);
      if (d < 0) break;
      v = v * base + d;
      if (v > 0xFFFFFFFFu) RaiseError(kErrOverflow);
      any = true;
      ++i;
    }
    if (!any) return 0;
    skip();
    // "&HFFFF" gives -1 and "&HFFFF&" gives 65535. Above 16 bits the suffix changes nothing:
    // "&HFFFFFFFF" is -1 either way.
    const bool long_suffix = i < n && s[i] == u'&';
    // Like the platform's literals: up to 16 bits is a 16-bit value unless
    // the & suffix asks for 32 bits.
    if (v <= 0xFFFF && !long_suffix) return static_cast<int16_t>(static_cast<uint16_t>(v));
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  }

  // The number is copied character by character, so the C library sees only digits, sign, point
  // and exponent, and never words such as "inf".
  std::string text;
  if (i < n && (s[i] == u'+' || s[i] == u'-')) {
    if (s[i] == u'-') text += '-';
    ++i;
  }
  // Digits on both sides of the point are counted together, so ".5" and "5." are numbers while "-"
  // and "." give 0.
  int digits = 0;
  auto take_digits = [&] {
    for (;;) {
      skip();
      if (i < n && s[i] >= u'0' && s[i] <= u'9') {
        text += static_cast<char>(s[i]);
        ++digits;
        ++i;
      } else {
        break;
      }
    }
  };
  take_digits();
  if (i < n && s[i] == u'.') {
    text += '.';
    ++i;
    take_digits();
  }
  if (digits == 0) return 0;
  if (i < n && (s[i] == u'E' || s[i] == u'e' || s[i] == u'D' || s[i] == u'd')) {
    // D is accepted as an exponent letter too and written as e, the form strtod knows: "1D2" gives
    // 100.
    std::string exponent = "e";
    ++i;
    skip();
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
      exponent += static_cast<char>(s[i]);
      ++i;
    }
    bool any = false;
    for (;;) {
      skip();
      if (i < n && s[i] >= u'0' && s[i] <= u'9') {
        exponent += static_cast<char>(s[i]);
        any = true;
        ++i;
      } else {
        break;
      }
    }
    // An exponent without digits is dropped, so "5E+" reads as 5.
    if (any) text += exponent;
  }
  return ReadDecimal(text);
}

size_t FindText(std::u16string_view s, std::u16string_view key, size_t from) {
  if (from > s.size()) return std::u16string_view::npos;
  // An empty key is found where the search starts, so callers that loop must rule it out or move
  // on themselves.
  if (key.empty()) return from;
  if (key.size() > s.size()) return std::u16string_view::npos;
  for (size_t p = from; p + key.size() <= s.size(); ++p) {
    // Folding goes character by character, so a match is as long as the key, and callers can step
    // over it by the key's size.
    size_t k = 0;
    while (k < key.size() && FoldCase(s[p + k]) == FoldCase(key[k])) ++k;
    if (k == key.size()) return p;
  }
  return std::u16string_view::npos;
}

namespace strings_detail {

// The result lies within min and max, both included, and is min when the generator raises an
// error. std::clamp needs min to be no greater than max.
int32_t RandomBetween(int32_t min, int32_t max) {
  int32_t v = min;
  try {
    v = ApiMath::Math_Rnd(min, max);
  } catch (const Error&) {
    return min;
  }
  // A replaced source that leaves [0, 1) must not lead outside the range.
  return std::clamp(v, min, max);
}

void ReseedFromClock() { RandomizeFromClock(); }

}  // namespace strings_detail

// ---- Arrays ----

bool ApiStrings::CompareEach(std::u16string_view value,
                             std::initializer_list<std::u16string_view> list) {
  for (std::u16string_view v : list)
    if (CompareTextNoCase(value, v) == 0) return true;
  return false;
}

int32_t ApiStrings::CompareStr(std::u16string_view a, std::u16string_view b, int32_t Compare,
                               bool ApplyLCase) {
  if (ApplyLCase) {
    const std::u16string la = LowerText(a);
    const std::u16string lb = LowerText(b);
    // Both texts are lower-cased once and compared again with the flag off, so the call nests one
    // level deep.
    return CompareStr(la, lb, Compare, false);
  }
  if (Compare != 0) return CompareTextNoCase(a, b);
  const int c = a.compare(b);
  // The library promises only the sign of compare, so it is brought to -1, 0 or 1.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void ApiStrings::sortStr(std::vector<std::u16string>& ArrayStr, bool DecreasingOrder,
                         int32_t Compare, bool StrLCase) {
  const int sign = DecreasingOrder ? -1 : 1;
  strings_detail::ShellSort(ArrayStr, [&](const std::u16string& x, const std::u16string& y) {
    // True means x belongs after y. Equal texts give false both ways, whatever the direction.
    return sign * CompareStr(x, y, Compare, StrLCase) > 0;
  });
}

bool ApiStrings::ArrayIntSet(std::vector<uint8_t>& buffer, int32_t Pos, int32_t Value) {
  // Pos counts bytes, and both bytes must lie in the buffer. The 64-bit sum keeps the largest Pos
  // from overflowing.
  if (Pos < 0 || static_cast<int64_t>(Pos) + 1 >= static_cast<int64_t>(buffer.size())) return false;
  const auto v = static_cast<uint32_t>(Value);
  // The low 16 bits are stored, low byte first: 70000 is written as 70 11 in hex and reads back as
  // 4464.
  buffer[Pos] = static_cast<uint8_t>(v & 0xFF);
  buffer[Pos + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  return true;
}

int16_t ApiStrings::ArrayIntGet(const std::vector<uint8_t>& buffer, int32_t Pos) {
  if (Pos < 0 || static_cast<int64_t>(Pos) + 1 >= static_cast<int64_t>(buffer.size())) return 0;
  // The top bit is the sign, so the bytes FF FF read as -1.
  return static_cast<int16_t>(static_cast<uint16_t>(buffer[Pos] | (buffer[Pos + 1] << 8)));
}

std::vector<std::u16string> ApiStrings::ArrayStrDivide(std::vector<std::u16string>& BaseData,
                                                       int32_t Size) {
  // The first Size elements stay in BaseData and the rest are returned: 5 elements with Size 2
  // leave 2 and return 3. When Size covers them all, nothing is returned and BaseData is
  // unchanged; a Size of 0 or less hands everything over.
  if (Size >= 0 && static_cast<size_t>(Size) >= BaseData.size()) return {};
  if (Size <= 0) {
    std::vector<std::u16string> all;
    all.swap(BaseData);
    return all;
  }
  std::vector<std::u16string> tail(std::make_move_iterator(BaseData.begin() + Size),
                                   std::make_move_iterator(BaseData.end()));
  // The strings were moved out above, so this only drops their emptied shells and must come after
  // the move.
  BaseData.resize(Size);
  return tail;
}

// ---- Numbers and text ----

std::u16string ApiStrings::UStr(int32_t Val) {
  // Negating the lowest 32-bit value would overflow in 32 bits, hence the wider type.
  int64_t v = Val;
  std::u16string digits;
  const bool negative = v < 0;
  if (negative) v = -v;
  // The loop body runs once even for 0, which gives one full-width zero.
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'０' + v % 10));
    v /= 10;
  } while (v > 0);
  if (negative) digits.insert(digits.begin(), u'－');
  return digits;
}

int32_t ApiStrings::UVal(std::u16string_view str) {
  std::u16string s(str);
  // Other characters pass unchanged, so half-width and mixed texts are read as well.
  for (char16_t& c : s) {
    if (c >= u'０' && c <= u'９') c = static_cast<char16_t>(u'0' + (c - u'０'));
    else if (c == u'－') c = u'-';
  }
  return LVal(s);
}

int32_t ApiStrings::LVal(std::u16string_view sString) {
  bool ok = false;
  const double v = ValOrError(sString, ok);
  if (!ok) return 0;
  // Values are limited before the conversion. "1E20" gives the largest integer, while "1E999"
  // overflows even a double and gives 0.
  if (v > 2147483647.0) return INT32_MAX;
  if (v < -2147483648.0) return INT32_MIN;
  return RoundToInt(v);
}

int32_t ApiStrings::LValBound(std::u16string_view sString, int32_t Min, int32_t Max) {
  bool ok = false;
  const double v = ValOrError(sString, ok);
  // An overflowing number gives 0 before the bounds are looked at. A text without a number reads
  // as 0 and is then held to them, so "abc" with Min 1 gives 1.
  if (!ok) return 0;
  if (v < Min) return Min;
  if (v > Max) return Max;
  return RoundToInt(v);
}

float ApiStrings::SVal(std::u16string_view sString) {
  bool ok = false;
  const double v = ValOrError(sString, ok);
  if (!ok) return 0;
  // A value can fit a double and still be too large for a float: "1E39" passes Val, fails here and
  // gives 0.
  try {
    return ToSingle(v);
  } catch (const Error&) {
    return 0;
  }
}

float ApiStrings::SValBound(std::u16string_view sString, float Min, float Max) {
  bool ok = false;
  const double v = ValOrError(sString, ok);
  if (!ok) return 0;
  float f = 0;
  try {
    f = ToSingle(v);
  } catch (const Error&) {
    return 0;
  }
  if (f < Min) f = Min;
  if (f > Max) f = Max;
  return f;
}

std::u16string ApiStrings::LStr(int32_t Number, std::u16string_view FormatStr) {
  const std::string d = std::to_string(Number);
  std::u16string s(d.begin(), d.end());
  // The format's leading characters fill the missing places: 7 with "000" gives "007". A number as
  // long as the format or longer stays as it is.
  if (s.size() < FormatStr.size())
    s.insert(0, FormatStr.substr(0, FormatStr.size() - s.size()));
  return s;
}

int32_t ApiStrings::TextLen(std::u16string_view Text) {
  // The length is in code page 932 bytes, so an ASCII letter counts 1 and a kanji 2.
  return static_cast<int32_t>(ToCp932(Text).size());
}

void ApiStrings::TextChange(std::u16string& Text, std::u16string_view KeyWord,
                            std::u16string_view ForeWord) {
  // An empty key is found at every position, and the loop below would never end.
  if (KeyWord.empty()) return;
  size_t pos = 0;
  while ((pos = FindText(Text, KeyWord, pos)) != std::u16string::npos) {
    Text.replace(pos, KeyWord.size(), ForeWord);
    // The search goes on after the inserted text, so a replacement that holds the key is not
    // replaced again: "a" to "aa" turns "aba" into "aabaa".
    pos += ForeWord.size();
  }
}

std::u16string ApiStrings::MidOther(std::u16string_view sString, int32_t Start, int32_t length,
                                    std::u16string_view Insert) {
  const int64_t n = static_cast<int64_t>(sString.size());
  // Start counts from 1, and both cuts are held inside the text. "abcdef" with 3, 2 and "X" gives
  // "abXef"; a Start past the end appends, and a negative length removes nothing.
  const int64_t head = std::min<int64_t>(std::max<int64_t>(Start, 1) - 1, n);
  const int64_t tail = std::min<int64_t>(head + std::max<int64_t>(length, 0), n);
  std::u16string out(sString.substr(0, head));
  out += Insert;
  out += sString.substr(tail);
  return out;
}

std::u16string ApiStrings::TrimHead(std::u16string_view Text) {
  size_t i = 0;
  while (i < Text.size() && (Text[i] == u' ' || Text[i] == u'\t')) ++i;
  return std::u16string(Text.substr(i));
}

int32_t ApiStrings::SearchInStr(std::u16string_view Text, std::u16string_view KeyWords) {
  if (Text.empty() || KeyWords.empty()) return 0;
  std::vector<int32_t> keys;
  keys.reserve(KeyWords.size());
  // Each character of KeyWords is a key of its own: "a=b;c" with ";=" gives 2. The codes are
  // worked out once, before the text is walked.
  for (char16_t k : KeyWords) keys.push_back(static_cast<int32_t>(Cp932Code(k)));
  for (size_t i = 0; i < Text.size(); ++i) {
    const int32_t code = static_cast<int32_t>(Cp932Code(Text[i]));
    for (int32_t k : keys)
      if (k == code) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

std::u16string ApiStrings::Search(std::u16string_view Text, std::u16string_view KeyWords) {
  const int32_t p = SearchInStr(Text, KeyWords);
  if (p == 0) return {};
  return std::u16string(1, Text[p - 1]);
}

std::u16string ApiStrings::Divide(std::u16string& BaseStr, std::u16string_view KeyWord) {
  const size_t p = FindText(BaseStr, KeyWord);
  // Without the key the whole text is handed over and BaseStr becomes empty, which lets a caller
  // loop until nothing is left. "a,b,c" with "," returns "a" and leaves "b,c".
  if (p == std::u16string::npos) {
    std::u16string all;
    all.swap(BaseStr);
    return all;
  }
  std::u16string head = BaseStr.substr(0, p);
  BaseStr.erase(0, p + KeyWord.size());
  return head;
}

std::u16string ApiStrings::DivideHalf(std::u16string_view BaseStr, std::u16string_view KeyWord) {
  const size_t p = FindText(BaseStr, KeyWord);
  if (p == std::u16string::npos) return std::u16string(BaseStr);
  return std::u16string(BaseStr.substr(0, p));
}

std::vector<std::u16string> ApiStrings::SplitEx(std::u16string_view BaseStr,
                                                std::u16string_view KeyWord,
                                                int32_t DivideCount) {
  if (DivideCount < 1) return {};
  std::vector<std::u16string> parts;
  if (!BaseStr.empty()) {
    if (KeyWord.empty()) {
      parts.emplace_back(BaseStr);
    } else {
      size_t from = 0;
      // Pieces are cut until the count is reached, and the text after the last cut is left out:
      // "a,b,c" with 2 gives "a" and "b".
      while (parts.size() < static_cast<size_t>(DivideCount)) {
        const size_t p = FindText(BaseStr, KeyWord, from);
        if (p == std::u16string_view::npos) {
          parts.emplace_back(BaseStr.substr(from));
          break;
        }
        parts.emplace_back(BaseStr.substr(from, p - from));
        from = p + KeyWord.size();
      }
    }
  }
  // The result has exactly DivideCount elements, with empty texts filling the places not reached.
  parts.resize(DivideCount);
  return parts;
}

std::u16string ApiStrings::BHex(uint8_t Val) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  return {kDigits[Val >> 4], kDigits[Val & 15]};
}

// ---- Thin desktop wrappers ----

bool ApiStrings::BitBlt(platform::DcHandle Dst_hDC, int32_t Dst_x, int32_t Dst_y,
                        int32_t Blt_Width, int32_t Blt_Height, platform::DcHandle Src_hDC,
                        int32_t Src_x, int32_t Src_y, int32_t Rop) {
  return platform::DesktopServicesInUse().BitBlt(Dst_hDC, Dst_x, Dst_y, Blt_Width, Blt_Height, Src_hDC, Src_x,
                                    Src_y, Rop);
}

bool ApiStrings::StretchBlt(platform::DcHandle Dst_hDC, int32_t Dst_x, int32_t Dst_y,
                            int32_t Dst_Width, int32_t Dst_Height, platform::DcHandle Src_hDC,
                            int32_t Src_x, int32_t Src_y, int32_t Src_Width, int32_t Src_Height,
                            int32_t Rop) {
  return platform::DesktopServicesInUse().StretchBlt(Dst_hDC, Dst_x, Dst_y, Dst_Width, Dst_Height, Src_hDC,
                                        Src_x, Src_y, Src_Width, Src_Height, Rop);
}

bool ApiStrings::CopyMemory(std::vector<uint8_t>& DstBuf, int32_t DstPos,
                            const std::vector<uint8_t>& SrcBuf, int32_t SrcPos, int32_t length) {
  if (length < 0 || DstPos < 0 || SrcPos < 0) return false;
  // The sums are made in 64 bits so that they cannot overflow before the comparison. A refused
  // copy changes nothing.
  if (static_cast<int64_t>(DstPos) + length > static_cast<int64_t>(DstBuf.size())) return false;
  if (static_cast<int64_t>(SrcPos) + length > static_cast<int64_t>(SrcBuf.size())) return false;
  // memmove allows both buffers to be the same vector with overlapping ranges. A length of 0
  // succeeds without touching memory, as an empty vector may have no storage.
  if (length > 0) std::memmove(DstBuf.data() + DstPos, SrcBuf.data() + SrcPos, length);
  return true;
}

void ApiStrings::ImmDisableIME() { platform::DesktopServicesInUse().DisableInputMethod(); }

void ApiStrings::SetWallPaper(std::u16string_view Filename) {
  platform::DesktopServicesInUse().SetWallpaper(Filename);
}

int32_t ApiStrings::GetWindowsVersion() {
  // The major version is the lowest byte and the minor the one above it: 0x0206 gives 6 here and 2
  // from GetWindowsVersionMinor.
  return static_cast<int32_t>(platform::DesktopServicesInUse().VersionNumber() & 0xFF);
}

int32_t ApiStrings::GetWindowsVersionMinor() {
  return static_cast<int32_t>((platform::DesktopServicesInUse().VersionNumber() >> 8) & 0xFF);
}

void ApiStrings::timePeriod(bool Period) {
  // Only a change of state is passed on, so repeated calls with the same value do not pile up
  // requests.
  if (Period == time_period_on_) return;
  time_period_on_ = Period;
  platform::DesktopServicesInUse().TimerResolution(Period);
}

void ApiStrings::MouseInvisible(bool Invisible) {
  // The same guard as in timePeriod keeps hide and show calls strictly alternating for this
  // object.
  if (Invisible == mouse_hidden_) return;
  mouse_hidden_ = Invisible;
  platform::DesktopServicesInUse().CursorHide(Invisible);
}



}  // namespace tw
