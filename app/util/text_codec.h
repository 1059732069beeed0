// Conversions between the system's UTF-16 strings, UTF-8 (file names and
// the OS) and the Japanese system code page CP932. Characters the target
// cannot hold, and broken or cut-off input sequences, become '?'. When the
// system has no converter for an encoding, the conversion raises tw::Error
// kErrInvalidCall instead of giving an empty text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

std::string ToUtf8(std::u16string_view s);
std::u16string FromUtf8(std::string_view s);

// CP932 bytes of s; characters CP932 cannot hold become '?'.
std::string ToCp932(std::u16string_view s);
// Text of CP932 bytes; an invalid or cut-off sequence becomes '?'.
std::u16string FromCp932(std::string_view bytes);

// Code of one UTF-16 unit in CP932: its byte, or lead x 256 + trail for a
// double-byte character; '?' when CP932 has no such character (lone
// surrogates included). Each code is worked out once and kept.
uint32_t Cp932Code(char16_t c);

// One iconv conversion, opened once and reused by the functions above.
class TextConverter {
 public:
  // Input units are `unit` bytes wide; a CP932 input skips a broken lead
  // byte together with its trail byte. `question` is '?' in the target.
  // Raises tw::Error kErrInvalidCall when the system cannot convert.
  TextConverter(const char* to, const char* from, size_t unit, bool cp932_input,
                std::string_view question);
  ~TextConverter();
  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;

  // The converted bytes of `in`.
  std::string Convert(std::string_view in) const;

 private:
  void* cd_;
  size_t unit_;
  bool cp932_input_;
  std::string question_;
};

}  // namespace tw
