// 16-bit surface primitives: the worked cases, then every row operation
// on seeded images of each split width in both layouts against a
// per-field reference, in exact-size images guarded by canaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "rasterlib/surface_support.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace tolvo::test {
namespace {

struct Layout {
  const char* name;
  uint32_t r, g, b;
};
// The 565 layout uses all 16 bits and has a six-bit green field; 555 has three five-bit fields and
// leaves bit 15 outside every mask. The references take widths and positions from the masks, so
// one formula serves both.
const Layout k565{"565", 0xF800, 0x07E0, 0x001F};
const Layout k555{"555", 0x7C00, 0x03E0, 0x001F};
const Layout kLayouts[] = {k565, k555};

SurfaceParam Param(const Layout& l, uint32_t w, uint32_t h) {
  // Value initialisation leaves pitches, colours, key and level at zero until a test sets them.
  // The single-row tests may leave the pitches that way.
  SurfaceParam p{};
  p.BytesPerPixel = 2;
  p.RMask = l.r;
  p.GMask = l.g;
  p.BMask = l.b;
  p.Width = w;
  p.Height = h;
  return p;
}

// Field helpers: position of a mask's lowest bit and its width.
int Shift(uint32_t m) { return __builtin_ctz(m); }
int Bits(uint32_t m) { return __builtin_popcount(m); }
uint32_t Field(uint32_t px, uint32_t m) { return (px & m) >> Shift(m); }
// The values are not masked, so each must fit its field; a larger one would spill into the field
// above.
uint32_t Pack(const Layout& l, uint32_t r, uint32_t g, uint32_t b) {
  return (r << Shift(l.r)) | (g << Shift(l.g)) | (b << Shift(l.b));
}
// Applies f(field value, field mask) to each field of two pixels.
uint32_t PerField(const Layout& l, uint32_t s, uint32_t d, const std::function<uint32_t(uint32_t, uint32_t, uint32_t)>& f) {
  uint32_t out = 0;
  // The final mask drops anything f returns beyond the field's width, and bits outside all three
  // masks come out as 0.
  for (uint32_t m : {l.r, l.g, l.b}) out |= (f(Field(s, m), Field(d, m), m) << Shift(m)) & m;
  return out;
}

// ---- References ----

uint32_t RefHalf(const Layout& l, uint32_t s, uint32_t d) {
  // Each half is rounded down before the addition, so 1 and 1 give 0, and 31 and 31 give 15 + 15 =
  // 30. The sum therefore always fits the field.
  return PerField(l, s, d, [](uint32_t a, uint32_t b, uint32_t) { return a / 2 + b / 2; });
}

// The three steps of the halved saturating add, taken as they are stated.
uint32_t RefAdd(const Layout& l, uint32_t s, uint32_t d) {
  // h holds every bit of each field except its top one, and t holds just the top bits. For 555
  // they are 0x3DEF and 0x4210.
  const uint32_t h = ((l.r >> 1) & l.r) | ((l.g >> 1) & l.g) | ((l.b >> 1) & l.b);
  const uint32_t t = (l.r | l.g | l.b) ^ h;
  // Masking with h removes the bit that the shift brings down from the field above. The sum of two
  // halves can then carry no further than the field's own top bit.
  const uint32_t sum = ((s >> 1) & h) + ((d >> 1) & h);
  // Turns each top bit that is set into a run of ones. For a five-bit field, 01111 + 1 = 10000,
  // and the XOR with 01111 gives 11111; with the top bit clear, 01111 XOR 01111 gives 0.
  const uint32_t m = ((((sum & t) >> 4) + h) ^ h) & 0xFFFF;
  // Computed on the whole pixel rather than through PerField, since the fields affect each other:
  // the subtraction can borrow from the field above, and the last shift moves a field's top bit
  // into bit 0 of its neighbour.
  return ((((sum - m) & 0xFFFF) | m) << 1) & 0xFFFF;
}

// Per field: twice the difference of the halved values (a field wider
// than five bits keeps its upper four), 0 where the source is larger.
uint32_t RefSub(const Layout& l, uint32_t s, uint32_t d) {
  return PerField(l, s, d, [](uint32_t a, uint32_t b, uint32_t m) {
    // Drops one bit from a five-bit field and two from a six-bit one. For green in 565, 63 - 5
    // becomes 15 - 1 = 14, shifted back to 56.
    const int drop = Bits(m) - 4;
    // Signed, so that a larger source gives a negative difference that the next line turns into 0
    // instead of a huge unsigned value.
    const int32_t diff = static_cast<int32_t>(b >> drop) - static_cast<int32_t>(a >> drop);
    return diff > 0 ? static_cast<uint32_t>(diff) << drop : 0u;
  });
}

uint32_t RefFeedWeight(int32_t mode, uint32_t level, uint32_t k) {
  int32_t l = static_cast<int32_t>(level);
  // The two adjustments widen the range of 1 to 511 to 0 to 512, so the last level reaches the
  // full weight of 256 in mode 1 too, where 511 / 2 would stop at 255.
  if (l < 128) --l;
  if (l > 384) ++l;
  const int32_t kk = static_cast<int32_t>(k & 0xFF);
  // Mode 1 ignores the stencil; the other modes slide its low byte along with the level. With a
  // stencil of 100, level 200 gives 100 - 56 = 44 and level 300 gives 100 + 44 = 144.
  const int32_t t = mode == 1 ? l / 2 : (l <= 256 ? std::max(0, kk - (256 - l)) : kk + l - 256);
  return static_cast<uint32_t>(std::min(t, 256));
}

uint32_t RefFeed(const Layout& l, uint32_t a, uint32_t b, uint32_t t) {
  // t is the share of the second source: 0 keeps x and 256 gives y. It must not exceed 256, or the
  // unsigned 256 - t would wrap; RefFeedWeight caps it.
  return PerField(l, a, b, [t](uint32_t x, uint32_t y, uint32_t) { return (x * (256 - t) + y * t) / 256; });
}

// ---- Worked cases ----

TEST(HiColor, WorkedCases) {
  SurfaceParam p = Param(k555, 1, 1);
  p.DstPitch = p.SrcPitch = 2;
  // Runs one pixel through HiMovHalf and returns the destination as overwritten by the call.
  auto half = [&](uint32_t s, uint32_t d) {
    uint16_t sv = static_cast<uint16_t>(s), dv = static_cast<uint16_t>(d);
    EXPECT_EQ(HiMovHalf(&dv, &sv, 0, &p), 0);
    return uint32_t{dv};
  };
  EXPECT_EQ(half(Pack(k555, 1, 1, 1), Pack(k555, 1, 1, 1)), 0u);
  EXPECT_EQ(half(Pack(k555, 31, 31, 31), Pack(k555, 31, 31, 31)), Pack(k555, 30, 30, 30));

  // 20 halves to 10, and 10 + 10 = 20 reaches the top bit (16), so every field saturates. Red and
  // green receive bit 0 from the full field below; blue has none below it and stops at 30.
  uint16_t s = static_cast<uint16_t>(Pack(k555, 20, 20, 20)), d = s;
  EXPECT_EQ(HiMovAdd(&d, &s, 0, &p), 0);
  // The borrow of the saturated red field reaches bit 15, outside 555.
  EXPECT_EQ(d & 0x7FFF, Pack(k555, 31, 31, 30));

  // d - s at halved precision: (20, 9, 31) - (4, 12, 1) per field.
  s = static_cast<uint16_t>(Pack(k555, 4, 12, 1));
  d = static_cast<uint16_t>(Pack(k555, 20, 9, 31));
  EXPECT_EQ(HiMovSub(&d, &s, 0, &p), 0);
  // By field: 10 - 2 = 8 doubles to 16, 4 - 6 is negative and becomes 0, and 15 - 0 doubles to 30.
  EXPECT_EQ(d, Pack(k555, 16, 0, 30));
}

// ---- Fills ----

TEST(HiColor, FillAndTileCoverTheirPixels) {
  for (int32_t w : kSplitWidths) {
    for (int32_t h : {1, 2, 3}) {
      SCOPED_TRACE("width " + std::to_string(w) + " height " + std::to_string(h));
      Image fill(w, h, 2, 2 * w + 2), tile(w, h, 2, 2 * w + 2);
      // h stays below 4, so w * 4 + h gives every combination of width and height its own number.
      std::mt19937 rng = tw::test::TestRng(10 + w * 4 + h);
      fill.FillRandom(rng);
      tile.FillRandom(rng);
      const Image tile_before = tile;
      SurfaceParam p = Param(k565, w, h);
      p.DstPitch = 2 * w + 3;  // odd: counts as 2w + 2
      // The upper half differs from the lower one, so a fill that took the wrong 16 bits would
      // show 0xABCD.
      p.Color1 = 0xABCD1234u;
      EXPECT_EQ(HiColorFill(fill.data(), 0, &p), 0);
      EXPECT_EQ(HiColorTile(tile.data(), 0, &p), 0);
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          EXPECT_EQ(fill.Get(x, y), 0x1234u);
          // The tile writes only where both coordinates are even, one pixel in each 2 by 2 block,
          // and must leave the others as they were.
          EXPECT_EQ(tile.Get(x, y), x % 2 == 0 && y % 2 == 0 ? 0x1234u : tile_before.Get(x, y)) << x << "," << y;
        }
      }
      EXPECT_TRUE(fill.CanariesIntact());
      EXPECT_TRUE(tile.CanariesIntact());
    }
  }
}

