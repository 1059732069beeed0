// Pixel effect primitives on raw 32-bit pixel memory: a 4 x 4 downsample,
// blue into alpha under a colour, inversion, a vertical flip, neighbour
// smoothing and two mosaics. All but the downsample take a buffer of
// width x height pixels whose rows lie end to end.
#include <algorithm>
#include <cstring>

#include "span_p.h"
#include "tolvo.h"

namespace tolvo {
namespace {

// Widening width before the multiplication keeps the product in 64 bits: 65536 x 65536 gives
// 4294967296 instead of wrapping to 0.
uint64_t PixelCount(uint32_t width, uint32_t height) { return uint64_t{width} * height; }

// Divides all four bytes by 4 in one step. The mask removes the bits that each byte's shift pushes
// into the byte below. Results are at most 63, so four of them add up to at most 252 and never
// carry into the next channel.
uint32_t Quarter(uint32_t p) { return (p >> 2) & 0x3F3F3F3Fu; }

// False when the block size does not fit the buffer: below 2 or above
// half the shorter side.
bool MosaicFits(uint32_t width, uint32_t height, int32_t block) {
  // The lower bound is tested first, so a negative block is rejected before the cast could turn it
  // into a huge unsigned value. A 10 x 7 buffer accepts 2 and 3. Passing also guarantees EachBlock
  // a non-zero step.
  return block >= 2 && static_cast<uint32_t>(block) <= std::min(width, height) / 2;
}

// Visits the blocks of a mosaic: f(x0, y0, bw, bh), the edge blocks cut.
template <class F>
void EachBlock(uint32_t width, uint32_t height, uint32_t block, F f) {
  // The 64-bit counters let the last step run past a limit near 2^32 without wrapping. Width 10
  // with block 4 gives widths 4, 4 and 2.
  for (uint64_t y0 = 0; y0 < height; y0 += block) {
    const uint64_t bh = std::min<uint64_t>(block, height - y0);
    for (uint64_t x0 = 0; x0 < width; x0 += block) {
      f(x0, y0, std::min<uint64_t>(block, width - x0), bh);
    }
  }
}

void FillBlock(uint8_t* buf, uint32_t width, uint64_t x0, uint64_t y0, uint64_t bw, uint64_t bh,
               uint32_t v) {
  for (uint64_t y = y0; y < y0 + bh; ++y) {
    for (uint64_t x = x0; x < x0 + bw; ++x) SpanStore(buf + 4 * (y * width + x), v);
  }
}

}  // namespace
}  // namespace tolvo

using namespace tolvo;

