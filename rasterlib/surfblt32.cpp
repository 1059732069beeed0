// 32-bit surface blitter: GrLiBlt32 carries a rectangle of a 32-bit
// surface into another under one of 32 raster modes (write, average,
// saturating add or subtract of the source, of the source raised or
// lowered by a level, or of the level; modes 16 to 31 colour-keyed) or
// three filters (box averages along rows or columns, mosaic). Equal-size
// unmirrored raster blits clip and run row by row; every other blit
// stretches, mirrors or filters pixel by pixel.
#include <algorithm>

#include "frame_p.h"
#include "surfblt_p.h"
#include "tolvo.h"

namespace tolvo {
namespace {

uint32_t Byte(uint32_t p, int k) { return (p >> (8 * k)) & 0xFFu; }

uint32_t AddSat(uint32_t a, uint32_t b) {
  uint32_t r = 0;
  for (int k = 0; k < 32; k += 8) {
    const uint32_t v = Byte(a, k / 8) + Byte(b, k / 8);
    r |= (v > 255 ? 255u : v) << k;
  }
  return r;
}

uint32_t SubSat(uint32_t a, uint32_t b) {
  uint32_t r = 0;
  for (int k = 0; k < 32; k += 8) {
    const uint32_t x = Byte(a, k / 8), y = Byte(b, k / 8);
    r |= (x > y ? x - y : 0u) << k;
  }
  return r;
}

uint32_t Avg(uint32_t a, uint32_t b, uint32_t m) { return ((a >> 1) & m) + ((b >> 1) & m); }

}  // namespace

// One raster mode on one destination pixel. Keyed modes (16 to 31) keep
// the destination where the source's colour under the key mask is the key.
uint32_t GrLiBlt32Pixel(uint32_t d, uint32_t s, uint32_t mode, uint32_t level, uint32_t key,
                        uint32_t key_mask, uint32_t half_mask) {
  if (mode >= 16 && (s & key_mask) == key) return d;
  const uint32_t L = level;
  switch (mode & 15) {
    case 0: return s;
    case 1: return Avg(s, d, half_mask);
    case 2: return AddSat(d, s);
    case 3: return SubSat(d, ~s);
    case 4: return AddSat(s, L);
    case 5: return Avg(AddSat(s, L), d, half_mask);
    case 6: return AddSat(d, AddSat(s, L));
    case 7: return SubSat(d, AddSat(~s, L));
    case 8: return SubSat(s, L);
    case 9: return Avg(SubSat(s, L), d, half_mask);
    case 10: return AddSat(d, SubSat(s, L));
    case 11: return SubSat(d, SubSat(~s, L));
    case 12: return L;
    case 13: return Avg(L, d, half_mask);
    case 14: return AddSat(d, L);
    default: return SubSat(d, L);
  }
}

}  // namespace tolvo

using namespace tolvo;