// ---- Two-image row operations ----

struct PairCase {
  const char* name;
  int32_t (*fn)(void*, const void*, int32_t, const SurfaceParam*);
  // New destination pixel, or -1 to leave it.
  std::function<int64_t(const Layout&, uint32_t s, uint32_t d, uint32_t key)> ref;
};

// The keyed operations return -1 where the source equals the key. The 64-bit result keeps that
// mark apart from every pixel value. The entries without a key ignore the argument, although the
// test sets KeyColor for them as well.
const PairCase kPairCases[] = {
    {"HiMov", HiMov, [](const Layout&, uint32_t s, uint32_t, uint32_t) { return int64_t{s}; }},
    {"HiMovHalf", HiMovHalf, [](const Layout& l, uint32_t s, uint32_t d, uint32_t) { return int64_t{RefHalf(l, s, d)}; }},
    {"HiCMP", HiCMP, [](const Layout&, uint32_t s, uint32_t, uint32_t key) { return s == key ? -1 : int64_t{s}; }},
    {"HiCMPHalf", HiCMPHalf,
     [](const Layout& l, uint32_t s, uint32_t d, uint32_t key) { return s == key ? -1 : int64_t{RefHalf(l, s, d)}; }},
    {"HiMovAdd", HiMovAdd, [](const Layout& l, uint32_t s, uint32_t d, uint32_t) { return int64_t{RefAdd(l, s, d)}; }},
    {"HiMovSub", HiMovSub, [](const Layout& l, uint32_t s, uint32_t d, uint32_t) { return int64_t{RefSub(l, s, d)}; }},
};

