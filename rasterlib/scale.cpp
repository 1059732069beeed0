// Scaled blits: nearest-pixel copies and blends between rectangles of
// different sizes, the gradient-tinted and the master scaled blit, the
// neighbour-smoothed copy and the cubic whole-image resize.
#include "scale_p.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "blit_p.h"

namespace tolvo {
namespace {

// A clipped pair of scaled rectangles and the nearest source column of
// every destination column.
class ScaledFrame {
 public:
  ScaledFrame() = default;
  // The frame owns its column table and frees it on destruction, so a copy would free the same
  // block twice.
  ScaledFrame(const ScaledFrame&) = delete;
  ScaledFrame& operator=(const ScaledFrame&) = delete;
  // Freeing null does nothing, so a frame that failed before Columns needs no special case.
  ~ScaledFrame() { std::free(cols_); }

  // Reads both headers and clips; false when the export returns 1.
  bool Clip(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
            int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    if (!ReadBbi(Dst, dst) || !ReadBbi(Src, src)) return false;
    if (ClipScaledPair(dst, src, dx, dy, dw, dh, sx, sy, sw, sh)) return false;
    // From here on the four sizes are at least 1, which keeps the divisions by dw and dh in
    // Columns and SrcRow defined.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return false;
    // Sizes of the wrong sign on entry can move a rectangle back out of
    // its buffer; such calls do nothing.
    if (dx < 0 || dy < 0 || sx < 0 || sy < 0) return false;
    // The sums are taken in 64 bits because a large offset plus a size could overflow 32 bits and
    // slip past the test.
    if (int64_t{dx} + dw > dst.width || int64_t{dy} + dh > dst.height) return false;
    if (int64_t{sx} + sw > src.width || int64_t{sy} + sh > src.height) return false;
    // The parameters hide the members of the same name, hence this->. The members change only once
    // all checks have passed, so the row and column helpers may be used only after Clip returned
    // true.
    this->dx = dx, this->dy = dy, this->dw = dw, this->dh = dh;
    this->sx = sx, this->sy = sy, this->sw = sw, this->sh = sh;
    return true;
  }

  // Fills the column table; false when memory runs out.
  bool Columns() {
    // Call this once, after a successful Clip, because the size comes from the clipped dw. The
    // caller has to give up on false, as Cols() is then null.
    cols_ = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(dw)));
    if (cols_ == nullptr) return false;
    // Entries are absolute columns with sx already added, so they index a source row from its
    // column 0. For sx = 10, sw = 3 and dw = 6 they are 10, 10, 11, 11, 12, 12. As q is below dw,
    // an entry stays below sx + sw; the 64-bit product avoids overflow.
    for (int32_t q = 0; q < dw; ++q) cols_[q] = sx + static_cast<int32_t>(int64_t{q} * sw / dw);
    return true;
  }

  bool Scaled() const { return dw != sw || dh != sh; }
  // The result never decreases as r grows, so destination rows that share a source row are
  // adjacent. NearestCopy relies on that.
  int32_t SrcRow(int32_t r) const { return sy + static_cast<int32_t>(int64_t{r} * sh / dh); }
  uint32_t* DstRow(int32_t r) const { return dst.Row(dy + r) + dx; }
  const int32_t* Cols() const { return cols_; }

  // True when the two rectangles can share memory.
  bool MayOverlap() const {
    // This compares the address spans from each rectangle's first pixel to just past its last.
    // Rectangles interleaved in one buffer can therefore report true without sharing a pixel,
    // which merely costs them the faster path.
    const uint8_t* d0 = reinterpret_cast<const uint8_t*>(dst.Row(dy) + dx);
    const uint8_t* d1 = reinterpret_cast<const uint8_t*>(dst.Row(dy + dh - 1) + dx + dw);
    const uint8_t* s0 = reinterpret_cast<const uint8_t*>(src.Row(sy) + sx);
    const uint8_t* s1 = reinterpret_cast<const uint8_t*>(src.Row(sy + sh - 1) + sx + sw);
    return d0 < s1 && s0 < d1;
  }

