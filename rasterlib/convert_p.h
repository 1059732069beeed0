// Pixel-format conversions: the per-pixel packing and expansion rules, and
// the row tables of the span writers (scalar and SSE2) that share them.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame_p.h"

namespace tolvo {

inline uint32_t LoadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void StoreU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint16_t LoadU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void StoreU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Packing from 0xAARRGGBB: the top bits of each byte.
inline uint16_t Pack565(uint32_t p) {
  return static_cast<uint16_t>(((p >> 8) & 0xF800u) | ((p >> 5) & 0x07E0u) | ((p >> 3) & 0x001Fu));
}
inline uint16_t Pack555(uint32_t p) {
  return static_cast<uint16_t>(((p >> 9) & 0x7C00u) | ((p >> 6) & 0x03E0u) | ((p >> 3) & 0x001Fu));
}
inline uint16_t Pack1555(uint32_t p) {
  return static_cast<uint16_t>(Pack555(p) | ((p >> 16) & 0x8000u));
}
inline uint16_t Pack4444(uint32_t p) {
  return static_cast<uint16_t>(((p >> 16) & 0xF000u) | ((p >> 12) & 0x0F00u) | ((p >> 8) & 0x00F0u) |
                               ((p >> 4) & 0x000Fu));
}

// Expansion to 0xAARRGGBB: fields at the top of their byte, low bits 0.
inline uint32_t Expand565(uint32_t v) {
  return ((v & 0xF800u) << 8) | ((v & 0x07E0u) << 5) | ((v & 0x001Fu) << 3);
}
inline uint32_t Expand555(uint32_t v) {
  return ((v & 0x7C00u) << 9) | ((v & 0x03E0u) << 6) | ((v & 0x001Fu) << 3);
}
inline uint32_t Expand1555(uint32_t v) { return Expand555(v) | ((v & 0x8000u) << 16); }
inline uint32_t Expand4444(uint32_t v) {
  return ((v & 0xF000u) << 16) | ((v & 0x0F00u) << 12) | ((v & 0x00F0u) << 8) | ((v & 0x000Fu) << 4);
}

// Span writers that the bitmap writer and the surface transfers run per row.
struct ConvertRows {
  void (*to565)(uint8_t* out, const uint8_t* src, int32_t n);
  void (*to555)(uint8_t* out, const uint8_t* src, int32_t n);
  void (*to1555)(uint8_t* out, const uint8_t* src, int32_t n);
  void (*to4444)(uint8_t* out, const uint8_t* src, int32_t n);
  void (*to888)(uint8_t* out, const uint8_t* src, int32_t n);
  void (*from24)(uint32_t* out, const uint8_t* src, int32_t n);  // alpha 0
  const char* name;
};

extern const ConvertRows kConvertScalarRows;
extern const ConvertRows kConvertSse2Rows;
// convert_avx2.cpp, x86-64 only: null where a row has no AVX2 form.
extern const ConvertRows kConvertAvx2Rows;
// The AVX2 table completed with the SSE2 rows; null without AVX2.
const ConvertRows* ConvertAvx2Rows();

// The table the exports use: AVX2 or SSE2 on x86-64, unless a test forces one
// (nullptr returns to the processor's choice).
const ConvertRows& ActiveConvertRows();
void SetActiveConvertRows(const ConvertRows* rows);

}  // namespace tolvo
