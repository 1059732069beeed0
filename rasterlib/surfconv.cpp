// Surface conversions: 32-bit rows to packed 16-bit pixels, grey levels
// from colour, alpha from colour, 24-bit rows into 32-bit ones, masking,
// the top-to-bottom flip, grey palettes, and the 2 x 2 and 4 x 4 box
// downsamplers.
#include <algorithm>

#include "surface_p.h"

namespace tolvo {
namespace {

inline uint32_t Byte(uint32_t v, int k) { return (v >> (8 * k)) & 0xFFu; }

// The top byte takes no part and the division rounds down: 0x00FF8000 gives (0 + 128 + 255) / 3 =
// 127.
inline uint32_t Grey3(uint32_t px) { return (Byte(px, 0) + Byte(px, 1) + Byte(px, 2)) / 3; }

// Box average of a k x k block of the source for output pixel (x, y).
template <int K>
uint32_t Box(const uint8_t* src, int32_t spitch, uint64_t x, uint64_t y, bool wide, const SurfaceParam& p) {
  // Only the three low bytes are summed, so the top byte of a 32-bit result is 0 whatever the
  // source held there.
  if (wide) {
    uint32_t hi[3] = {0, 0, 0}, lo[3] = {0, 0, 0}, sum[3] = {0, 0, 0};
    for (int j = 0; j < K; ++j) {
      const uint8_t* row = SurfRow(src, spitch, K * y + j) + 4 * K * x;
      for (int i = 0; i < K; ++i) {
        const uint32_t px = Get32(row + 4 * i);
        for (int c = 0; c < 3; ++c) {
          sum[c] += Byte(px, c);
          hi[c] += Byte(px, c) & 0xF0u;
          lo[c] += Byte(px, c) & 0x0Fu;
        }
      }
    }
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      // 2 x 2: the plain average; 4 x 4: high and low nibbles averaged
      // apart, each rounded down.
      const uint32_t v = K == 2 ? sum[c] / 4 : (((hi[c] >> 4) & 0xF0u) | (lo[c] >> 4));
      out |= v << (8 * c);
    }
    return out;
  }
  // Channels are summed in place, without shifting them down: sixteen 16-bit values stay below
  // 2^20, so 32 bits suffice. The final mask removes fractions that slid into the channel below.
  const uint32_t masks[3] = {p.RMask, p.GMask, p.BMask};
  uint32_t sum[3] = {0, 0, 0};
  for (int j = 0; j < K; ++j) {
    const uint8_t* row = SurfRow(src, spitch, K * y + j) + 2 * K * x;
    for (int i = 0; i < K; ++i) {
      const uint32_t px = Get16(row + 2 * i);
      for (int c = 0; c < 3; ++c) sum[c] += px & masks[c];
    }
  }
  const int shift = K == 2 ? 2 : 4;
  return ((sum[0] >> shift) & masks[0]) | ((sum[1] >> shift) & masks[1]) | ((sum[2] >> shift) & masks[2]);
}

// Width and Height count output pixels, so the source must hold K times as many each way; blocks
// are not cut at an edge.
template <int K>
void Downsample(void* dst, const void* src, const SurfaceParam& p) {
  const bool wide = p.BytesPerPixel == 4;
  // Clearing the low bits brings each pitch down to a whole number of pixels: for 32-bit pixels a
  // pitch of 10 becomes 8, and -6 becomes -8.
  const int32_t round = wide ? ~3 : ~1;
  const int32_t dpitch = p.DstPitch & round, spitch = p.SrcPitch & round;
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* d = SurfRow(dst, dpitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) {
      const uint32_t v = Box<K>(static_cast<const uint8_t*>(src), spitch, x, y, wide, p);
      if (wide) {
        Put32(d + 4 * x, v);
      } else {
        Put16(d + 2 * x, v);
      }
    }
  }
}

}  // namespace
}  // namespace tolvo

using namespace tolvo;

extern "C" {

// Works in place and closes up the rows: i runs on across rows, so the result has no padding and
// its pitch is 2 x Width, while DstPitch describes only the 32-bit input.
TOLVO_API int32_t CpColorDown16From32(void* buffer, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  auto* out = static_cast<uint8_t*>(buffer);
  uint64_t i = 0;
  for (uint64_t y = 0; y < p.Height; ++y) {
    const uint8_t* row = SurfRow(buffer, p.DstPitch, y);
    // Each pixel is read before its output is written: the output never
    // passes the pixel being read.
    for (uint64_t x = 0; x < p.Width; ++x, ++i) Put16(out + 2 * i, OpaqueTo16(Get32(row + 4 * x), p.RMask, p.GMask, p.BMask));
  }
  return 0;
}

TOLVO_API int32_t CpAlphaDown16From16(void* buffer, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  uint32_t mask[3], unit[3];
  const uint32_t given[3] = {p.RMask, p.GMask, p.BMask};
  for (int c = 0; c < 3; ++c) {
    // For a six-bit channel 0x07E0 this gives 0x07C0 and a unit of 0x40; a five-bit 0x001F stays
    // whole, with unit 1.
    mask[c] = given[c] & (given[c] ^ (given[c] >> 5));  // the upper five bits
    unit[c] = mask[c] & (mask[c] ^ (mask[c] << 1));     // the lowest of them
    // A zero unit would be divided by below, so an empty channel mask ends the call before any
    // pixel changes.
    if (unit[c] == 0) return 0;
  }
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* row = SurfRow(buffer, p.DstPitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) {
      const uint32_t px = Get16(row + 2 * x);
      uint32_t v = 0;
      for (int c = 0; c < 3; ++c) v += (px & mask[c]) / unit[c];
      // Three five-bit levels sum to at most 93, and 93 x 351 >> 7 = 255, so the sum is averaged
      // and widened to 0..255 in one step. The level replaces the whole pixel.
      Put16(row + 2 * x, (v * 351) >> 7);
    }
  }
  return 0;
}

