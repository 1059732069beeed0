// Surface blitters: the view of one surface, the corner normaliser and the
// walks that GrLiBlt and GrLiBlt32 share (index mapping, running box
// averages, mosaic blocks).
#pragma once

#include <cstdint>
#include <cstring>

#include "surface_p.h"

namespace tolvo {

// One surface: first pixel, pitch and size from its description; pixels
// of 2 or 4 bytes.
struct SurfaceView {
  uint8_t* base = nullptr;
  int64_t pitch = 0;
  int64_t width = 0;
  int64_t height = 0;
  int bytes = 4;

  bool InsideX(int64_t x) const { return x >= 0 && x < width; }
  bool InsideY(int64_t y) const { return y >= 0 && y < height; }
  bool Inside(int64_t x, int64_t y) const { return InsideX(x) && InsideY(y); }

  uint8_t* Addr(int64_t x, int64_t y) const {
    return base + static_cast<intptr_t>(y * pitch + x * bytes);
  }
  uint32_t Get(int64_t x, int64_t y) const {
    if (bytes == 4) {
      uint32_t v;
      std::memcpy(&v, Addr(x, y), 4);
      return v;
    }
    uint16_t v;
    std::memcpy(&v, Addr(x, y), 2);
    return v;
  }
  void Put(int64_t x, int64_t y, uint32_t v) const {
    if (bytes == 4) {
      std::memcpy(Addr(x, y), &v, 4);
    } else {
      const auto w = static_cast<uint16_t>(v);
      std::memcpy(Addr(x, y), &w, 2);
    }
  }
};

SurfaceView ViewOf(void* base, const SurfaceDesc& desc, int bytes);

// Orders both pairs of corners in place. Returns 2 when the rectangle is
// empty (equal corners on an axis), 0 when all four values lie inside the
// surface, 1 when one reaches outside.
int32_t GrLiNormalizeRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, uint32_t width,
                          uint32_t height);

// A rectangle by its first and last column and row, both inside.
struct Corners {
  int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Nearest mapping: s1 + floor(i x sspan / dspan), i and both spans >= 0;
// a span of 0 maps to s1.
int64_t MapIndex(int64_t s1, int64_t sspan, int64_t i, int64_t dspan);

// The channel masks of a box or block average.
struct Channels {
  uint32_t r, g, b;
};

// Running box average of B samples along rows (rows = true) or columns,
// from the source rectangle s into the destination rectangle d: every
// second destination position takes the mean and passes it to its
// neighbour too. With pair_needs_first the neighbour is written only when
// the position itself lies in the surface.
void BoxAverage(const SurfaceView& dst, const SurfaceView& src, const Corners& d, const Corners& s,
                int64_t B, const Channels& m, bool rows, bool pair_needs_first);

// Mosaic of B x B blocks from d's first corner, each block the one source
// pixel its corner maps to: D := S, or the halving average with `half`.
void MosaicBlocks(const SurfaceView& dst, const SurfaceView& src, const Corners& d,
                  const Corners& s, int64_t B, bool half, uint32_t half_mask);

// One raster mode (0 to 31) of GrLiBlt32 on one destination pixel d
// with source s; modes 16 to 31 keep d where (s AND key_mask) is the key.
uint32_t GrLiBlt32Pixel(uint32_t d, uint32_t s, uint32_t mode, uint32_t level, uint32_t key,
                        uint32_t key_mask, uint32_t half_mask);

// Indexes i in [0, count) whose position start + i x step (step +1 or -1)
// lies in [0, limit); false when there is none.
bool VisibleRange(int64_t start, int64_t step, int64_t count, int64_t limit, int64_t& lo,
                  int64_t& hi);

}  // namespace tolvo
