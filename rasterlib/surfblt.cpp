// Surface blitter: GrLiBlt carries a rectangle of a 16-bit or 32-bit
// surface into a rectangle of another, stretched, by one of nine modes;
// TrimRgn clips a blit to a region. Also the walks GrLiBlt32 shares.
//
// Every written pixel is tested against both surfaces, and each walk only
// visits the part of its destination rectangle that lies in the surface,
// so rectangles reaching far outside cost no more than the surface.
#include <algorithm>

#include "surfblt_p.h"
#include "tolvo.h"

namespace tolvo {
namespace {

using i128 = __int128;

// Position of a running-box reader after n advances from s1: each advance
// first moves on by whole denominators E, then adds the step t.
struct Reader {
  int64_t pos = 0;
  int64_t err = 0;

  void Advance(int64_t E, int64_t t) {
    if (err >= E) {
      const int64_t k = err / E;
      pos += k;
      err -= k * E;
    }
    err += t;
  }
};

Reader ReaderAfter(int64_t s1, int64_t n, int64_t E, int64_t t) {
  if (n <= 0) return {s1, 0};
  const auto k = static_cast<int64_t>(static_cast<i128>(n - 1) * t / E);
  return {s1 + k, static_cast<int64_t>(static_cast<i128>(n) * t - static_cast<i128>(k) * E)};
}

struct Sums {
  uint32_t r = 0, g = 0, b = 0;
  void Add(uint32_t p, const Channels& m) {
    r += p & m.r;
    g += p & m.g;
    b += p & m.b;
  }
  void Sub(uint32_t p, const Channels& m) {
    r -= p & m.r;
    g -= p & m.g;
    b -= p & m.b;
  }
};

// One line of a running box average. Positions along the line: source
// s1.., destination d1..d2; read(p) and write(p, v) reach the surfaces.
template <class Read, class Write>
void BoxLine(int64_t d1, int64_t d2, int64_t s1, int64_t E, int64_t t, int64_t B,
             int64_t src_len, int64_t dst_len, bool pair_needs_first, const Channels& m,
             Read read, Write write) {
  auto pos = [&](int64_t n) { return ReaderAfter(s1, n, E, t).pos; };
  auto in_src = [&](int64_t p) { return p >= 0 && p < src_len; };
  Sums primed;
  for (int64_t n = 1; n < B; ++n) {
    if (in_src(pos(n))) primed.Add(read(pos(n)), m);
  }
  // Step k (from 1) handles position d1 + 2(k - 1) with the lead after
  // k + B - 1 advances and the tail after k. Steps before the first that
  // can write are skipped in one jump: until the tail reaches the source
  // the sums stay as primed; from then on, while the lead stays inside,
  // every step adds the lead and takes off the tail, so the sums are the
  // primed ones plus the window of B - 1 samples before the lead less the
  // first such window.
  const int64_t steps = (d2 - d1) / 2 + 1;
  const int64_t lowest = pair_needs_first ? 0 : -1;
  const int64_t first = d1 >= lowest ? 1 : (lowest - d1 + 1) / 2 + 1;
  if (first > steps) return;
  auto window = [&](int64_t k) {
    Sums w;
    for (int64_t n = k; n <= k + B - 2; ++n) {
      if (in_src(pos(n))) w.Add(read(pos(n)), m);
    }
    return w;
  };
  Sums sums = primed;
  if (first > 1) {
    int64_t k0 = 1;  // first step whose tail lies at or after the source's start
    if (s1 < 0) {
      if (t == 0) return;  // the tail never moves: nothing is ever written
      const i128 need = static_cast<i128>(-s1) * E;
      k0 = 1 + static_cast<int64_t>((need + t - 1) / t);
    }
    if (first > k0) {
      if (!in_src(pos(first + B - 2))) return;  // the lead left the source before
      const Sums w0 = window(k0), w1 = window(first);
      sums.r = primed.r - w0.r + w1.r;
      sums.g = primed.g - w0.g + w1.g;
      sums.b = primed.b - w0.b + w1.b;
    }
  }
  Reader lead = ReaderAfter(s1, first + B - 2, E, t);
  Reader tail = ReaderAfter(s1, first - 1, E, t);
  for (int64_t k = first; k <= steps; ++k) {
    const int64_t x = d1 + 2 * (k - 1);
    if (x >= dst_len) break;
    lead.Advance(E, t);
    tail.Advance(E, t);
    if (lead.pos >= src_len) break;  // the lead only moves on
    if (tail.pos < 0) continue;
    Sums v = sums;
    v.Add(read(lead.pos), m);
    const uint32_t value =
        ((v.r / static_cast<uint32_t>(B)) & m.r) | ((v.g / static_cast<uint32_t>(B)) & m.g) |
        ((v.b / static_cast<uint32_t>(B)) & m.b);
    const bool first_in = x >= 0;
    if (first_in) write(x, value);
    if ((first_in || !pair_needs_first) && x != d2 && x + 1 >= 0 && x + 1 < dst_len) {
      write(x + 1, value);
    }
    v.Sub(read(tail.pos), m);
    sums = v;
  }
}

uint32_t Avg(uint32_t a, uint32_t b, uint32_t m) { return ((a >> 1) & m) + ((b >> 1) & m); }

// The blit's surfaces and corners after the frame's checks.
struct Blit {
  SurfaceView dst, src;
  Corners d, s;      // normalised, inclusive
  int64_t xstep = 1, ystep = 1;
  int64_t gx1 = 0, gy1 = 0;  // destination first corner as given
  int64_t dw = 0, dh = 0, sw = 0, sh = 0;
  const SurfaceParam* p = nullptr;
  uint32_t half = 0;
};

// Mode 0: mirrored nearest copy, walked from the corners as given.
void Copy(const Blit& b) {
  int64_t jlo, jhi, ilo, ihi;
  if (!VisibleRange(b.gy1, b.ystep, b.dh + 1, b.dst.height, jlo, jhi)) return;
  if (!VisibleRange(b.gx1, b.xstep, b.dw + 1, b.dst.width, ilo, ihi)) return;
  for (int64_t j = jlo; j <= jhi; ++j) {
    const int64_t y = b.gy1 + j * b.ystep;
    const int64_t sy = MapIndex(b.s.y1, b.sh, j, b.dh);
    if (!b.src.InsideY(sy)) continue;
    for (int64_t i = ilo; i <= ihi; ++i) {
      const int64_t sx = MapIndex(b.s.x1, b.sw, i, b.dw);
      if (b.src.InsideX(sx)) b.dst.Put(b.gx1 + i * b.xstep, y, b.src.Get(sx, sy));
    }
  }
}

// Visits the destination pixels of the normalised rectangle that lie in
// the surface, top to bottom and left to right: f(x, y, i, j).
template <class F>
void EachVisible(const Blit& b, F f) {
  int64_t jlo, jhi, ilo, ihi;
  if (!VisibleRange(b.d.y1, 1, b.dh + 1, b.dst.height, jlo, jhi)) return;
  if (!VisibleRange(b.d.x1, 1, b.dw + 1, b.dst.width, ilo, ihi)) return;
  for (int64_t j = jlo; j <= jhi; ++j)
    for (int64_t i = ilo; i <= ihi; ++i) f(b.d.x1 + i, b.d.y1 + j, i, j);
}

// Half-step count of mode 1 at index i: the error starts at -floor(span/2)
// and gains 2 x sspan - 2 per step, one count per whole span.
int64_t HalfSteps(int64_t i, int64_t sspan, int64_t dspan) {
  const i128 a = -static_cast<i128>(dspan / 2) + static_cast<i128>(i) * (2 * sspan - 2);
  return a < 0 ? 0 : static_cast<int64_t>(a / dspan);
}

// Mode 1 on 32-bit pixels: smoothed stretch on half-pixel steps.
void Smooth(const Blit& b) {
  EachVisible(b, [&](int64_t x, int64_t y, int64_t i, int64_t j) {
    const int64_t kv = HalfSteps(j, b.sh, b.dh), k = HalfSteps(i, b.sw, b.dw);
    const int64_t sx = b.s.x1 + k / 2, sy = b.s.y1 + kv / 2;
    if (!b.src.Inside(sx, sy)) return;
    const uint32_t s = b.src.Get(sx, sy);
    if (sx == b.src.width - 1 || sy == b.src.height - 1) {
      b.dst.Put(x, y, s);
      return;
    }
    const bool row_odd = (kv & 1) != 0, col_odd = (k & 1) != 0;
    uint32_t v = s;
    if (row_odd && col_odd) {
      auto q = [](uint32_t p) { return (p >> 2) & 0x3F3F3Fu; };
      v = q(s) + q(b.src.Get(sx + 1, sy)) + q(b.src.Get(sx, sy + 1)) + q(b.src.Get(sx + 1, sy + 1));
    } else if (col_odd) {
      v = Avg(s, b.src.Get(sx + 1, sy), b.half);
    } else if (row_odd) {
      v = Avg(s, b.src.Get(sx, sy + 1), b.half);
    }
    b.dst.Put(x, y, v);
  });
}

// Mode 2: D := avg(S, D), nearest mapping, not mirrored.
void Half(const Blit& b) {
  EachVisible(b, [&](int64_t x, int64_t y, int64_t i, int64_t j) {
    const int64_t sx = MapIndex(b.s.x1, b.sw, i, b.dw), sy = MapIndex(b.s.y1, b.sh, j, b.dh);
    if (b.src.Inside(sx, sy)) b.dst.Put(x, y, Avg(b.src.Get(sx, sy), b.dst.Get(x, y), b.half));
  });
}

// Mode 3: cross-fade by Level with per-channel weights from Color3 and
// Color4. A channel mask of 0 gives that channel weight 0.
void TintFade(const Blit& b) {
  const uint32_t L = std::min<uint32_t>(b.p->Level, 256);
  uint32_t masks[3];
  if (b.dst.bytes == 4) {
    masks[0] = 0xFF0000u, masks[1] = 0xFF00u, masks[2] = 0xFFu;
  } else {
    masks[0] = b.p->RMask, masks[1] = b.p->GMask, masks[2] = b.p->BMask;
  }
  uint32_t wd[3], ws[3];
  for (int c = 0; c < 3; ++c) {
    const uint32_t M = masks[c];
    wd[c] = M == 0 ? 0 : ((b.p->Color3 & M) * (256 - L)) / M;
    ws[c] = M == 0 ? 0 : ((b.p->Color4 & M) * L) / M;
  }
  EachVisible(b, [&](int64_t x, int64_t y, int64_t i, int64_t j) {
    const int64_t sx = MapIndex(b.s.x1, b.sw, i, b.dw), sy = MapIndex(b.s.y1, b.sh, j, b.dh);
    if (!b.src.Inside(sx, sy)) return;
    const uint32_t S = b.src.Get(sx, sy), D = b.dst.Get(x, y);
    uint32_t v = 0;
    for (int c = 0; c < 3; ++c) {
      const uint32_t M = masks[c];
      v += (((D & M) * wd[c]) >> 8) & M;
      v += (((S & M) * ws[c]) >> 8) & M;
    }
    b.dst.Put(x, y, v);
  });
}

// Mode 8: each 2 x 2 destination group takes the mean of a block of up to
// B x B source pixels, cut at the source rectangle and at the surface.
void BoxAverageGroups(const Blit& b, int64_t B) {
  const Channels m = b.dst.bytes == 4 ? Channels{0xFF0000u, 0xFF00u, 0xFFu}
                                      : Channels{b.p->RMask, b.p->GMask, b.p->BMask};
  const int64_t ex = b.dw + 2 * B - 1, ey = b.dh + 2 * B - 1;
  // Groups start at even offsets; only those whose first pixel lies in
  // the destination surface write anything.
  auto groups = [](int64_t first, int64_t last, int64_t limit, int64_t& lo, int64_t& hi) {
    lo = first >= 0 ? 0 : (-first + 1) / 2;
    hi = (std::min(last, limit - 1) - first);
    if (hi < 0) return false;
    hi /= 2;
    return lo <= hi;
  };
  int64_t glo, ghi, hlo, hhi;
  if (!groups(b.d.y1, b.d.y2, b.dst.height, glo, ghi)) return;
  if (!groups(b.d.x1, b.d.x2, b.dst.width, hlo, hhi)) return;
  for (int64_t gy = glo; gy <= ghi; ++gy) {
    const int64_t y = b.d.y1 + 2 * gy;
    const int64_t sy = b.s.y1 + static_cast<int64_t>(static_cast<i128>(b.sh) * (y - b.d.y1) / ey);
    if (!b.src.InsideY(sy)) continue;
    const int64_t rows = std::min({B, b.s.y2 - sy + 1, b.src.height - sy});
    for (int64_t gx = hlo; gx <= hhi; ++gx) {
      const int64_t x = b.d.x1 + 2 * gx;
      const int64_t sx = b.s.x1 + static_cast<int64_t>(static_cast<i128>(x - b.d.x1) * b.sw / ex);
      if (!b.src.InsideX(sx)) continue;
      const int64_t cols = std::min({B, b.s.x2 - sx + 1, b.src.width - sx});
      Sums sum;
      for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < cols; ++c) sum.Add(b.src.Get(sx + c, sy + r), m);
      const auto n = static_cast<uint32_t>(rows * cols);
      const uint32_t v = ((sum.r / n) & m.r) | ((sum.g / n) & m.g) | ((sum.b / n) & m.b);
      b.dst.Put(x, y, v);
      const bool right = x != b.d.x2 && b.dst.InsideX(x + 1);
      const bool down = y != b.d.y2 && b.dst.InsideY(y + 1);
      if (right) b.dst.Put(x + 1, y, v);
      if (down) b.dst.Put(x, y + 1, v);
      if (right && down) b.dst.Put(x + 1, y + 1, v);
    }
  }
}

}  // namespace