TEST(HiColor, RowOperationsMatchTheReference) {
  uint32_t stream = 100;
  for (const PairCase& c : kPairCases) {
    for (const Layout& l : kLayouts) {
      for (int32_t w : kSplitWidths) {
        for (int32_t h : {1, 3}) {
          SCOPED_TRACE(std::string(c.name) + " " + l.name + " width " + std::to_string(w) + " height " + std::to_string(h));
          std::mt19937 rng = tw::test::TestRng(++stream);
          // The two pitches differ, so mixing them up would shift the rows after the first.
          Image dst(w, h, 2, 2 * w + 4), src(w, h, 2, 2 * w + 2);
          dst.FillRandom(rng);
          src.FillRandom(rng);
          const uint32_t key = src.Get(0, 0);  // the first pixel is keyed
          // Sets about a third of the source to the key, so the keyed operations meet both pixels
          // to skip and pixels to write.
          for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
              if (rng() % 3 == 0) src.Set(x, y, key);
          SurfaceParam p = Param(l, w, h);
          p.DstPitch = dst.pitch();
          p.SrcPitch = src.pitch();
          p.KeyColor = 0xFFFF0000u | key;  // only the low 16 bits count
          // Starts from the old destination, so pixels the reference skips are expected to stay.
          // It must be complete before the call below, which overwrites the values the reference
          // reads.
          Image want = dst;
          for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
              const int64_t v = c.ref(l, src.Get(x, y), dst.Get(x, y), key);
              if (v >= 0) want.Set(x, y, static_cast<uint32_t>(v));
            }
          }
          const Image src_before = src;
          EXPECT_EQ(c.fn(dst.data(), src.data(), 0, &p), 0);
          EXPECT_TRUE(dst == want);
          EXPECT_TRUE(src == src_before);
          EXPECT_TRUE(dst.CanariesIntact());
        }
      }
    }
  }
}

