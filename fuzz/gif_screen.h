// Qt decodes a GIF onto its logical screen, which its reader does not
// announce: the picture targets skip screens of more than 2^18 pixels
// that are within the limits (those beyond them are refused undecoded),
// so each run stays quick.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/picture_loader.h"
#include "platform/picture_loader_checks.h"

namespace fuzz {

inline bool LargeGifScreen(const uint8_t* data, size_t size) {
  const tw::platform::GifScreenSize screen = tw::platform::GifScreen({data, size});
  return screen.width <= tw::platform::kPictureMaxWidth && screen.height <= tw::platform::kPictureMaxHeight &&
         int64_t{screen.width} * screen.height > (int64_t{1} << 18);
}

}  // namespace fuzz