SurfaceView ViewOf(void* base, const SurfaceDesc& desc, int bytes) {
  SurfaceView v;
  v.base = static_cast<uint8_t*>(base);
  v.pitch = desc.Pitch;
  v.width = desc.Width;
  v.height = desc.Height;
  v.bytes = bytes;
  if (base == nullptr) v.width = v.height = 0;
  return v;
}

int32_t GrLiNormalizeRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, uint32_t width,
                          uint32_t height) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return 2;
  auto in = [](int32_t v, uint32_t limit) { return v >= 0 && static_cast<uint32_t>(v) < limit; };
  return in(x1, width) && in(x2, width) && in(y1, height) && in(y2, height) ? 0 : 1;
}

int64_t MapIndex(int64_t s1, int64_t sspan, int64_t i, int64_t dspan) {
  if (dspan == 0) return s1;
  return s1 + static_cast<int64_t>(static_cast<i128>(i) * sspan / dspan);
}

bool VisibleRange(int64_t start, int64_t step, int64_t count, int64_t limit, int64_t& lo,
                  int64_t& hi) {
  if (step > 0) {
    lo = std::max<int64_t>(0, -start);
    hi = std::min(count - 1, limit - 1 - start);
  } else {
    lo = std::max<int64_t>(0, start - (limit - 1));
    hi = std::min(count - 1, start);
  }
  return lo <= hi;
}