extern "C" {

TOLVO_API int32_t GrLiBlt32(void* dst, const SurfaceDesc* dstDesc, const void* src,
                          const SurfaceDesc* srcDesc, uint32_t mode, const SurfaceParam* param) {
  if (dstDesc == nullptr || srcDesc == nullptr || param == nullptr) return 0;
  SurfaceParam p;
  SurfaceDesc dd, sd;
  std::memcpy(&p, param, sizeof p);
  std::memcpy(&dd, dstDesc, sizeof dd);
  std::memcpy(&sd, srcDesc, sizeof sd);
  const SurfaceView dv = ViewOf(dst, dd, 4);
  const SurfaceView sv = ViewOf(const_cast<void*>(src), sd, 4);
  const int64_t xstep = p.DstX1 < p.DstX2 ? 1 : -1, ystep = p.DstY1 < p.DstY2 ? 1 : -1;
  const int64_t gx1 = p.DstX1, gy1 = p.DstY1;
  int32_t dx1 = p.DstX1, dy1 = p.DstY1, dx2 = p.DstX2, dy2 = p.DstY2;
  int32_t sx1 = p.SrcX1, sy1 = p.SrcY1, sx2 = p.SrcX2, sy2 = p.SrcY2;
  if (GrLiNormalizeRect(dx1, dy1, dx2, dy2, dd.Width, dd.Height) == 2) return 0;
  if (GrLiNormalizeRect(sx1, sy1, sx2, sy2, sd.Width, sd.Height) == 2) return 0;
  // Second corners lie outside the rectangle here.
  const int64_t w = int64_t{dx2} - dx1, h = int64_t{dy2} - dy1;
  const int64_t sw = int64_t{sx2} - sx1, sh = int64_t{sy2} - sy1;
  // The key is the source's first pixel; an empty source is never read.
  const bool src_has_pixels = sv.width > 0 && sv.height > 0;
  const uint32_t key = src_has_pixels ? sv.Get(0, 0) & 0xFFFFFFu : 0;
  const uint32_t L = p.Level;

  if (mode < 32 && xstep > 0 && ystep > 0 && w == sw && h == sh) {
    int64_t x = dx1, y = dy1, cw = w, ch = h, ox = sx1, oy = sy1;
    if (!ClipRect64(dv.width, dv.height, x, y, cw, ch, ox, oy)) return 0;
    if (!ClipRect64(sv.width, sv.height, ox, oy, cw, ch, x, y)) return 0;
    for (int64_t r = 0; r < ch; ++r) {
      for (int64_t c = 0; c < cw; ++c) {
        const uint32_t s = sv.Get(ox + c, oy + r);
        dv.Put(x + c, y + r, GrLiBlt32Pixel(dv.Get(x + c, y + r), s, mode, L, key, 0xFFFFFFu, 0x7F7F7Fu));
      }
    }
    return 0;
  }

  // General path: last column and row inside from here.
  const Corners d{dx1, dy1, int64_t{dx2} - 1, int64_t{dy2} - 1};
  const Corners s{sx1, sy1, int64_t{sx2} - 1, int64_t{sy2} - 1};
  const int64_t B = p.BlockSize;
  const bool filter = mode >= 32 && B >= 2 && B <= dv.height && B <= dv.width;
  if (!filter) {
    // Stretched walk from the destination corners as given, h rows of w
    // pixels; a one-pixel span maps to the first source column or row.
    const bool copy = mode == 0 || mode >= 32;
    int64_t jlo, jhi, ilo, ihi;
    if (!VisibleRange(gy1, ystep, h, dv.height, jlo, jhi)) return 1;
    if (!VisibleRange(gx1, xstep, w, dv.width, ilo, ihi)) return 1;
    for (int64_t j = jlo; j <= jhi; ++j) {
      const int64_t y = gy1 + j * ystep;
      const int64_t sy = MapIndex(s.y1, s.y2 - s.y1, j, d.y2 - d.y1);
      if (!sv.InsideY(sy)) continue;
      for (int64_t i = ilo; i <= ihi; ++i) {
        const int64_t sx = MapIndex(s.x1, s.x2 - s.x1, i, d.x2 - d.x1);
        if (!sv.InsideX(sx)) continue;
        const int64_t x = gx1 + i * xstep;
        const uint32_t sp = sv.Get(sx, sy);
        dv.Put(x, y, copy ? sp : GrLiBlt32Pixel(dv.Get(x, y), sp, mode, L, key, 0xFFFFFFu, 0x7F7F7Fu));
      }
    }
    return 1;
  }
  const Channels m{0xFF0000u, 0xFF00u, 0xFFu};
  switch (mode) {
    case 32: BoxAverage(dv, sv, d, s, B, m, true, false); break;
    case 33: BoxAverage(dv, sv, d, s, B, m, false, false); break;
    case 34: MosaicBlocks(dv, sv, d, s, B, false, 0x7F7F7Fu); break;
    default: break;  // no such filter
  }
  return 1;
}

}  // extern "C"
