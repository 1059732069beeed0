// Span and row primitives: copies, fills, blends and lookups on raw 32-bit
// pixel memory given as rows with pitches, single spans or rows laid end
// to end. Every export returns 1.
#include <atomic>

#include "span_p.h"
#include "tolvo.h"

namespace tolvo {
namespace {

// The two weight tables. Zero at load (constant initialisation, nothing
// runs before the first call); only ExpandAlphaMMXCluc writes them.
// Relaxed atomics keep a rebuild during a blend free of data races.
std::atomic<uint32_t> g_source_weights[256];
std::atomic<uint32_t> g_dest_weights[256];

// k counts from the lowest byte, so 0..3 pick B, G, R, A. A larger k would shift past the 32-bit
// word.
uint32_t Byte(uint32_t p, int k) { return (p >> (8 * k)) & 0xFFu; }

// Applies f(k, byte of a, byte of b) to the four bytes; f returns 0..255.
template <class F>
uint32_t EachByte(uint32_t a, uint32_t b, F f) {
  uint32_t r = 0;
  // The mask holds f's result inside its own byte. The two Pentium add and subtract rules rely on
  // it: they return an unclamped alpha, and 10 - 20 = 0xFFFFFFF6 must land as 0xF6 without
  // touching other bytes.
  for (int k = 0; k < 4; ++k) r |= (f(k, Byte(a, k), Byte(b, k)) & 0xFFu) << (8 * k);
  return r;
}

uint32_t SatAdd(uint32_t a, uint32_t b) { return a + b > 255 ? 255 : a + b; }
// Compares before subtracting, because an unsigned difference below zero would wrap to a huge
// value instead of stopping at 0.
uint32_t SatSub(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }

// Calls f(y) for each row y from the top; f finds its rows by each
// buffer's own pitch (RowOf).
template <class F>
void Rows(uint32_t height, F f) {
  for (uint32_t y = 0; y < height; ++y) f(static_cast<intptr_t>(y));
}

// Both factors are signed and pointer-wide, so a negative pitch walks upwards in memory: with
// pitch -640, row 2 starts 1280 bytes before base.
uint8_t* RowOf(void* base, int32_t pitch, intptr_t y) {
  return static_cast<uint8_t*>(base) + y * static_cast<intptr_t>(pitch);
}

const uint8_t* RowOf(const void* base, int32_t pitch, intptr_t y) {
  return static_cast<const uint8_t*>(base) + y * static_cast<intptr_t>(pitch);
}

// Byte rule of the weight map blend: t from the map byte and the level,
// then A x t + B x (255 - t).
uint32_t BumpPixel(uint32_t a, uint32_t b, uint32_t m, int32_t level) {
  // Widened so that doubling the level cannot overflow for any int32_t; levels far outside 0..255
  // simply pin t at 0 or 255.
  const int64_t lv = level;
  return EachByte(a, b, [m, lv](int k, uint32_t x, uint32_t y) {
    const int64_t mb = Byte(m, k);
    int64_t t;
    if (lv >= 128) {
      // Levels 127 and 128 both leave the map byte as it is; each step away from them moves t by
      // 2. Level 160 with map byte 100 gives t = 100 + 64 = 164.
      t = mb + (2 * lv - 256);
      if (t > 255) t = 255;
    } else {
      t = mb - (254 - 2 * lv);
      if (t < 0) t = 0;
    }
    // The weights sum to 255 but the shift divides by 256, so even two equal nonzero bytes come
    // out one lower: 255 and 255 give 254. With t = 164, x = 200 and y = 50 the result is 37350 >>
    // 8 = 145.
    return static_cast<uint32_t>((x * t + y * (255 - t)) >> 8);
  });
}

// For level 0..256 the weights sum to 256, so 0 returns b exactly, 256 returns a exactly, and no
// clamp is needed. Alpha is mixed like the colours.
uint32_t StdAlphaPixel(uint32_t a, uint32_t b, uint32_t level) {
  return EachByte(a, b, [level](int, uint32_t x, uint32_t y) {
    return (x * level + y * (256u - level)) >> 8;
  });
}

// The alpha of s picks the entry in both tables; the alpha of d plays no part in the choice. The
// builder leaves weight byte 3 at zero, so the resulting alpha is 0.
uint32_t TableAlphaPixel(uint32_t s, uint32_t d) {
  const int a = static_cast<int>(s >> 24);
  const uint32_t w1 = g_source_weights[a].load(std::memory_order_relaxed);
  const uint32_t w2 = g_dest_weights[a].load(std::memory_order_relaxed);
  return EachByte(s, d, [w1, w2](int k, uint32_t x, uint32_t y) {
    const uint32_t v = ((x * Byte(w1, k)) >> 8) + ((y * Byte(w2, k)) >> 8);
    // The two weights are independent and may sum to more than 256, hence the clamp: weights 127
    // and 255 on two bytes of 255 give 126 + 254 = 380, stored as 255.
    return v > 255 ? 255u : v;
  });
}

uint32_t FastAlphaPixel(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  // Alpha 255 is raised to 256 so that an opaque source replaces the colours exactly: (255 x 256)
  // >> 8 is 255, where a weight of 255 would give 254.
  const uint32_t w = a == 255 ? 256 : a;
  return EachByte(s, d, [w](int k, uint32_t x, uint32_t y) {
    // Alpha is written as 0 whatever the inputs. The colour weights sum to 256 and both terms
    // round down, so the sum stays within a byte: 200 over 100 at alpha 128 gives 100 + 50 = 150.
    return k == 3 ? 0u : ((x * w) >> 8) + ((y * (256 - w)) >> 8);
  });
}

// Colour-depth cut of UsdColorDown: the low three bits of each colour
// byte cleared (cut) or moved up one place (lift); alpha kept.
uint32_t Cut(uint32_t s) { return s & 0xFFF8F8F8u; }
// The moved bits are ORed in, not added, so bit 3 may coincide and nothing carries into the next
// byte: 0x07 and 0x0F both become 0x0E.
uint32_t Lift(uint32_t s) { return (s & 0xFFF8F8F8u) | ((s & 0x070707u) << 1); }

}  // namespace

// The mask keeps any int inside the table: 256 reads entry 0 and -1 reads entry 255.
uint32_t SpanSourceWeights(int a) { return g_source_weights[a & 255].load(std::memory_order_relaxed); }
uint32_t SpanDestWeights(int a) { return g_dest_weights[a & 255].load(std::memory_order_relaxed); }

}  // namespace tolvo