void BoxAverage(const SurfaceView& dst, const SurfaceView& src, const Corners& d, const Corners& s,
                int64_t B, const Channels& m, bool rows, bool pair_needs_first) {
  if (rows) {
    const int64_t E = (d.x2 - d.x1) + 2 * B - 1, t = 2 * (s.x2 - s.x1);
    const int64_t ylo = std::max<int64_t>(d.y1, 0), yhi = std::min(d.y2, dst.height - 1);
    for (int64_t y = ylo; y <= yhi; ++y) {
      const int64_t sy = MapIndex(s.y1, s.y2 - s.y1, y - d.y1, d.y2 - d.y1);
      if (!src.InsideY(sy)) continue;
      BoxLine(d.x1, d.x2, s.x1, E, t, B, src.width, dst.width, pair_needs_first, m,
              [&](int64_t p) { return src.Get(p, sy); },
              [&](int64_t p, uint32_t v) { dst.Put(p, y, v); });
    }
  } else {
    const int64_t E = (d.y2 - d.y1) + 2 * B - 1, t = 2 * (s.y2 - s.y1);
    const int64_t xlo = std::max<int64_t>(d.x1, 0), xhi = std::min(d.x2, dst.width - 1);
    for (int64_t x = xlo; x <= xhi; ++x) {
      const int64_t sx = MapIndex(s.x1, s.x2 - s.x1, x - d.x1, d.x2 - d.x1);
      if (!src.InsideX(sx)) continue;
      BoxLine(d.y1, d.y2, s.y1, E, t, B, src.height, dst.height, pair_needs_first, m,
              [&](int64_t p) { return src.Get(sx, p); },
              [&](int64_t p, uint32_t v) { dst.Put(x, p, v); });
    }
  }
}

