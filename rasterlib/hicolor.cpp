// 16-bit surface primitives: fills, the dithered gradient, copies,
// halving averages, keyed copies, saturating add and subtract at halved
// precision, stencil cross-fades and wipes, stencil copies and the
// palette lookup. Pixels are 16-bit words of the three mask fields; all
// arithmetic keeps the low 16 bits.
#include <algorithm>
#include <cmath>

#include "surface_p.h"

namespace tolvo {
namespace {

// The functions that step whole pixels count an odd pitch as the even
// number below it.
inline int32_t EvenPitch(int32_t pitch) { return pitch & ~1; }

inline uint8_t* Px(uint8_t* row, uint64_t x) { return row + 2 * x; }
inline const uint8_t* Px(const uint8_t* row, uint64_t x) { return row + 2 * x; }

// Runs f(d, s) on every pixel pair of the rectangle: d the destination
// pixel's address, s the source pixel's.
template <class F>
void EachPair(void* dst, int32_t dpitch, const void* src, int32_t spitch, const SurfaceParam& p, F f) {
  // Pixels go one at a time, top row first and left to right, so when dst overlaps src further on
  // in memory, later reads see pixels already written.
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* d = SurfRow(dst, dpitch, y);
    const uint8_t* s = SurfRow(src, spitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) f(Px(d, x), Px(s, x));
  }
}

void Copy(void* dst, const void* src, int32_t spitch, const SurfaceParam& p) {
  EachPair(dst, p.DstPitch, src, spitch, p, [](uint8_t* d, const uint8_t* s) { std::memmove(d, s, 2); });
}

// Every field halved and summed, no carry between fields.
inline uint32_t HalfAverage(uint32_t s, uint32_t d, uint32_t half) {
  // The shift moves a field's lowest bit into the field below, and half masks it off. That bit is
  // lost before the sum: in a five-bit field, 31 with 31 gives 15 + 15 = 30, and 1 with 1 gives 0.
  return (((s >> 1) & half) + ((d >> 1) & half)) & 0xFFFFu;
}

// Saturating add of the halved fields.
inline uint32_t HalfAdd(uint32_t s, uint32_t d, uint32_t h, uint32_t t) {
  const uint32_t sum = (((s >> 1) & h) + ((d >> 1) & h)) & 0xFFFFu;
  // Turns each overflow flag into a run of ones: the flag, moved down four places and added to h,
  // ripples up through its ones, and the XOR leaves the bits that changed. For a field with h 0x0F
  // and t 0x10 that is 1 + 0x0F = 0x10, then 0x1F. Where no flag is set, m adds nothing.
  const uint32_t m = ((((sum & t) >> 4) + h) ^ h) & 0xFFFFu;
  return ((((sum - m) & 0xFFFFu) | m) << 1) & 0xFFFFu;
}

// Saturating d - s of the halved fields.
inline uint32_t HalfSub(uint32_t s, uint32_t d, uint32_t k, uint32_t t) {
  const uint32_t ps = (s >> 1) & k;
  const uint32_t qd = (d >> 1) & k;
  // qd has only bits of k, so qd ^ k is k - qd in each field, and the sum reaches the t bit just
  // where s is larger. With k 0x0F and t 0x10, d = 6 and s = 20 give 10 + (15 - 3) = 22, which
  // sets it.
  const uint32_t sum = (ps + (qd ^ k)) & 0xFFFFu;
  const uint32_t m = ((((sum & t) >> 4) + k) ^ k) & 0xFFFFu;
  // A flagged field gets the same ones on both sides and subtracts to 0; any other has qd >= ps
  // and borrows nothing. With d = 20 and s = 6 that leaves 10 - 3 = 7, doubled to 14.
  return ((((qd | m) - (ps | m)) & 0xFFFFu) << 1) & 0xFFFFu;
}

// Cross-fade weight 0..256 of HiFeed from the adjusted level and the
// stencil value.
inline uint32_t FeedWeight(int32_t mode, uint32_t level, uint32_t stencil) {
  // Mode 1 fades the whole surface evenly and ignores the stencil value; in other modes pixels
  // with a high value change first. At level 200 a stencil of 100 gives 100 - 56 = 44, at level
  // 300 it gives 144.
  const int32_t l = static_cast<int32_t>(level);
  const int32_t k = static_cast<int32_t>(stencil & 0xFFu);
  int32_t t;
  if (mode == 1) {
    t = l >> 1;
  } else if (l <= 256) {
    t = std::max(0, k - (256 - l));
  } else {
    t = k + (l - 256);
  }
  // FeedPixel computes 256 - t unsigned, so a larger t would wrap there.
  return static_cast<uint32_t>(std::min(t, 256));
}

inline uint32_t FeedPixel(uint32_t a, uint32_t b, uint32_t t, const SurfaceParam& p) {
  const uint32_t u = 256 - t;
  // Each field is shifted down by eight in all: red ten before the products and two back up, green
  // five and then three. The masks strip the fractions below each field. With t = 128, blue 31
  // against 0 gives 3968 >> 8 = 15.
  const uint32_t red = (((((a & p.RMask) >> 10) * u + ((b & p.RMask) >> 10) * t)) << 2) & p.RMask;
  const uint32_t green = (((((a & p.GMask) >> 5) * u + ((b & p.GMask) >> 5) * t)) >> 3) & p.GMask;
  const uint32_t blue = ((a & p.BMask) * u + (b & p.BMask) * t) >> 8;
  return (red | green | blue) & 0xFFFFu;
}

}  // namespace
}  // namespace tolvo