extern "C" {

TOLVO_API int32_t UsdAntiAreas16(void* dst, const void* src, int32_t dstPitch, int32_t srcPitch,
                                 uint32_t outWidth, uint32_t outHeight) {
  for (uint64_t y = 0; y < outHeight; ++y) {
    auto* d = static_cast<uint8_t*>(dst) + static_cast<intptr_t>(y) * dstPitch;
    // Pitches are in bytes and signed, and one output row consumes four source rows, so src must
    // hold 4 * outWidth by 4 * outHeight pixels.
    const auto* s = static_cast<const uint8_t*>(src) + static_cast<intptr_t>(4 * y) * srcPitch;
    for (uint64_t x = 0; x < outWidth; ++x) {
      uint32_t sums[4] = {0, 0, 0, 0};
      for (intptr_t r = 0; r < 4; ++r) {
        for (uint64_t c = 4 * x; c < 4 * x + 4; ++c) {
          const uint32_t p = SpanLoad(s + r * srcPitch + 4 * c);
          for (int k = 0; k < 4; ++k) sums[k] += (p >> (8 * k)) & 0xFF;
        }
      }
      uint32_t v = 0;
      // Each sum covers 16 bytes and is at most 4080, so the shift by 4 is an average rounded down
      // that fits its byte; a sum of 100 gives 6.
      for (int k = 0; k < 4; ++k) v |= (sums[k] >> 4) << (8 * k);
      SpanStore(d + 4 * x, v);
    }
  }
  return 1;
}

TOLVO_API int32_t UsdShiftXOR(void* buf, uint32_t width, uint32_t height, uint32_t colour) {
  auto* b = static_cast<uint8_t*>(buf);
  const uint64_t n = PixelCount(width, height);
  // The complement's lowest byte lands in alpha, so blue 0x30 gives alpha 0xCF. The colour is ORed
  // in, so bits in its top byte are added to that alpha.
  for (uint64_t i = 0; i < n; ++i) SpanStore(b + 4 * i, (~SpanLoad(b + 4 * i) << 24) | colour);
  return 1;
}

TOLVO_API int32_t UsdXOR(void* buf, uint32_t width, uint32_t height) {
  auto* b = static_cast<uint8_t*>(buf);
  const uint64_t n = PixelCount(width, height);
  for (uint64_t i = 0; i < n; ++i) SpanStore(b + 4 * i, ~SpanLoad(b + 4 * i));
  return 1;
}

TOLVO_API int32_t UsdSwapTopBottom(void* buf, uint32_t width, uint32_t height) {
  if (height < 2) return 1;
  auto* b = static_cast<uint8_t*>(buf);
  const uint64_t row = uint64_t{width} * 4;
  // An odd height leaves the middle row alone: with 5 rows, 0 and 4 then 1 and 3 are swapped.
  for (uint64_t k = 0; k < height / 2; ++k) {
    uint8_t* top = b + k * row;
    uint8_t* bottom = b + (height - 1 - k) * row;
    for (uint64_t i = 0; i < row; i += 4) {
      const uint32_t t = SpanLoad(top + i);
      SpanStore(top + i, SpanLoad(bottom + i));
      SpanStore(bottom + i, t);
    }
  }
  return 1;
}

TOLVO_API int32_t UsdAreas(void* buf, uint32_t width, uint32_t height) {
  if (width < 3 || height < 3) return 1;
  auto* b = static_cast<uint8_t*>(buf);
  const uint64_t w = width;
  auto at = [b, w](uint64_t x, uint64_t y) { return b + 4 * (y * w + x); };
  for (uint64_t y = 1; y + 1 < height; ++y) {
    for (uint64_t x = 1; x + 1 < width; ++x) {
      // Works in place, so the left and upper neighbours are already smoothed while the right and
      // lower ones are still original; another scan order would change the result. The pixel's own
      // value is not used, and border pixels stay as they were.
      const uint32_t v = Quarter(SpanLoad(at(x - 1, y))) + Quarter(SpanLoad(at(x, y - 1))) +
                         Quarter(SpanLoad(at(x + 1, y))) + Quarter(SpanLoad(at(x, y + 1)));
      SpanStore(at(x, y), v);
    }
  }
  return 1;
}

TOLVO_API int32_t UsdMosaic(void* buf, uint32_t width, uint32_t height, int32_t block) {
  if (!MosaicFits(width, height, block)) return 0;
  auto* b = static_cast<uint8_t*>(buf);
  EachBlock(width, height, static_cast<uint32_t>(block),
            [&](uint64_t x0, uint64_t y0, uint64_t bw, uint64_t bh) {
              // The sample is the block's middle after cutting, so it stays inside the buffer:
              // width 10 with block 4 samples column 9 for the last block. It must be read before
              // FillBlock overwrites it.
              const uint32_t v = SpanLoad(b + 4 * ((y0 + bh / 2) * width + x0 + bw / 2));
              FillBlock(b, width, x0, y0, bw, bh, v);
            });
  return 1;
}

TOLVO_API int32_t UsdMosaicBlt(void* dst, const void* src, uint32_t width, uint32_t height,
                               int32_t block) {
  if (!MosaicFits(width, height, block)) return 0;
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  EachBlock(width, height, static_cast<uint32_t>(block),
            [&](uint64_t x0, uint64_t y0, uint64_t bw, uint64_t bh) {
              // Takes the block's top left pixel, unlike UsdMosaic, which samples the middle.
              FillBlock(d, width, x0, y0, bw, bh, SpanLoad(s + 4 * (y0 * width + x0)));
            });
  return 1;
}

}  // extern "C"
