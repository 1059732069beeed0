// The composite filter's value text on arbitrary text: every value lands in
// 0..1, and the text written for them reads back to the same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dialogs/FilterValues.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  const tw::FilterValueArray values = tw::LoadValues(text);
  for (float v : values)
    if (!(v >= 0.0f && v <= 1.0f) || std::signbit(v)) __builtin_trap();
  const std::u16string saved = tw::SaveValues(values);
  const tw::FilterValueArray back = tw::LoadValues(saved);
  for (int i = 0; i < tw::kFilterValueCount; ++i)
    if (std::fabs(back[i] - values[i]) > 6e-7f * values[i] + 1e-45f) __builtin_trap();
  if (tw::SaveValues(back) != saved) __builtin_trap();
  return 0;
}