  Bbi dst, src;
  int32_t dx = 0, dy = 0, dw = 0, dh = 0, sx = 0, sy = 0, sw = 0, sh = 0;

 private:
  int32_t* cols_ = nullptr;
};

// Runs px(d, s, q) -> new pixel over every destination pixel, rows top to
// bottom and pixels left to right, each sample read just before its
// pixel is written.
template <class F>
void ForEachPixel(const ScaledFrame& f, F px) {
  const int32_t* cols = f.Cols();
  for (int32_t r = 0; r < f.dh; ++r) {
    uint32_t* d = f.DstRow(r);
    // The row pointer is not moved by sx because the column table already contains it.
    const uint32_t* s = f.src.Row(f.SrcRow(r));
    for (int32_t q = 0; q < f.dw; ++q) d[q] = px(d[q], s[cols[q]], q);
  }
}

// Nearest copy. A destination row that reads the same source row as the
// one above it is a copy of that row, and four pixels are read before
// they are written, when the rectangles do not share memory; otherwise
// each pixel is read after the one before it is written.
void NearestCopy(const ScaledFrame& f) {
  const int32_t* cols = f.Cols();
  const bool reuse = !f.MayOverlap();
  // No source row is negative after Clip, so -1 forces the first row to be sampled.
  int32_t prev = -1;
  for (int32_t r = 0; r < f.dh; ++r) {
    uint32_t* d = f.DstRow(r);
    const int32_t y = f.SrcRow(r);
    // Doubling the height samples each source row once and copies it once. With shared memory the
    // source row may have changed since it was last read, so the row above is no substitute for
    // reading it again.
    if (reuse && y == prev) {
      std::memcpy(d, f.DstRow(r - 1), static_cast<size_t>(f.dw) * 4);
      continue;
    }
    prev = y;
    const uint32_t* s = f.src.Row(y);
    int32_t q = 0;
    // This handles whole groups of four. The loop after it finishes the remainder, or does the
    // full row when reuse is false.
    for (; reuse && q + 4 <= f.dw; q += 4) {
      const uint32_t a = s[cols[q]], b = s[cols[q + 1]], c = s[cols[q + 2]], e = s[cols[q + 3]];
      d[q] = a, d[q + 1] = b, d[q + 2] = c, d[q + 3] = e;
    }
    for (; q < f.dw; ++q) d[q] = s[cols[q]];
  }
}

// mix(P, Q, w) of the scaled blits: P x (256 - w) + Q x w per byte.
inline uint32_t Mix(uint32_t p, uint32_t q, uint32_t w) { return MixPixel(q, p, w); }

void ExpandMixRow(uint32_t* d, const uint32_t* s, const int32_t* cols, int32_t n, uint32_t w) {
  for (int32_t q = 0; q < n; ++q) d[q] = PxExpandMix(d[q], s[cols[q]], w);
}

// Null means the table is chosen by CPU. Only the pointer is kept, so a forced table must stay
// alive while it is set.
const ScaleRowTable* g_forced_rows = nullptr;

}  // namespace

// Returns null when the CPU lacks AVX2 or the build is not for 64-bit x86, so callers have to test
// the result.
const ScaleRowTable* ScaleAvx2Rows() {
#if TOLVO_X86_64
  static const ScaleRowTable* const rows = []() -> const ScaleRowTable* {
    if (CpuSimd() < Simd::kAvx2) return nullptr;
    // The merged table is static because its address is handed out and must outlive the lambda.
    static ScaleRowTable merged;
    const ScaleRowTable& a = kScaleAvx2Rows;
    // An entry missing from the AVX2 table is taken from the SSE2 one, so a caller can use any row
    // without checking where it came from. The order here must match the fields of ScaleRowTable.
    merged = {a.name, a.expand_mix ? a.expand_mix : kScaleSse2Rows.expand_mix,
              a.linear ? a.linear : kScaleSse2Rows.linear,
              a.masked_mix ? a.masked_mix : kScaleSse2Rows.masked_mix,
              a.linear_merge ? a.linear_merge : kScaleSse2Rows.linear_merge,
              a.linear_blend ? a.linear_blend : kScaleSse2Rows.linear_blend,
              a.choose_mix ? a.choose_mix : kScaleSse2Rows.choose_mix};
    return &merged;
  }();
  return rows;
#else
  return nullptr;
#endif
}

