// Anti-aliased gradient lines: one stepping scheme along the major axis
// with two coverage accumulators, drawn onto 16-bit or 32-bit surfaces
// (CpTrueLine) or plain arrays of 32-bit pixels (TrueLine, and TrueLines
// without anti-aliasing).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "surface_p.h"

namespace tolvo {
namespace {

inline uint32_t Byte(uint32_t v, int k) { return (v >> (8 * k)) & 0xFFu; }

// Truncation toward zero that saturates instead of overflowing; not a
// number gives 0.
inline int32_t SatTrunc(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// One step of a line: the major index i, the three candidate pixels and
// their coverages. P3 lies between P1 and P2 when `middle` is set.
struct Step {
  int64_t i;
  int64_t x1, y1, x2, y2, x3, y3;
  double cover1, cover2;
  bool middle;
};

// Walks the line from the end with the smaller major coordinate. Acc is
// float where the accumulators are stored as 32-bit floats after every
// operation, double where they are not. `swapped` tells whether the walk
// starts at the second point. visit(step) returns false to stop early.
// Steps run 0..last_step(major).
template <class Acc, class Visit>
void WalkLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int64_t major_limit, bool stop_early,
              bool& swapped, Visit visit) {
  const int64_t dx = std::llabs(int64_t{x1} - x2), dy = std::llabs(int64_t{y1} - y2);
  const bool xmajor = dx > dy;
  const int64_t major = xmajor ? dx : dy, minor = xmajor ? dy : dx;
  swapped = xmajor ? x2 < x1 : y2 < y1;
  const int64_t s_major = xmajor ? (swapped ? x2 : x1) : (swapped ? y2 : y1);
  const int64_t s_minor = xmajor ? (swapped ? y2 : y1) : (swapped ? x2 : x1);
  const int64_t e_minor = xmajor ? (swapped ? y1 : y2) : (swapped ? x1 : x2);
  const int64_t sigma = s_minor <= e_minor ? 1 : -1;

  const double mm = static_cast<double>(minor), mj = static_cast<double>(major);
  const float slope = static_cast<float>((mm - 0.5 * mm / mj) / mj);
  Acc acc1 = 1.0f;
  Acc acc2 = static_cast<float>(0.5 * mm / mj);
  int64_t k1 = 0, k2 = 0;
  auto advance = [&] {
    acc1 = acc1 - slope;
    if (acc1 < 0) {
      acc1 = acc1 + 1;
      ++k1;
    }
    acc2 = acc2 + slope;
    if (acc2 > 1) {
      acc2 = acc2 - 1;
      ++k2;
    }
  };
  const int64_t last = stop_early ? major - 1 : major;
  // Steps before the near edge along the major axis draw nothing: only the
  // accumulators move, in a tight loop.
  const int64_t hidden = std::min(last + 1, std::max<int64_t>(0, -s_major));
  int64_t i = 0;
  for (; i < hidden; ++i) advance();
  for (; i <= last; ++i) {
    const int64_t at = s_major + i;
    // Past the far edge along the major axis nothing more can be drawn.
    if (at >= major_limit) break;
    const int64_t m1 = s_minor + sigma * k1, m2 = s_minor + sigma * (1 + k2), m3 = s_minor + sigma * (k1 + 1);
    Step st{i, 0, 0, 0, 0, 0, 0, static_cast<double>(acc1), static_cast<double>(acc2), k2 == k1 + 1};
    if (xmajor) {
      st.x1 = st.x2 = st.x3 = at;
      st.y1 = m1, st.y2 = m2, st.y3 = m3;
    } else {
      st.y1 = st.y2 = st.y3 = at;
      st.x1 = m1, st.x2 = m2, st.x3 = m3;
    }
    visit(st);
    advance();
  }
}

inline bool Inside(int64_t x, int64_t y, int64_t w, int64_t h) { return x >= 0 && x < w && y >= 0 && y < h; }

// Per byte (p x (256 - w) + c x w) >> 8, w in 0..256.
inline uint32_t BlendPixel32(uint32_t p, uint32_t c, uint32_t w) {
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) r |= (((Byte(p, k) * (256 - w) + Byte(c, k) * w) >> 8) & 0xFFu) << (8 * k);
  return r;
}

// Step colour of TrueLine and TrueLines: M = trunc(255 i / major), per
// byte (start x (255 - M) + end x M) >> 8.
inline uint32_t ArrayStepColour(uint32_t from, uint32_t to, int64_t i, int64_t major) {
  const auto m = static_cast<uint32_t>(255 * i / major);
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) r |= ((Byte(from, k) * (255 - m) + Byte(to, k) * m) >> 8) << (8 * k);
  return r;
}

