// Two-buffer blits: the per-pixel rules, the per-call values the row
// functions read, and the row tables (scalar, SSE2, AVX2) they are
// chosen from.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "frame_p.h"

namespace tolvo {

// One row function per operation; the exports pick the row function from
// the active table and run it over the clipped rectangle.
enum BlitOp : int {
  kBlitCopy,        // D := S
  kBlitColor,       // masked colour fill, no source
  kBlitAlpha,       // alpha channel options
  kBlitAdd,         // saturating add
  kBlitSub,         // saturating subtract
  kBlitAbsDiff,     // |d - s|
  kBlitNot,         // D := NOT S
  kBlitMin,         // per byte min
  kBlitMax,         // per byte max
  kBlitKey,         // copy where S differs from the key
  kBlitMix,         // constant weight mix, optionally keyed
  kBlitHalf,        // (s >> 1) + (d >> 1)
  kBlitShiftAlpha,  // all bytes := S.A
  kBlitShiftBlock,  // selection highlight
  kBlitTone,        // source colour at the destination's brightness
  kBlitToneWB,      // mix by colour likeness
  kBlitBlend255,    // source alpha, weights adding to 255
  kBlitBlend256,    // source alpha through the 256-weight table
  kBlitTrueBlend,   // source alpha, destination alpha respected
  kBlitAlphaMix,    // source alpha through the alpha-scaled table
  kBlitDepth,       // copy where S.A > D.A
  kBlitDepthMask,   // masked copy where S.A > D.A
  kBlitOpCount
};

// BBIBltAlpha options.
enum : uint32_t {
  kAlphaMax = 1,
  kAlphaMin = 2,
  kAlphaNot = 4,
  kAlphaXor = 8,
};

// Values fixed for one call.
struct BlitArgs {
  uint32_t key = 0;       // kBlitKey, kBlitMix with use_key
  bool use_key = false;   // kBlitMix
  int32_t weight = 0;     // kBlitMix: 0..256
  const int32_t* table = nullptr;  // kBlitTrueBlend, kBlitAlphaMix: 256 weights
  double opacity = 0.0;   // the opacity the table was built from, at most 1
  bool has_alpha_mul = false;  // table[a] = (a x alpha_mul) >> 23 for every a
  uint32_t alpha_mul = 0;
  uint32_t color = 0;     // kBlitColor
  uint32_t mask = 0;      // kBlitColor, kBlitDepthMask: set bits keep D
  uint32_t xmask = 0;     // kBlitColor: XORed into the kept bits
  uint32_t flags = 0;     // kBlitAlpha options
  double n = 0.0;         // kBlitToneWB fall-off
};

// Processes n pixels. src is null for kBlitColor. Rows may start on any
// 4-byte boundary; dst and src never overlap unless they are equal.
using BlitRowFn = void (*)(uint8_t* dst, const uint8_t* src, int32_t n, const BlitArgs& a);

struct BlitRowTable {
  const char* name;
  BlitRowFn row[kBlitOpCount];
};

// The dispatch pattern of cpu_p.h.
extern const BlitRowTable kBlitScalarRows;  // blit.cpp
extern const BlitRowTable kBlitSse2Rows;    // blit_sse2.cpp, x86-64 only
// blit_avx2.cpp, x86-64 only: null where an operation has no AVX2 row.
// Only for CPUs with AVX2.
extern const BlitRowTable kBlitAvx2Rows;

// The AVX2 rows completed with the SSE2 ones, or null when the CPU has no
// AVX2.
const BlitRowTable* BlitAvx2Rows();

// The table the exports use: AVX2 when the CPU has it, else SSE2, else
// scalar.
const BlitRowTable& ActiveBlitRows();
// Replaces the active table (tests); nullptr goes back to the CPU's choice.
void SetActiveBlitRows(const BlitRowTable* table);

// ---- Per-pixel rules (also the heads and tails of the SIMD rows) ----

inline uint32_t LoadPx(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline void StorePx(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Applies f to each of the four bytes of s and d.
template <class F>
inline uint32_t PerByte(uint32_t s, uint32_t d, F f) {
  uint32_t r = 0;
  for (int k = 0; k < 32; k += 8) {
    const int32_t sb = static_cast<int32_t>((s >> k) & 0xFF);
    const int32_t db = static_cast<int32_t>((d >> k) & 0xFF);
    r |= (static_cast<uint32_t>(f(sb, db)) & 0xFF) << k;
  }
  return r;
}

inline uint32_t PxCopy(uint32_t s, uint32_t, const BlitArgs&) { return s; }

inline uint32_t PxColor(uint32_t, uint32_t d, const BlitArgs& a) {
  return MaskedWrite(a.color, a.xmask ^ d, a.mask);
}

// Only the alpha byte changes. The exclusive-or option takes the absolute
// difference of the two alphas, so every step stays within 0..255.
inline uint32_t PxAlpha(uint32_t s, uint32_t d, const BlitArgs& a) {
  const int32_t o = static_cast<int32_t>(d >> 24);
  int32_t v = static_cast<int32_t>(s >> 24);
  if (a.flags & kAlphaXor) v = v > o ? v - o : o - v;
  if (a.flags & kAlphaNot) v = 255 - v;
  if ((a.flags & kAlphaMin) && v >= o) v = o;
  if ((a.flags & kAlphaMax) && v <= o) v = o;
  return (d & 0x00FFFFFFu) | (static_cast<uint32_t>(v) << 24);
}

inline uint32_t PxAdd(uint32_t s, uint32_t d, const BlitArgs&) {
  return PerByte(s, d, [](int32_t x, int32_t y) { return x + y > 255 ? 255 : x + y; });
}

inline uint32_t PxSub(uint32_t s, uint32_t d, const BlitArgs&) {
  return PerByte(s, d, [](int32_t x, int32_t y) { return y > x ? y - x : 0; });
}

inline uint32_t PxAbsDiff(uint32_t s, uint32_t d, const BlitArgs&) {
  return PerByte(s, d, [](int32_t x, int32_t y) { return y > x ? y - x : x - y; });
}

inline uint32_t PxNot(uint32_t s, uint32_t, const BlitArgs&) { return ~s; }

inline uint32_t PxMin(uint32_t s, uint32_t d, const BlitArgs&) {
  return PerByte(s, d, [](int32_t x, int32_t y) { return x < y ? x : y; });
}

inline uint32_t PxMax(uint32_t s, uint32_t d, const BlitArgs&) {
  return PerByte(s, d, [](int32_t x, int32_t y) { return x > y ? x : y; });
}

inline uint32_t PxKey(uint32_t s, uint32_t d, const BlitArgs& a) { return s == a.key ? d : s; }

inline uint32_t PxMix(uint32_t s, uint32_t d, const BlitArgs& a) {
  if (a.use_key && s == a.key) return d;
  return MixPixel(s, d, static_cast<uint32_t>(a.weight));
}

inline uint32_t PxHalf(uint32_t s, uint32_t d, const BlitArgs&) {
  return ((s >> 1) & 0x7F7F7F7Fu) + ((d >> 1) & 0x7F7F7F7Fu);
}

inline uint32_t PxShiftAlpha(uint32_t s, uint32_t, const BlitArgs&) {
  return (s >> 24) * 0x01010101u;
}

inline uint32_t PxShiftBlock(uint32_t s, uint32_t d, const BlitArgs&) {
  return s > 128u ? ((~d & 0x007FC0C0u) | 0x00800000u) : d;
}

inline uint32_t PxTone(uint32_t s, uint32_t d, const BlitArgs&) {
  const int32_t sb = s & 0xFF, sg = (s >> 8) & 0xFF, sr = (s >> 16) & 0xFF;
  const int32_t db = d & 0xFF, dg = (d >> 8) & 0xFF, dr = (d >> 16) & 0xFF;
  const int32_t t = (db + dg + dr + 1) / 3 - (sb + sg + sr + 1) / 3;
  return (d & 0xFF000000u) | (ClampByte(sr + t) << 16) | (ClampByte(sg + t) << 8) |
         ClampByte(sb + t);
}

// Weight from the colour distance q and the fall-off n: trunc(256 - q n),
// clamped to 0..256. The product is exact in double; a NaN gives 0.
inline uint32_t ToneWBWeight(int32_t q, double n) {
  const double x = 256.0 - static_cast<double>(q) * n;
  if (!(x > 0.0)) return 0;
  if (x >= 256.0) return 256;
  return static_cast<uint32_t>(x);
}

inline uint32_t PxToneWB(uint32_t s, uint32_t d, const BlitArgs& a) {
  const int32_t sb = s & 0xFF, sg = (s >> 8) & 0xFF, sr = (s >> 16) & 0xFF;
  const int32_t db = d & 0xFF, dg = (d >> 8) & 0xFF, dr = (d >> 16) & 0xFF;
  const int32_t m = (sb + sg + sr) / 3 - (db + dg + dr) / 3;
  const int32_t eb = db - sb + m, eg = dg - sg + m, er = dr - sr + m;
  const int32_t q = static_cast<int32_t>(std::sqrt(static_cast<double>(eb * eb + eg * eg + er * er)));
  return MixPixel(s, d, ToneWBWeight(q, a.n));
}

inline uint32_t PxBlend255(uint32_t s, uint32_t d, const BlitArgs&) {
  const uint32_t alpha = s >> 24;
  if (alpha == 0) return d;
  if (alpha == 255) return s;
  const uint32_t ia = 255 - alpha;
  const uint32_t rb = (((s & 0x00FF00FFu) * alpha + (d & 0x00FF00FFu) * ia) >> 8) & 0x00FF00FFu;
  const uint32_t ga = (((s >> 8) & 0x00FF00FFu) * alpha + ((d >> 8) & 0x00FF00FFu) * ia) & 0xFF00FF00u;
  return rb | ga;
}

// Weight of the 256-entry blend table: floor(256 a / 255), i.e. a below
// 255 and 256 at 255.
inline uint32_t Blend256Weight(uint32_t alpha) { return alpha == 255 ? 256u : alpha; }

inline uint32_t PxBlend256(uint32_t s, uint32_t d, const BlitArgs&) {
  return MixPixel(s, d, Blend256Weight(s >> 24));
}

inline uint32_t PxTrueBlend(uint32_t s, uint32_t d, const BlitArgs& a) {
  const uint32_t sa = s >> 24, da = d >> 24;
  if (sa == 0) return d;
  if (sa == 255 || da == 0) return s;
  const uint32_t rgb = MixPixel(s, d, static_cast<uint32_t>(a.table[sa])) & 0x00FFFFFFu;
  const uint32_t na = da == 255 ? 255u : da + (255 - da) * sa / 255;
  return rgb | (na << 24);
}

inline uint32_t PxAlphaMix(uint32_t s, uint32_t d, const BlitArgs& a) {
  return MixPixel(s, d, static_cast<uint32_t>(a.table[s >> 24]));
}

inline uint32_t PxDepth(uint32_t s, uint32_t d, const BlitArgs&) {
  return (s >> 24) > (d >> 24) ? s : d;
}

inline uint32_t PxDepthMask(uint32_t s, uint32_t d, const BlitArgs& a) {
  return (s >> 24) > (d >> 24) ? MaskedWrite(s, d, a.mask) : d;
}

// Row of n pixels through one per-pixel rule.
template <uint32_t (*Px)(uint32_t, uint32_t, const BlitArgs&)>
void ScalarRow(uint8_t* dst, const uint8_t* src, int32_t n, const BlitArgs& a) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t s = src ? LoadPx(src + 4 * i) : 0u;
    StorePx(dst + 4 * i, Px(s, LoadPx(dst + 4 * i), a));
  }
}

// Copy row of the scalar table: a plain memory move.
void CopyRow(uint8_t* dst, const uint8_t* src, int32_t n, const BlitArgs& a);

// The float nearest 1/255, as the alpha-scaled table uses it: SIMD rows
// compute its entries trunc(((a x opacity) x k) x 256) in double.
inline constexpr double kAlphaTableK = static_cast<double>(1.0f / 255.0f);

// Finds M with (a x M) >> 23 = table[a] for every a; false when there is
// none.
bool AlphaTableMultiplier(const int32_t table[256], uint32_t& m);

}  // namespace tolvo