namespace {

const ScaleRowTable& CpuScaleRows() {
#if TOLVO_X86_64
  // The widest supported set wins, and the choice is made once, on the first call.
  static const ScaleRowTable* const rows =
      ScaleAvx2Rows() != nullptr ? ScaleAvx2Rows()
      : CpuSimd() >= Simd::kSse2 ? &kScaleSse2Rows
                                 : &kScaleScalarRows;
  return *rows;
#else
  return kScaleScalarRows;
#endif
}

// Returns 0 after drawing and 1 when nothing was drawn, be it through clipping, a rejected opacity
// or lack of memory.
int32_t ExpandBlt(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                  int32_t sx, int32_t sy, int32_t sw, int32_t sh, float reality) {
  ScaledFrame f;
  if (!f.Clip(Dst, Src, dx, dy, dw, dh, sx, sy, sw, sh)) return 1;
  int32_t w;
  if (!OpacityWeight(reality, w)) return 1;
  if (!f.Columns()) return 1;
  // At weight 256 the mix (P x 0 + Q x 256) / 256 is just the source, so the copy gives the same
  // pixels without reading the destination.
  if (w == 256) {
    NearestCopy(f);
  } else {
    // Rectangles that may share memory keep the pixel-by-pixel order.
    const ExpandMixRowFn row =
        f.MayOverlap() ? kScaleScalarRows.expand_mix : ActiveScaleRows().expand_mix;
    const int32_t* cols = f.Cols();
    for (int32_t r = 0; r < f.dh; ++r)
      row(f.DstRow(r), f.src.Row(f.SrcRow(r)), cols, f.dw, static_cast<uint32_t>(w));
  }
  return 0;
}

int32_t ExpandBlendBlt(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                       int32_t sx, int32_t sy, int32_t sw, int32_t sh, float reality) {
  ScaledFrame f;
  if (!f.Clip(Dst, Src, dx, dy, dw, dh, sx, sy, sw, sh)) return 1;
  int32_t w;
  // Only the verdict of this call matters here; the weights themselves come from the table, one
  // for each source alpha.
  if (!OpacityWeight(reality, w)) return 1;
  if (!f.Columns()) return 1;
  int32_t table[256];
  AlphaWeightTable(reality, table);
  // The source's top byte picks the weight, so the opacity is worked into 256 entries once instead
  // of being multiplied in at each pixel.
  ForEachPixel(f, [&table](uint32_t d, uint32_t s, int32_t) {
    return Mix(d, s, static_cast<uint32_t>(table[s >> 24]));
  });
  return 0;
}

// Gradient factor of step k of n: trunc(k / (n - 1) x 256), 0 for n = 1.
int32_t GradientStep(int32_t k, int32_t n) {
  // A single step would divide by zero below. For n = 5 the steps give 0, 64, 128, 192 and 256, so
  // both ends reach their pure colour.
  if (n <= 1) return 0;
  double f = static_cast<double>(k) / static_cast<double>(n - 1);
  f = std::clamp(f, 0.0, 1.0);
  return static_cast<int32_t>(f * 256.0);
}

// Substitution of the masked and master blits: the bits outside the
// source mask come from the colour, or from the inverted source where
// the exclusive colour has them.
inline uint32_t Substitute(uint32_t s, const ChooseOptions& o) {
  return (s & o.src_mask) | ((o.color | (o.exclusive & ~s)) & ~o.src_mask);
}

}  // namespace

