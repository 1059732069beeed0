// 32-bit surface primitives: fills, the gradient, copies, averages, keyed
// copies, saturating add and subtract, stencil cross-fades and wipes,
// stencil copies, the palette lookup and the in-place [1 2 1] and
// two-tap smoothing filters. Pixels are B, G, R, A bytes.
#include <algorithm>

#include "surface_p.h"

namespace tolvo {
namespace {

inline uint8_t* Px(uint8_t* row, uint64_t x) { return row + 4 * x; }
inline const uint8_t* Px(const uint8_t* row, uint64_t x) { return row + 4 * x; }
// k must stay in 0..3, because shifting a 32-bit value by 32 is undefined. For v = 0x80FC0201, k =
// 0 gives 0x01 and k = 3 gives the alpha 0x80.
inline uint32_t Byte(uint32_t v, int k) { return (v >> (8 * k)) & 0xFFu; }

// Calls f once per pixel, row by row from the left. The two surfaces advance by their own pitches,
// so their row lengths in bytes may differ. A zero Width or Height makes no call and leaves dst as
// it was.
template <class F>
void EachPair(void* dst, const void* src, const SurfaceParam& p, F f) {
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* d = SurfRow(dst, p.DstPitch, y);
    const uint8_t* s = SurfRow(src, p.SrcPitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) f(Px(d, x), Px(s, x));
  }
}

void Copy(void* dst, const void* src, const SurfaceParam& p) {
  // memmove, not memcpy, because dst and src may be the same surface, and then both pointers name
  // the same four bytes.
  EachPair(dst, src, p, [](uint8_t* d, const uint8_t* s) { std::memmove(d, s, 4); });
}

// floor(s/2) + floor(d/2) per colour byte; alpha 0.
inline uint32_t HalfAverage(uint32_t s, uint32_t d) {
  // The mask 0x7F drops the bit that the shift moves down from the next higher byte. Each sum is
  // at most 127 + 127 = 254, so no carry reaches a neighbour. Both halves round down: 255 with 255
  // gives 254, and 1 with 1 gives 0.
  return ((s >> 1) & 0x007F7F7Fu) + ((d >> 1) & 0x007F7F7Fu);
}

// The XOR is zero exactly where the bits agree, and the mask then ignores alpha, so 0x80102030
// matches the key 0x00102030.
inline bool IsKey(uint32_t s, uint32_t key) { return ((s ^ key) & 0x00FFFFFFu) == 0; }

// Runs f on each of the four byte pairs, alpha included, and passes the byte index as the third
// argument. The result is cut to 8 bits, so an f that returns 256 would store 0 instead of
// spilling into the next byte; saturation is up to the caller.
template <class F>
inline uint32_t PerByte(uint32_t a, uint32_t b, F f) {
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) r |= (f(Byte(a, k), Byte(b, k), k) & 0xFFu) << (8 * k);
  return r;
}

// Per byte floor((a + b + c + d + 2) / 4): the smoothing taps.
inline uint32_t Avg4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t r = 0;
  // Passing the same pixel twice gives it double weight, which is how the [1 2 1] kernel is built.
  // The largest sum is 4 * 255 + 2 = 1022, and 1022 >> 2 = 255 still fits its byte. Taps 10, 20,
  // 20, 40 give 92 >> 2 = 23.
  for (int k = 0; k < 4; ++k) r |= ((Byte(a, k) + Byte(b, k) + Byte(c, k) + Byte(d, k) + 2) >> 2) << (8 * k);
  return r;
}

// [1 2 1] along n pixels `stride` bytes apart, in place (n >= 2).
void Smooth121(uint8_t* p, int64_t stride, uint64_t n) {
  // prev carries the original value of the pixel before, since that place in the buffer has
  // already been overwritten with its smoothed value.
  uint32_t prev = Get32(p);
  for (uint64_t i = 0; i < n; ++i) {
    // The index is made signed before multiplying so that a negative stride steps backwards
    // correctly.
    uint8_t* at = p + static_cast<int64_t>(i) * stride;
    const uint32_t cur = Get32(at);
    uint32_t v;
    if (i == 0) {
      // The missing neighbour is replaced by the end pixel itself, giving weights 3 and 1. Bytes
      // 0, 100 become 102 >> 2 = 25 and 302 >> 2 = 75. Reading at + stride here is why n must be
      // at least 2.
      v = Avg4(cur, cur, cur, Get32(at + stride));
    } else if (i + 1 == n) {
      v = Avg4(prev, cur, cur, cur);
    } else {
      v = Avg4(prev, cur, cur, Get32(at + stride));
    }
    Put32(at, v);
    prev = cur;
  }
}