TEST(HiColor, SaturatingFieldsHoldForEveryFieldValue) {
  // Every pair of 555 field values through add and subtract, one field at
  // a time, against the per-field rules.
  SurfaceParam p = Param(k555, 1, 1);
  for (uint32_t m : {k555.r, k555.g, k555.b}) {
    for (uint32_t a = 0; a < 32; ++a) {
      for (uint32_t b = 0; b < 32; ++b) {
        const uint16_t s = static_cast<uint16_t>(a << Shift(m));
        // Both operations overwrite d, so it is loaded again before the add.
        uint16_t d = static_cast<uint16_t>(b << Shift(m));
        HiMovSub(&d, &s, 0, &p);
        EXPECT_EQ(d, RefSub(k555, s, static_cast<uint16_t>(b << Shift(m))));
        // The plain rule, checked beside RefSub so that a slip in the reference cannot go
        // unnoticed: a = 5 and b = 12 give 2 * (6 - 2) = 8.
        EXPECT_EQ(Field(d, m), b / 2 > a / 2 ? 2 * (b / 2 - a / 2) : 0u);
        d = static_cast<uint16_t>(b << Shift(m));
        HiMovAdd(&d, &s, 0, &p);
        // A sum of 15 doubles to 30 and a sum of 16 saturates to 30 as well, so the result does
        // not jump at the limit.
        const uint32_t sum = a / 2 + b / 2;
        // A sum that reaches the top bit fills the field (bit 0 comes from
        // the field below, 0 here); otherwise the halved sum doubled.
        EXPECT_EQ(Field(d, m), sum >= 16 ? 30u : 2 * sum) << a << " + " << b;
      }
    }
  }
}

// ---- Cross-fade, wipe and stencils ----

struct FourImages {
  Image dst, a, b, k;
  SurfaceParam p;
  // Gives the four images four different pitches, so using one image's pitch for another goes
  // wrong from the second row on. The pitches stored in p must match these images.
  FourImages(const Layout& l, int32_t w, int32_t h, std::mt19937& rng)
      : dst(w, h, 2, 2 * w + 2), a(w, h, 2, 2 * w + 4), b(w, h, 2, 2 * w + 6), k(w, h, 2, 2 * w + 8), p(Param(l, w, h)) {
    dst.FillRandom(rng);
    a.FillRandom(rng);
    b.FillRandom(rng);
    k.FillRandom(rng);
    p.DstPitch = dst.pitch();
    p.SrcPitch = a.pitch();
    p.Src2Pitch = b.pitch();
    p.StencilPitch = k.pitch();
  }
};

TEST(HiColor, FeedMatchesTheReference) {
  uint32_t stream = 300;
  for (const Layout& l : kLayouts) {
    for (int32_t mode : {0, 1, 2}) {
      // The levels surround the points where the weight rule changes: 127 counts as 126 and 385 as
      // 386, while 128 and 384 count as themselves. Level 0 is a plain copy and is checked in
      // FeedLevelEnds.
      for (uint32_t level : {1u, 2u, 127u, 128u, 200u, 256u, 300u, 384u, 385u, 510u, 511u}) {
        for (int32_t w : kSplitWidths) {
          SCOPED_TRACE(std::string(l.name) + " mode " + std::to_string(mode) + " level " + std::to_string(level) +
                       " width " + std::to_string(w));
          std::mt19937 rng = tw::test::TestRng(++stream);
          FourImages im(l, w, 2, rng);
          im.p.Level = level;
          Image want = im.dst;
          for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < w; ++x)
              want.Set(x, y, RefFeed(l, im.a.Get(x, y), im.b.Get(x, y), RefFeedWeight(mode, level, im.k.Get(x, y))));
          EXPECT_EQ(HiFeed(im.dst.data(), im.a.data(), im.b.data(), im.k.data(), mode, &im.p), 0);
          EXPECT_TRUE(im.dst == want);
          EXPECT_TRUE(im.dst.CanariesIntact());
        }
      }
    }
  }
}