void MosaicBlocks(const SurfaceView& dst, const SurfaceView& src, const Corners& d,
                  const Corners& s, int64_t B, bool half, uint32_t half_mask) {
  // The first block that reaches row or column 0, and on to the last one
  // that starts inside the surface.
  auto first_block = [B](int64_t start) { return start >= 0 ? 0 : -start / B; };
  for (int64_t by = d.y1 + first_block(d.y1) * B; by <= d.y2 && by < dst.height; by += B) {
    const int64_t bh = std::min(B, d.y2 - by + 1);
    const int64_t sy = MapIndex(s.y1, s.y2 - s.y1, by - d.y1, d.y2 - d.y1);
    const int64_t ylo = std::max<int64_t>(by, 0), yhi = std::min(by + bh, dst.height);
    for (int64_t bx = d.x1 + first_block(d.x1) * B; bx <= d.x2 && bx < dst.width; bx += B) {
      const int64_t bw = std::min(B, d.x2 - bx + 1);
      const int64_t sx = MapIndex(s.x1, s.x2 - s.x1, bx - d.x1, d.x2 - d.x1);
      if (!src.Inside(sx, sy)) continue;
      const uint32_t S = src.Get(sx, sy);
      const int64_t xlo = std::max<int64_t>(bx, 0), xhi = std::min(bx + bw, dst.width);
      for (int64_t y = ylo; y < yhi; ++y)
        for (int64_t x = xlo; x < xhi; ++x) dst.Put(x, y, half ? Avg(S, dst.Get(x, y), half_mask) : S);
    }
  }
}

}  // namespace tolvo