// Taps at distance 1 and 2, centre left out, in place (n >= 3). Outside
// indices read the end pixels.
void SmoothDouble(uint8_t* p, int64_t stride, uint64_t n) {
  auto at = [&](uint64_t i) { return p + static_cast<int64_t>(i) * stride; };
  // Originals at i - 2 and i - 1; before the row they read o[0].
  uint32_t back2 = Get32(at(0)), back1 = back2;
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t cur = Get32(at(i));
    uint32_t v;
    if (i == 0) {
      const uint32_t o1 = Get32(at(1));
      v = Avg4(cur, o1, o1, Get32(at(2)));
    } else if (i + 1 == n) {
      // The last pixel is handled like the first, in reverse: near neighbour twice, far neighbour
      // once and the pixel itself once. For 0, 0, 100 it becomes 102 >> 2 = 25.
      v = Avg4(back2, back1, back1, cur);
    } else {
      const uint32_t next1 = Get32(at(i + 1));
      // At the last pixel but one, distance 2 lies past the end, so the last pixel is used for
      // both forward taps.
      const uint32_t next2 = i + 2 < n ? Get32(at(i + 2)) : next1;
      v = Avg4(back2, back1, next1, next2);
    }
    Put32(at(i), v);
    // back2 must take the old back1 before back1 is replaced. Both hold values read before the
    // write above, so smoothed pixels never feed later ones.
    back2 = back1;
    back1 = cur;
  }
}

}  // namespace
}  // namespace tolvo

using namespace tolvo;

extern "C" {

TOLVO_API int32_t TrColorFill(void* dst, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* d = SurfRow(dst, p.DstPitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) Put32(Px(d, x), p.Color1);
  }
  return 0;
}

// Writes just the pixels whose x and y are both even and leaves the rest untouched. A 3 x 3
// surface gets four pixels: its corners.
TOLVO_API int32_t TrColorTile(void* dst, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  for (uint64_t y = 0; y < p.Height; y += 2) {
    uint8_t* d = SurfRow(dst, p.DstPitch, y);
    for (uint64_t x = 0; x < p.Width; x += 2) Put32(Px(d, x), p.Color1);
  }
  return 0;
}

TOLVO_API int32_t TrColorRect(void* dst, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  for (uint64_t y = 0; y < p.Height; ++y) {
    // m is the weight of Color2 out of 256, running from 0 on the first row to 256 on the last, so
    // both ends show their colour exactly. With Height 5, row 2 has m = 128, and bytes 0 and 255
    // blend to 127. A single row would divide by zero, so it takes m = 0, plain Color1.
    const uint64_t m = p.Height > 1 ? 256 * y / (p.Height - 1) : 0, n = 256 - m;
    const uint32_t c = PerByte(p.Color1, p.Color2, [m, n](uint32_t a, uint32_t b, int) {
      return static_cast<uint32_t>((a * n + b * m) >> 8);
    });
    uint8_t* d = SurfRow(dst, p.DstPitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) Put32(Px(d, x), c);
  }
  return 0;
}

TOLVO_API int32_t TrMov(void* dst, const void* src, int32_t, const SurfaceParam* param) {
  Copy(dst, src, *param);
  return 0;
}

TOLVO_API int32_t TrMovHalf(void* dst, const void* src, int32_t, const SurfaceParam* param) {
  EachPair(dst, src, *param, [](uint8_t* d, const uint8_t* s) { Put32(d, HalfAverage(Get32(s), Get32(d))); });
  return 0;
}

TOLVO_API int32_t TrCMP(void* dst, const void* src, int32_t, const SurfaceParam* param) {
  const uint32_t key = param->KeyColor;
  EachPair(dst, src, *param, [key](uint8_t* d, const uint8_t* s) {
    const uint32_t v = Get32(s);
    // Copied pixels bring their alpha along; pixels matching the key leave dst unchanged.
    if (!IsKey(v, key)) Put32(d, v);
  });
  return 0;
}

