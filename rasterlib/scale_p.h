// Scaled blits: the master scaled blit as library code calls it.
#pragma once

#include <cstdint>

#include "cpu_p.h"
#include "frame_p.h"

namespace tolvo {

// Options of the master scaled blit, in the export's order.
struct ChooseOptions {
  float reality = 1.0f;
  float vivit = 1.0f;
  uint32_t black = 0;
  uint32_t white = 0xFFFFFFu;
  uint32_t dst_mask = 0;
  uint32_t src_mask = 0xFFFFFFFFu;
  uint32_t color = 0;
  uint32_t exclusive = 0;
  bool src_alpha = false;
  bool color_add = false;
  bool alpha_add = false;
  bool dst_as_src = false;
};

// The body of BBIExpandChooseBlt. Returns its status.
int32_t ExpandChooseBlt(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                        int32_t sx, int32_t sy, int32_t sw, int32_t sh, const ChooseOptions& o);

// ---- Nearest scaled blend rows ----

// One pixel of the constant-weight scaled blend: D x (256 - w) + S x w per
// byte, w in 0..256. The scalar row and the SIMD tails use it.
inline uint32_t PxExpandMix(uint32_t d, uint32_t s, uint32_t w) { return MixPixel(s, d, w); }

// n destination pixels d[q] := PxExpandMix(d[q], s[cols[q]], w), left to
// right; s is the source row, cols the source column of each pixel. The
// scalar row reads each sample just before it writes its pixel, so it
// also serves rectangles that share memory; the SIMD rows read ahead and
// need d apart from every sample they read.
using ExpandMixRowFn = void (*)(uint32_t* d, const uint32_t* s, const int32_t* cols, int32_t n,
                                uint32_t w);

// The masked blend of the master scaled blit: the source's bits outside
// src_mask come from the colour (or the inverted source where exclusive
// has them), the weight is w0 or the table's entry for the source alpha,
// and the destination's bits in dst_mask stay.
struct MaskedMix {
  uint32_t src_mask = 0xFFFFFFFFu;
  uint32_t color = 0;
  uint32_t exclusive = 0;
  uint32_t dst_mask = 0;
  bool src_alpha = false;
  uint32_t w0 = 256;
  const int32_t* table = nullptr;  // 256 weights 0..256 when src_alpha
};

inline uint32_t PxMaskedMix(uint32_t d, uint32_t s, const MaskedMix& a) {
  s = (s & a.src_mask) | ((a.color | (a.exclusive & ~s)) & ~a.src_mask);
  const uint32_t w = a.src_alpha ? static_cast<uint32_t>(a.table[s >> 24]) : a.w0;
  return (d & a.dst_mask) | (MixPixel(s, d, w) & ~a.dst_mask);
}

// n destination pixels d[q] := PxMaskedMix(d[q], s[cols[q]], a), under
// the same order and overlap rules as ExpandMixRowFn.
using MaskedMixRowFn = void (*)(uint32_t* d, const uint32_t* s, const int32_t* cols, int32_t n,
                                const MaskedMix& a);

// The general path of the master scaled blit, its options worked out
// once per call by InitChooseMix.
struct ChooseMix {
  uint32_t src_mask = 0xFFFFFFFFu;
  uint32_t color = 0;
  uint32_t exclusive = 0;
  uint32_t dst_mask = 0;
  bool dst_as_src = false;
  bool saturate = false;  // colour x kv plus the sum of b, g, r x kg, both / 1024
  bool levels = false;    // each colour byte through its level table
  bool src_alpha = false;
  bool color_add = false;
  bool alpha_add = false;
  int32_t kv = 1024, kg = 0;
  uint32_t w0 = 256;
  const int32_t* table = nullptr;  // 256 weights 0..256 when src_alpha
  int32_t level[3][256];           // blue, green, red; 0..255
};

// Fills a from the options and the clamped opacity; table receives the
// alpha weights and must outlive a.
void InitChooseMix(ChooseMix& a, const ChooseOptions& o, float reality, int32_t table[256]);

// One pixel of the general path: d the destination, s the sample.
inline uint32_t PxChooseMix(uint32_t d, uint32_t s, const ChooseMix& a) {
  const uint32_t u = a.dst_as_src ? s : d;
  if (a.src_mask != 0xFFFFFFFFu) s = (s & a.src_mask) | ((a.color | (a.exclusive & ~s)) & ~a.src_mask);
  if (a.saturate) {
    const int32_t b = s & 0xFF, g = (s >> 8) & 0xFF, r = (s >> 16) & 0xFF;
    const int32_t grey = ((b + g + r) * a.kg) >> 10;
    s = (s & 0xFF000000u) | (ClampByte(grey + ((r * a.kv) >> 10)) << 16) |
        (ClampByte(grey + ((g * a.kv) >> 10)) << 8) | ClampByte(grey + ((b * a.kv) >> 10));
  }
  if (a.levels) {
    s = (s & 0xFF000000u) | (static_cast<uint32_t>(a.level[2][(s >> 16) & 0xFF]) << 16) |
        (static_cast<uint32_t>(a.level[1][(s >> 8) & 0xFF]) << 8) |
        static_cast<uint32_t>(a.level[0][s & 0xFF]);
  }
  const uint32_t w = a.src_alpha ? static_cast<uint32_t>(a.table[s >> 24]) : a.w0;
  if (w < 256) {
    // The colour add scales the sample's colour bytes, the alpha add its
    // alpha byte; the other bytes mix with u.
    if (!a.color_add && !a.alpha_add) {
      s = MixPixel(s, u, w);
    } else if (a.color_add && a.alpha_add) {
      s = MixPixel(s, 0, w);
    } else if (a.color_add) {
      s = MixPixel(s, u & 0xFF000000u, w);
    } else {
      s = MixPixel(s, u & 0x00FFFFFFu, w);
    }
  }
  if (a.color_add) {
    uint32_t r = s & 0xFF000000u;
    for (int k = 0; k < 24; k += 8) {
      const uint32_t v = ((u >> k) & 0xFF) + ((s >> k) & 0xFF);
      r |= (v > 255 ? 255u : v) << k;
    }
    s = r;
  }
  if (a.alpha_add) {
    const uint32_t al = (u >> 24) + (s >> 24);
    s = (s & 0x00FFFFFFu) | ((al > 255 ? 255u : al) << 24);
  }
  if (a.dst_mask) s = (u & a.dst_mask) | (s & ~a.dst_mask);
  return s;
}

// n destination pixels d[q] := PxChooseMix(d[q], s[cols[q]], a), under
// the same order and overlap rules as ExpandMixRowFn.
using ChooseMixRowFn = void (*)(uint32_t* d, const uint32_t* s, const int32_t* cols, int32_t n,
                                const ChooseMix& a);

struct LinearTaps;
// The same column taps as separate arrays (worked out once per call):
// i[x] and w[m][x] are cols[x].i and cols[x].w[m].
struct LinearColumns {
  const int32_t* i;
  const float* w[4];
};
// n destination pixels of the cubic resize whose 16 taps all lie inside
// the source (rows all given, columns cols[x].i - 1 .. cols[x].i + 2
// inside a source src_w wide); soa holds the same taps from cols[0] on.
using LinearRunFn = void (*)(uint32_t* d, const uint32_t* const rows[4], const float rw[4],
                             const LinearTaps* cols, const LinearColumns& soa, int32_t n,
                             int32_t src_w);

// One source row of the cubic resize merged across the destination
// columns for one weight sign: d[x] := MixPixel(s[i2[x]], s[i1[x]], t[x]),
// t in 0..256, every index inside the source row.
using LinearMergeRowFn = void (*)(uint32_t* d, const uint32_t* s, const int32_t* i1, const int32_t* i2,
                                  const int32_t* t, int32_t n);

struct LinearBlendArgs;
// n destination pixels of the cubic resize from four merged rows (see
// PxLinearBlend).
using LinearBlendRowFn = void (*)(uint32_t* d, const LinearBlendArgs& g, int32_t n);

struct ScaleRowTable {
  const char* name;
  ExpandMixRowFn expand_mix;
  LinearRunFn linear;
  MaskedMixRowFn masked_mix;
  LinearMergeRowFn linear_merge;
  LinearBlendRowFn linear_blend;
  ChooseMixRowFn choose_mix;
};

// The dispatch pattern of cpu_p.h.
extern const ScaleRowTable kScaleScalarRows;  // scale.cpp
extern const ScaleRowTable kScaleSse2Rows;    // scale_sse2.cpp, x86-64 only
// scale_avx2.cpp, x86-64 only: null where a row has no AVX2 form.
extern const ScaleRowTable kScaleAvx2Rows;
// The AVX2 table completed with the SSE2 rows; null without AVX2.
const ScaleRowTable* ScaleAvx2Rows();

// The table the exports use: AVX2 or SSE2 where the CPU has it, else
// scalar.
const ScaleRowTable& ActiveScaleRows();
// Replaces the active table (tests); nullptr goes back to the CPU's choice.
void SetActiveScaleRows(const ScaleRowTable* table);

// ---- Cubic whole-image resize ----

// Source index and the four kernel weights of one destination position.
struct LinearTaps {
  int32_t i;
  float w[4];
};

// Merges tap b into tap a: W := wa + wb; when W > 0 the colour moves toward
// b by trunc(clamp(wb / W, 0, 1) x 256).
inline void MergeTap(float& wa, uint32_t& ca, float wb, uint32_t cb) {
  if (!(wb > 0.0f)) return;  // nothing moves; the sum keeps wa
  if (!(wa > 0.0f)) {
    wa = wb;
    ca = cb;
    return;
  }
  const float W = wa + wb;
  float e = wb / W;
  e = e < 0.0f ? 0.0f : (e > 1.0f ? 1.0f : e);
  ca = MixPixel(cb, ca, static_cast<uint32_t>(e * 256.0f));
  wa = W;
}

// One destination pixel from the four source rows (null when outside)
// and weights rw, and the column taps tx; src_w is the source width.
inline uint32_t LinearPixel(const uint32_t* const rows[4], const float rw[4], const LinearTaps& tx,
                            int32_t src_w) {
  float w[16];
  uint32_t c[16];
  for (int k = 0; k < 4; ++k)
    for (int m = 0; m < 4; ++m) {
      const int32_t sx = tx.i - 1 + m;
      const int t = 4 * k + m;
      const float v = rw[k] * tx.w[m];
      if (rows[k] == nullptr || sx < 0 || sx >= src_w || !(v > 0.0f)) {
        w[t] = 0.0f;
        c[t] = 0;
      } else {
        w[t] = v;
        c[t] = rows[k][sx];
      }
    }
  for (int step = 1; step < 16; step *= 2)
    for (int a = 0; a < 16; a += 2 * step) MergeTap(w[a], c[a], w[a + step], c[a + step]);
  return c[0];
}

// Cubic kernel of the whole-image resize.
inline float LinearKernel(float d) {
  if (d <= 1.0f) return 1.0f - 2.0f * d * d + d * d * d;
  return 4.0f - 8.0f * d + 5.0f * d * d - d * d * d;
}

// Taps of destination position k at the given ratio.
inline LinearTaps LinearTapsAt(int32_t k, float ratio) {
  const float p = static_cast<float>(k) * ratio;
  LinearTaps t;
  t.i = static_cast<int32_t>(p);
  const float f = p - static_cast<float>(t.i);
  t.w[0] = LinearKernel(f + 1.0f);
  t.w[1] = LinearKernel(f);
  t.w[2] = LinearKernel(1.0f - f);
  t.w[3] = LinearKernel(2.0f - f);
  return t;
}

// The four merged rows of one destination row: row k has colour c[k][x]
// and weight fl(fl(r[k] x a[k][x]) + fl(r[k] x b[k][x])), all weights at
// least 0.
struct LinearBlendArgs {
  const uint32_t* c[4];
  float r[4];
  const float* a[4];
  const float* b[4];
};

// One destination pixel from its four merged rows: a row without weight
// counts as colour 0, then rows 0 and 1, rows 2 and 3 and the two results
// merge as in LinearPixel.
inline uint32_t PxLinearBlend(const LinearBlendArgs& g, int32_t x) {
  float w[4];
  uint32_t c[4];
  for (int k = 0; k < 4; ++k) {
    const float v = g.r[k] * g.a[k][x] + g.r[k] * g.b[k][x];
    w[k] = v > 0.0f ? v : 0.0f;
    c[k] = v > 0.0f ? g.c[k][x] : 0u;
  }
  MergeTap(w[0], c[0], w[1], c[1]);
  MergeTap(w[2], c[2], w[3], c[3]);
  MergeTap(w[0], c[0], w[2], c[2]);
  return c[0];
}

// The resize of the whole of src into the whole of dst through a column
// plan: each source row merged once per weight sign, each destination
// pixel from four merged rows. cols holds the column taps of every
// destination column, ay the row ratio. False, with dst untouched, where
// the plan cannot promise the per-pixel result (shared memory, weights
// too small, too many columns without a fixed merge) or memory runs out.
bool LinearByPlan(const Bbi& dst, const Bbi& src, const LinearTaps* cols, float ay,
                  const ScaleRowTable& rows);

// Rows of the plan: scalar (scale_linear.cpp), SSE2 (scale_linear_sse2.cpp)
// and AVX2 (scale_linear_avx2.cpp; its short tails go to the SSE2 rows).
void LinearMergeRow(uint32_t* d, const uint32_t* s, const int32_t* i1, const int32_t* i2, const int32_t* t,
                    int32_t n);
void LinearBlendRow(uint32_t* d, const LinearBlendArgs& g, int32_t n);
void LinearMergeRowSse2(uint32_t* d, const uint32_t* s, const int32_t* i1, const int32_t* i2,
                        const int32_t* t, int32_t n);
void LinearBlendRowSse2(uint32_t* d, const LinearBlendArgs& g, int32_t n);
void LinearMergeRowAvx2(uint32_t* d, const uint32_t* s, const int32_t* i1, const int32_t* i2,
                        const int32_t* t, int32_t n);
void LinearBlendRowAvx2(uint32_t* d, const LinearBlendArgs& g, int32_t n);

// The SSE2 form of LinearRunFn (x86-64 only).
void LinearRowSse2(uint32_t* d, const uint32_t* const rows[4], const float rw[4], const LinearTaps* cols,
                   int32_t n);

}  // namespace tolvo
