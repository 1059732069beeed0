// Drawing primitives into one BBI: lines, gap fill, thickening, triangles,
// anti-aliased and colour-ramp lines, filled and gradient rectangles and
// the palette-driven gradient boxes.
#include <algorithm>
#include <cmath>

#include "buffer_p.h"
#include "draw_p.h"

namespace tolvo {
namespace {

constexpr float kInv255 = 0.003921568859368563f;


uint32_t ByteOf(uint32_t p, int k) { return (p >> (8 * k)) & 0xFFu; }

// Per byte (a x (256 - w) + b x w) >> 8, w in 0..256.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) { return MixPixel(b, a, w); }

// trunc(clamp(v, 0, 1) x 256).
uint32_t Weight256(double v) {
  if (!(v > 0)) return 0;
  if (v > 1) v = 1;
  return static_cast<uint32_t>(v * 256.0);
}

// True when the point lies inside the buffer.
bool Inside(const Bbi& b, int32_t x, int32_t y) {
  return x >= 0 && x < b.width && y >= 0 && y < b.height;
}

// Narrows [k0, k1] to the points of the stepping rule inside the buffer.
// A line with both ends inside has every point inside: the clip is
// skipped.
bool ClipToBuffer(const Bbi& b, const LineSteps& l, int32_t x1, int32_t y1, int32_t x2,
                  int32_t y2, int64_t& k0, int64_t& k1) {
  if (k0 > k1) return false;
  if (Inside(b, x1, y1) && Inside(b, x2, y2)) return true;
  return l.Clip(0, int64_t{b.width} - 1, 0, int64_t{b.height} - 1, k0, k1);
}

// The points first..n of the stepping rule that lie inside the buffer, in
// order; f(x, y) is called for each.
template <class F>
void ForLinePoints(const Bbi& b, const LineSteps& l, int32_t x1, int32_t y1, int32_t x2,
                   int32_t y2, int64_t first, F f) {
  int64_t k0 = first, k1 = l.n;
  if (!ClipToBuffer(b, l, x1, y1, x2, y2, k0, k1)) return;
  LineWalker w(l, k0);
  for (int64_t k = k0; k <= k1; ++k) {
    f(static_cast<int32_t>(w.x), static_cast<int32_t>(w.y), k);
    w.Next();
  }
}

// put(pixel) for the points k0..k1 (all inside the buffer): the walk
// steps a byte offset, along the longer axis at every point and along
// the shorter one when its error passes n.
template <class Put>
void WalkPixels(const Bbi& b, const LineSteps& l, int64_t k0, int64_t k1, Put put) {
  const LineWalker w(l, k0);
  intptr_t at = static_cast<intptr_t>(w.y) * b.xlen + static_cast<intptr_t>(w.x) * 4;
  if (l.n == 0) {
    for (int64_t k = k0; k <= k1; ++k) put(reinterpret_cast<uint32_t*>(b.pict + at));
    return;
  }
  const intptr_t xstep = l.sx * 4, ystep = l.sy * static_cast<intptr_t>(b.xlen);
  const bool xmajor = l.dx == l.n;
  const intptr_t major = xmajor ? xstep : ystep, minor = xmajor ? ystep : xstep;
  const int64_t d = xmajor ? l.dy : l.dx, n = l.n;
  int64_t e = xmajor ? w.ey : w.ex;
  for (int64_t k = k0;; ++k) {
    put(reinterpret_cast<uint32_t*>(b.pict + at));
    if (k == k1) break;
    // Without a branch: the minor steps follow the slope, no pattern a
    // predictor learns.
    e += d;
    const int64_t carry = e >= n ? 1 : 0;
    at += major + (minor & -static_cast<intptr_t>(carry));
    e -= n & -carry;
  }
}

// A palette image with at least minW x minH pixels.
bool ReadPalette(const void* src, int32_t minW, int32_t minH, Bbi& s) {
  return ReadBbi(src, s) && s.width >= minW && s.height >= minH;
}

// Clips a one-buffer rectangle to the buffer; false when nothing is left.
bool ClipFill(const Bbi& b, int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  int32_t ox = 0, oy = 0;
  return ClipRect(b.width, b.height, x, y, w, h, ox, oy) == 0;
}

// Columns of the box from a to b (either order) that lie in 0..limit-1.
bool BoxRange(int32_t a, int32_t b, int32_t limit, int32_t& lo, int32_t& hi) {
  const int64_t l = std::max<int64_t>(std::min(a, b), 0);
  const int64_t h = std::min<int64_t>(std::max(a, b), int64_t{limit} - 1);
  if (l > h) return false;
  lo = static_cast<int32_t>(l), hi = static_cast<int32_t>(h);
  return true;
}

// Fraction of the way from a to b at v, 0 when the ends are equal.
double Fraction(int32_t v, int32_t a, int32_t b) {
  if (a == b) return 0.0;
  return static_cast<double>(int64_t{v} - a) / static_cast<double>(int64_t{b} - a);
}
float FractionF(int32_t v, int32_t a, int32_t b) {
  if (a == b) return 0.0f;
  return static_cast<float>(int64_t{v} - a) / static_cast<float>(int64_t{b} - a);
}

// The pixels of a palette box in the visiting order (rows from y1 toward
// y2, columns from x1 toward x2), only those inside the buffer.
template <class RowF, class PixF>
void ForBox(const Bbi& d, int32_t x1, int32_t y1, int32_t x2, int32_t y2, RowF row, PixF pix) {
  int32_t xl, xh, yl, yh;
  if (!BoxRange(x1, x2, d.width, xl, xh) || !BoxRange(y1, y2, d.height, yl, yh)) return;
  const bool xup = x1 <= x2, yup = y1 <= y2;
  for (int32_t j = 0; j <= yh - yl; ++j) {
    const int32_t y = yup ? yl + j : yh - j;
    row(y);
    uint32_t* r = d.Row(y);
    for (int32_t i = 0; i <= xh - xl; ++i) {
      const int32_t x = xup ? xl + i : xh - i;
      r[x] = pix(x, y);
    }
  }
}

// Fills columns [lo, hi] of row y by masked write.
template <class T>
void FillSpan(const BufferRowTable& rows, const Bbi& b, int32_t y, T lo, T hi, uint32_t mask,
              uint32_t color) {
  if (lo < 0) lo = 0;
  if (hi > b.width - 1) hi = b.width - 1;
  if (lo > hi) return;
  uint32_t* r = b.Row(y) + static_cast<int32_t>(lo);
  const size_t n = static_cast<size_t>(hi - lo + 1);
  if (mask == 0) {
    rows.fill(r, n, color);
  } else {
    rows.fill_masked(r, n, color, mask);
  }
}

// The columns where a x + b(y) >= 0, row after row: b grows by s a row,
// and floor(b / |a|) is stepped with its remainder instead of divided
// again for every row (with |a| taken as 1 when a == 0, q is b itself).
// T holds every value b takes.
template <class T>
struct RowCondition {
  T a = 0;
  T d = 1, q = 0, r = 0;   // b = q d + r, 0 <= r < d = |a| (1 when a == 0)
  T sq = 0, sr = 0;        // s = sq d + sr, 0 <= sr < d