using namespace tolvo;

extern "C" {

// ---- Row form ----

TOLVO_API int32_t UsdCopy(void* dst, const void* src, int32_t dstPitch, int32_t srcPitch,
                          uint32_t width, uint32_t height) {
  // memmove handles overlap within one row. Rows go from the top, so an overlap across rows is
  // only right if no destination row covers a source row still to be read.
  Rows(height, [&](intptr_t y) {
    std::memmove(RowOf(dst, dstPitch, y), RowOf(src, srcPitch, y), size_t{width} * 4);
  });
  return 1;
}

TOLVO_API int32_t UsdCopyPentium(void* dst, const void* src, int32_t dstPitch, int32_t srcPitch,
                                 uint32_t width, uint32_t height) {
  Rows(height, [&](intptr_t y) {
    uint8_t* d = RowOf(dst, dstPitch, y);
    const uint8_t* s = RowOf(src, srcPitch, y);
    // Copies in rising order, one pixel at a time, so unlike UsdCopy a destination starting a few
    // pixels after its source in the same row rereads pixels already written. The index is widened
    // before the multiply to keep the byte offset from wrapping at 32 bits.
    for (uint32_t i = 0; i < width; ++i) SpanStore(d + 4 * size_t{i}, SpanLoad(s + 4 * size_t{i}));
  });
  return 1;
}

TOLVO_API int32_t UsdColorFill(void* dst, int32_t pitch, uint32_t width, uint32_t height,
                               uint32_t colour) {
  // Only the first width pixels of each row are written; padding bytes up to the pitch keep their
  // contents.
  Rows(height, [&](intptr_t y) {
    uint8_t* d = RowOf(dst, pitch, y);
    for (uint32_t i = 0; i < width; ++i) SpanStore(d + 4 * size_t{i}, colour);
  });
  return 1;
}

TOLVO_API int32_t UsdAlpha(void* dst, const void* src, int32_t dstPitch, int32_t srcPitch,
                           uint32_t width, uint32_t height) {
  // The destination is both background and output. ExpandAlphaMMXCluc must have run first: with
  // the tables still zero, every pixel written is 0.
  Rows(height, [&](intptr_t y) {
    uint8_t* d = RowOf(dst, dstPitch, y);
    const uint8_t* s = RowOf(src, srcPitch, y);
    for (size_t i = 0; i < width; ++i) {
      SpanStore(d + 4 * i, TableAlphaPixel(SpanLoad(s + 4 * i), SpanLoad(d + 4 * i)));
    }
  });
  return 1;
}

TOLVO_API int32_t UsdAlphaFast(void* dst, const void* src, int32_t dstPitch, int32_t srcPitch,
                               uint32_t width, uint32_t height) {
  // Needs no weight tables, so it can be called without ExpandAlphaMMXCluc.
  Rows(height, [&](intptr_t y) {
    uint8_t* d = RowOf(dst, dstPitch, y);
    const uint8_t* s = RowOf(src, srcPitch, y);
    for (size_t i = 0; i < width; ++i) {
      SpanStore(d + 4 * i, FastAlphaPixel(SpanLoad(s + 4 * i), SpanLoad(d + 4 * i)));
    }
  });
  return 1;
}

TOLVO_API int32_t UsdRGBAlpha(void* dst, const void* srcA, const void* srcB, int32_t dstPitch,
                              int32_t srcAPitch, int32_t srcBPitch, uint32_t width,
                              uint32_t height, uint32_t weights) {
  Rows(height, [&](intptr_t y) {
    uint8_t* d = RowOf(dst, dstPitch, y);
    const uint8_t* a = RowOf(srcA, srcAPitch, y);
    const uint8_t* b = RowOf(srcB, srcBPitch, y);
    for (size_t i = 0; i < width; ++i) {
      SpanStore(d + 4 * i, EachByte(SpanLoad(a + 4 * i), SpanLoad(b + 4 * i),
                                    [weights](int k, uint32_t x, uint32_t z) {
                                      // Each byte of weights is the share of srcA in the matching
                                      // channel, alpha included, and srcB gets the rest of 255.
                                      // Full weight therefore still loses one: 200 at weight 255
                                      // gives 199.
                                      const uint32_t w = Byte(weights, k);
                                      return (x * w + z * (255 - w)) >> 8;
                                    }));
    }
  });
  return 1;
}

TOLVO_API int32_t UsdSTDAlpha(void* dst, const void* srcA, const void* srcB, int32_t dstPitch,
                              int32_t srcAPitch, int32_t srcBPitch, uint32_t width,
                              uint32_t height, uint32_t level) {
  Rows(height, [&](intptr_t y) {
    uint8_t* d = RowOf(dst, dstPitch, y);
    const uint8_t* a = RowOf(srcA, srcAPitch, y);
    const uint8_t* b = RowOf(srcB, srcBPitch, y);
    for (size_t i = 0; i < width; ++i) {
      SpanStore(d + 4 * i, StdAlphaPixel(SpanLoad(a + 4 * i), SpanLoad(b + 4 * i), level));
    }
  });
  return 1;
}

TOLVO_API int32_t UsdAlphaBump(void* dst, const void* srcA, const void* srcB, const void* map,
                               int32_t dstPitch, int32_t srcPitch, uint32_t width,
                               uint32_t height, int32_t level) {
  // Both sources and the map share srcPitch, so their rows must be equally far apart. The map
  // holds four bytes per pixel, one weight for each channel.
  Rows(height, [&](intptr_t y) {
    uint8_t* d = RowOf(dst, dstPitch, y);
    const uint8_t* a = RowOf(srcA, srcPitch, y);
    const uint8_t* b = RowOf(srcB, srcPitch, y);
    const uint8_t* m = RowOf(map, srcPitch, y);
    for (size_t i = 0; i < width; ++i) {
      SpanStore(d + 4 * i,
                BumpPixel(SpanLoad(a + 4 * i), SpanLoad(b + 4 * i), SpanLoad(m + 4 * i), level));
    }
  });
  return 1;
}

// ---- Span form ----

TOLVO_API int32_t SuperBump(void* out, const void* srcA, const void* srcB, const void* map,
                            int32_t level, uint32_t count) {
  // Same pixel rule as UsdAlphaBump on a single span; note that level comes before count here.
  auto* o = static_cast<uint8_t*>(out);
  const auto* a = static_cast<const uint8_t*>(srcA);
  const auto* b = static_cast<const uint8_t*>(srcB);
  const auto* m = static_cast<const uint8_t*>(map);
  for (size_t i = 0; i < count; ++i) {
    SpanStore(o + 4 * i,
              BumpPixel(SpanLoad(a + 4 * i), SpanLoad(b + 4 * i), SpanLoad(m + 4 * i), level));
  }
  return 1;
}

TOLVO_API int32_t ExpandAlphaSTDMMX(void* out, const void* srcA, const void* srcB, uint32_t level,
                                    uint32_t count) {
  auto* o = static_cast<uint8_t*>(out);
  const auto* a = static_cast<const uint8_t*>(srcA);
  const auto* b = static_cast<const uint8_t*>(srcB);
  for (size_t i = 0; i < count; ++i) {
    SpanStore(o + 4 * i, StdAlphaPixel(SpanLoad(a + 4 * i), SpanLoad(b + 4 * i), level));
  }
  return 1;
}

TOLVO_API int32_t ExpandAlphaMMX(void* out, const void* base, const void* src, uint32_t count) {
  // The background comes before the source in the arguments, and the source's alpha selects the
  // weights. It depends on the tables in the same way as UsdAlpha.
  auto* o = static_cast<uint8_t*>(out);
  const auto* d = static_cast<const uint8_t*>(base);
  const auto* s = static_cast<const uint8_t*>(src);
  for (size_t i = 0; i < count; ++i) {
    SpanStore(o + 4 * i, TableAlphaPixel(SpanLoad(s + 4 * i), SpanLoad(d + 4 * i)));
  }
  return 1;
}

TOLVO_API int32_t ExpandTableMMX(void* out, const void* in, const uint8_t* tableR,
                                 const uint8_t* tableG, const uint8_t* tableB, uint32_t count) {
  auto* o = static_cast<uint8_t*>(out);
  const auto* p = static_cast<const uint8_t*>(in);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t v = SpanLoad(p + 4 * i);
    // Alpha is taken from the output buffer, not from the input, so out must hold valid pixels
    // beforehand. Each table is indexed by a full byte and needs 256 entries.
    const uint32_t a = SpanLoad(o + 4 * i) & 0xFF000000u;
    SpanStore(o + 4 * i, a | uint32_t{tableR[Byte(v, 2)]} << 16 | uint32_t{tableG[Byte(v, 1)]} << 8 |
                             tableB[Byte(v, 0)]);
  }
  return 1;
}