// The reality argument is expected to be clamped already. The result keeps a pointer to the
// caller's table, so that table must live as long as a is used.
void InitChooseMix(ChooseMix& a, const ChooseOptions& o, float reality, int32_t table[256]) {
  a.src_mask = o.src_mask;
  a.color = o.color;
  a.exclusive = o.exclusive;
  a.dst_mask = o.dst_mask;
  a.dst_as_src = o.dst_as_src;
  a.src_alpha = o.src_alpha;
  a.color_add = o.color_add;
  a.alpha_add = o.alpha_add;
  float v = o.vivit;
  // Written as a negated test so that not-a-number also becomes 0.
  if (!(v >= 0.0f)) v = 0.0f;
  if (v > 256.0f) v = 256.0f;
  a.saturate = v != 1.0f;
  // Both factors are fixed point with 1024 as one. A vivit of 0.5 gives kv = 512 and kg = 170:
  // each channel keeps half of itself and gets about half the average of the three. Above 1 kg
  // turns negative, which pushes channels away from grey.
  a.kv = static_cast<int32_t>(v * 1024.0f);
  a.kg = (1024 - a.kv) / 3;
  const uint32_t black = o.black & 0xFFFFFFu, white = o.white & 0xFFFFFFu;
  // Borders of 0 and 0xFFFFFF would map each value to itself, so the step is switched off and the
  // level tables stay unfilled.
  a.levels = black != 0 || white != 0xFFFFFFu;
  for (int c = 0; c < 3 && a.levels; ++c) {
    const int32_t L = static_cast<int32_t>((black >> (8 * c)) & 0xFF);
    const int32_t H = static_cast<int32_t>((white >> (8 * c)) & 0xFF);
    for (int32_t i = 0; i < 256; ++i) {
      int32_t e;
      if (i <= L) {
        // Equal borders make a hard step with one value between: for L = H = 100, 99 gives 0, 100
        // gives 155 and 101 gives 255.
        e = (i == L && L == H) ? 255 - L : 0;
      } else if (i >= H) {
        e = 255;
      } else {
        // Reached only when L < i < H, so the divisor is positive even if the borders were passed
        // in reverse. L = 50, H = 200 and i = 100 give 255 x 50 / 150 = 85.
        e = 255 * (i - L) / (H - L);
      }
      a.level[c][i] = e;
    }
  }
  a.w0 = static_cast<uint32_t>(static_cast<int32_t>(reality * 256.0f));
  if (o.src_alpha) AlphaWeightTable(reality, table);
  // The pointer is stored even when the table was not filled; src_alpha tells the rows whether
  // they may read it.
  a.table = table;
}

// The scalar row works from cols alone. The separate arrays hold the same taps for the wide rows
// and are passed so that all forms share one signature.
void LinearRun(uint32_t* d, const uint32_t* const rows[4], const float rw[4], const LinearTaps* cols,
               const LinearColumns& /*soa*/, int32_t n, int32_t src_w) {
  for (int32_t x = 0; x < n; ++x) d[x] = LinearPixel(rows, rw, cols[x], src_w);
}

// Each sample is read after the previous pixel was stored. That order is why the blits fall back
// to the scalar rows when the rectangles may share memory.
void MaskedMixRow(uint32_t* d, const uint32_t* s, const int32_t* cols, int32_t n, const MaskedMix& a) {
  for (int32_t q = 0; q < n; ++q) d[q] = PxMaskedMix(d[q], s[cols[q]], a);
}

void ChooseMixRow(uint32_t* d, const uint32_t* s, const int32_t* cols, int32_t n, const ChooseMix& a) {
  for (int32_t q = 0; q < n; ++q) d[q] = PxChooseMix(d[q], s[cols[q]], a);
}

const ScaleRowTable kScaleScalarRows = {"scalar", ExpandMixRow, LinearRun, MaskedMixRow,
                                        LinearMergeRow, LinearBlendRow, ChooseMixRow};

// The forced table is looked up on each call, so a change takes effect with the next blit.
const ScaleRowTable& ActiveScaleRows() {
  return g_forced_rows != nullptr ? *g_forced_rows : CpuScaleRows();
}