using namespace tolvo;

extern "C" {

TOLVO_API int32_t HiColorFill(void* dst, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  const int32_t pitch = EvenPitch(p.DstPitch);
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* d = SurfRow(dst, pitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) Put16(Px(d, x), p.Color1);
  }
  return 0;
}

TOLVO_API int32_t HiColorTile(void* dst, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  const int32_t pitch = EvenPitch(p.DstPitch);
  // Both steps are 2, so a 3 x 3 rectangle gets just columns 0 and 2 of rows 0 and 2.
  for (uint64_t y = 0; y < p.Height; y += 2) {
    uint8_t* d = SurfRow(dst, pitch, y);
    for (uint64_t x = 0; x < p.Width; x += 2) Put16(Px(d, x), p.Color1);
  }
  return 0;
}

TOLVO_API int32_t HiColorRect(void* dst, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  if (p.Width == 0 || p.Height == 0) return 0;
  const int32_t pitch = EvenPitch(p.DstPitch);
  const uint32_t c1 = p.Color1 & 0xFFFFu, c2 = p.Color2 & 0xFFFFu;
  const uint32_t masks[3] = {p.RMask, p.GMask, p.BMask};
  uint32_t level[32];
  for (uint32_t k = 0; k < 32; ++k) {
    // m runs from 0 at k = 0 to 256 at k = 31, so the end levels are exactly Color1 and Color2
    // within the masks. Level 16 has m = 132 and n = 124.
    const uint32_t m = 256 * k / 31, n = 256 - m;
    level[k] = 0;
    for (uint32_t c : masks) level[k] |= ((((c2 & c) * m + (c1 & c) * n) >> 8) & c);
  }
  double step = static_cast<double>(p.Height) / 31.0;
  // Below 31 rows the levels move at most one per row, so the pairs stop short of Color2: with
  // Height 10 they use levels 1, 3, 5, 7 and 9.
  if (step < 1.0) step = 1.0;
  auto row = [&](uint64_t y, uint32_t even, uint32_t odd) {
    uint8_t* d = SurfRow(dst, pitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) Put16(Px(d, x), (x & 1) ? odd : even);
  };
  uint32_t last_u = 0;
  uint64_t repeats = 0;
  for (uint64_t i = 1; i < p.Height; i += 2) {
    // Level of the pair, saturated so that u + 1 stays in the table.
    const double q = std::trunc(static_cast<double>(i) / step);
    const uint32_t u = q >= 31.0 ? 31u : static_cast<uint32_t>(q);
    const uint32_t next = std::min(u + 1, 31u);
    repeats = (repeats != 0 && u == last_u) ? repeats + 1 : 1;
    last_u = u;
    const uint32_t here = level[u], ahead = level[next];
    // repeats counts consecutive pairs at one level. In each 2 x 2 cell the next level takes none,
    // then one, two and three of the four pixels, and stays at three. With Height 310 a level
    // lasts five pairs and shows the whole pattern.
    row(i - 1, here, repeats > 1 ? ahead : here);
    row(i, repeats > 2 ? ahead : here, repeats > 3 ? ahead : here);
  }
  if (p.Height & 1) row(p.Height - 1, level[30], level[31]);
  return 0;
}

