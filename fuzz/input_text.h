// Fuzz input read as UTF-16 text for the text readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Odd first byte: the rest as UTF-16 units (lone surrogates included);
// otherwise one unit per byte, which keeps a reader's tags easy to reach.
inline std::u16string InputText(const uint8_t* data, size_t size) {
  std::u16string text;
  if (size > 0 && (data[0] & 1)) {
    for (size_t i = 1; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  } else {
    for (size_t i = 1; i < size; ++i) text += static_cast<char16_t>(data[i]);
  }
  return text;
}

}  // namespace fuzz