  RowCondition(T a_, T b0, T s) : a(a_) {
    d = a > 0 ? a : (a < 0 ? -a : 1);
    q = FloorDivT<T>(b0, d);
    r = b0 - q * d;
    sq = FloorDivT<T>(s, d);
    sr = s - sq * d;
  }
  // Intersects [lo, hi] with this row's columns (NonNegativeRange).
  void Clip(T& lo, T& hi) const {
    if (a == 0) {
      if (q < 0) lo = hi + 1;
    } else if (a > 0) {
      if (-q > lo) lo = -q;  // ceil(-b / a)
    } else if (q < hi) {
      hi = q;  // floor(b / -a)
    }
  }
  void Next() {
    // Without a branch: the carry follows no pattern a predictor learns.
    r += sr;
    const T carry = r >= d ? 1 : 0;
    q += sq + carry;
    r -= d & -carry;
  }
};

// Fills, row by row over [top, bottom] x [left, right], the columns where
// the three edges a -> b, as a x + b(y) with b(y) = q + ex (y - top),
// give sign * E - bias >= 0. T holds every value the edges take there.
template <class T>
void FillEdgeSpans(const Bbi& b, int64_t left, int64_t right, int64_t top, int64_t bottom,
                   const int32_t pt[6], int sign, const int bias[3], uint32_t mask,
                   uint32_t color) {
  const BufferRowTable& rows = ActiveBufferRows();
  auto edge = [&](int i, int j, int k) {
    const int32_t ax = pt[2 * i], ay = pt[2 * i + 1], bx = pt[2 * j], by = pt[2 * j + 1];
    const T ex = T{bx} - ax, ey = T{by} - ay;
    const T p = -ey, q = ex * (T{top} - ay) + ey * ax;
    return RowCondition<T>(sign * p, sign * q - bias[k], sign * ex);
  };
  RowCondition<T> c[3] = {edge(0, 1, 0), edge(1, 2, 1), edge(2, 0, 2)};
  for (int64_t yy = top; yy <= bottom; ++yy) {
    T lo = left, hi = right;
    for (RowCondition<T>& k : c) k.Clip(lo, hi);
    FillSpan<T>(rows, b, static_cast<int32_t>(yy), lo, hi, mask, color);
    for (RowCondition<T>& k : c) k.Next();
  }
}

// Fills the pixels of the triangle's clamped bounding box where the three
// edge functions E = (bx - ax)(y - ay) - (by - ay)(x - ax) all have one
// sign: all > 0 or all < 0; for the closed form E12 > 0, E23 >= 0,
// E31 >= 0 or all three <= 0.
void FillTriangle(const Bbi& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                  int32_t y3, bool closed, uint32_t mask, uint32_t color) {
  if (b.width == 0 || b.height == 0) return;
  const int64_t left = std::max<int64_t>(std::min({x1, x2, x3}), 0);
  const int64_t right = std::min<int64_t>(std::max({x1, x2, x3}), b.width - 1);
  const int64_t top = std::max<int64_t>(std::min({y1, y2, y3}), 0);
  const int64_t bottom = std::min<int64_t>(std::max({y1, y2, y3}), b.height - 1);
  if (left > right || top > bottom) return;
  // The three edge functions sum to the same value S everywhere (twice
  // the signed area): all > 0 needs S > 0, all < 0 needs S < 0 and all
  // <= 0 needs S <= 0, so one set of spans at most can fill.
  const i128 S = (i128{x3} - x2) * (i128{y1} - y2) - (i128{y3} - y2) * (i128{x1} - x2);
  const int c = closed ? 0 : 1;
  int sign;
  int bias[3];
  if (S > 0) {
    sign = 1, bias[0] = 1, bias[1] = c, bias[2] = c;
  } else if (S < 0 || closed) {
    sign = -1, bias[0] = c, bias[1] = c, bias[2] = c;
  } else {
    return;
  }
  const int32_t pt[6] = {x1, y1, x2, y2, x3, y3};
  // Coordinates within 2^29 keep every edge value below 2^61.
  constexpr int32_t kNarrow = int32_t{1} << 29;
  bool narrow = true;
  for (int32_t v : pt) narrow = narrow && v >= -kNarrow && v <= kNarrow;
  if (narrow) {
    FillEdgeSpans<int64_t>(b, left, right, top, bottom, pt, sign, bias, mask, color);
  } else {
    FillEdgeSpans<i128>(b, left, right, top, bottom, pt, sign, bias, mask, color);
  }
}

// Column of a palette row for a fraction 0..1 of the way: trunc(f x (w - 1)),
// kept inside the row.
int32_t PaletteColumn(double f, int32_t w) {
  double c = f * static_cast<double>(w - 1);
  if (!(c > 0)) return 0;
  if (c >= w - 1) return w - 1;
  return static_cast<int32_t>(c);
}

// A box whose pixels mix, byte by byte, the palette's first row at the
// column's fraction with its second row at the row's fraction.
template <class MixByte>
int32_t LineBox(void* Dst, const void* Src, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                MixByte mix) {
  Bbi d, s;
  if (!ReadBbi(Dst, d) || !ReadPalette(Src, 2, 2, s)) return 1;
  uint32_t Y = 0;
  ForBox(
      d, x1, y1, x2, y2, [&](int32_t y) { Y = s.At(PaletteColumn(Fraction(y, y1, y2), s.width), 1); },
      [&](int32_t x, int32_t) {
        const uint32_t X = s.At(PaletteColumn(Fraction(x, x1, x2), s.width), 0);
        uint32_t p = 0;
        for (int b = 0; b < 4; ++b) p |= mix(ByteOf(X, b), ByteOf(Y, b)) << (8 * b);
        return p;
      });
  return 0;
}

}  // namespace

// The accumulators of the anti-aliased line after `steps` steps. Steps are
// taken one by one up to max_simulated; beyond that the sums are formed at
// once in units of 2^-60, which gives the step-by-step values whenever
// those are exact in double precision (every e of 2^-29 or more).
void AlphaLineAdvance(double& bc, double& tc, int64_t& wb, int64_t& wt, float e, int64_t steps,
                      int64_t max_simulated) {
  if (steps <= max_simulated) {
    for (int64_t i = 0; i < steps; ++i) {
      bc -= e;
      if (bc < 0) bc += 1, ++wb;
      tc += e;
      if (tc > 1) tc -= 1, ++wt;
    }
    return;
  }
  // e >= 2^-33 for any line of up to 2^32 steps, and tc a float product:
  // both are whole multiples of 2^-60.
  const double unit = std::ldexp(1.0, 60);
  const i128 one = i128{1} << 60;
  const i128 E = static_cast<i128>(static_cast<double>(e) * unit);
  const i128 B = static_cast<i128>(bc * unit) - E * steps;  // before the wraps
  const i128 T = static_cast<i128>(tc * unit) + E * steps;
  const i128 bw = B < 0 ? CeilDiv(-B, one) : 0;
  const i128 tw = T > one ? CeilDiv(T - one, one) : 0;
  bc = static_cast<double>(B + bw * one) / unit;
  tc = static_cast<double>(T - tw * one) / unit;
  wb += static_cast<int64_t>(bw);
  wt += static_cast<int64_t>(tw);
}

int32_t DrawAlphaLineImpl(void* Dst, const void* Src, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2, int64_t max_simulated) {
  Bbi d, s;
  if (!ReadBbi(Dst, d) || !ReadPalette(Src, 2, 1, s)) return 1;
  if (x1 == x2 && y1 == y2) return 0;
  const uint32_t c1 = s.At(0, 0), c2 = s.At(1, 0);
  const int64_t adx = std::abs(int64_t{x2} - x1), ady = std::abs(int64_t{y2} - y1);
  const bool xmajor = adx > ady;
  const int64_t n = xmajor ? adx : ady, m = xmajor ? ady : adx;
  int64_t ma = xmajor ? x1 : y1, mi = xmajor ? y1 : x1;   // start
  int64_t mb = xmajor ? x2 : y2, mib = xmajor ? y2 : x2;  // end
  uint32_t cs = c1, ce = c2;
  if (mb < ma) std::swap(ma, mb), std::swap(mi, mib), std::swap(cs, ce);
  const int64_t l = mib < mi ? -1 : 1;
  const float t0 = static_cast<float>(m) / static_cast<float>(n) * 0.5f;
  const float e = (static_cast<float>(m) - t0) / static_cast<float>(n);
  double bc = 1.0, tc = static_cast<double>(t0) * 0.5;
  int64_t wb = 0, wt = 0;
  const int64_t major_limit = xmajor ? d.width : d.height;
  const int64_t minor_limit = xmajor ? d.height : d.width;
  // Steps whose major coordinate lies inside the buffer.
  const int64_t i0 = std::max<int64_t>(0, -ma);
  const int64_t i1 = std::min<int64_t>(n, major_limit - 1 - ma);
  if (i0 > i1) return 0;
  AlphaLineAdvance(bc, tc, wb, wt, e, i0, max_simulated);
  auto at = [&](int64_t major, int64_t minor) -> uint32_t& {
    return xmajor ? d.At(static_cast<int32_t>(major), static_cast<int32_t>(minor))
                  : d.At(static_cast<int32_t>(minor), static_cast<int32_t>(major));
  };
  for (int64_t i = i0; i <= i1; ++i) {
    const int64_t major = ma + i;
    const int64_t p1 = mi + wb * l, p2 = mi + l + wt * l;
    if (p1 >= 0 && p1 < minor_limit && p2 >= 0 && p2 < minor_limit) {
      float r = static_cast<float>(i) / static_cast<float>(n);
      r = std::clamp(r, 0.0f, 1.0f);
      const uint32_t N = static_cast<uint32_t>(r * 256.0f);
      const uint32_t P = Mix(cs, ce, N);
      const float alpha = static_cast<float>(P >> 24) * kInv255;
      uint32_t& q1 = at(major, p1);
      q1 = Mix(q1, P, Weight256(alpha * bc));
      uint32_t& q2 = at(major, p2);
      q2 = Mix(q2, P, Weight256(alpha * tc));
      if (wt == wb + 1) {
        uint32_t& q3 = at(major, mi + l + wb * l);
        q3 = Mix(q3, P, Weight256(alpha));
      }
    }
    bc -= e;
    if (bc < 0) bc += 1, ++wb;
    tc += e;
    if (tc > 1) tc -= 1, ++wt;
  }
  return 0;
}

}  // namespace tolvo

