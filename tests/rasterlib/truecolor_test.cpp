// 32-bit surface primitives and smoothing: the worked cases, then every
// operation on seeded images of each split width against a per-formula
// reference, in exact-size images guarded by canaries.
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

// Checks the 32-bit pixel routines against values worked out one pixel at a time with plain
// arithmetic. In the reference tests the expected image is a copy of the old destination, updated
// from the inputs before the routine runs, because the routine overwrites its destination; the two
// images are then compared whole. Sizes, pitches, level, key and colours travel in one
// SurfaceParam that starts zeroed, so each test must set what its routine needs. These tests
// advance the seed stream per combination, which keeps one case's pixels independent of the
// others.
SurfaceParam Param(uint32_t w, uint32_t h) {
  SurfaceParam p{};
  p.BytesPerPixel = 4;
  p.Width = w;
  p.Height = h;
  return p;
}

// Byte 0 is the lowest; the index is passed on so that a formula can treat alpha, byte 3,
// differently. A result outside 0 to 255 fails the test but does not stop it, so formulas must
// clamp for themselves.
uint32_t EachByte(uint32_t a, uint32_t b, const std::function<int64_t(int64_t, int64_t, int)>& f) {
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) {
    const int64_t v = f(ByteOf(a, k), ByteOf(b, k), k);
    EXPECT_TRUE(v >= 0 && v <= 255);
    r |= static_cast<uint32_t>(v) << (8 * k);
  }
  return r;
}

// Each operand is halved before the sum, so both remainders are lost: 255 and 255 give 127 + 127 =
// 254, and 1 and 1 give 0. Alpha becomes 0 whatever the inputs hold.
uint32_t RefHalf(uint32_t s, uint32_t d) {
  return EachByte(s, d, [](int64_t a, int64_t b, int k) { return k == 3 ? 0 : a / 2 + b / 2; });
}

bool SameColour(uint32_t a, uint32_t b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }

// ---- Worked cases ----

TEST(TrueColor, WorkedCases) {
  SurfaceParam p = Param(1, 1);
  // Both pixels are taken by value, so each call starts fresh; p is captured by reference, so a
  // key set later reaches the calls after it.
  auto run = [&](int32_t (*fn)(void*, const void*, int32_t, const SurfaceParam*), uint32_t d, uint32_t s) {
    EXPECT_EQ(fn(&d, &s, 0, &p), 0);
    return d;
  };
  EXPECT_EQ(run(TrMovHalf, 0xFFFFFFFFu, 0xFFFFFFFFu), 0x00FEFEFEu);
  // Each byte saturates alone: 0x80 + 0x90 = 0x110 becomes 0xFF with no carry into the next byte,
  // alpha included.
  EXPECT_EQ(run(TrMovAdd, 0x80808080u, 0x90909090u), 0xFFFFFFFFu);
  EXPECT_EQ(run(TrMovSub, 0x80808080u, 0x90909090u), 0u);
  // Magenta keys whatever the source alpha.
  p.KeyColor = 0x00FF00FFu;
  EXPECT_EQ(run(TrCMP, 0x11223344u, 0x7FFF00FFu), 0x11223344u);
  EXPECT_EQ(run(TrCMP, 0x11223344u, 0x7FFF01FFu), 0x7FFF01FFu);
}

// ---- Fills and gradient ----