TOLVO_API int32_t TrCMPHalf(void* dst, const void* src, int32_t, const SurfaceParam* param) {
  const uint32_t key = param->KeyColor;
  EachPair(dst, src, *param, [key](uint8_t* d, const uint8_t* s) {
    const uint32_t v = Get32(s);
    // Blended pixels end with alpha 0, while skipped ones keep the alpha they had.
    if (!IsKey(v, key)) Put32(d, HalfAverage(v, Get32(d)));
  });
  return 0;
}

TOLVO_API int32_t TrMovAdd(void* dst, const void* src, int32_t, const SurfaceParam* param) {
  EachPair(dst, src, *param, [](uint8_t* d, const uint8_t* s) {
    // Alpha is added and capped like the colours: 0x80 + 0x90 is 272 and becomes 255.
    Put32(d, PerByte(Get32(d), Get32(s), [](uint32_t a, uint32_t b, int) { return std::min(255u, a + b); }));
  });
  return 0;
}

TOLVO_API int32_t TrMovSub(void* dst, const void* src, int32_t, const SurfaceParam* param) {
  EachPair(dst, src, *param, [](uint8_t* d, const uint8_t* s) {
    // Source is taken from destination, and the comparison stops the unsigned difference from
    // wrapping: 10 - 20 gives 0. Alpha is subtracted too, so equal alphas leave 0.
    Put32(d, PerByte(Get32(d), Get32(s), [](uint32_t a, uint32_t b, int) { return a > b ? a - b : 0u; }));
  });
  return 0;
}

TOLVO_API int32_t TrFeed(void* dst, const void* src1, const void* src2, const void* stencil,
                         int32_t mode, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  // Levels run from 0 to 511. A higher one returns 1 before anything is written, and level 0 is a
  // plain copy of src1 that reads neither src2 nor the stencil.
  if (p.Level > 511) return 1;
  if (p.Level == 0) {
    Copy(dst, src1, p);
    return 0;
  }
  // Signed, because kk - (256 - l) below goes negative before it is clamped to 0.
  const int32_t l = static_cast<int32_t>(p.Level);
  // Weight of a colour byte from its stencil byte; alpha takes its own.
  auto weight = [mode, l](uint32_t k, int byte) -> uint32_t {
    if (byte == 3) return k;
    // Mode 1 ignores the stencil's colours and fades evenly: level 511 gives weight 255.
    if (mode == 1) return static_cast<uint32_t>(l >> 1);
    const int32_t kk = static_cast<int32_t>(k);
    // Up to 256 the stencil is darkened by what the level lacks: level 128 with stencil 200 gives
    // 200 - 128 = 72. At 256 the stencil byte is the weight itself, and from there it is raised
    // until level 511 gives 255 for any stencil value.
    if (l <= 256) return static_cast<uint32_t>(std::max(0, kk - (256 - l)));
    return static_cast<uint32_t>(std::min(255, kk + (l - 256)));
  };
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* d = SurfRow(dst, p.DstPitch, y);
    const uint8_t* a = SurfRow(src1, p.SrcPitch, y);
    const uint8_t* b = SurfRow(src2, p.Src2Pitch, y);
    const uint8_t* k = SurfRow(stencil, p.StencilPitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) {
      const uint32_t av = Get32(Px(a, x)), bv = Get32(Px(b, x)), kv = Get32(Px(k, x));
      uint32_t r = 0;
      for (int i = 0; i < 4; ++i) {
        const uint32_t t = weight(Byte(kv, i), i);
        // The two weights add up to 255 and the shift divides by 256, so the result fits a byte:
        // 255 in both sources gives 65025 >> 8 = 254.
        r |= ((Byte(av, i) * (255 - t) + Byte(bv, i) * t) >> 8) << (8 * i);
      }
      Put32(Px(d, x), r);
    }
  }
  return 0;
}

TOLVO_API int32_t TrSted(void* dst, const void* src1, const void* src2, const void* stencil,
                         int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  if (p.Level > 511) return 1;
  if (p.Level == 0) {
    Copy(dst, src1, p);
    return 0;
  }
  // Falls from 127 at level 1 to 0 at level 511. A halved stencil byte is at most 127, so levels 1
  // to 3 still show src1 alone. Level 4 gives 126 and lets src2 in where the stencil is 254 or
  // 255.
  const uint32_t threshold = 127 - (p.Level >> 2);
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* d = SurfRow(dst, p.DstPitch, y);
    const uint8_t* a = SurfRow(src1, p.SrcPitch, y);
    const uint8_t* b = SurfRow(src2, p.Src2Pitch, y);
    const uint8_t* k = SurfRow(stencil, p.StencilPitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) {
      const uint32_t av = Get32(Px(a, x)), bv = Get32(Px(b, x)), kv = Get32(Px(k, x));
      uint32_t r = av & 0xFF000000u;
      // Each colour byte switches on its own stencil byte, so one pixel can mix channels of both
      // sources. Alpha stays with src1.
      for (int i = 0; i < 3; ++i) r |= (((Byte(kv, i) >> 1) > threshold ? bv : av) & (0xFFu << (8 * i)));
      Put32(Px(d, x), r);
    }
  }
  return 0;
}