using namespace tolvo;

extern "C" {

TOLVO_API int32_t BBIDrawLine(void* Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              uint32_t DstMask, uint32_t color) {
  Bbi d;
  if (!ReadBbi(Dst, d)) return 1;
  const LineSteps l(x1, y1, x2, y2);
  // Points 1..n; the end point is written again, which only matters when
  // n = 0 (the masked write gives the same pixel twice).
  int64_t k0 = l.n == 0 ? 0 : 1, k1 = l.n;
  if (!ClipToBuffer(d, l, x1, y1, x2, y2, k0, k1)) return 0;
  if (DstMask == 0) {
    WalkPixels(d, l, k0, k1, [color](uint32_t* p) { *p = color; });
  } else {
    WalkPixels(d, l, k0, k1, [color, DstMask](uint32_t* p) { *p = MaskedWrite(color, *p, DstMask); });
  }
  return 0;
}

TOLVO_API int32_t BBIDotThick(void* Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              uint32_t DstMask, uint32_t color) {
  Bbi d;
  if (!ReadBbi(Dst, d)) return 1;
  const LineSteps l(x1, y1, x2, y2);
  ForLinePoints(d, l, x1, y1, x2, y2, 1, [&](int32_t x, int32_t y, int64_t) {
    int count = 0;
    if (x > 0 && d.At(x - 1, y) == color) ++count;
    if (x + 1 < d.width && d.At(x + 1, y) == color) ++count;
    if (y > 0 && d.At(x, y - 1) == color) ++count;
    if (y + 1 < d.height && d.At(x, y + 1) == color) ++count;
    if (count >= 3) {
      uint32_t& p = d.At(x, y);
      p = MaskedWrite(color, p, DstMask);
    }
  });
  return 0;
}

TOLVO_API int32_t BBILineThick(void* Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               uint32_t DstMask, uint32_t color, int32_t Size) {
  Bbi d;
  if (!ReadBbi(Dst, d)) return 1;
  if (Size < 1 || d.xlen != 4 * d.width) return 1;
  const LineSteps l(x1, y1, x2, y2);
  if (l.n == 0) return 0;
  int64_t k0 = 1, k1 = l.n;
  // A point reaches pixels up to Size away along its arms. Points further
  // out than a few buffer sizes only repeat the writes of the nearer ones
  // (each scan adds pixels of the colour, and nearer points write a
  // superset), so the walk starts within that distance.
  const int64_t reach = std::min<int64_t>(Size, 4 * (int64_t{d.width} + d.height) + 4);
  if (!l.Clip(-reach, int64_t{d.width} - 1 + reach, -reach, int64_t{d.height} - 1 + reach, k0,
              k1)) {
    return 0;
  }
  const int64_t size = Size;
  // One arm from the point (X, Y) in direction (ux, uy): j = Size..1 from
  // the far end inward, only the j whose pixel is inside.
  auto arm = [&](int64_t X, int64_t Y, int ux, int uy) {
    int64_t jlo = 1, jhi = size;
    auto bound = [&](int64_t c, int u, int64_t limit) {
      if (u == 0) {
        if (c < 0 || c >= limit) jlo = jhi + 1;
      } else if (u > 0) {  // c + j in [0, limit)
        jlo = std::max(jlo, -c);
        jhi = std::min(jhi, limit - 1 - c);
      } else {  // c - j in [0, limit)
        jlo = std::max(jlo, c - (limit - 1));
        jhi = std::min(jhi, c);
      }
    };
    bound(X, ux, d.width);
    bound(Y, uy, d.height);
    int64_t found = 0;  // F
    for (int64_t j = jhi; j >= jlo; --j) {
      uint32_t& p = d.At(static_cast<int32_t>(X + ux * j), static_cast<int32_t>(Y + uy * j));
      if (p == color) found = size + 1 - j;
      if (found >= j) p = MaskedWrite(color, p, DstMask);
    }
  };
  // The same arm for a point at least Size away from every edge: no
  // bound, the pixels stepped by pointer.
  auto arm_inside = [&](uint32_t* c, intptr_t step) {
    int64_t found = 0;
    uint32_t* p = c + size * step;
    for (int64_t j = size; j >= 1; --j, p -= step) {
      if (*p == color) found = size + 1 - j;
      if (found >= j) *p = MaskedWrite(color, *p, DstMask);
    }
  };
  const intptr_t stride = d.xlen / 4;
  LineWalker w(l, k0);
  for (int64_t k = k0; k <= k1; ++k) {
    if (w.x >= size && w.x < d.width - size && w.y >= size && w.y < d.height - size) {
      uint32_t* c = d.Row(static_cast<int32_t>(w.y)) + w.x;
      arm_inside(c, 1);
      arm_inside(c, -1);
      arm_inside(c, stride);
      arm_inside(c, -stride);
    } else {
      arm(w.x, w.y, 1, 0);
      arm(w.x, w.y, -1, 0);
      arm(w.x, w.y, 0, 1);
      arm(w.x, w.y, 0, -1);
    }
    w.Next();
  }
  return 0;
}

TOLVO_API int32_t BBIDrawTriangle(void* Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  int32_t x3, int32_t y3, uint32_t DstMask, uint32_t color) {
  Bbi d;
  if (!ReadBbi(Dst, d)) return 1;
  FillTriangle(d, x1, y1, x2, y2, x3, y3, false, DstMask, color);
  return 0;
}

TOLVO_API int32_t BBIDrawTriangleA(void* Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                   int32_t x3, int32_t y3, uint32_t DstMask, uint32_t color) {
  Bbi d;
  if (!ReadBbi(Dst, d)) return 1;
  FillTriangle(d, x1, y1, x2, y2, x3, y3, true, DstMask, color);
  return 0;
}

TOLVO_API int32_t BBIDrawAlphaLine(void* Dst, const void* Src, int32_t x1, int32_t y1,
                                   int32_t x2, int32_t y2) {
  return DrawAlphaLineImpl(Dst, Src, x1, y1, x2, y2, int64_t{1} << 22);
}

TOLVO_API int32_t BBIDrawGradationLine(void* Dst, const void* Src, int32_t x1, int32_t y1,
                                       int32_t x2, int32_t y2) {
  Bbi d, s;
  if (!ReadBbi(Dst, d) || !ReadPalette(Src, 2, 1, s)) return 1;
  const uint32_t a = s.At(0, 0), b = s.At(1, 0);
  const LineSteps l(x1, y1, x2, y2);
  ForLinePoints(d, l, x1, y1, x2, y2, 0, [&](int32_t x, int32_t y, int64_t k) {
    const float f = l.n == 0 ? 0.0f : static_cast<float>(k) / static_cast<float>(l.n);
    const float g = 1.0f - f;
    uint32_t p = 0;
    for (int c = 0; c < 4; ++c) {
      const float v = static_cast<float>(ByteOf(b, c)) * f + static_cast<float>(ByteOf(a, c)) * g;
      p |= static_cast<uint32_t>(v) << (8 * c);
    }
    d.At(x, y) = p;
  });
  return 0;
}

TOLVO_API int32_t BBIDrawColorFill(void* Dst, int32_t x, int32_t y, int32_t Width,
                                   int32_t Height, uint32_t DstMask, uint32_t color) {
  Bbi d;
  if (!ReadBbi(Dst, d) || !ClipFill(d, x, y, Width, Height)) return 1;
  if (DstMask == 0xFFFFFFFFu) return 0;  // every bit kept
  const BufferRowTable& rows = ActiveBufferRows();
  const size_t n = static_cast<size_t>(Width);
  if (d.xlen == 4 * d.width && x == 0 && Width == d.width) {
    // Whole rows: one run.
    const size_t all = n * static_cast<size_t>(Height);
    if (DstMask == 0) {
      rows.fill(d.Row(y), all, color);
    } else {
      rows.fill_masked(d.Row(y), all, color, DstMask);
    }
    return 0;
  }
  for (int32_t j = 0; j < Height; ++j) {
    if (DstMask == 0) {
      rows.fill(d.Row(y + j) + x, n, color);
    } else {
      rows.fill_masked(d.Row(y + j) + x, n, color, DstMask);
    }
  }
  return 0;
}

TOLVO_API int32_t BBIDrawColorTile(void* Dst, int32_t x, int32_t y, int32_t Width,
                                   int32_t Height, uint32_t DstMask, int32_t TileWidth,
                                   int32_t TileHeight, uint32_t color1, uint32_t color2,
                                   uint32_t color3, uint32_t color4) {
  Bbi d;
  if (!ReadBbi(Dst, d) || !ClipFill(d, x, y, Width, Height)) return 1;
  const int32_t tw = std::max(TileWidth, 1), th = std::max(TileHeight, 1);
  const uint32_t colors[4] = {color1, color2, color3, color4};
  const BufferRowTable& rows = ActiveBufferRows();
  for (int32_t j = 0; j < Height; ++j) {
    const int32_t Y = y + j;
    const int row = (Y / th) % 2;
    uint32_t* r = d.Row(Y);
    // Runs of one tile column each.
    int32_t X = x;
    const int32_t end = x + Width;
    while (X < end) {
      const int32_t run_end =
          static_cast<int32_t>(std::min<int64_t>(end, (int64_t{X} / tw + 1) * tw));
      const uint32_t c = colors[row * 2 + (X / tw) % 2];
      rows.fill_masked(r + X, static_cast<size_t>(run_end - X), c, DstMask);
      X = run_end;
    }
  }
  return 0;
}

TOLVO_API int32_t BBIDrawBox(void* Dst, int32_t x, int32_t y, int32_t Width, int32_t Height,
                             uint32_t DstMask, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4) {
  Bbi d;
  if (!ReadBbi(Dst, d)) return 1;
  int32_t u = 0, v = 0, uw = d.width, vh = d.height;
  if (ClipScaledPair(d, d, x, y, Width, Height, u, v, uw, vh) != 0) return 1;
  if (Width <= 0 || Height <= 0) return 1;
  if (x < 0 || y < 0 || int64_t{x} + Width > d.width || int64_t{y} + Height > d.height) return 1;
  const float W = static_cast<float>(d.width), H = static_cast<float>(d.height);
  const float fx0 = static_cast<float>(u) / W, fx1 = static_cast<float>(int64_t{u} + uw) / W;
  const float fy0 = static_cast<float>(v) / H, fy1 = static_cast<float>(int64_t{v} + vh) / H;
  auto k256 = [](float f) { return Weight256(static_cast<double>(f)); };
  auto frac = [](int32_t i, int32_t count, float f0, float f1) {
    const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
    return (1.0f - t) * f0 + t * f1;
  };
  for (int32_t r = 0; r < Height; ++r) {
    const uint32_t ky = k256(frac(r, Height, fy0, fy1));
    const uint32_t L = Mix(c1, c3, ky), R = Mix(c2, c4, ky);
    uint32_t* row = d.Row(y + r) + x;
    for (int32_t q = 0; q < Width; ++q) {
      const uint32_t kx = k256(frac(q, Width, fx0, fx1));
      row[q] = MaskedWrite(Mix(L, R, kx), row[q], DstMask);
    }
  }
  return 0;
}

TOLVO_API int32_t BBIDrawGradationBox(void* Dst, const void* Src, int32_t x1, int32_t y1,
                                      int32_t x2, int32_t y2) {
  Bbi d, s;
  if (!ReadBbi(Dst, d) || !ReadPalette(Src, 2, 2, s)) return 1;
  float c[4][4];  // corner, byte
  const uint32_t corners[4] = {s.At(0, 0), s.At(1, 0), s.At(0, 1), s.At(1, 1)};
  for (int k = 0; k < 4; ++k)
    for (int b = 0; b < 4; ++b) c[k][b] = static_cast<float>(ByteOf(corners[k], b));
  float left[4], right[4];
  ForBox(
      d, x1, y1, x2, y2,
      [&](int32_t y) {
        const float fy = FractionF(y, y1, y2);
        for (int b = 0; b < 4; ++b) {
          left[b] = (1.0f - fy) * c[0][b] + fy * c[2][b];
          right[b] = (1.0f - fy) * c[1][b] + fy * c[3][b];
        }
      },
      [&](int32_t x, int32_t) {
        const float fx = FractionF(x, x1, x2);
        uint32_t p = 0;
        for (int b = 0; b < 4; ++b) {
          p |= static_cast<uint32_t>((1.0f - fx) * left[b] + fx * right[b]) << (8 * b);
        }
        return p;
      });
  return 0;
}

TOLVO_API int32_t BBIDrawMultiplyLineBox(void* Dst, const void* Src, int32_t x1, int32_t y1,
                                         int32_t x2, int32_t y2) {
  return LineBox(Dst, Src, x1, y1, x2, y2,
                 [](uint32_t a, uint32_t b) -> uint32_t { return a * b / 255; });
}

TOLVO_API int32_t BBIDrawExclusiveLineBox(void* Dst, const void* Src, int32_t x1, int32_t y1,
                                          int32_t x2, int32_t y2) {
  return LineBox(Dst, Src, x1, y1, x2, y2, [](uint32_t a, uint32_t b) -> uint32_t {
    const uint32_t sum = a + b;
    return sum < 256 ? sum : 510 - sum;
  });
}

TOLVO_API int32_t BBIDrawLineCircle(void* Dst, const void* Src, int32_t x1, int32_t y1,
                                    int32_t x2, int32_t y2) {
  Bbi d, s;
  if (!ReadBbi(Dst, d) || !ReadPalette(Src, 2, 1, s)) return 1;
  double v2 = 0;
  ForBox(
      d, x1, y1, x2, y2,
      [&](int32_t y) {
        const float v = static_cast<float>(2.0 * Fraction(y, y1, y2) - 1.0);
        v2 = static_cast<double>(v) * static_cast<double>(v);
      },
      [&](int32_t x, int32_t y) {
        const double u = 2.0 * Fraction(x, x1, x2) - 1.0;
        const double rho = std::sqrt(u * u + v2);
        if (!(rho <= 1.0)) return d.At(x, y);
        return s.At(PaletteColumn(1.0 - rho, s.width), 0);
      });
  return 0;
}

TOLVO_API int32_t BBIDrawPolaCircle(void* Dst, const void* Src, int32_t x1, int32_t y1,
                                    int32_t x2, int32_t y2) {
  Bbi d, s;
  if (!ReadBbi(Dst, d) || !ReadPalette(Src, 2, 2, s)) return 1;
  float v = 0, v2 = 0;
  ForBox(
      d, x1, y1, x2, y2,
      [&](int32_t y) {
        v = static_cast<float>(2.0 * Fraction(y, y1, y2) - 1.0);
        v2 = v * v;
      },
      [&](int32_t x, int32_t y) {
        const double u = 2.0 * Fraction(x, x1, x2) - 1.0;
        const double rho = std::sqrt(u * u + static_cast<double>(v2));
        if (!(rho <= 1.0)) return d.At(x, y);
        double a;
        if (v < 0) {
          a = std::atan(u / static_cast<double>(v)) * 0.159154976 + 0.25;
        } else if (v > 0) {
          a = std::atan(u / static_cast<double>(v)) * 0.159154976 + 0.75;
        } else {
          a = u < 0 ? 0.5 : 0.0;
        }
        double rowf = a * static_cast<double>(s.height);
        int32_t row = rowf > 0 ? static_cast<int32_t>(std::min(rowf, 1e9)) : 0;
        row = std::min(row, s.height - 1);  // a can round up to 1
        return s.At(PaletteColumn(1.0 - rho, s.width), row);
      });
  return 0;
}

}  // extern "C"