TOLVO_API int32_t RastaRizeSubMMX(void* dst, const void* src, uint32_t count) {
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  for (size_t i = 0; i < count; ++i) {
    SpanStore(d + 4 * i, EachByte(SpanLoad(d + 4 * i), SpanLoad(s + 4 * i),
                                  [](int, uint32_t x, uint32_t y) { return SatSub(x, y); }));
  }
  return 1;
}

TOLVO_API int32_t RastaRizeSubPentium(void* dst, const void* src, uint32_t count) {
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  for (size_t i = 0; i < count; ++i) {
    SpanStore(d + 4 * i, EachByte(SpanLoad(d + 4 * i), SpanLoad(s + 4 * i),
                                  [](int k, uint32_t x, uint32_t y) {
                                    // Alpha wraps modulo 256 instead of stopping at 0: 10 - 20 is
                                    // stored as 246.
                                    return k == 3 ? x - y : SatSub(x, y);
                                  }));
  }
  return 1;
}

TOLVO_API int32_t RastaRizeAddMMX(void* dst, const void* src, uint32_t count) {
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  for (size_t i = 0; i < count; ++i) {
    SpanStore(d + 4 * i, EachByte(SpanLoad(d + 4 * i), SpanLoad(s + 4 * i),
                                  [](int, uint32_t x, uint32_t y) { return SatAdd(x, y); }));
  }
  return 1;
}