// Passing null returns to the choice by CPU.
void SetActiveScaleRows(const ScaleRowTable* table) { g_forced_rows = table; }

// Tries the cheaper special cases first and falls through to the masked blend, then to the general
// path. Each shortcut tests the options it cannot honour, so a new option has to be added to those
// tests as well.
int32_t ExpandChooseBlt(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                        int32_t sx, int32_t sy, int32_t sw, int32_t sh, const ChooseOptions& o) {
  ScaledFrame f;
  if (!f.Clip(Dst, Src, dx, dy, dw, dh, sx, sy, sw, sh)) return 1;
  const float reality = ClampWeight(o.reality);
  const int32_t w0 = static_cast<int32_t>(reality * 256.0f);
  // The weight is truncated, so an opacity below 1/256 also counts as none. With dst_as_src the
  // call still runs, because the pixel is then built from the source sample rather than from the
  // old destination.
  if (w0 == 0 && !o.dst_as_src) return 1;
  // The vivit test is negated so that not-a-number takes the general path, where InitChooseMix
  // turns it into 0.
  const bool general = !(o.vivit == 1.0f) || (o.black & 0xFFFFFFu) != 0 ||
                       (o.white & 0xFFFFFFu) != 0xFFFFFFu || o.color_add || o.alpha_add ||
                       o.dst_as_src;
  if (!general) {
    const bool scaled = f.Scaled();
    // The full source mask makes colour and exclusive irrelevant, so the plain scaled blits
    // suffice. They get the clipped rectangle and the clamped opacity.
    if (scaled && o.src_mask == 0xFFFFFFFFu && o.dst_mask == 0) {
      return o.src_alpha ? ExpandBlendBlt(Dst, Src, f.dx, f.dy, f.dw, f.dh, f.sx, f.sy, f.sw, f.sh, reality)
                         : ExpandBlt(Dst, Src, f.dx, f.dy, f.dw, f.dh, f.sx, f.sy, f.sw, f.sh, reality);
    }
    if (!scaled && o.src_mask == 0xFF000000u && o.dst_mask == 0 && o.exclusive == 0) {
      // Colour blend: every destination pixel moves toward the colour.
      int32_t table[256];
      if (o.src_alpha) AlphaWeightTable(reality, table);
      for (int32_t r = 0; r < f.dh; ++r) {
        uint32_t* d = f.DstRow(r);
        // At equal sizes rows and columns correspond one to one, so this path needs no column
        // table and cannot fail for lack of memory.
        const uint32_t* s = f.src.Row(f.sy + r) + f.sx;
        for (int32_t q = 0; q < f.dw; ++q) {
          const uint32_t w = static_cast<uint32_t>(o.src_alpha ? table[s[q] >> 24] : w0);
          d[q] = Mix(d[q], o.color, w);
        }
      }
      return 0;
    }
    // An unscaled call without masks goes to the plain blits; full opacity picks the forms that
    // take no weight.
    if (!scaled && o.src_mask == 0xFFFFFFFFu && o.dst_mask == 0) {
      if (w0 == 256) {
        return o.src_alpha ? Blit(kBlitBlend255, Dst, Src, f.dx, f.dy, f.dw, f.dh, f.sx, f.sy)
                           : Blit(kBlitCopy, Dst, Src, f.dx, f.dy, f.dw, f.dh, f.sx, f.sy);
      }
      return OpacityBlit(o.src_alpha ? kBlitAlphaMix : kBlitMix, Dst, Src, f.dx, f.dy, f.dw, f.dh,
                         f.sx, f.sy, reality);
    }
    // Masked blend.
    if (!f.Columns()) return 1;
    // The table is filled only for src_alpha, and the masked row reads it only then.
    int32_t table[256];
    if (o.src_alpha) AlphaWeightTable(reality, table);
    MaskedMix a;
    a.src_mask = o.src_mask;
    a.color = o.color;
    a.exclusive = o.exclusive;
    a.dst_mask = o.dst_mask;
    a.src_alpha = o.src_alpha;
    a.w0 = static_cast<uint32_t>(w0);
    a.table = table;
    // Rectangles that may share memory keep the pixel-by-pixel order.
    const MaskedMixRowFn row =
        f.MayOverlap() ? kScaleScalarRows.masked_mix : ActiveScaleRows().masked_mix;
    const int32_t* cols = f.Cols();
    for (int32_t r = 0; r < f.dh; ++r) row(f.DstRow(r), f.src.Row(f.SrcRow(r)), cols, f.dw, a);
    return 0;
  }
  if (!f.Columns()) return 1;
  int32_t table[256];
  ChooseMix a;
  InitChooseMix(a, o, reality, table);
  // Rectangles that may share memory keep the pixel-by-pixel order.
  const ChooseMixRowFn row =
      f.MayOverlap() ? kScaleScalarRows.choose_mix : ActiveScaleRows().choose_mix;
  const int32_t* cols = f.Cols();
  for (int32_t r = 0; r < f.dh; ++r) row(f.DstRow(r), f.src.Row(f.SrcRow(r)), cols, f.dw, a);
  return 0;
}

