// Utility object family: arrays, sorting, strings and numbers as text, and
// thin wrappers over desktop services.
//
// Arrays are std::vector (0-based). "Text comparison" ignores letter case;
// "binary comparison" compares UTF-16 code units.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/desktop_services.h"
#include "util/error.h"
#include "util/text_compare.h"

namespace tw {

// The platform's leading-number reading of a text: blanks, tabs and line
// feeds are skipped anywhere, then an optional sign, digits, a decimal
// point, an exponent (E or D), or the prefixes &H / &O. A text with no
// leading number reads as 0. Throws tw::Error kErrOverflow when the number
// does not fit a double (or a hexadecimal/octal one does not fit 32 bits).
double Val(std::u16string_view s);

// Position of the first occurrence of key in s at or after from (0-based),
// ignoring letter case; npos when none. An empty key is found at from.
size_t FindText(std::u16string_view s, std::u16string_view key, size_t from = 0);

namespace strings_detail {

template <typename T>
bool EqualValues(const T& a, const T& b) {
  return CompareValues(a, b) == 0;
}

// Shell sort over n slots with Knuth's gaps 1, 4, 13, ...; after(x, y) says
// that x belongs after y. Equal slots are never moved past each other
// within one pass.
template <typename Slot, typename After>
void ShellSort(std::vector<Slot>& a, After after) {
  const int64_t ub = static_cast<int64_t>(a.size()) - 1;
  if (ub < 0) return;
  int64_t h = 0;
  do {
    h = 3 * h + 1;
  } while (h <= ub);
  for (;;) {
    h /= 3;  // h is 3k + 1: the nearest integer to h / 3 is k
    if (h == 0) break;
    for (int64_t i = h; i <= ub; ++i) {
      Slot v = std::move(a[i]);
      int64_t j = i;
      while (j >= h && after(a[j - h], v)) {
        a[j] = std::move(a[j - h]);
        j -= h;
      }
      a[j] = std::move(v);
    }
  }
}

// Math_Rnd(min, max), kept inside [min, max] whatever the source draws.
int32_t RandomBetween(int32_t min, int32_t max);
void ReseedFromClock();

}  // namespace strings_detail

class ApiStrings {
 public:
  // ---- Arrays ----

  // True when value equals one of the listed values (text comparison).
  template <typename T>
  static bool CompareEach(const T& value, std::initializer_list<T> list) {
    for (const T& v : list)
      if (strings_detail::EqualValues(value, v)) return true;
    return false;
  }
  static bool CompareEach(std::u16string_view value,
                          std::initializer_list<std::u16string_view> list);

  // -1, 0 or 1: a against b. Compare 0 binary, otherwise text; with
  // ApplyLCase both are lower-cased first.
  static int32_t CompareStr(std::u16string_view a, std::u16string_view b, int32_t Compare,
                            bool ApplyLCase);

  // Stores the values at 0, 1, 2 ...; throws kErrSubscript (array unchanged)
  // when they run past the end.
  template <typename T>
  static void ArrayInit(std::vector<T>& buffer, std::initializer_list<T> values) {
    if (values.size() > buffer.size()) RaiseError(kErrSubscript);
    size_t i = 0;
    for (const T& v : values) buffer[i++] = v;
  }

  // Adds each value to the element of the same index; throws kErrSubscript
  // past the end and kErrOverflow when an integer sum overflows (array
  // unchanged in both cases).
  template <typename T>
  static void ArrayIncrease(std::vector<T>& buffer, std::initializer_list<T> values) {
    if (values.size() > buffer.size()) RaiseError(kErrSubscript);
    std::vector<T> sums(buffer.begin(), buffer.begin() + values.size());
    size_t i = 0;
    for (const T& v : values) {
      if constexpr (std::is_integral_v<T>) {
        if (__builtin_add_overflow(sums[i], v, &sums[i])) RaiseError(kErrOverflow);
      } else {
        sums[i] = sums[i] + v;
      }
      ++i;
    }
    std::move(sums.begin(), sums.end(), buffer.begin());
  }

  // Sorts in place, ascending or descending (text comparison).
  template <typename T>
  static void sort(std::vector<T>& ArrayData, bool DecreasingOrder) {
    if (DecreasingOrder)
      strings_detail::ShellSort(
          ArrayData, [](const T& x, const T& y) { return CompareValues(x, y) < 0; });
    else
      strings_detail::ShellSort(
          ArrayData, [](const T& x, const T& y) { return CompareValues(x, y) > 0; });
  }