TOLVO_API int32_t TrStencil(void* dst, const void* src, const void* stencil, int32_t,
                            const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  // Unlike in TrFeed and TrSted, level 0 is refused here.
  if (p.Level == 0 || p.Level > 511) return 1;
  const uint32_t base = (p.Level >> 1) * 3;
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* d = SurfRow(dst, p.DstPitch, y);
    const uint8_t* s = SurfRow(src, p.SrcPitch, y);
    const uint8_t* k = SurfRow(stencil, p.StencilPitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) {
      const uint32_t kv = Get32(Px(k, x));
      // Compares the sum of three stencil bytes plus three times half the level with 3 * 255 =
      // 765. At level 1 base is 0, so each pixel is copied; at 511 base is 765 and just those with
      // a black stencil are.
      if (base + Byte(kv, 0) + Byte(kv, 1) + Byte(kv, 2) <= 765) std::memmove(Px(d, x), Px(s, x), 4);
    }
  }
  return 0;
}

TOLVO_API int32_t TrColorStencil(void* dst, const void* stencil, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  if (p.Level == 0 || p.Level > 511) return 1;
  const uint32_t base = (p.Level >> 1) * 3;
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* d = SurfRow(dst, p.DstPitch, y);
    const uint8_t* k = SurfRow(stencil, p.StencilPitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) {
      const uint32_t kv = Get32(Px(k, x));
      // The exact opposite of the test in TrStencil: with the same stencil and level, a pixel is
      // either copied there or coloured here.
      if (base + Byte(kv, 0) + Byte(kv, 1) + Byte(kv, 2) > 765) Put32(Px(d, x), p.Color1);
    }
  }
  return 0;
}

TOLVO_API int32_t TrPalette(void* dst, const void* indices, const void* palette, int32_t,
                            const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  const auto* pal = static_cast<const uint8_t*>(palette);
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* d = SurfRow(dst, p.DstPitch, y);
    const uint8_t* idx = SurfRow(indices, p.SrcPitch, y);
    // Indices are one byte per pixel in rows SrcPitch apart. Palette entries take four bytes and
    // are copied with their alpha, so the table must reach the highest index used, 1024 bytes for
    // index 255.
    for (uint64_t x = 0; x < p.Width; ++x) std::memmove(Px(d, x), pal + 4 * uint32_t{idx[x]}, 4);
  }
  return 0;
}

TOLVO_API int32_t LibTrUAreas(void* buffer, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  if (p.Width < 2) return 0;
  for (uint64_t y = 0; y < p.Height; ++y) Smooth121(SurfRow(buffer, p.DstPitch, y), 4, p.Width);
  return 0;
}

TOLVO_API int32_t LibTrVAreas(void* buffer, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  if (p.Height < 2) return 0;
  // A column is smoothed by using the row pitch as the stride; buffer + 4 * x is its pixel in row
  // 0.
  for (uint64_t x = 0; x < p.Width; ++x) Smooth121(static_cast<uint8_t*>(buffer) + 4 * x, p.DstPitch, p.Height);
  return 0;
}

TOLVO_API int32_t LibTrDoubleUAreas(void* buffer, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  // SmoothDouble reads pixels 1 and 2 while handling pixel 0, so narrower rows are left as they
  // are and the call still returns 0.
  if (p.Width < 3) return 0;
  for (uint64_t y = 0; y < p.Height; ++y) SmoothDouble(SurfRow(buffer, p.DstPitch, y), 4, p.Width);
  return 0;
}

TOLVO_API int32_t LibTrDoubleVAreas(void* buffer, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  if (p.Height < 3) return 0;
  for (uint64_t x = 0; x < p.Width; ++x) SmoothDouble(static_cast<uint8_t*>(buffer) + 4 * x, p.DstPitch, p.Height);
  return 0;
}

}  // extern "C"
