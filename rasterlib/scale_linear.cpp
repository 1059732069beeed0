// The cubic whole-image resize through a column plan.
//
// The pixel rule merges the 16 taps of a pixel in pairs: within each
// source row the four columns, then the rows. A tap counts when its
// weight r x w (row weight r, column weight w) is above 0, so a source
// row with r > 0 takes the columns with w > 0 and a row with r < 0 those
// with w < 0: each source row has one set of columns per sign of r. Where
// a set has at most two columns a and b, the row merges into weight
// fl(fl(r a) + fl(r b)) and the colour moves toward b by
// t = trunc(fl(fl(r b) / that sum) x 256). The quotient lies within four
// rounding errors (2^-22) of b / (a + b) whatever r is, as long as the
// products stay normal, so where b / (a + b) keeps 2^-19 away from every
// step of 1/256, t is one number for the column and the merged colour
// does not depend on r: it is worked out once per source row and sign.
// Equal weights give exactly 1/2. Columns with a quotient near a step
// merge their taps per destination row; columns with three taps of one
// sign take the pixel rule.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "scale_p.h"

namespace tolvo {
namespace {

// Nonzero weights at least this large give products of two weights
// within the normal range.
constexpr float kSmallest = 0x1p-62f;

bool UsableWeight(float w) { return std::isfinite(w) && (w == 0.0f || std::fabs(w) >= kSmallest); }

// The column plan of one weight sign.
struct Side {
  int32_t* i1;  // first and second tap of the sign, or the one tap twice
  int32_t* i2;
  int32_t* t;  // the merge factor 0..255
  float* a;    // |w| of the first tap, 0 without taps
  float* b;    // |w| of the second tap, 0 with fewer than two
};

enum class Plan { kFixed, kPerRow, kRule };

// Plans column x for one sign (+1 or -1): a fixed merge factor, taps and
// weights whose factor depends on the row weight, or more taps than two.
Plan PlanColumn(const LinearTaps& tx, int32_t src_w, float sign, int32_t x, const Side& s) {
  int32_t idx[2] = {0, 0};
  float w[2] = {0.0f, 0.0f};
  int n = 0;
  for (int m = 0; m < 4; ++m) {
    const float v = sign * tx.w[m];
    const int64_t sx = int64_t{tx.i} - 1 + m;
    if (!(v > 0.0f) || sx < 0 || sx >= src_w) continue;
    if (n == 2) return Plan::kRule;
    idx[n] = static_cast<int32_t>(sx);
    w[n] = v;
    ++n;
  }
  Plan plan = Plan::kFixed;
  int32_t t = 0;
  if (n == 2 && w[0] != w[1]) {
    const double z = 256.0 * static_cast<double>(w[1]) /
                     (static_cast<double>(w[0]) + static_cast<double>(w[1]));
    const double j = std::floor(z);
    if (z - j < 0x1p-11 || j + 1.0 - z < 0x1p-11) plan = Plan::kPerRow;
    t = static_cast<int32_t>(j);
  } else if (n == 2) {
    t = 128;
  }
  s.i1[x] = idx[0];
  s.i2[x] = n == 2 ? idx[1] : idx[0];
  s.t[x] = t;
  s.a[x] = w[0];
  s.b[x] = w[1];
  return plan;
}

// The pixel of a column planned per row: each source row merges its (at
// most two) taps with its own weight, then the rows merge, as in the rule.
uint32_t PerRowPixel(const uint32_t* const src_rows[4], const LinearBlendArgs& g, const int sign[4],
                     const Side side[2], int32_t x) {
  float w[4];
  uint32_t c[4];
  for (int k = 0; k < 4; ++k) {
    w[k] = 0.0f;
    c[k] = 0;
    if (sign[k] == 0) continue;
    const Side& s = side[sign[k] < 0 ? 1 : 0];
    const float va = g.r[k] * s.a[x];
    if (!(va > 0.0f)) continue;
    w[k] = va;
    c[k] = src_rows[k][s.i1[x]];
    MergeTap(w[k], c[k], g.r[k] * s.b[x], src_rows[k][s.i2[x]]);
  }
  MergeTap(w[0], c[0], w[1], c[1]);
  MergeTap(w[2], c[2], w[3], c[3]);
  MergeTap(w[0], c[0], w[2], c[2]);
  return c[0];
}

// Byte range of a block's pixel rows.
void PixelSpan(const Bbi& b, uintptr_t& lo, uintptr_t& hi) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(b.Row(0));
  const uintptr_t last = reinterpret_cast<uintptr_t>(b.Row(b.height - 1));
  lo = std::min(first, last);
  hi = std::max(first, last) + 4 * static_cast<uintptr_t>(b.width);
}

// Merged rows kept between destination rows, keyed by source row and sign.
constexpr int kSlots = 8;

struct Slot {
  int32_t row = -1;
  int sign = 0;
  uint32_t* px = nullptr;
};

}  // namespace

void LinearMergeRow(uint32_t* d, const uint32_t* s, const int32_t* i1, const int32_t* i2, const int32_t* t,
                    int32_t n) {
  for (int32_t x = 0; x < n; ++x) d[x] = MixPixel(s[i2[x]], s[i1[x]], static_cast<uint32_t>(t[x]));
}

void LinearBlendRow(uint32_t* d, const LinearBlendArgs& g, int32_t n) {
  for (int32_t x = 0; x < n; ++x) d[x] = PxLinearBlend(g, x);
}

