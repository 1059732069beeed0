// Surface primitives: row addressing and unaligned pixel access over the
// caller's memory, and the mask words derived from a 16-bit pixel layout.
// The records themselves (SurfaceParam, SurfaceDesc) are in tolvo.h.
#pragma once

#include <cstdint>
#include <cstring>

#include "tolvo.h"

namespace tolvo {

// Row r of an image whose rows are `pitch` bytes apart (pitch may be
// negative). The product is taken in 64 bits.
inline uint8_t* SurfRow(void* base, int32_t pitch, uint64_t r) {
  return static_cast<uint8_t*>(base) + static_cast<int64_t>(pitch) * static_cast<int64_t>(r);
}
inline const uint8_t* SurfRow(const void* base, int32_t pitch, uint64_t r) {
  return static_cast<const uint8_t*>(base) + static_cast<int64_t>(pitch) * static_cast<int64_t>(r);
}

// Pixels at any byte address.
inline uint16_t Get16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Put16(uint8_t* p, uint32_t v) {
  const auto w = static_cast<uint16_t>(v);
  std::memcpy(p, &w, 2);
}
inline uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Every bit of each field except its top bit: (x >> 1) AND this halves
// every field in place. 0x7BEF for 565, 0x3DEF for 555.
inline uint32_t HalfMask16(uint32_t r, uint32_t g, uint32_t b) {
  return ((r >> 1) & r) | ((g >> 1) & g) | ((b >> 1) & b);
}

// The top bit of each field: 0x8410 for 565, 0x4210 for 555.
inline uint32_t TopBitMask16(uint32_t r, uint32_t g, uint32_t b) {
  return (r | g | b) ^ HalfMask16(r, g, b);
}

// The halved fields the subtraction works on: 0x7BCF for 565 (green keeps
// the upper four bits of its halved value), 0x3DEF for 555.
inline uint32_t SubHalfMask16(uint32_t r, uint32_t g, uint32_t b) {
  auto one = [](uint32_t m) { return (m >> 1) & ~((m >> 1) >> 4); };
  return one(r) | one(g) | one(b);
}

inline uint32_t HalfMask16(const SurfaceParam& p) { return HalfMask16(p.RMask, p.GMask, p.BMask); }
inline uint32_t TopBitMask16(const SurfaceParam& p) {
  return TopBitMask16(p.RMask, p.GMask, p.BMask);
}
inline uint32_t SubHalfMask16(const SurfaceParam& p) {
  return SubHalfMask16(p.RMask, p.GMask, p.BMask);
}

// A channel byte scaled to 0..256 and placed in a 16-bit field:
// ((floor(c x 256 / 255) x mask) >> 8) AND mask, in 32-bit arithmetic.
inline uint32_t ScaleToField(uint32_t c, uint32_t mask) {
  const uint32_t c256 = c * 256u / 255u;
  return ((c256 * mask) >> 8) & mask;
}

// A 32-bit B, G, R, A pixel as an opaque 16-bit pixel of the three masks.
inline uint32_t OpaqueTo16(uint32_t px, uint32_t rmask, uint32_t gmask, uint32_t bmask) {
  return ScaleToField((px >> 16) & 0xFF, rmask) | ScaleToField((px >> 8) & 0xFF, gmask) |
         ScaleToField(px & 0xFF, bmask);
}

}  // namespace tolvo
