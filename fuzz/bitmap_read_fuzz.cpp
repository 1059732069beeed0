// Bitmap reader on arbitrary bytes: it either reads an image whose block
// passes the block check and matches the file's size fields, or refuses
// and leaves the image as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "image/BlockCheck.h"
#include "image/CtwBBIBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::CtwBBIBase base;
  tw::BBIBlock block;
  base.CreateBBI(block, 3, 2, 1);
  const tw::BBIBlock before = block;
  const int32_t r = base.ReadBitmapFile(block, std::span<const uint8_t>(data, size));
  if (r != 0) {
    if (block != before) std::abort();
    return 0;
  }
  if (!tw::BlockFits(block)) std::abort();
  int32_t width, height;
  std::memcpy(&width, data + 18, 4);
  std::memcpy(&height, data + 22, 4);
  if (base.GetWidth(block) != width || base.GetHeight(block) != (height < 0 ? -height : height)) {
    std::abort();
  }
  // The image written back reads again to the same colours at 32 bits.
  const std::vector<uint8_t> again = base.BitmapFileBytes(block, 32);
  tw::BBIBlock back;
  if (again.empty() || base.ReadBitmapFile(back, again) != 0 || back != block) std::abort();
  return 0;
}