namespace {

// Ratio (source size - 1) / (destination size - 1) in single precision,
// 0 for a destination of one pixel.
float ResizeRatio(int32_t src, int32_t dst) {
  // The ratio lines up the outer pixels of both images: 100 source and 199 destination pixels give
  // 99 / 198 = 0.5, so the last destination pixel falls on the last source pixel.
  if (dst <= 1) return 0.0f;
  return static_cast<float>(src - 1) / static_cast<float>(dst - 1);
}

}  // namespace
}  // namespace tolvo

using namespace tolvo;

extern "C" {

int32_t BBIExpandBlt(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                     int32_t sx, int32_t sy, int32_t sw, int32_t sh, float Reality) {
  return ExpandBlt(Dst, Src, dx, dy, dw, dh, sx, sy, sw, sh, Reality);
}

int32_t BBIExpandBlendBlt(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw,
                          int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh, float Reality) {
  return ExpandBlendBlt(Dst, Src, dx, dy, dw, dh, sx, sy, sw, sh, Reality);
}

// Blends a source whose bits outside SrcMask are replaced by a four-corner gradient: c1 top left,
// c2 top right, c3 bottom left and c4 bottom right.
int32_t BBIExpandColorBlt(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw,
                          int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh, float Reality,
                          uint32_t DstMask, uint32_t SrcMask, uint32_t c1, uint32_t c2, uint32_t c3,
                          uint32_t c4, int32_t ApplyBlend) {
  ScaledFrame f;
  if (!f.Clip(Dst, Src, dx, dy, dw, dh, sx, sy, sw, sh)) return 1;
  int32_t w0;
  if (!OpacityWeight(Reality, w0)) return 1;
  if (!f.Columns()) return 1;
  int32_t* kx = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(f.dw)));
  if (kx == nullptr) return 1;
  // The horizontal steps are the same for all rows, so they are computed once for each column.
  for (int32_t q = 0; q < f.dw; ++q) kx[q] = GradientStep(q, f.dw);
  int32_t table[256];
  if (ApplyBlend) AlphaWeightTable(Reality, table);
  const int32_t* cols = f.Cols();
  for (int32_t r = 0; r < f.dh; ++r) {
    const uint32_t ky = static_cast<uint32_t>(GradientStep(r, f.dh));
    // The two edge colours of the row are mixed first, and the pixels then blend between them. In
    // the middle row of three, ky is 128 and left lies halfway between c1 and c3.
    const uint32_t left = Mix(c1, c3, ky), right = Mix(c2, c4, ky);
    uint32_t* d = f.DstRow(r);
    const uint32_t* s = f.src.Row(f.SrcRow(r));
    for (int32_t q = 0; q < f.dw; ++q) {
      uint32_t v = s[cols[q]];
      if (SrcMask != 0xFFFFFFFFu) {
        const uint32_t g = Mix(left, right, static_cast<uint32_t>(kx[q]));
        v = (v & SrcMask) | (g & ~SrcMask);
      }
      // The alpha is read after the substitution: if SrcMask drops the top byte, the gradient's
      // alpha sets the weight.
      const uint32_t w = static_cast<uint32_t>(ApplyBlend ? table[v >> 24] : w0);
      uint32_t n = Mix(d[q], v, w);
      // Bits set in DstMask keep their old destination value.
      if (DstMask) n = (d[q] & DstMask) | (n & ~DstMask);
      d[q] = n;
    }
  }
  std::free(kx);
  return 0;
}