TEST(HiColor, FeedLevelEnds) {
  std::mt19937 rng = tw::test::TestRng(400);
  FourImages im(k565, 5, 3, rng);
  auto all = [&](const Image& want) { return im.dst == want; };
  // Mode 1 at level 256: t = 128 whatever the stencil.
  im.p.Level = 256;
  Image want = im.dst;
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) want.Set(x, y, RefFeed(k565, im.a.Get(x, y), im.b.Get(x, y), 128));
  HiFeed(im.dst.data(), im.a.data(), im.b.data(), im.k.data(), 1, &im.p);
  EXPECT_TRUE(all(want));
  // Level 1: the first source; 511: the second; 0: a copy of the first.
  for (auto [level, from] : {std::pair{1u, &im.a}, std::pair{511u, &im.b}, std::pair{0u, &im.a}}) {
    // At level 1 the adjusted level is 0, so no stencil byte can lift the weight above 0. At 511
    // it is 512, so the weight is at least 256 before the cap.
    im.p.Level = level;
    EXPECT_EQ(HiFeed(im.dst.data(), im.a.data(), im.b.data(), im.k.data(), 0, &im.p), 0);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(im.dst.Get(x, y), from->Get(x, y)) << "level " << level;
  }
  // Above 511 nothing is written, even for an empty rectangle.
  const Image before = im.dst;
  im.p.Level = 512;
  EXPECT_EQ(HiFeed(im.dst.data(), im.a.data(), im.b.data(), im.k.data(), 0, &im.p), 1);
  // An empty rectangle still reports 1, so the level has to be checked before the size.
  im.p.Width = 0;
  EXPECT_EQ(HiFeed(im.dst.data(), im.a.data(), im.b.data(), im.k.data(), 0, &im.p), 1);
  EXPECT_EQ(HiSted(im.dst.data(), im.a.data(), im.b.data(), im.k.data(), 0, &im.p), 1);
  // The width is still 0, so a valid level succeeds without writing. The comparison below covers
  // all four calls since the copy was taken.
  im.p.Level = 3;
  EXPECT_EQ(HiFeed(im.dst.data(), im.a.data(), im.b.data(), im.k.data(), 0, &im.p), 0);
  EXPECT_TRUE(im.dst == before);
}

TEST(HiColor, WipeAndStencilsMatchTheReference) {
  uint32_t stream = 500;
  for (uint32_t level : {0u, 1u, 2u, 255u, 256u, 400u, 511u, 512u, 1000u}) {
    for (int32_t w : kSplitWidths) {
      SCOPED_TRACE("level " + std::to_string(level) + " width " + std::to_string(w));
      std::mt19937 rng = tw::test::TestRng(++stream);
      FourImages im(k565, w, 3, rng);
      // Stencil values near the thresholds, and the sign boundary.
      const uint32_t picks[] = {0, 1, 2, 127, 128, 254, 255, 256, 300, 0x7FFF, 0x8000, 0xFFFF};
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < w; ++x) im.k.Set(x, y, picks[rng() % std::size(picks)]);
      im.p.Level = level;
      im.p.Color1 = 0x5555AAAAu;

      // The three outputs are copies of im.dst and keep its pitch, so one parameter block serves
      // all the calls.
      Image sted = im.dst, stencil = im.dst, color = im.dst;
      Image want_sted = im.dst, want_stencil = im.dst, want_color = im.dst;
      for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t k = im.k.Get(x, y);
          // HiSted compares the stencil as a signed 16-bit number, so 0x8000 counts as -32768 and
          // selects the first source. The two stencil operations below use the unsigned value.
          const int32_t signed_k = k >= 0x8000 ? static_cast<int32_t>(k) - 0x10000 : static_cast<int32_t>(k);
          if (level <= 511) {
            // At level 400 the limit is 255 - 200 = 55: a stencil of 2 takes the first source and
            // 127 the second. At level 0 the first source is taken whatever the stencil.
            want_sted.Set(x, y, level == 0 || signed_k <= 255 - static_cast<int32_t>(level / 2) ? im.a.Get(x, y) : im.b.Get(x, y));
          }
          if (level >= 1 && level <= 511) {
            // The two conditions are exact opposites, so at a valid level each pixel is written by
            // either HiStencil or HiColorStencil, never by both.
            if (level / 2 + k <= 255) want_stencil.Set(x, y, im.a.Get(x, y));
            if (level / 2 + k >= 256) want_color.Set(x, y, 0xAAAA);
          }
        }
      }
      // All three refuse levels above 511 and write nothing. Level 0 is valid for HiSted only; the
      // other two return 1 for it.
      const int32_t bad = level > 511 ? 1 : 0;
      EXPECT_EQ(HiSted(sted.data(), im.a.data(), im.b.data(), im.k.data(), 0, &im.p), bad);
      EXPECT_EQ(HiStencil(stencil.data(), im.a.data(), im.k.data(), 0, &im.p), level == 0 ? 1 : bad);
      EXPECT_EQ(HiColorStencil(color.data(), im.k.data(), 0, &im.p), level == 0 ? 1 : bad);
      EXPECT_TRUE(sted == want_sted);
      EXPECT_TRUE(stencil == want_stencil);
      EXPECT_TRUE(color == want_color);
      EXPECT_TRUE(sted.CanariesIntact() && stencil.CanariesIntact() && color.CanariesIntact());
    }
  }
}

