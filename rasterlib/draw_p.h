// Drawing primitives: the line stepping rule with its range clip, and the
// exact span of a row where linear edge functions keep a sign. The exports
// in draw.cpp clip every range with these before they loop, so a line or
// triangle far outside the buffer costs nothing.
#pragma once

#include <cstdint>

#include "frame_p.h"

namespace tolvo {

using i128 = __int128;

// Floor and ceiling of a / b for b > 0, in 64 or 128 bits.
template <class T>
inline T FloorDivT(T a, T b) {
  T q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}
inline i128 FloorDiv(i128 a, i128 b) { return FloorDivT<i128>(a, b); }
inline i128 CeilDiv(i128 a, i128 b) { return -FloorDiv(-a, b); }

// Lines of fewer steps than this clip and find their first point in 64
// bits: every product of a step count and a distance stays below 2^62.
constexpr int64_t kNarrowSteps = int64_t{1} << 31;

// The stepping rule of a line from (x1, y1) to (x2, y2): point k (0..n) is
// (x1 + sx * q(k, dx), y1 + sy * q(k, dy)) with q(k, d) = (n/2 + k*d) / n.
struct LineSteps {
  int64_t x1, y1, dx, dy, n, sx, sy;

  LineSteps(int32_t ax, int32_t ay, int32_t bx, int32_t by)
      : x1(ax), y1(ay), dx(bx > ax ? int64_t{bx} - ax : int64_t{ax} - bx),
        dy(by > ay ? int64_t{by} - ay : int64_t{ay} - by), n(dx > dy ? dx : dy),
        sx(ax < bx ? 1 : -1), sy(ay < by ? 1 : -1) {}

  // Narrows [k0, k1] to the points whose coordinates lie in
  // [xlo, xhi] x [ylo, yhi]. False when none is left. Bounds are within
  // 2^40 (every caller's are), so their distances to the ends fit 64 bits.
  bool Clip(int64_t xlo, int64_t xhi, int64_t ylo, int64_t yhi, int64_t& k0, int64_t& k1) const {
    if (n < kNarrowSteps) {
      return ClipAxis<int64_t>(x1, sx, dx, xlo, xhi, k0, k1) &&
             ClipAxis<int64_t>(y1, sy, dy, ylo, yhi, k0, k1);
    }
    return ClipAxis<i128>(x1, sx, dx, xlo, xhi, k0, k1) &&
           ClipAxis<i128>(y1, sy, dy, ylo, yhi, k0, k1);
  }

  // The same clip, always in 128 bits.
  bool ClipWide(int64_t xlo, int64_t xhi, int64_t ylo, int64_t yhi, int64_t& k0,
                int64_t& k1) const {
    return ClipAxis<i128>(x1, sx, dx, xlo, xhi, k0, k1) &&
           ClipAxis<i128>(y1, sy, dy, ylo, yhi, k0, k1);
  }

 private:
  template <class T>
  bool ClipAxis(int64_t start, int64_t s, int64_t d, int64_t lo, int64_t hi, int64_t& k0,
                int64_t& k1) const {
    // Range of q with start + s * q in [lo, hi], q in [0, d].
    T qlo = s > 0 ? T{lo} - start : T{start} - hi;
    T qhi = s > 0 ? T{hi} - start : T{start} - lo;
    if (qlo < 0) qlo = 0;
    if (qhi > d) qhi = d;
    if (qlo > qhi) return false;
    if (n == 0) return k0 <= k1;  // the single point has q = 0, inside
    const T h = n / 2;
    if (d == 0) {
      // q is 0 at every point.
      return qlo == 0 && k0 <= k1;
    }
    const T kmin = -FloorDivT<T>(h - qlo * n, d);  // ceil((qlo n - h) / d)
    const T kmax = FloorDivT<T>((qhi + 1) * n - h - 1, d);
    if (kmin > k0) k0 = static_cast<int64_t>(kmin < T{k1} + 1 ? kmin : T{k1} + 1);
    if (kmax < k1) k1 = static_cast<int64_t>(kmax > T{k0} - 1 ? kmax : T{k0} - 1);
    return k0 <= k1;
  }
};

// Walks the points of a line from point k on, one step at a time.
struct LineWalker {
  int64_t x, y;      // current point
  int64_t ex, ey;    // errors, 0..n-1
  int64_t dx, dy, n, sx, sy;

  LineWalker(const LineSteps& l, int64_t k, bool wide = false)
      : dx(l.dx), dy(l.dy), n(l.n), sx(l.sx), sy(l.sy) {
    if (n == 0) {
      x = l.x1, y = l.y1, ex = ey = 0;
      return;
    }
    if (n < kNarrowSteps && !wide) {
      // k <= n: every product below 2^62.
      const int64_t h = n / 2;
      const int64_t tx = h + k * dx, ty = h + k * dy;
      if (k <= 1) {
        // h + k d < 2 n: each quotient is 0 or 1, no division needed.
        const int64_t qx = tx >= n ? 1 : 0, qy = ty >= n ? 1 : 0;
        x = l.x1 + sx * qx, y = l.y1 + sy * qy;
        ex = tx - qx * n, ey = ty - qy * n;
        return;
      }
      x = l.x1 + sx * (tx / n);
      y = l.y1 + sy * (ty / n);
      ex = tx % n;
      ey = ty % n;
      return;
    }
    const i128 h = n / 2;
    const i128 tx = h + i128{k} * dx, ty = h + i128{k} * dy;
    x = l.x1 + sx * static_cast<int64_t>(tx / n);
    y = l.y1 + sy * static_cast<int64_t>(ty / n);
    ex = static_cast<int64_t>(tx % n);
    ey = static_cast<int64_t>(ty % n);
  }
  void Next() {
    ex += dx;
    if (ex >= n) ex -= n, x += sx;
    ey += dy;
    if (ey >= n) ey -= n, y += sy;
  }
};

// Columns x of a row where p*x + q >= 0, intersected into [lo, hi].
inline void NonNegativeRange(i128 p, i128 q, i128& lo, i128& hi) {
  if (p == 0) {
    if (q < 0) lo = hi + 1;
    return;
  }
  if (p > 0) {
    const i128 m = CeilDiv(-q, p);
    if (m > lo) lo = m;
  } else {
    const i128 m = FloorDiv(q, -p);
    if (m < hi) hi = m;
  }
}

// The anti-aliased line with a bound on the steps simulated one by one
// before the first visible step (the export uses 2^22).
int32_t DrawAlphaLineImpl(void* Dst, const void* Src, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2, int64_t max_simulated);

}  // namespace tolvo