  // Sorts texts comparing with CompareStr(x, y, Compare, StrLCase).
  static void sortStr(std::vector<std::u16string>& ArrayStr, bool DecreasingOrder, int32_t Compare,
                      bool StrLCase);

  // Reorders Index so that ArrayData read through it is sorted. Leaves Index
  // unchanged when one of its entries is no index of ArrayData.
  template <typename T>
  static void SortIndex(const std::vector<T>& ArrayData, std::vector<int32_t>& Index,
                        bool DecreasingOrder) {
    for (int32_t k : Index)
      if (k < 0 || static_cast<size_t>(k) >= ArrayData.size()) return;
    const int sign = DecreasingOrder ? -1 : 1;
    strings_detail::ShellSort(Index, [&](int32_t x, int32_t y) {
      return sign * CompareValues(ArrayData[x], ArrayData[y]) > 0;
    });
  }

  // Reseeds the general generator from the clock, then shuffles Min..Max
  // (default the whole array). A range outside the array shuffles nothing.
  template <typename T>
  static void Shuffle(std::vector<T>& ArrayData, std::optional<int32_t> Min = std::nullopt,
                      std::optional<int32_t> Max = std::nullopt) {
    strings_detail::ReseedFromClock();
    if (ArrayData.empty()) return;
    const int64_t lo = Min.value_or(0);
    const int64_t hi = Max.value_or(static_cast<int32_t>(ArrayData.size() - 1));
    if (lo < 0 || hi >= static_cast<int64_t>(ArrayData.size())) return;
    for (int64_t i = lo; i <= hi; ++i) {
      const int32_t r =
          strings_detail::RandomBetween(static_cast<int32_t>(i), static_cast<int32_t>(hi));
      std::swap(ArrayData[i], ArrayData[r]);
    }
  }

  // Appends the elements of AddData to BaseData.
  template <typename T>
  static void Addition(std::vector<T>& BaseData, const std::vector<T>& AddData) {
    if (AddData.empty()) return;
    BaseData.insert(BaseData.end(), AddData.begin(), AddData.end());
  }

  // Grows the counted array by one, stores Item at index count, count + 1.
  // A negative count changes nothing.
  template <typename T>
  static void ArrayPush(std::vector<T>& buffer, int32_t& count, T Item) {
    if (count < 0 || count == INT32_MAX) return;
    buffer.resize(static_cast<size_t>(count) + 1);
    buffer[count] = std::move(Item);
    ++count;
  }
  template <typename T>
  static void ArrayAdd(std::vector<T>& buffer, int32_t& count, T PutData) {
    ArrayPush(buffer, count, std::move(PutData));
  }

  // Removes and returns the last element; no value when count <= 0 or the
  // array has no element count - 1. An emptied array is released.
  template <typename T>
  static std::optional<T> ArrayPop(std::vector<T>& buffer, int32_t& count) {
    if (count <= 0 || static_cast<size_t>(count) > buffer.size()) return std::nullopt;
    std::optional<T> out(std::move(buffer[count - 1]));
    --count;
    buffer.resize(count);
    if (count == 0) std::vector<T>().swap(buffer);
    return out;
  }

  // Removes and returns element Index; the last element moves into its
  // place. No value when Index is not in 0 .. count - 1.
  template <typename T>
  static std::optional<T> ArrayRemove(std::vector<T>& buffer, int32_t& count, int32_t Index) {
    if (Index < 0 || Index >= count || static_cast<size_t>(count) > buffer.size())
      return std::nullopt;
    std::optional<T> out(std::move(buffer[Index]));
    if (Index != count - 1) buffer[Index] = std::move(buffer[count - 1]);
    --count;
    buffer.resize(count);
    if (count == 0) std::vector<T>().swap(buffer);
    return out;
  }

  // Inserts PutData at StartCur, moving the elements between one step toward
  // EndCur, and returns the element pushed out at EndCur. No value (and no
  // change) unless both indexes lie within the array.
  template <typename T>
  static std::optional<T> ArrayCue(std::vector<T>& buffer, int32_t StartCur, int32_t EndCur,
                                   T PutData) {
    const auto n = static_cast<int64_t>(buffer.size());
    if (StartCur < 0 || EndCur < 0 || StartCur >= n || EndCur >= n) return std::nullopt;
    std::optional<T> out(std::move(buffer[EndCur]));
    if (EndCur >= StartCur) {
      for (int32_t i = EndCur; i > StartCur; --i) buffer[i] = std::move(buffer[i - 1]);
    } else {
      for (int32_t i = EndCur; i < StartCur; ++i) buffer[i] = std::move(buffer[i + 1]);
    }
    buffer[StartCur] = std::move(PutData);
    return out;
  }