// Pixel of TrueLine: weight q = trunc(alpha x coverage), per byte
// (c x q + p x (255 - q)) >> 8.
inline uint32_t ArrayBlend(uint32_t p, uint32_t c, uint32_t q) {
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) r |= ((Byte(c, k) * q + Byte(p, k) * (255 - q)) >> 8) << (8 * k);
  return r;
}

int64_t MajorLimit(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int64_t w, int64_t h) {
  const int64_t dx = std::llabs(int64_t{x1} - x2), dy = std::llabs(int64_t{y1} - y2);
  return dx > dy ? w : h;
}

int32_t ArrayLine(uint32_t* pixels, int32_t width, int32_t height, int32_t x1, int32_t y1, uint32_t color1,
                  int32_t x2, int32_t y2, uint32_t color2, bool smooth) {
  if (x1 == x2 && y1 == y2) return 0;
  const int64_t w = width, h = height;
  const int64_t major = std::max(std::llabs(int64_t{x1} - x2), std::llabs(int64_t{y1} - y2));
  auto* base = reinterpret_cast<uint8_t*>(pixels);
  auto px = [&](int64_t x, int64_t y) { return base + 4 * (y * w + x); };
  bool swapped = false;
  // The start colour follows the start point; known only once the walk
  // has chosen it, so both are read through `swapped`.
  WalkLine<float>(x1, y1, x2, y2, MajorLimit(x1, y1, x2, y2, w, h), false, swapped, [&](const Step& st) {
    const uint32_t from = swapped ? color2 : color1, to = swapped ? color1 : color2;
    const uint32_t c = ArrayStepColour(from, to, st.i, major);
    if (!smooth) {
      if (Inside(st.x1, st.y1, w, h)) Put32(px(st.x1, st.y1), c);
      return;
    }
    if (!Inside(st.x1, st.y1, w, h) || !Inside(st.x2, st.y2, w, h)) return;
    const double a = Byte(c, 3);
    auto blend = [&](int64_t x, int64_t y, double v) {
      uint8_t* p = px(x, y);
      Put32(p, ArrayBlend(Get32(p), c, static_cast<uint32_t>(SatTrunc(a * v))));
    };
    blend(st.x1, st.y1, st.cover1);
    blend(st.x2, st.y2, st.cover2);
    if (st.middle) blend(st.x3, st.y3, 1.0);
  });
  return 1;
}

void SurfaceLine32(void* surface, const SurfaceParam& p) {
  const int64_t w = p.Width, h = p.Height;
  // Pixels per row: the pitch over the pixel size, rounded down.
  const int64_t stride = static_cast<int64_t>(std::floor(static_cast<double>(p.DstPitch) / 4.0));
  const int64_t major = std::max(std::llabs(int64_t{p.DstX1} - p.DstX2), std::llabs(int64_t{p.DstY1} - p.DstY2));
  const uint32_t c1 = p.Color1 | (p.Color3 << 24), c2 = p.Color2 | (p.Color4 << 24);
  auto* base = static_cast<uint8_t*>(surface);
  auto px = [&](int64_t x, int64_t y) { return base + 4 * (y * stride + x); };
  bool swapped = false;
  WalkLine<float>(p.DstX1, p.DstY1, p.DstX2, p.DstY2, MajorLimit(p.DstX1, p.DstY1, p.DstX2, p.DstY2, w, h), true,
                  swapped, [&](const Step& st) {
                    if (!Inside(st.x1, st.y1, w, h) || !Inside(st.x2, st.y2, w, h)) return;
                    const uint32_t from = swapped ? c2 : c1, to = swapped ? c1 : c2;
                    const uint32_t c = BlendPixel32(from, to, static_cast<uint32_t>(256 * st.i / major));
                    const uint32_t a = Byte(c, 3);
                    auto blend = [&](int64_t x, int64_t y, uint32_t weight) {
                      uint8_t* q = px(x, y);
                      Put32(q, BlendPixel32(Get32(q), c, weight));
                    };
                    blend(st.x1, st.y1, static_cast<uint32_t>(SatTrunc(a * st.cover1)));
                    blend(st.x2, st.y2, static_cast<uint32_t>(SatTrunc(a * st.cover2)));
                    if (st.middle) blend(st.x3, st.y3, a);
                  });
}