TOLVO_API int32_t RastaRizeAddPentium(void* dst, const void* src, uint32_t count) {
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  for (size_t i = 0; i < count; ++i) {
    SpanStore(d + 4 * i, EachByte(SpanLoad(d + 4 * i), SpanLoad(s + 4 * i),
                                  [](int k, uint32_t x, uint32_t y) {
                                    // Alpha wraps here too: 200 + 100 = 300 is stored as 44, while
                                    // a colour byte would stop at 255.
                                    return k == 3 ? x + y : SatAdd(x, y);
                                  }));
  }
  return 1;
}

TOLVO_API int32_t RastaRizeCopyMMX(void* dst, const void* src, uint32_t count) {
  std::memmove(dst, src, size_t{count} * 4);
  return 1;
}

TOLVO_API int32_t RastaRizeCopyPentium(void* dst, const void* src, uint32_t count) {
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  // With dst one pixel after src, this rising loop spreads the first pixel over the whole span;
  // RastaRizeCopyMMX would shift the span intact.
  for (size_t i = 0; i < count; ++i) SpanStore(d + 4 * i, SpanLoad(s + 4 * i));
  return 1;
}

TOLVO_API int32_t RastaRizeCopyFour(void* d1, void* d2, void* d3, void* d4, const void* s1,
                                    const void* s2, const void* s3, const void* s4,
                                    uint32_t count) {
  const size_t n = size_t{count} * 4;
  // The copies run one after another, so overlap inside a pair is handled, but a later source that
  // overlaps an earlier destination is read with its new contents.
  std::memmove(d1, s1, n);
  std::memmove(d2, s2, n);
  std::memmove(d3, s3, n);
  std::memmove(d4, s4, n);
  return 1;
}