TOLVO_API int32_t HiMov(void* dst, const void* src, int32_t, const SurfaceParam* param) {
  Copy(dst, src, param->SrcPitch, *param);
  return 0;
}

TOLVO_API int32_t HiMovHalf(void* dst, const void* src, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  const uint32_t half = HalfMask16(p);
  EachPair(dst, p.DstPitch, src, p.SrcPitch, p, [half](uint8_t* d, const uint8_t* s) {
    Put16(d, HalfAverage(Get16(s), Get16(d), half));
  });
  return 0;
}

TOLVO_API int32_t HiCMP(void* dst, const void* src, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  const uint32_t key = p.KeyColor & 0xFFFFu;
  EachPair(dst, p.DstPitch, src, p.SrcPitch, p, [key](uint8_t* d, const uint8_t* s) {
    const uint32_t v = Get16(s);
    if (v != key) Put16(d, v);
  });
  return 0;
}

TOLVO_API int32_t HiCMPHalf(void* dst, const void* src, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  const uint32_t key = p.KeyColor & 0xFFFFu, half = HalfMask16(p);
  EachPair(dst, p.DstPitch, src, p.SrcPitch, p, [key, half](uint8_t* d, const uint8_t* s) {
    const uint32_t v = Get16(s);
    if (v != key) Put16(d, HalfAverage(v, Get16(d), half));
  });
  return 0;
}

TOLVO_API int32_t HiMovAdd(void* dst, const void* src, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  const uint32_t h = HalfMask16(p) & 0xFFFFu, t = TopBitMask16(p) & 0xFFFFu;
  EachPair(dst, p.DstPitch, src, p.SrcPitch, p, [h, t](uint8_t* d, const uint8_t* s) {
    Put16(d, HalfAdd(Get16(s), Get16(d), h, t));
  });
  return 0;
}

TOLVO_API int32_t HiMovSub(void* dst, const void* src, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  const uint32_t k = SubHalfMask16(p) & 0xFFFFu, t = TopBitMask16(p) & 0xFFFFu;
  EachPair(dst, p.DstPitch, src, p.SrcPitch, p, [k, t](uint8_t* d, const uint8_t* s) {
    Put16(d, HalfSub(Get16(s), Get16(d), k, t));
  });
  return 0;
}

TOLVO_API int32_t HiFeed(void* dst, const void* src1, const void* src2, const void* stencil,
                         int32_t mode, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  uint32_t level = p.Level;
  if (level > 511) return 1;
  if (level == 0) {
    Copy(dst, src1, p.SrcPitch, p);
    return 0;
  }
  // Stretches the range so the fade is complete at both ends: 1 becomes 0, which gives weight 0
  // for every stencil value, and 511 becomes 512, which gives 256.
  if (level < 128) level -= 1;
  if (level > 384) level += 1;
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* d = SurfRow(dst, p.DstPitch, y);
    const uint8_t* a = SurfRow(src1, p.SrcPitch, y);
    const uint8_t* b = SurfRow(src2, p.Src2Pitch, y);
    const uint8_t* k = SurfRow(stencil, p.StencilPitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) {
      const uint32_t t = FeedWeight(mode, level, Get16(Px(k, x)));
      Put16(Px(d, x), FeedPixel(Get16(Px(a, x)), Get16(Px(b, x)), t, p));
    }
  }
  return 0;
}

