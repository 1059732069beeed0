// The edge-preserving blur's parameter text on arbitrary text: every slot
// lands in 0..24 and the text written for them reads back to the same slots.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dialogs/ExpandFilterParams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  const tw::ExpandParamArray params = tw::SetParamText(text);
  for (int32_t p : params)
    if (p < 0 || p > tw::kExpandParamMax) __builtin_trap();
  if (tw::SetParamText(tw::GetParamText(params)) != params) __builtin_trap();
  return 0;
}
