// Drawing an image's pixels stretched onto a picture box.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "image/BBIHeader.h"
#include "image/BlockCheck.h"
#include "image/CtwBBI.h"
#include "platform/picture_box.h"

namespace tw {

// Stretches the image rectangle (sx, sy, sw, sh) onto the box rectangle
// (x, y, w, h): each pixel takes the image pixel under its centre, clipped
// to the box. An image whose block does not pass the check draws nothing.
inline void StretchToBox(const CtwBBI& im, platform::PictureBox& box, int32_t x, int32_t y,
                         int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  const std::span<const uint8_t> block = im.Block();
  if (!BlockFits(block)) return;
  const auto word = [&](size_t at) {
    int16_t v;
    std::memcpy(&v, block.data() + at, sizeof v);
    return static_cast<int32_t>(v);
  };
  const int32_t head = word(0), pict = word(2);
  const int32_t height = word(static_cast<size_t>(head) + kBBIPosHeight);
  const int32_t xlen = word(static_cast<size_t>(head) + kBBIPosXLen);
  const auto* bits = reinterpret_cast<const uint32_t*>(block.data() + pict);
  platform::StretchPixels(box.hDC(), x, y, w, h, sx, sy, sw, sh, bits, xlen / 4, height);
}

}  // namespace tw