TOLVO_API int32_t HiSted(void* dst, const void* src1, const void* src2, const void* stencil,
                         int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  if (p.Level > 511) return 1;
  if (p.Level == 0) {
    Copy(dst, src1, p.SrcPitch, p);
    return 0;
  }
  // Level 256 gives 127, so src2 shows where the stencil is 128 or more. The stencil word is
  // compared as signed, so one from 0x8000 up is negative and shows src1.
  const int32_t threshold = 255 - static_cast<int32_t>(p.Level >> 1);
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* d = SurfRow(dst, p.DstPitch, y);
    const uint8_t* a = SurfRow(src1, p.SrcPitch, y);
    const uint8_t* b = SurfRow(src2, p.Src2Pitch, y);
    const uint8_t* k = SurfRow(stencil, p.StencilPitch, y);
    for (uint64_t x = 0; x < p.Width; ++x) {
      const auto v = static_cast<int16_t>(Get16(Px(k, x)));
      std::memmove(Px(d, x), v > threshold ? Px(b, x) : Px(a, x), 2);
    }
  }
  return 0;
}

TOLVO_API int32_t HiStencil(void* dst, const void* src, const void* stencil, int32_t,
                            const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  if (p.Level == 0 || p.Level > 511) return 1;
  const uint32_t l = p.Level >> 1;
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* d = SurfRow(dst, EvenPitch(p.DstPitch), y);
    const uint8_t* s = SurfRow(src, EvenPitch(p.SrcPitch), y);
    const uint8_t* k = SurfRow(stencil, EvenPitch(p.StencilPitch), y);
    for (uint64_t x = 0; x < p.Width; ++x) {
      // The whole stencil word counts, so one above 255 never copies. Level 511 gives l = 255 and
      // copies just where the stencil is 0.
      if (l + Get16(Px(k, x)) <= 255) std::memmove(Px(d, x), Px(s, x), 2);
    }
  }
  return 0;
}

TOLVO_API int32_t HiColorStencil(void* dst, const void* stencil, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  if (p.Level == 0 || p.Level > 511) return 1;
  const uint32_t l = p.Level >> 1;
  for (uint64_t y = 0; y < p.Height; ++y) {
    uint8_t* d = SurfRow(dst, EvenPitch(p.DstPitch), y);
    const uint8_t* k = SurfRow(stencil, EvenPitch(p.StencilPitch), y);
    for (uint64_t x = 0; x < p.Width; ++x) {
      // The opposite test to HiStencil, so at one level the two functions write complementary
      // pixels. With level 256, stencil values from 128 up get Color1.
      if (l + Get16(Px(k, x)) >= 256) Put16(Px(d, x), p.Color1);
    }
  }
  return 0;
}

TOLVO_API int32_t HiPalette(void* dst, const void* indices, const void* palette, int32_t,
                            const SurfaceParam* param) {
  const uint64_t n = uint64_t{param->Width} * param->Height;
  auto* d = static_cast<uint8_t*>(dst);
  const auto* idx = static_cast<const uint8_t*>(indices);
  const auto* pal = static_cast<const uint8_t*>(palette);
  // Indices and output are packed without a pitch. An index can reach 255, so the palette needs
  // 256 two-byte entries unless the indices stay lower.
  for (uint64_t i = 0; i < n; ++i) std::memmove(d + 2 * i, pal + 2 * uint32_t{idx[i]}, 2);
  return 0;
}

}  // extern "C"