TEST(HiColor, WipeAtTheTopLevel) {
  std::mt19937 rng = tw::test::TestRng(600);
  FourImages im(k555, 4, 1, rng);
  // At level 511 the limit is 255 - 255 = 0, so only 0 and the negative 0x8000 keep the first
  // source.
  const uint32_t k[] = {0, 1, 0x7FFF, 0x8000};
  for (int32_t x = 0; x < 4; ++x) im.k.Set(x, 0, k[x]);
  im.p.Level = 511;
  HiSted(im.dst.data(), im.a.data(), im.b.data(), im.k.data(), 0, &im.p);
  EXPECT_EQ(im.dst.Get(0, 0), im.a.Get(0, 0));
  EXPECT_EQ(im.dst.Get(1, 0), im.b.Get(1, 0));
  EXPECT_EQ(im.dst.Get(2, 0), im.b.Get(2, 0));
  EXPECT_EQ(im.dst.Get(3, 0), im.a.Get(3, 0));
}

// ---- Gradient ----

// The 32 levels from the two colours.
std::vector<uint32_t> Levels(const Layout& l, uint32_t c1, uint32_t c2) {
  std::vector<uint32_t> t(32);
  for (uint32_t k = 0; k < 32; ++k) {
    // Runs from 0 at k = 0 to exactly 256 at k = 31, so the end levels equal the two colours
    // without rounding loss. Level 1 has 256 / 31 = 8.
    const uint32_t m = 256 * k / 31;
    // c2 goes in first, so b is the second colour's field and a the first's. The blend is made at
    // the field's place in the pixel and shifted down again, because PerField shifts the result up
    // itself.
    t[k] = PerField(l, c2, c1, [m](uint32_t b, uint32_t a, uint32_t mask) {
      const uint32_t s = __builtin_ctz(mask);
      return ((((b << s) * m + (a << s) * (256 - m)) >> 8) & mask) >> s;
    });
  }
  return t;
}

TEST(HiColor, GradientPatternAtHeight248) {
  // 248 is 31 * 8, so the 31 steps between the levels take eight rows each on average.
  const int32_t w = 4, h = 248;
  Image img(w, h, 2);
  SurfaceParam p = Param(k565, w, h);
  p.DstPitch = img.pitch();
  p.Color1 = Pack(k565, 31, 0, 0);
  p.Color2 = Pack(k565, 0, 63, 31);
  const std::vector<uint32_t> t = Levels(k565, p.Color1, p.Color2);
  EXPECT_EQ(t[0], p.Color1);
  EXPECT_EQ(t[31], p.Color2);
  EXPECT_EQ(HiColorRect(img.data(), 0, &p), 0);
  // Rows 0..9 as grids of level numbers, even and odd columns.
  const int want[10][2] = {{0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 1}};
  // The level depends on the column's parity, so a step is dithered over several rows: rows 4 and
  // 5 form a checkerboard of levels 0 and 1. Those levels differ in colour, (31, 0, 0) against
  // (30, 1, 0), so a misplaced pixel shows.
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < w; ++x) EXPECT_EQ(img.Get(x, y), t[want[y][x & 1]]) << x << "," << y;
  EXPECT_TRUE(img.CanariesIntact());
}

