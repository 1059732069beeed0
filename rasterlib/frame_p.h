// Internal helpers shared by every buffer export: reading a BBI block,
// clipping, the opacity rule and the byte mix. Not part of the exports.
#pragma once

#include <cstdint>
#include <cstring>

#include "tolvo.h"

namespace tolvo {

// A BBI block as the pixel loops see it.
struct Bbi {
  uint8_t* pict = nullptr;  // first pixel row
  int32_t width = 0;
  int32_t height = 0;
  int32_t xlen = 0;  // bytes per row

  uint32_t* Row(int32_t y) const {
    return reinterpret_cast<uint32_t*>(pict + static_cast<intptr_t>(y) * xlen);
  }
  uint32_t& At(int32_t x, int32_t y) const { return Row(y)[x]; }
};

// Reads the block's header. False when the header cannot be trusted:
// no block, offsets or row length negative or not multiples of 4,
// negative width or height, or a row shorter than 4 x width. Exports return 1 then.
bool ReadBbi(const void* block, Bbi& out);

// Clips (x, y, w, h) to a W x H buffer, carrying the other buffer's
// origin (ox, oy). Returns 1 when nothing is left, else 0. Sums are taken
// in 64 bits, so extreme rectangles cannot overflow.
int ClipRect(int32_t W, int32_t H, int32_t& x, int32_t& y, int32_t& w, int32_t& h,
             int32_t& ox, int32_t& oy);

// The same clip on 64-bit values (each within 33 bits). True when
// something is left.
bool ClipRect64(int64_t W, int64_t H, int64_t& x, int64_t& y, int64_t& w, int64_t& h,
                int64_t& ox, int64_t& oy);

// Clips (dx, dy, w, h) against dst carrying (sx, sy), then (sx, sy, w, h)
// against src carrying (dx, dy). Returns 1 when nothing is left.
int ClipPair(const Bbi& dst, const Bbi& src, int32_t& dx, int32_t& dy, int32_t& w,
             int32_t& h, int32_t& sx, int32_t& sy);

// Clips one rectangle of a scaled operation to a W x H buffer and moves the
// other rectangle (ox, oy, ow, oh) in proportion. Returns 1 when w or h is
// 0 on entry (nothing changed), else 0.
int ClipScaledRect(int32_t W, int32_t H, int32_t& x, int32_t& y, int32_t& w, int32_t& h,
                   int32_t& ox, int32_t& oy, int32_t& ow, int32_t& oh);

// Clips both rectangles of a scaled operation: source against src, then
// destination against dst. Returns 1 when nothing is left.
int ClipScaledPair(const Bbi& dst, const Bbi& src, int32_t& dx, int32_t& dy, int32_t& dw,
                   int32_t& dh, int32_t& sx, int32_t& sy, int32_t& sw, int32_t& sh);

// Opacity rule: false for a value below 0 or not a number (the export
// returns 1); otherwise w = trunc(min(opacity, 1) x 256), 0..256.
bool OpacityWeight(float opacity, int32_t& w);

// A weight that is clamped instead: below 0 or NaN counts 0, above 1 counts 1.
float ClampWeight(float weight);

// Alpha-scaled weight table: entry a = trunc(a x opacity x k x 256) in
// double precision, k the float nearest 1/255. opacity must already have
// passed OpacityWeight (it is clamped to 1 here).
void AlphaWeightTable(float opacity, int32_t table[256]);

// Byte mix of two pixels with weight w in 0..256:
// (s x w + d x (256 - w)) >> 8 per byte, two bytes per multiply.
inline uint32_t MixPixel(uint32_t s, uint32_t d, uint32_t w) {
  const uint32_t iw = 256 - w;
  const uint32_t rb = (((s & 0x00FF00FFu) * w + (d & 0x00FF00FFu) * iw) >> 8) & 0x00FF00FFu;
  const uint32_t ga = ((((s >> 8) & 0x00FF00FFu) * w + ((d >> 8) & 0x00FF00FFu) * iw)) & 0xFF00FF00u;
  return rb | ga;
}

// Channel argument clamped to 0..255.
inline uint32_t ClampByte(int32_t v) {
  return v < 0 ? 0u : (v > 255 ? 255u : static_cast<uint32_t>(v));
}

// Packed colour from clamped channels.
inline uint32_t PackArgb(int32_t r, int32_t g, int32_t b, int32_t a) {
  return (ClampByte(a) << 24) | (ClampByte(r) << 16) | (ClampByte(g) << 8) | ClampByte(b);
}

// Masked write: bits set in the mask keep the old value.
inline uint32_t MaskedWrite(uint32_t c, uint32_t old, uint32_t mask) {
  return (c & ~mask) | (old & mask);
}

}  // namespace tolvo
