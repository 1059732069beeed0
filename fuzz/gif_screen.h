// Qt decodes a GIF onto its logical screen, which its reader does not
// announce: the picture targets skip screens of more than 2^18 pixels
// that are within the limits (those beyond them are refused undecoded),
// so each run stays quick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/picture_loader.h"

namespace fuzz {

inline bool LargeGifScreen(const uint8_t* data, size_t size) {
  if (size < 10 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
    return false;
  const int width = data[6] | data[7] << 8, height = data[8] | data[9] << 8;
  return width <= tw::platform::kPictureMaxWidth && height <= tw::platform::kPictureMaxHeight &&
         int64_t{width} * height > (int64_t{1} << 18);
}

}  // namespace fuzz