  // Low 16 bits of Value, little-endian, at Pos and Pos + 1. Refused (false,
  // block unchanged) unless both bytes lie inside the block.
  static bool ArrayIntSet(std::vector<uint8_t>& buffer, int32_t Pos, int32_t Value);
  // The sign-extended little-endian 16-bit value at Pos; 0 when Pos or
  // Pos + 1 lies outside the block.
  static int16_t ArrayIntGet(const std::vector<uint8_t>& buffer, int32_t Pos);

  // Splits after the first Size elements: returns elements Size.. and keeps
  // 0 .. Size - 1 in BaseData. Size >= count: empty result, BaseData kept;
  // Size <= 0: the whole array, BaseData emptied.
  static std::vector<std::u16string> ArrayStrDivide(std::vector<std::u16string>& BaseData,
                                                    int32_t Size);

  // ---- Numbers and text ----

  static std::u16string UStr(int32_t Val);
  static int32_t UVal(std::u16string_view str);
  static int32_t LVal(std::u16string_view sString);
  static int32_t LValBound(std::u16string_view sString, int32_t Min, int32_t Max);
  static float SVal(std::u16string_view sString);
  static float SValBound(std::u16string_view sString, float Min, float Max);
  static std::u16string LStr(int32_t Number, std::u16string_view FormatStr);
  static int32_t TextLen(std::u16string_view Text);
  static void TextChange(std::u16string& Text, std::u16string_view KeyWord,
                         std::u16string_view ForeWord);
  // Characters Start .. Start + length - 1 (1-based) replaced by Insert. A
  // Start below 1 counts as 1, a negative length as 0.
  static std::u16string MidOther(std::u16string_view sString, int32_t Start, int32_t length,
                                 std::u16string_view Insert);
  static std::u16string TrimHead(std::u16string_view Text);
  static std::u16string Search(std::u16string_view Text, std::u16string_view KeyWords);
  static int32_t SearchInStr(std::u16string_view Text, std::u16string_view KeyWords);
  static std::u16string Divide(std::u16string& BaseStr, std::u16string_view KeyWord);
  static std::u16string DivideHalf(std::u16string_view BaseStr, std::u16string_view KeyWord);
  // Exactly DivideCount parts (none when DivideCount < 1).
  static std::vector<std::u16string> SplitEx(std::u16string_view BaseStr,
                                             std::u16string_view KeyWord, int32_t DivideCount);
  static std::u16string BHex(uint8_t Val);

  // ---- Thin desktop wrappers ----

  // Results: true when the platform did the transfer.
  static bool BitBlt(platform::DcHandle Dst_hDC, int32_t Dst_x, int32_t Dst_y, int32_t Blt_Width,
                     int32_t Blt_Height, platform::DcHandle Src_hDC, int32_t Src_x,
                     int32_t Src_y, int32_t Rop);
  // Src_x and Src_y left out: 0.
  static bool BitBlt(platform::DcHandle Dst_hDC, int32_t Dst_x, int32_t Dst_y, int32_t Blt_Width,
                     int32_t Blt_Height, platform::DcHandle Src_hDC, int32_t Rop) {
    return BitBlt(Dst_hDC, Dst_x, Dst_y, Blt_Width, Blt_Height, Src_hDC, 0, 0, Rop);
  }
  static bool StretchBlt(platform::DcHandle Dst_hDC, int32_t Dst_x, int32_t Dst_y,
                         int32_t Dst_Width, int32_t Dst_Height, platform::DcHandle Src_hDC,
                         int32_t Src_x, int32_t Src_y, int32_t Src_Width, int32_t Src_Height,
                         int32_t Rop);
  // Copies length bytes (overlap allowed). Refused (false, nothing copied)
  // when either range leaves its block or length is negative.
  static bool CopyMemory(std::vector<uint8_t>& DstBuf, int32_t DstPos,
                         const std::vector<uint8_t>& SrcBuf, int32_t SrcPos, int32_t length);
  static void ImmDisableIME();
  static void SetWallPaper(std::u16string_view Filename);
  static int32_t GetWindowsVersion();
  static int32_t GetWindowsVersionMinor();
  void timePeriod(bool Period);
  void MouseInvisible(bool Invisible);

 private:
  bool time_period_on_ = false;
  bool mouse_hidden_ = false;
};

}  // namespace tw
