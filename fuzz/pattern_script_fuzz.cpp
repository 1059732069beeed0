// The pattern script interpreter on arbitrary text: it never fails, keeps
// the image's size, and paints only greys (every channel equal) over an
// image that starts grey.
#include <cstddef>
#include <cstdint>
#include <string>

#include "image/CtwBBIFunction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string script(size / 2, u'\0');
  for (size_t i = 0; i < script.size(); ++i)
    script[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  static tw::CtwBBIFunction f;
  tw::CtwBBI im;
  im.CreateBBI(17, 11, 0);
  im.ChooseColor(0x40, 0x40, 0x40, 0x40);
  f.Transer(im, script);
  if (im.Width() != 17 || im.Height() != 11) __builtin_trap();
  for (int32_t y = 0; y < 11; ++y) {
    for (int32_t x = 0; x < 17; ++x) {
      const auto p = static_cast<uint32_t>(im.dwGetPixel(x, y));
      if (p != (p & 0xFF) * 0x01010101u) __builtin_trap();
    }
  }
  f.TranserAlpha(im, script);
  return 0;
}
