// The scrambled text reader on arbitrary bytes: it never reads outside the
// block, and every text survives a write and a read.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "util/ApiScrambledText.h"

using tw::ApiScrambledText;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);

  // Copies sized exactly, so a read past the end is caught.
  const std::vector<uint8_t> block(bytes.begin(), bytes.end());
  const std::u16string from_block = ApiScrambledText::TextDecode(block);
  const std::u16string from_file = ApiScrambledText::DataTextDecode(block);

  // Whatever decoded encodes back to itself.
  for (const std::u16string* t : {&from_block, &from_file}) {
    const std::vector<uint8_t> again = ApiScrambledText::DataTextEncode(*t);
    if (ApiScrambledText::DataTextDecode(again) != *t) __builtin_trap();
  }

  // The input read as UTF-16 text round-trips through both forms.
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  std::vector<uint8_t> scrambled;
  ApiScrambledText::TextEncode(scrambled, text);
  if (scrambled.size() != text.size() * 2 + ApiScrambledText::kOverhead) __builtin_trap();
  if (ApiScrambledText::TextDecode(scrambled) != text) __builtin_trap();
  if (ApiScrambledText::DataTextDecode(ApiScrambledText::DataTextEncode(text)) != text)
    __builtin_trap();
  return 0;
}