TEST(TrueColor, FillsAndGradient) {
  std::mt19937 rng = tw::test::TestRng(1);
  for (int32_t w : kSplitWidths) {
    for (int32_t h : {1, 2, 3, 7}) {
      SCOPED_TRACE("width " + std::to_string(w) + " height " + std::to_string(h));
      Image fill(w, h, 4, 4 * w + 4), tile(w, h, 4, 4 * w + 4), rect(w, h, 4, 4 * w + 4);
      fill.FillRandom(rng);
      tile.FillRandom(rng);
      rect.FillRandom(rng);
      const Image tile_before = tile;
      SurfaceParam p = Param(w, h);
      p.DstPitch = 4 * w + 4;
      p.Color1 = rng();
      p.Color2 = rng();
      EXPECT_EQ(TrColorFill(fill.data(), 0, &p), 0);
      EXPECT_EQ(TrColorTile(tile.data(), 0, &p), 0);
      EXPECT_EQ(TrColorRect(rect.data(), 0, &p), 0);
      for (int32_t y = 0; y < h; ++y) {
        // Weight of Color2 out of 256, reaching exactly 256 on the last row: height 3 gives 0,
        // 128, 256 and height 7 gives 0, 42, 85, 128, 170, 213, 256. A single row would divide by
        // zero, so it takes weight 0 and shows Color1.
        const int64_t m = h > 1 ? 256 * y / (h - 1) : 0;
        const uint32_t row = EachByte(p.Color1, p.Color2, [m](int64_t a, int64_t b, int) { return (a * (256 - m) + b * m) / 256; });
        for (int32_t x = 0; x < w; ++x) {
          EXPECT_EQ(fill.Get(x, y), p.Color1);
          // One pixel in each 2 x 2 cell is painted, the one at even column and even row; the
          // others must keep their earlier value.
          EXPECT_EQ(tile.Get(x, y), x % 2 == 0 && y % 2 == 0 ? p.Color1 : tile_before.Get(x, y));
          EXPECT_EQ(rect.Get(x, y), row);
        }
      }
      EXPECT_EQ(rect.Get(0, 0), p.Color1);
      if (h > 1) {
        EXPECT_EQ(rect.Get(0, h - 1), p.Color2);
      }
      EXPECT_TRUE(fill.CanariesIntact() && tile.CanariesIntact() && rect.CanariesIntact());
    }
  }
  // A width of 0 has to report success and leave the image as it was, even with a height of 3.
  Image img(3, 3, 4);
  const Image before = img;
  SurfaceParam p = Param(0, 3);
  p.DstPitch = 12;
  EXPECT_EQ(TrColorRect(img.data(), 0, &p), 0);
  EXPECT_TRUE(img == before);
}

// ---- Two-image row operations ----

struct PairCase {
  const char* name;
  int32_t (*fn)(void*, const void*, int32_t, const SurfaceParam*);
  // The result is 64 bits wide so that -1 stays distinct from every pixel value, 0xFFFFFFFF
  // included.
  std::function<int64_t(uint32_t s, uint32_t d, uint32_t key)> ref;  // -1 leaves d
};

// The keyed entries test the source pixel, not the blended result. In TrMovSub a is the source
// byte and b the destination byte, so the source is subtracted from the destination.
const PairCase kPairCases[] = {
    {"TrMov", TrMov, [](uint32_t s, uint32_t, uint32_t) { return int64_t{s}; }},
    {"TrMovHalf", TrMovHalf, [](uint32_t s, uint32_t d, uint32_t) { return int64_t{RefHalf(s, d)}; }},
    {"TrCMP", TrCMP, [](uint32_t s, uint32_t, uint32_t key) { return SameColour(s, key) ? -1 : int64_t{s}; }},
    {"TrCMPHalf", TrCMPHalf,
     [](uint32_t s, uint32_t d, uint32_t key) { return SameColour(s, key) ? -1 : int64_t{RefHalf(s, d)}; }},
    {"TrMovAdd", TrMovAdd,
     [](uint32_t s, uint32_t d, uint32_t) { return int64_t{EachByte(s, d, [](int64_t a, int64_t b, int) { return std::min<int64_t>(255, a + b); })}; }},
    {"TrMovSub", TrMovSub,
     [](uint32_t s, uint32_t d, uint32_t) { return int64_t{EachByte(s, d, [](int64_t a, int64_t b, int) { return std::max<int64_t>(0, b - a); })}; }},
};