void SurfaceLine16(void* surface, const SurfaceParam& p) {
  const int64_t w = p.Width, h = p.Height;
  const int64_t stride =
      static_cast<int64_t>(std::floor(static_cast<double>(p.DstPitch) / static_cast<double>(p.BytesPerPixel)));
  const int64_t major = std::max(std::llabs(int64_t{p.DstX1} - p.DstX2), std::llabs(int64_t{p.DstY1} - p.DstY2));
  const uint32_t masks[3] = {p.RMask, p.GMask, p.BMask};
  const uint32_t c1 = p.Color1 & 0xFFFFu, c2 = p.Color2 & 0xFFFFu;
  const double a1 = p.Color3 * 0.003921569, a2 = p.Color4 * 0.003921569;
  auto* base = static_cast<uint8_t*>(surface);
  auto px = [&](int64_t x, int64_t y) { return base + 2 * (y * stride + x); };
  bool swapped = false;
  WalkLine<double>(p.DstX1, p.DstY1, p.DstX2, p.DstY2, MajorLimit(p.DstX1, p.DstY1, p.DstX2, p.DstY2, w, h), false,
                   swapped, [&](const Step& st) {
                     if (!Inside(st.x1, st.y1, w, h) || !Inside(st.x2, st.y2, w, h)) return;
                     const uint32_t from = swapped ? c2 : c1, to = swapped ? c1 : c2;
                     const double fa = swapped ? a2 : a1, ta = swapped ? a1 : a2;
                     const double f = static_cast<double>(st.i) / static_cast<double>(major);
                     double c[3];
                     for (int k = 0; k < 3; ++k) c[k] = (from & masks[k]) * (1 - f) + (to & masks[k]) * f;
                     const double a = (1 - f) * fa + f * ta;
                     auto blend = [&](int64_t x, int64_t y, double av) {
                       uint8_t* q = px(x, y);
                       const uint32_t old = Get16(q);
                       uint32_t out = 0;
                       for (int k = 0; k < 3; ++k) {
                         const double v = (old & masks[k]) * (1 - av) + c[k] * av;
                         out |= static_cast<uint32_t>(SatTrunc(v)) & masks[k];
                       }
                       Put16(q, out);
                     };
                     blend(st.x1, st.y1, a * st.cover1);
                     blend(st.x2, st.y2, a * st.cover2);
                     if (st.middle) blend(st.x3, st.y3, a);
                   });
}

}  // namespace
}  // namespace tolvo

using namespace tolvo;

extern "C" {

TOLVO_API int32_t CpTrueLine(void* surface, int32_t, const SurfaceParam* param) {
  const SurfaceParam& p = *param;
  if (p.DstX1 == p.DstX2 && p.DstY1 == p.DstY2) return 0;
  if (p.BytesPerPixel == 4) {
    SurfaceLine32(surface, p);
  } else if (p.BytesPerPixel != 0) {  // 0 bytes per pixel has no row length
    SurfaceLine16(surface, p);
  }
  return 0;
}

TOLVO_API int32_t TrueLine(uint32_t* pixels, int32_t width, int32_t height, int32_t x1, int32_t y1,
                           uint32_t color1, int32_t x2, int32_t y2, uint32_t color2) {
  return ArrayLine(pixels, width, height, x1, y1, color1, x2, y2, color2, true);
}

TOLVO_API int32_t TrueLines(uint32_t* pixels, int32_t width, int32_t height, int32_t x1, int32_t y1,
                            uint32_t color1, int32_t x2, int32_t y2, uint32_t color2) {
  return ArrayLine(pixels, width, height, x1, y1, color1, x2, y2, color2, false);
}

}  // extern "C"