int32_t BBIExpandChooseBlt(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw,
                           int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh, float Reality,
                           float Vivit, uint32_t BlackBorder, uint32_t WhiteBorder, uint32_t DstMask,
                           uint32_t SrcMask, uint32_t color, uint32_t ExclusiveColor,
                           int32_t ApplySrcAlpha, int32_t ApplySrcColorAdd, int32_t ApplySrcAlphaAdd,
                           int32_t ApplyDstAsSrc) {
  // Gathers the flat argument list into the options; a nonzero flag counts as true.
  ChooseOptions o;
  o.reality = Reality;
  o.vivit = Vivit;
  o.black = BlackBorder;
  o.white = WhiteBorder;
  o.dst_mask = DstMask;
  o.src_mask = SrcMask;
  o.color = color;
  o.exclusive = ExclusiveColor;
  o.src_alpha = ApplySrcAlpha != 0;
  o.color_add = ApplySrcColorAdd != 0;
  o.alpha_add = ApplySrcAlphaAdd != 0;
  o.dst_as_src = ApplyDstAsSrc != 0;
  return ExpandChooseBlt(Dst, Src, dx, dy, dw, dh, sx, sy, sw, sh, o);
}

int32_t BBILinearBlt(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                     int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  // Each pair is a column and row offset from the sampled pixel. The order matters, since only the
  // first n + 1 pairs are used.
  static const int8_t kTaps[21][2] = {
      {0, 0},  {1, 0},   {0, -1},  {-1, 0}, {0, 1},  {1, -1}, {-1, -1},
      {-1, 1}, {1, 1},   {2, 0},   {0, -2}, {-2, 0}, {0, 2},  {2, -1},
      {-1, -2}, {-2, 1}, {1, 2},   {1, -2}, {-2, -1}, {-1, 2}, {2, 1}};
  ScaledFrame f;
  if (!f.Clip(Dst, Src, dx, dy, dw, dh, sx, sy, sw, sh)) return 1;
  if (!f.Columns()) return 1;
  // Stronger shrinking uses more taps. Equal sizes give (1 + 1 + 5) & ~3 = 4, and a fourfold
  // reduction gives 13 & ~3 = 12. The cap of 20 keeps j within the 21 pairs.
  const int32_t n = std::min(20, (f.sw / f.dw + f.sh / f.dh + 5) & ~3);
  const int32_t* cols = f.Cols();
  for (int32_t r = 0; r < f.dh; ++r) {
    const int32_t y = f.SrcRow(r);
    uint32_t* d = f.DstRow(r);
    for (int32_t q = 0; q < f.dw; ++q) {
      const int32_t x = cols[q];
      uint32_t v = f.src.At(x, y);
      for (int32_t j = 0; j <= n; ++j) {
        const int32_t X = x + kTaps[j][0], Y = y + kTaps[j][1];
        if (X <= f.sx || X >= f.sx + f.sw || Y <= f.sy || Y >= f.sy + f.sh) continue;
        const uint32_t t = f.src.At(X, Y);
        // Averages four bytes at once, rounding down. The masks drop the bit shifted in from the
        // neighbouring byte, and the last term restores the 1 lost when both are odd: 5 and 7 give
        // 2 + 3 + 1 = 6. Each average halves the share of the earlier taps, so later ones count
        // more.
        v = (((v >> 1) & 0x7F7F7F7Fu) + ((t >> 1) & 0x7F7F7F7Fu)) + (v & t & 0x01010101u);
      }
      d[q] = v;
    }
  }
  return 0;
}