// The grey levels are packed from the buffer's start without row padding, as in
// CpColorDown16From32.
TOLVO_API int32_t CpAlphaDown16From32(void* buffer, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  auto* out = static_cast<uint8_t*>(buffer);
  uint64_t i = 0;
  for (uint64_t y = 0; y < p.Height; ++y) {
    const uint8_t* row = SurfRow(buffer, p.DstPitch, y);
    for (uint64_t x = 0; x < p.Width; ++x, ++i) Put16(out + 2 * i, Grey3(Get32(row + 4 * x)));
  }
  return 0;
}

TOLVO_API int32_t CpAlphaShift32From32(void* buffer, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* row = SurfRow(buffer, p.DstPitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) {
      const uint32_t px = Get32(row + 4 * x);
      // Colour is kept and Grey3 ignores the top byte, so a second run changes nothing.
      Put32(row + 4 * x, (px & 0x00FFFFFFu) | (Grey3(px) << 24));
    }
  }
  return 0;
}

TOLVO_API int32_t CpBltTo32From24(void* dst, const void* src, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* d = SurfRow(dst, p.DstPitch, y);
    const uint8_t* s = SurfRow(src, p.SrcPitch, y);
    // Three bytes are moved in their stored order; the fourth destination byte keeps its old
    // value.
    for (uint64_t x = 0; x < p.Width; ++x) std::memmove(d + 4 * x, s + 3 * x, 3);
  }
  return 0;
}

TOLVO_API int32_t CpAlphaMask(void* buffer, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  if (p.BytesPerPixel != 2 && p.BytesPerPixel != 4) return 0;
  // With 5-5-5 masks this clears bit 15; with 5-6-5 masks every bit is kept.
  const uint32_t keep = p.BytesPerPixel == 2 ? (p.RMask | p.GMask | p.BMask) : 0x00FFFFFFu;
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* row = SurfRow(buffer, p.DstPitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) {
      if (p.BytesPerPixel == 2) {
        Put16(row + 2 * x, Get16(row + 2 * x) & keep);
      } else {
        Put32(row + 4 * x, Get32(row + 4 * x) & keep);
      }
    }
  }
  return 0;
}

TOLVO_API int32_t CpSwapTopAndBottom(void* buffer, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  if (p.Height < 2) return 0;
  const uint64_t length = uint64_t{p.Width} * p.BytesPerPixel;
  uint8_t chunk[256];
  // Halving rounds down, so the middle row of an odd height stays put: five rows swap 0 with 4 and
  // 1 with 3.
  for (uint64_t r = 0; r < p.Height / 2; ++r) {
    uint8_t* top = SurfRow(buffer, p.DstPitch, r);
    uint8_t* bottom = SurfRow(buffer, p.DstPitch, p.Height - 1 - r);
    // Rows of any length pass through the fixed buffer in pieces: 400 bytes go as 256 and then
    // 144.
    for (uint64_t at = 0; at < length; at += sizeof chunk) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, length - at));
      std::memcpy(chunk, top + at, n);
      std::memmove(top + at, bottom + at, n);
      std::memcpy(bottom + at, chunk, n);
    }
  }
  return 0;
}

TOLVO_API int32_t CpCreateAlphaPalette(void* table, int32_t, const SurfaceParam* param) {
  auto* t = static_cast<uint8_t*>(table);
  if (param->BytesPerPixel == 2) {
    for (uint32_t i = 0; i < 256; ++i) Put16(t + 2 * i, i);
  } else if (param->BytesPerPixel == 4) {
    // The multiplication repeats the level in all four bytes, so entry 0x80 is 0x80808080.
    for (uint32_t i = 0; i < 256; ++i) Put32(t + 4 * i, i * 0x01010101u);
  }
  return 0;
}

TOLVO_API int32_t CpAntiAreas2(void* dst, const void* src, int32_t, const SurfaceParam* param) {
  Downsample<2>(dst, src, *param);
  return 0;
}

// An output of 100 x 50 pixels reads 400 x 200 source pixels.
TOLVO_API int32_t CpAntiAreas4(void* dst, const void* src, int32_t, const SurfaceParam* param) {
  Downsample<4>(dst, src, *param);
  return 0;
}

}  // extern "C"