using namespace tolvo;

extern "C" {

TOLVO_API int32_t GrLiBlt(void* dst, const SurfaceDesc* dstDesc, const void* src,
                          const SurfaceDesc* srcDesc, uint32_t mode, const SurfaceParam* param) {
  if (mode > 8 || dstDesc == nullptr || srcDesc == nullptr || param == nullptr) return 0;
  SurfaceParam p;
  SurfaceDesc dd, sd;
  std::memcpy(&p, param, sizeof p);
  std::memcpy(&dd, dstDesc, sizeof dd);
  std::memcpy(&sd, srcDesc, sizeof sd);
  const int bytes = p.BytesPerPixel == 4 ? 4 : 2;
  Blit b;
  b.p = &p;
  b.dst = ViewOf(dst, dd, bytes);
  b.src = ViewOf(const_cast<void*>(src), sd, bytes);
  b.xstep = p.DstX1 < p.DstX2 ? 1 : -1;
  b.ystep = p.DstY1 < p.DstY2 ? 1 : -1;
  b.gx1 = p.DstX1;
  b.gy1 = p.DstY1;
  int32_t dx1 = p.DstX1, dy1 = p.DstY1, dx2 = p.DstX2, dy2 = p.DstY2;
  int32_t sx1 = p.SrcX1, sy1 = p.SrcY1, sx2 = p.SrcX2, sy2 = p.SrcY2;
  if (GrLiNormalizeRect(dx1, dy1, dx2, dy2, dd.Width, dd.Height) == 2) return 0;
  if (GrLiNormalizeRect(sx1, sy1, sx2, sy2, sd.Width, sd.Height) == 2) return 0;
  b.d = {dx1, dy1, dx2, dy2};
  b.s = {sx1, sy1, sx2, sy2};
  b.dw = b.d.x2 - b.d.x1;
  b.dh = b.d.y2 - b.d.y1;
  b.sw = b.s.x2 - b.s.x1;
  b.sh = b.s.y2 - b.s.y1;
  b.half = bytes == 4 ? 0x7F7F7Fu : HalfMask16(p.RMask, p.GMask, p.BMask);
  const Channels channels = bytes == 4 ? Channels{0xFF0000u, 0xFF00u, 0xFFu}
                                       : Channels{p.RMask, p.GMask, p.BMask};
  const int64_t B = p.BlockSize;
  // Modes with a block size below 2 give way to the plain copy.
  if (mode >= 4 && B < 2) mode = 0;
  switch (mode) {
    case 0: Copy(b); break;
    case 1: bytes == 4 ? Smooth(b) : Copy(b); break;
    case 2: Half(b); break;
    case 3: TintFade(b); break;
    case 4: MosaicBlocks(b.dst, b.src, b.d, b.s, B, false, b.half); break;
    case 5: MosaicBlocks(b.dst, b.src, b.d, b.s, B, true, b.half); break;
    case 6: BoxAverage(b.dst, b.src, b.d, b.s, std::min<int64_t>(B, 255), channels, true, true); break;
    case 7: BoxAverage(b.dst, b.src, b.d, b.s, std::min<int64_t>(B, 255), channels, false, true); break;
    default: BoxAverageGroups(b, std::min<int64_t>(B, 15)); break;
  }
  return 0;
}

TOLVO_API int32_t TrimRgn(const int32_t* rect, int32_t* x, int32_t* y, int32_t* w, int32_t* h,
                          int32_t* sx, int32_t* sy) {
  // Sums in 64 bits, results saturated into 32.
  auto sat = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  const int64_t left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
  int64_t X = *x, Y = *y, W = *w, H = *h, SX = *sx, SY = *sy;
  if (X < left) {
    W += X - left;
    SX += left - X;
    X = left;
  }
  if (X + W > right) W = right - X;
  if (Y < top) {
    H += Y - top;
    SY += top - Y;
    Y = top;
  }
  if (Y + H > bottom) H = bottom - Y;
  *x = sat(X);
  *y = sat(Y);
  *w = sat(W);
  *h = sat(H);
  *sx = sat(SX);
  *sy = sat(SY);
  return W <= 0 || H <= 0 ? 1 : 0;
}

}  // extern "C"