TEST(TrueColor, RowOperationsMatchTheReference) {
  uint32_t stream = 100;
  for (const PairCase& c : kPairCases) {
    for (int32_t w : kSplitWidths) {
      for (int32_t h : {1, 3}) {
        SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(w) + " height " + std::to_string(h));
        std::mt19937 rng = tw::test::TestRng(++stream);
        Image dst(w, h, 4, 4 * w + 8), src(w, h, 4, 4 * w + 4);
        dst.FillRandom(rng);
        src.FillRandom(rng);
        const uint32_t key = src.Get(0, 0) ^ 0xFF000000u;  // alpha differs, colour keys
        // About a third of the pixels take the key colour under random alpha, so keyed and copied
        // pixels mix within a row; random colours alone would hardly ever match.
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x)
            if (rng() % 3 == 0) src.Set(x, y, (key & 0xFFFFFF) | (rng() & 0xFF000000u));
        SurfaceParam p = Param(w, h);
        p.DstPitch = dst.pitch();
        p.SrcPitch = src.pitch();
        p.KeyColor = key;
        Image want = dst;
        for (int32_t y = 0; y < h; ++y) {
          for (int32_t x = 0; x < w; ++x) {
            // dst still holds its old pixels here, and want is a copy of them, so a result of -1
            // needs no write.
            const int64_t v = c.ref(src.Get(x, y), dst.Get(x, y), key);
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

// ---- Cross-fade, wipe, stencils, palette ----

struct FourImages {
  Image dst, a, b, k;
  SurfaceParam p;
  // The four pitches all differ, with 1 to 4 spare pixels per row, so a routine that mixes them up
  // goes wrong from row 1 on. Level stays 0 until the test sets it.
  FourImages(int32_t w, int32_t h, std::mt19937& rng)
      : dst(w, h, 4, 4 * w + 4), a(w, h, 4, 4 * w + 8), b(w, h, 4, 4 * w + 12), k(w, h, 4, 4 * w + 16), p(Param(w, h)) {
    dst.FillRandom(rng);
    a.FillRandom(rng);
    b.FillRandom(rng);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) k.Set(x, y, static_cast<uint32_t>(rng()));
    p.DstPitch = dst.pitch();
    p.SrcPitch = a.pitch();
    p.Src2Pitch = b.pitch();
    p.StencilPitch = k.pitch();
  }
};

// Weight of the second source for one byte. Alpha takes the stencil byte in every mode. Mode 1 is
// a flat level / 2; other modes shift the stencil by level - 256 and clamp, so stencil 200 gives
// 44 at level 100, 200 at level 256 and 255 at level 400. Level 1 thus forces 0 and level 511
// forces 255.
int64_t RefFeedWeight(int32_t mode, int64_t level, int64_t k, int byte) {
  if (byte == 3) return k;
  if (mode == 1) return level / 2;
  if (level <= 256) return std::max<int64_t>(0, k - (256 - level));
  return std::min<int64_t>(255, k + level - 256);
}

TEST(TrueColor, FeedMatchesTheReference) {
  uint32_t stream = 200;
  for (int32_t mode : {0, 1, 5}) {
    // 255, 256 and 257 straddle the switch from lowering the stencil to raising it. Level 0 is an
    // exact copy, which the blend formula cannot give, so it is tested separately.
    for (uint32_t level : {1u, 2u, 100u, 255u, 256u, 257u, 400u, 511u}) {
      for (int32_t w : kSplitWidths) {
        SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(level) + " width " + std::to_string(w));
        std::mt19937 rng = tw::test::TestRng(++stream);
        FourImages im(w, 2, rng);
        im.p.Level = level;
        Image want = im.dst;
        for (int32_t y = 0; y < 2; ++y) {
          for (int32_t x = 0; x < w; ++x) {
            const uint32_t kv = im.k.Get(x, y);
            want.Set(x, y, EachByte(im.a.Get(x, y), im.b.Get(x, y), [&](int64_t a, int64_t b, int i) {
                       const int64_t t = RefFeedWeight(mode, level, ByteOf(kv, i), i);
                       // The weights add up to 255 but the divisor is 256, so even t = 0 loses a
                       // little: 255 * 255 / 256 = 254. The images match only if the routine
                       // rounds down in the same way.
                       return (a * (255 - t) + b * t) / 256;
                     }));
          }
        }
        EXPECT_EQ(TrFeed(im.dst.data(), im.a.data(), im.b.data(), im.k.data(), mode, &im.p), 0);
        EXPECT_TRUE(im.dst == want);
        EXPECT_TRUE(im.dst.CanariesIntact());
      }
    }
  }
}

TEST(TrueColor, FeedAndWipeLevels) {
  std::mt19937 rng = tw::test::TestRng(300);
  FourImages im(3, 2, rng);
  // Mode 1 at level 2: weight 1 on the colour bytes, the stencil's alpha
  // byte on alpha.
  im.p.Level = 2;
  im.a.Set(0, 0, 0x80FFFFFFu);
  im.b.Set(0, 0, 0x00000000u);
  im.k.Set(0, 0, 0x40123456u);
  TrFeed(im.dst.data(), im.a.data(), im.b.data(), im.k.data(), 1, &im.p);
  // Alpha is 128 * (255 - 64) / 256 = 95, or 0x5F; each colour byte is 255 * (255 - 1) / 256 =
  // 253, or 0xFD.
  EXPECT_EQ(im.dst.Get(0, 0), ((0x80u * (255 - 0x40) / 256) << 24) | 0x00FDFDFDu);
  // Level 0 copies the first source for both.
  for (auto fn : {TrFeed, TrSted}) {
    im.p.Level = 0;
    EXPECT_EQ(fn(im.dst.data(), im.a.data(), im.b.data(), im.k.data(), 0, &im.p), 0);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(im.dst.Get(x, y), im.a.Get(x, y));
    const Image before = im.dst;
    im.p.Level = 512;
    EXPECT_EQ(fn(im.dst.data(), im.a.data(), im.b.data(), im.k.data(), 0, &im.p), 1);
    // Level is still 512, so the bad level has to be reported even when there are no rows to
    // process.
    im.p.Height = 0;
    EXPECT_EQ(fn(im.dst.data(), im.a.data(), im.b.data(), im.k.data(), 0, &im.p), 1);
    im.p.Height = 2;
    EXPECT_TRUE(im.dst == before);
  }
}

TEST(TrueColor, WipeAndStencilsMatchTheReference) {
  uint32_t stream = 400;
  // The wipe takes level 0 as a plain copy and refuses only 512; the two stencil routines refuse
  // both ends with 1 and must then write nothing.
  for (uint32_t level : {0u, 1u, 2u, 255u, 256u, 300u, 510u, 511u, 512u}) {
    for (int32_t w : kSplitWidths) {
      SCOPED_TRACE("level " + std::to_string(level) + " width " + std::to_string(w));
      std::mt19937 rng = tw::test::TestRng(++stream);
      FourImages im(w, 3, rng);
      // Stencils near the sum threshold as well as random ones.
      for (int32_t x = 0; x < w; x += 2) im.k.Set(x, 1, 0x00FFFFFFu - static_cast<uint32_t>(x));
      // In the row set above, the first columns' colour bytes add up to 765 - x. At level 2 the
      // compared sum is 768 - x, so columns 0 and 2 fall above the limit of 765 and column 4 below
      // it.
      im.p.Level = level;
      im.p.Color1 = 0x12345678u;
      Image sted = im.dst, stencil = im.dst, color = im.dst;
      Image want_sted = im.dst, want_stencil = im.dst, want_color = im.dst;
      for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t kv = im.k.Get(x, y), a = im.a.Get(x, y), b = im.b.Get(x, y);
          if (level <= 511) {
            want_sted.Set(x, y, EachByte(a, b, [&](int64_t ab, int64_t bb, int i) {
                            if (level == 0 || i == 3) return ab;
                            // Each colour byte picks its source alone, by a threshold that falls
                            // as the level rises. Levels 1 to 3 leave 127, which no halved byte
                            // exceeds; level 256 leaves 63, so bytes from 128 up switch to the
                            // second source.
                            return (ByteOf(kv, i) >> 1) > 127 - int64_t{level >> 2} ? bb : ab;
                          }));
          }
          if (level >= 1 && level <= 511) {
            // The limit is 765 = 3 * 255. At level 256 the first term is 384, so a byte sum of 381
            // still copies and 382 does not. The stencil's alpha byte plays no part.
            const int64_t v = int64_t{level / 2} * 3 + ByteOf(kv, 0) + ByteOf(kv, 1) + ByteOf(kv, 2);
            if (v <= 765) want_stencil.Set(x, y, a);
            // The exact complement of the test above: at an accepted level each pixel is written
            // by one of the two routines, never by both.
            if (v > 765) want_color.Set(x, y, 0x12345678u);
          }
        }
      }
      const int32_t bad = level > 511 ? 1 : 0;
      EXPECT_EQ(TrSted(sted.data(), im.a.data(), im.b.data(), im.k.data(), 0, &im.p), bad);
      EXPECT_EQ(TrStencil(stencil.data(), im.a.data(), im.k.data(), 0, &im.p), level == 0 ? 1 : bad);
      EXPECT_EQ(TrColorStencil(color.data(), im.k.data(), 0, &im.p), level == 0 ? 1 : bad);
      EXPECT_TRUE(sted == want_sted);
      EXPECT_TRUE(stencil == want_stencil);
      EXPECT_TRUE(color == want_color);
      EXPECT_TRUE(sted.CanariesIntact() && stencil.CanariesIntact() && color.CanariesIntact());
    }
  }
}

