// Utility object family: the scrambled text form, and the DATA form of a
// text file built on it.
//
// Scrambled form of a text with UTF-16LE bytes D (d bytes): d + 148 bytes,
// a 128-byte random key K, a 10-byte random check C, D, C again, then
// scrambled downward with K and each byte's predecessor. The DATA form is
// a 32-bit 0, "DATA", a signed 32-bit byte count n and n scrambled bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class ApiScrambledText {
 public:
  static constexpr size_t kKeySize = 128;
  static constexpr size_t kCheckSize = 10;
  static constexpr size_t kOverhead = kKeySize + 2 * kCheckSize;  // 148
  static constexpr size_t kDataHeaderSize = 12;

  // The scrambled form of text into out (key and check drawn from the
  // general random generator).
  static void TextEncode(std::vector<uint8_t>& out, std::u16string_view text);
  // The text, or the empty text when the block is shorter than 149 bytes or
  // fails its check. An odd last text byte (never written by TextEncode) is
  // dropped.
  static std::u16string TextDecode(std::span<const uint8_t> block);

  // A whole file in the DATA form (empty for a text too long for its count).
  static std::vector<uint8_t> DataTextEncode(std::u16string_view text);
  // The text of a file in the DATA form: the header must read 0 and "DATA",
  // n must be above 148 and no more than the bytes after the header. Any
  // failure gives the empty text.
  static std::u16string DataTextDecode(std::span<const uint8_t> file);
};

}  // namespace tw
