// The clipping of the scaled blits, written plainly for the scatter tool's
// reference and benchmark peer.
#pragma once

#include <cmath>
#include <cstdint>

namespace tw::test {

// Clips (x, y, w, h) to a W x H buffer, cutting (ox, oy, ow, oh) in
// proportion: the x ratio in double, the y ratio rounded to a float.
inline void ClipScaled(int32_t W, int32_t H, int32_t& x, int32_t& y, int32_t& w, int32_t& h,
                       int32_t& ox, int32_t& oy, int32_t& ow, int32_t& oh) {
  const double rx = static_cast<double>(ow) / w;
  const double ry = static_cast<float>(static_cast<double>(oh) / h);
  if (x < 0) {
    ox = static_cast<int32_t>(std::trunc(ox - x * rx));
    ow = static_cast<int32_t>(std::trunc(ow + x * rx));
    w += x;
    x = 0;
  }
  if (x + w > W) {
    ow = static_cast<int32_t>(std::trunc(ow + rx * (W - x - w)));
    w = W - x;
  }
  if (y < 0) {
    oy = static_cast<int32_t>(std::trunc(oy - y * ry));
    oh = static_cast<int32_t>(std::trunc(oh + y * ry));
    h += y;
    y = 0;
  }
  if (y + h > H) {
    oh = static_cast<int32_t>(std::trunc(oh + ry * (H - y - h)));
    h = H - y;
  }
}

}  // namespace tw::test