TEST(TrueColor, WipeAndStencilEnds) {
  std::mt19937 rng = tw::test::TestRng(500);
  FourImages im(3, 1, rng);
  // Level 511: a colour byte of 2 or more takes the second source.
  im.k.Set(0, 0, 0x00020100u);
  im.a.Set(0, 0, 0xAA111111u);
  im.b.Set(0, 0, 0xBB222222u);
  // The threshold is 127 - (511 >> 2) = 0 and the halved stencil bytes are 1, 0 and 0, so just the
  // byte holding 2 switches to 0x22.
  im.p.Level = 511;
  TrSted(im.dst.data(), im.a.data(), im.b.data(), im.k.data(), 0, &im.p);
  EXPECT_EQ(im.dst.Get(0, 0), 0xAA221111u);
  // Level 1 copies every pixel whatever the stencil.
  for (int32_t x = 0; x < 3; ++x) im.k.Set(x, 0, 0xFFFFFFFFu);
  // Half of level 1 is 0, so even the largest byte sum, 765, stays on the copying side of the
  // limit.
  im.p.Level = 1;
  TrStencil(im.dst.data(), im.a.data(), im.k.data(), 0, &im.p);
  for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(im.dst.Get(x, 0), im.a.Get(x, 0));
}

TEST(TrueColor, PaletteRespectsBothPitches) {
  std::mt19937 rng = tw::test::TestRng(600);
  std::vector<uint32_t> palette(256);
  for (auto& e : palette) e = rng();
  for (int32_t w : kSplitWidths) {
    // The index image has one byte per pixel, so its rows advance by w + 3 bytes while the
    // output's advance by 4 * w + 4.
    Image out(w, 3, 4, 4 * w + 4), idx(w, 3, 1, w + 3);
    idx.FillRandom(rng);
    SurfaceParam p = Param(w, 3);
    p.DstPitch = out.pitch();
    p.SrcPitch = idx.pitch();
    EXPECT_EQ(TrPalette(out.data(), idx.data(), palette.data(), 0, &p), 0);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < w; ++x) EXPECT_EQ(out.Get(x, y), palette[idx.Get(x, y)]);
    EXPECT_TRUE(out.CanariesIntact());
  }
}