TEST(HiColor, GradientOnLowSurfaces) {
  const uint32_t c1 = Pack(k555, 3, 7, 31), c2 = Pack(k555, 28, 0, 2);
  const std::vector<uint32_t> t = Levels(k555, c1, c2);
  // In these heights, rows come in pairs that share one level. An odd height leaves a single last
  // row, which alternates levels 30 and 31.
  struct Case {
    int32_t h;
    std::vector<std::pair<int, int>> rows;  // level of even and odd columns
  } const cases[] = {
      {1, {{30, 31}}},
      {3, {{1, 1}, {1, 1}, {30, 31}}},
      {5, {{1, 1}, {1, 1}, {3, 3}, {3, 3}, {30, 31}}},
      {6, {{1, 1}, {1, 1}, {3, 3}, {3, 3}, {5, 5}, {5, 5}}},
  };
  for (const Case& c : cases) {
    for (int32_t w : kSplitWidths) {
      SCOPED_TRACE("height " + std::to_string(c.h) + " width " + std::to_string(w));
      Image img(w, c.h, 2, 2 * w + 2);
      SurfaceParam p = Param(k555, w, c.h);
      p.DstPitch = 2 * w + 3;
      // Sets the upper half of the colour, which must not affect the result.
      p.Color1 = c1 | 0xFFFF0000u;
      p.Color2 = c2;
      EXPECT_EQ(HiColorRect(img.data(), 0, &p), 0);
      for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < w; ++x)
          EXPECT_EQ(img.Get(x, y), t[x % 2 ? c.rows[y].second : c.rows[y].first]) << x << "," << y;
      EXPECT_TRUE(img.CanariesIntact());
    }
  }
  for (auto [w, h] : {std::pair{0, 4}, std::pair{4, 0}}) {
    Image img(4, 4, 2);
    const Image before = img;
    SurfaceParam p = Param(k555, w, h);
    // A width or height of 0 counts as success and must leave the image untouched.
    p.DstPitch = 8;
    EXPECT_EQ(HiColorRect(img.data(), 0, &p), 0);
    EXPECT_TRUE(img == before);
  }
}

TEST(HiColor, GradientStaysInsideItsLevelsOnTallSurfaces) {
  // A zero pitch lays every row over one row: tall surfaces in little
  // memory. The last pair of every height must find a next level.
  for (uint32_t h : {31u, 32u, 61u, 62u, 63u, 1000u, 65537u}) {
    // The rows overwrite each other, so only the return value and the canaries can be checked, not
    // the pixels. The heights lie around the number of levels, and 65537 goes beyond 16 bits.
    Image img(2, 1, 2);
    SurfaceParam p = Param(k565, 2, h);
    p.Color1 = 0;
    p.Color2 = 0xFFFF;
    EXPECT_EQ(HiColorRect(img.data(), 0, &p), 0);
    EXPECT_TRUE(img.CanariesIntact());
  }
}

// ---- Palette ----

TEST(HiColor, PaletteIsContiguous) {
  std::mt19937 rng = tw::test::TestRng(700);
  // One entry for each value of an index byte, so random indices cannot run past the end.
  std::vector<uint16_t> palette(256);
  for (auto& e : palette) e = static_cast<uint16_t>(rng());
  for (int32_t w : kSplitWidths) {
    const int32_t h = 3;
    // Both images are a single row of w * h pixels, because HiPalette reads and writes its rows
    // without a gap. A pitch of 1000, if it were used, would land outside the small images.
    Image out(w * h, 1, 2), idx(w * h, 1, 1);
    idx.FillRandom(rng);
    SurfaceParam p = Param(k565, w, h);
    p.DstPitch = 1000;  // not read
    EXPECT_EQ(HiPalette(out.data(), idx.data(), palette.data(), 0, &p), 0);
    for (int32_t i = 0; i < w * h; ++i) EXPECT_EQ(out.Get(i, 0), palette[idx.Get(i, 0)]);
    EXPECT_TRUE(out.CanariesIntact());
  }
}

}  // namespace
}  // namespace tolvo::test
