// Arbitrary bytes as a glyph cache file: the reader either refuses them or
// gives a block that fits, whose every pixel can be read.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "image/BlockCheck.h"
#include "image/CtwBBI.h"
#include "image/GlyphFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> block = tw::BlockOfRawBBIFile(std::span<const uint8_t>(data, size));
  if (block.empty()) return 0;
  if (block.size() + 8 != size || !tw::BlockFits(block)) abort();
  tw::CtwBBI img;
  img.SetBBI(block);
  uint32_t sum = 0;
  for (int32_t y = 0; y < img.Height(); ++y)
    for (int32_t x = 0; x < img.Width(); ++x) sum += static_cast<uint32_t>(img.dwGetPixel(x, y));
  return sum == 0x12345678u ? 1 : 0;
}