int32_t BBILinear(void* Dst, const void* Src) {
  Bbi dst, src;
  if (!ReadBbi(Dst, dst) || !ReadBbi(Src, src)) return 1;
  if (dst.width <= 0 || dst.height <= 0 || src.width <= 0 || src.height <= 0) return 1;
  LinearTaps* cols =
      static_cast<LinearTaps*>(std::malloc(sizeof(LinearTaps) * static_cast<size_t>(dst.width)));
  if (cols == nullptr) return 1;
  const float ax = ResizeRatio(src.width, dst.width), ay = ResizeRatio(src.height, dst.height);
  for (int32_t x = 0; x < dst.width; ++x) cols[x] = LinearTapsAt(x, ax);
  // A true result means the whole image is done and only the taps are left to free; otherwise the
  // direct resize below runs.
  if (LinearByPlan(dst, src, cols, ay, ActiveScaleRows())) {
    std::free(cols);
    return 0;
  }
  // Columns whose taps all lie inside the source form one run (i grows
  // with x).
  int32_t x0 = 0, x1 = dst.width;
  while (x0 < x1 && cols[x0].i < 1) ++x0;
  while (x1 > x0 && cols[x1 - 1].i + 2 >= src.width) --x1;
  // A wide row may load columns i - 1 to i + 2 without a bounds check, which is why x0 and x1 were
  // trimmed first.
  const LinearRunFn linear = ActiveScaleRows().linear;
  // The run's taps as separate arrays for the wide rows.
  const size_t run = static_cast<size_t>(x1 - x0);
  // One block holds five arrays of run entries: the column indices and four sets of weights. The
  // minimum of one entry avoids a zero-size request, whose null result would look like a failure.
  int32_t* soa_mem = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * 5 * std::max<size_t>(run, 1)));
  if (soa_mem == nullptr) {
    std::free(cols);
    return 1;
  }
  float* soa_w = reinterpret_cast<float*>(soa_mem + run);
  LinearColumns soa{soa_mem, {soa_w, soa_w + run, soa_w + 2 * run, soa_w + 3 * run}};
  for (size_t k = 0; k < run; ++k) {
    soa_mem[k] = cols[x0 + k].i;
    // Weight m of column k goes to m * run + k, so a wide row loads the same weight for
    // neighbouring pixels at once. For run = 10, m = 2 and k = 3 that is entry 23.
    for (int m = 0; m < 4; ++m) soa_w[m * run + k] = cols[x0 + k].w[m];
  }
  for (int32_t y = 0; y < dst.height; ++y) {
    const LinearTaps ty = LinearTapsAt(y, ay);
    const uint32_t* rows[4];
    bool inside = true;
    for (int k = 0; k < 4; ++k) {
      const int32_t sy = ty.i - 1 + k;
      // A row above or below the image becomes null and clears inside, because the wide rows read
      // all four pointers untested.
      rows[k] = (sy >= 0 && sy < src.height) ? src.Row(sy) : nullptr;
      inside &= rows[k] != nullptr;
    }
    uint32_t* d = dst.Row(y);
    if (inside && x0 < x1) {
      // The edge columns on both sides of the run go pixel by pixel, since some of their taps lie
      // outside the source.
      for (int32_t x = 0; x < x0; ++x) d[x] = LinearPixel(rows, ty.w, cols[x], src.width);
      linear(d + x0, rows, ty.w, cols + x0, soa, x1 - x0, src.width);
      for (int32_t x = x1; x < dst.width; ++x) d[x] = LinearPixel(rows, ty.w, cols[x], src.width);
      continue;
    }
    // Reached when a tap row is missing or no column has all its taps inside the source; the whole
    // row then goes pixel by pixel.
    for (int32_t x = 0; x < dst.width; ++x) d[x] = LinearPixel(rows, ty.w, cols[x], src.width);
  }
  std::free(soa_mem);
  std::free(cols);
  return 0;
}

}  // extern "C"