bool LinearByPlan(const Bbi& dst, const Bbi& src, const LinearTaps* cols, float ay,
                  const ScaleRowTable& rows) {
  const int32_t W = dst.width, H = dst.height;
  uintptr_t d0, d1, s0, s1;
  PixelSpan(dst, d0, d1);
  PixelSpan(src, s0, s1);
  if (d0 < s1 && s0 < d1) return false;
  for (int32_t x = 0; x < W; ++x)
    for (float w : cols[x].w)
      if (!UsableWeight(w)) return false;
  for (int32_t y = 0; y < H; ++y) {
    const LinearTaps ty = LinearTapsAt(y, ay);
    for (float w : ty.w)
      if (!UsableWeight(w)) return false;
  }

  // Per side i1, i2, t, a, b; the slots; a zero row; the list of columns
  // planned per row (x) or left to the pixel rule (~x).
  const size_t n = static_cast<size_t>(W);
  void* mem = std::malloc(sizeof(uint32_t) * n * (10 + kSlots + 2));
  if (mem == nullptr) return false;
  uint32_t* words = static_cast<uint32_t*>(mem);
  Side side[2];
  for (int k = 0; k < 2; ++k) {
    uint32_t* base = words + 5 * n * static_cast<size_t>(k);
    side[k] = {reinterpret_cast<int32_t*>(base), reinterpret_cast<int32_t*>(base + n),
               reinterpret_cast<int32_t*>(base + 2 * n), reinterpret_cast<float*>(base + 3 * n),
               reinterpret_cast<float*>(base + 4 * n)};
  }
  Slot slots[kSlots];
  for (int k = 0; k < kSlots; ++k) slots[k].px = words + n * (10 + static_cast<size_t>(k));
  uint32_t* zero = words + n * (10 + kSlots);
  std::memset(zero, 0, sizeof(uint32_t) * n);
  int32_t* odd = reinterpret_cast<int32_t*>(words + n * (11 + kSlots));
  int32_t odd_n = 0;
  for (int32_t x = 0; x < W; ++x) {
    const Plan pos = PlanColumn(cols[x], src.width, 1.0f, x, side[0]);
    const Plan neg = PlanColumn(cols[x], src.width, -1.0f, x, side[1]);
    if (pos == Plan::kFixed && neg == Plan::kFixed) continue;
    if (pos != Plan::kRule && neg != Plan::kRule) {
      odd[odd_n++] = x;
      continue;
    }
    odd[odd_n++] = ~x;
    // Harmless values for the rows, which the pixel rule overwrites.
    for (Side& s : side) s.i1[x] = s.i2[x] = s.t[x] = 0, s.a[x] = s.b[x] = 0.0f;
  }
  // Many such columns: the per-pixel rows do better.
  if (odd_n > W / 4) {
    std::free(mem);
    return false;
  }

  for (int32_t y = 0; y < H; ++y) {
    const LinearTaps ty = LinearTapsAt(y, ay);
    const uint32_t* src_rows[4];
    int32_t want_row[4];
    int want_sign[4];
    LinearBlendArgs g;
    for (int k = 0; k < 4; ++k) {
      const int64_t sy = int64_t{ty.i} - 1 + k;
      src_rows[k] = (sy >= 0 && sy < src.height) ? src.Row(static_cast<int32_t>(sy)) : nullptr;
      const float r = ty.w[k];
      want_sign[k] = src_rows[k] == nullptr ? 0 : (r > 0.0f ? 1 : (r < 0.0f ? -1 : 0));
      want_row[k] = static_cast<int32_t>(sy);
      const Side& s = side[want_sign[k] < 0 ? 1 : 0];
      g.r[k] = want_sign[k] == 0 ? 0.0f : std::fabs(r);
      g.a[k] = s.a;
      g.b[k] = s.b;
      g.c[k] = zero;
    }
    for (int k = 0; k < 4; ++k) {
      if (want_sign[k] == 0) continue;
      Slot* hit = nullptr;
      for (Slot& sl : slots)
        if (sl.row == want_row[k] && sl.sign == want_sign[k]) hit = &sl;
      if (hit == nullptr) {
        // The slot of the lowest source row this row does not use: rows
        // only move down.
        for (Slot& sl : slots) {
          bool used = false;
          for (int j = 0; j < 4; ++j)
            used |= want_sign[j] != 0 && sl.row == want_row[j] && sl.sign == want_sign[j];
          if (!used && (hit == nullptr || sl.row < hit->row)) hit = &sl;
        }
        const Side& s = side[want_sign[k] < 0 ? 1 : 0];
        rows.linear_merge(hit->px, src_rows[k], s.i1, s.i2, s.t, W);
        hit->row = want_row[k];
        hit->sign = want_sign[k];
      }
      g.c[k] = hit->px;
    }
    uint32_t* d = dst.Row(y);
    rows.linear_blend(d, g, W);
    for (int32_t j = 0; j < odd_n; ++j) {
      const int32_t x = odd[j];
      d[x < 0 ? ~x : x] = x < 0 ? LinearPixel(src_rows, ty.w, cols[~x], src.width)
                                : PerRowPixel(src_rows, g, want_sign, side, x);
    }
  }
  std::free(mem);
  return true;
}

}  // namespace tolvo