// ---- Smoothing ----

// Reference filters over a line of original values, per byte.
std::vector<uint32_t> Ref121(const std::vector<uint32_t>& o) {
  // Reads only the old line and writes to r, so no pixel sees a neighbour that is already
  // smoothed.
  const size_t n = o.size();
  std::vector<uint32_t> r(n);
  for (size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 4; ++k) {
      const int64_t c = ByteOf(o[i], k);
      // A missing neighbour is replaced by the pixel itself, so an end pixel counts three parts to
      // its neighbour's one.
      const int64_t l = i > 0 ? ByteOf(o[i - 1], k) : c;
      const int64_t rt = i + 1 < n ? ByteOf(o[i + 1], k) : c;
      r[i] |= static_cast<uint32_t>((l + 2 * c + rt + 2) / 4) << (8 * k);
    }
  }
  return r;
}

// Inside the line the pixel itself has no weight: two neighbours on each side are averaged, with
// positions past an end clamped to it. The end pixels instead take the 1-2-1 mix centred one pixel
// inward. Callers pass at least 3 pixels, so n - 3 is a real position.
std::vector<uint32_t> RefDouble(const std::vector<uint32_t>& o) {
  const int64_t n = static_cast<int64_t>(o.size());
  auto at = [&](int64_t i, int k) { return int64_t{ByteOf(o[std::clamp<int64_t>(i, 0, n - 1)], k)}; };
  std::vector<uint32_t> r(o.size());
  for (int64_t i = 0; i < n; ++i) {
    for (int k = 0; k < 4; ++k) {
      int64_t v;
      if (i == 0) {
        v = at(0, k) + 2 * at(1, k) + at(2, k);
      } else if (i == n - 1) {
        v = at(n - 3, k) + 2 * at(n - 2, k) + at(n - 1, k);
      } else {
        v = at(i - 2, k) + at(i - 1, k) + at(i + 1, k) + at(i + 2, k);
      }
      r[i] |= static_cast<uint32_t>((v + 2) / 4) << (8 * k);
    }
  }
  return r;
}