// ---- Contiguous form and tables ----

TOLVO_API int32_t UsdPaletteBlt(void* dst, const uint8_t* indices, const uint32_t* palette,
                                uint32_t width, uint32_t height) {
  auto* d = static_cast<uint8_t*>(dst);
  // The product is taken in 64 bits because 65536 x 65536 would wrap to 0 in 32. Indices and
  // pixels both lie end to end without row padding.
  const uint64_t n = uint64_t{width} * height;
  // The palette entry is stored whole, alpha included, and needs to exist for each index value
  // that occurs.
  for (uint64_t i = 0; i < n; ++i) SpanStore(d + 4 * i, palette[indices[i]]);
  return 1;
}

TOLVO_API int32_t UsdColorDown(void* dst, const void* src, uint32_t width, uint32_t height) {
  if (width < 4 || height < 4) return 1;
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  // Rounding up here and stopping below the last pair leaves the bottom rows unwritten: height 6
  // processes rows 0 to 3, height 7 rows 0 to 5.
  const uint64_t even_height = (uint64_t{height} + 1) & ~uint64_t{1};
  // With an odd width the extra pixel is the first one of the next row: at width 5, column 5 of
  // row 0 is column 0 of row 1. The next processed row writes it again, and since a row always
  // follows the last processed one, the spill stays inside the image.
  const uint64_t row_pixels = (uint64_t{width} + 1) & ~uint64_t{1};  // pairs, spill included
  for (uint64_t r = 0; r + 2 < even_height; r += 2) {
    for (uint64_t half = 0; half < 2; ++half) {
      const uint64_t base = (r + half) * width;
      for (uint64_t c = 0; c < row_pixels; ++c) {
        const uint64_t at = 4 * (base + c);
        const uint32_t p = SpanLoad(s + at);
        // Makes a checkerboard: even rows start with a cut pixel, odd rows with a lifted one.
        const bool lift = ((c & 1) != 0) != (half != 0);
        SpanStore(d + at, lift ? Lift(p) : Cut(p));
      }
    }
  }
  return 1;
}

TOLVO_API int32_t ExpandAlphaMMXCluc(uint32_t colourA, uint32_t colourB) {
  for (uint32_t a = 0; a < 256; ++a) {
    // Raised to 256 so that full alpha passes the colour bytes through unchanged.
    const uint32_t n = a == 255 ? 256 : a;
    uint32_t w1 = 0, w2 = 0;
    // Stops before alpha, leaving weight byte 3 at 0 in both tables.
    for (int k = 0; k < 3; ++k) {
      w1 |= ((n * Byte(colourB, k)) >> 8) << (8 * k);
      // The destination weight falls from 255 at alpha 0 to the colourA byte at alpha 255. With
      // colourA byte 0 and colourB byte 255, alpha 128 gives source weight 127 and destination
      // weight 128; with colourA byte 255 the destination weight stays 255 and the blend becomes
      // additive.
      w2 |= (255 - ((n * (255 - Byte(colourA, k))) >> 8)) << (8 * k);
    }
    g_source_weights[a].store(w1, std::memory_order_relaxed);
    g_dest_weights[a].store(w2, std::memory_order_relaxed);
  }
  return 1;
}

}  // extern "C"