TEST(TrueColor, SmoothingWorkedCases) {
  std::vector<uint32_t> row = {0, 0, 4, 0, 0};
  SurfaceParam p = Param(5, 1);
  p.DstPitch = 20;
  EXPECT_EQ(LibTrUAreas(row.data(), &p), 0);
  EXPECT_EQ(row, (std::vector<uint32_t>{0, 1, 2, 1, 0}));
  std::vector<uint32_t> three = {0x00000010u, 0x00000020u, 0x0000004Cu};
  p.Width = 3;
  EXPECT_EQ(LibTrDoubleUAreas(three.data(), &p), 0);
  // Both ends mix the same three pixels and give 158 / 4 = 39. Clamping makes the middle count
  // 0x10 and 0x4C twice, (32 + 152 + 2) / 4 = 46, while its own 0x20 is ignored.
  EXPECT_EQ(three, (std::vector<uint32_t>{(0x10 + 0x40 + 0x4C + 2) / 4, (0x20 + 0x98 + 2) / 4, (0x10 + 0x40 + 0x4C + 2) / 4}));
}

TEST(TrueColor, SmoothingMatchesTheReference) {
  struct Filter {
    const char* name;
    int32_t (*fn)(void*, const SurfaceParam*);
    bool vertical;
    // Shortest line the filter changes; a shorter one must come back untouched, still with status
    // 0.
    uint32_t min;
    std::vector<uint32_t> (*ref)(const std::vector<uint32_t>&);
  } const filters[] = {
      {"LibTrUAreas", LibTrUAreas, false, 2, Ref121},
      {"LibTrVAreas", LibTrVAreas, true, 2, Ref121},
      {"LibTrDoubleUAreas", LibTrDoubleUAreas, false, 3, RefDouble},
      {"LibTrDoubleVAreas", LibTrDoubleVAreas, true, 3, RefDouble},
  };
  uint32_t stream = 700;
  for (const Filter& f : filters) {
    for (int32_t along : {1, 2, 3, 4, 5, 7, 9}) {
      for (int32_t across : {0, 1, 2, 3}) {
        SCOPED_TRACE(std::string(f.name) + " length " + std::to_string(along) + " lines " + std::to_string(across));
        const int32_t w = f.vertical ? across : along, h = f.vertical ? along : across;
        std::mt19937 rng = tw::test::TestRng(++stream);
        // At least 1 x 1, so that an empty size still has pixels whose survival can be checked.
        Image img(std::max(w, 1), std::max(h, 1), 4, 4 * std::max(w, 1) + 4);
        img.FillRandom(rng);
        Image want = img;
        if (w > 0 && h > 0 && static_cast<uint32_t>(along) >= f.min) {
          for (int32_t line = 0; line < across; ++line) {
            // Collected before the call, while img still has its original values, because the
            // filter works in place.
            std::vector<uint32_t> o;
            for (int32_t i = 0; i < along; ++i) o.push_back(f.vertical ? img.Get(line, i) : img.Get(i, line));
            const std::vector<uint32_t> r = f.ref(o);
            for (int32_t i = 0; i < along; ++i) f.vertical ? want.Set(line, i, r[i]) : want.Set(i, line, r[i]);
          }
        }
        SurfaceParam p = Param(w, h);
        p.DstPitch = img.pitch();
        EXPECT_EQ(f.fn(img.data(), &p), 0);
        EXPECT_TRUE(img == want);
        EXPECT_TRUE(img.CanariesIntact());
      }
    }
  }
}

}  // namespace
}  // namespace tolvo::test
