// Saturating row and span blends: the worked cases, then every export on
// seeded rows of each split width against a per-formula reference, in
// exact-size images with canaries, in place and with aliased spans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "rasterlib/surface_support.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace tolvo::test {
namespace {

// Takes and returns 64-bit values, so the reference formulas can go below 0 or above 255 in
// between without wrapping; the clamp then gives a valid byte.
int64_t Sat(int64_t v) { return std::clamp<int64_t>(v, 0, 255); }

// Reference byte rules: d, s and the level byte l (lb = 255 - l).
using ByteRule = std::function<int64_t(int64_t d, int64_t s, int64_t l)>;
using RowFn = int32_t (*)(void*, const void*, int32_t, int32_t, int32_t, int32_t, uint32_t);
using SpanFn = int32_t (*)(void*, const void*, const void*, uint32_t, int32_t);

// The four exports without a level, as row functions that ignore it.
template <int32_t (*F)(void*, const void*, int32_t, int32_t, int32_t, int32_t)>
int32_t NoLevel(void* d, const void* s, int32_t dp, int32_t sp, int32_t w, int32_t h, uint32_t) {
  // Dropping the level here gives these exports the RowFn signature, so one table and one loop can
  // drive both kinds. Their reference rules ignore l as well.
  return F(d, s, dp, sp, w, h);
}

struct RowCase {
  const char* name;
  RowFn fn;
  ByteRule ref;
};

// In the Brend rules without ALT the inner clamp matters: with d 50, s 100, l 128 the term s - 127
// is -27 and must become 0, or a subtract would raise d to 77. The XOR forms put 255 - s in place
// of s, so their inner term equals l - s. The ALT rules apply 255 - l as a further subtraction or
// addition instead of weakening s.
const RowCase kRowCases[] = {
    {"UsdSUB", NoLevel<UsdSUB>, [](int64_t d, int64_t s, int64_t) { return Sat(d - s); }},
    {"UsdADD", NoLevel<UsdADD>, [](int64_t d, int64_t s, int64_t) { return Sat(d + s); }},
    {"UsdXORSUB", NoLevel<UsdXORSUB>, [](int64_t d, int64_t s, int64_t) { return Sat(d - (255 - s)); }},
    {"UsdXORADD", NoLevel<UsdXORADD>, [](int64_t d, int64_t s, int64_t) { return Sat(d + (255 - s)); }},
    {"UsdBrendSUB", UsdBrendSUB, [](int64_t d, int64_t s, int64_t l) { return Sat(d - Sat(s - (255 - l))); }},
    {"UsdBrendADD", UsdBrendADD, [](int64_t d, int64_t s, int64_t l) { return Sat(d + Sat(s - (255 - l))); }},
    {"UsdBrendXORSUB", UsdBrendXORSUB,
     [](int64_t d, int64_t s, int64_t l) { return Sat(d - Sat((255 - s) - (255 - l))); }},
    {"UsdBrendXORADD", UsdBrendXORADD,
     [](int64_t d, int64_t s, int64_t l) { return Sat(d + Sat((255 - s) - (255 - l))); }},
    {"UsdBrendALTSUB", UsdBrendALTSUB, [](int64_t d, int64_t s, int64_t l) { return Sat(Sat(d - (255 - l)) - s); }},
    {"UsdBrendALTADD", UsdBrendALTADD, [](int64_t d, int64_t s, int64_t l) { return Sat(Sat(s + (255 - l)) + d); }},
};

struct SpanCase {
  const char* name;
  SpanFn fn;
  ByteRule ref;  // (a, b, l)
};

// The ALT spans use l directly where the ALT rows use 255 - l, so the level runs the other way:
// adding 10 and 20 gives 30 at level 0 here, but at level 255 in UsdBrendALTADD. Don't share one
// rule between the two tables.
const SpanCase kSpanCases[] = {
    {"RastaRizeBrendSUB", RastaRizeBrendSUB, [](int64_t a, int64_t b, int64_t l) { return Sat(a - Sat(b - (255 - l))); }},
    {"RastaRizeBrendADD", RastaRizeBrendADD, [](int64_t a, int64_t b, int64_t l) { return Sat(a + Sat(b - (255 - l))); }},
    {"RastaRizeBrendALTSUB", RastaRizeBrendALTSUB, [](int64_t a, int64_t b, int64_t l) { return Sat(a - Sat(b + l)); }},
    {"RastaRizeBrendALTADD", RastaRizeBrendALTADD, [](int64_t a, int64_t b, int64_t l) { return Sat(Sat(a + l) + b); }},
};

// Byte k of the result depends only on byte k of d, s and level, and the top byte follows the same
// rule as the other three. The rule must return 0 to 255, since a larger value would spill into
// the next byte when shifted.
uint32_t RefPixel(const ByteRule& f, uint32_t d, uint32_t s, uint32_t level) {
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) {
    r |= static_cast<uint32_t>(f(ByteOf(d, k), ByteOf(s, k), ByteOf(level, k))) << (8 * k);
  }
  return r;
}

// One byte value through a row export: d, s in every byte, level byte l.
uint32_t RowByte(RowFn fn, uint32_t d, uint32_t s, uint32_t level) {
  // Multiplying by 0x01010101 copies a value of at most 255 into all four bytes. The whole word is
  // returned, so a wrong result in one byte shows.
  uint32_t dp = d * 0x01010101u, sp = s * 0x01010101u;
  EXPECT_EQ(fn(&dp, &sp, 4, 4, 1, 1, level), 1);
  return dp;
}

TEST(SatBlend, WorkedCases) {
  auto xorsub = [](uint32_t d, uint32_t s) {
    uint32_t dp = d * 0x01010101u, sp = s * 0x01010101u;
    EXPECT_EQ(UsdXORSUB(&dp, &sp, 4, 4, 1, 1), 1);
    return dp & 0xFF;
  };
  // 200 - (255 - 100) is 45; with s 50 the difference is 200 - 205, which clamps to 0.
  EXPECT_EQ(xorsub(200, 100), 45u);
  EXPECT_EQ(xorsub(200, 50), 0u);
  // At level 128 the source loses 127: 100 falls to 0 and leaves 50 (0x32), while 200 falls to 73,
  // more than the 50 it is taken from.
  EXPECT_EQ(RowByte(UsdBrendSUB, 50, 100, 0x80808080u), 0x32323232u);
  EXPECT_EQ(RowByte(UsdBrendSUB, 50, 200, 0x80808080u), 0u);
  // Level 255 adds nothing, giving 10 + 20 = 30 (0x1E); level 0 adds 255 and saturates every byte.
  EXPECT_EQ(RowByte(UsdBrendALTADD, 10, 20, 0xFFFFFFFFu), 0x1E1E1E1Eu);
  EXPECT_EQ(RowByte(UsdBrendALTADD, 10, 20, 0), 0xFFFFFFFFu);

  // From the top byte down: 0x10 - 0x20 clamps to 0, 0xFF - 0x10 is 0xEF, 0x80 - 0x80 is 0 and
  // 0x20 - 0x10 is 0x10. With level 255 the subtrahend saturates at 255, so nothing of a is left.
  uint32_t a = 0x10FF8020u, b = 0x20108010u, out = 0xDEADBEEFu;
  EXPECT_EQ(RastaRizeBrendALTSUB(&out, &a, &b, 0, 1), 1);
  EXPECT_EQ(out, 0x00EF0010u);  // sat(a - b) per byte
  EXPECT_EQ(RastaRizeBrendALTSUB(&out, &a, &b, 0xFFFFFFFFu, 1), 1);
  EXPECT_EQ(out, 0u);
}

TEST(SatBlend, FullAndZeroLevelsReduceToThePlainForms) {
  std::mt19937 rng = tw::test::TestRng(1);
  // The ALT exports don't belong in this list: at level 0 their rules drive the destination to 0
  // or 255 instead of leaving it alone.
  const std::pair<RowFn, RowFn> pairs[] = {{UsdBrendSUB, NoLevel<UsdSUB>},
                                           {UsdBrendADD, NoLevel<UsdADD>},
                                           {UsdBrendXORSUB, NoLevel<UsdXORSUB>},
                                           {UsdBrendXORADD, NoLevel<UsdXORADD>}};
  for (int i = 0; i < 200; ++i) {
    const uint32_t d = rng(), s = rng();
    for (const auto& [brend, plain] : pairs) {
      uint32_t d1 = d, d2 = d;
      brend(&d1, &s, 4, 4, 1, 1, 0xFFFFFFFFu);
      plain(&d2, &s, 4, 4, 1, 1, 0);
      EXPECT_EQ(d1, d2);
      // The first call wrote its result into d1, so the level 0 check needs the starting value
      // again.
      d1 = d;
      brend(&d1, &s, 4, 4, 1, 1, 0);
      EXPECT_EQ(d1, d) << "level 0 leaves the destination";
    }
  }
}

TEST(SatBlend, LevelBytesActOnTheirOwnChannel) {
  for (RowFn fn : {RowFn{UsdBrendSUB}, RowFn{UsdBrendADD}}) {
    uint32_t d = 0x80808080u;
    const uint32_t s = 0xC0C0C0C0u;
    // Only the low byte has a nonzero level. There 0x80 becomes 0 when subtracting 0xC0 and 0xFF
    // when adding it; in the other bytes 0xC0 - 255 clamps to 0, so they keep 0x80.
    fn(&d, &s, 4, 4, 1, 1, 0x000000FFu);
    EXPECT_EQ(d & 0xFFFFFF00u, 0x80808000u);
    EXPECT_NE(d & 0xFFu, 0x80u);
  }
}

TEST(SatBlend, RowsMatchTheReference) {
  std::mt19937 rng = tw::test::TestRng(2);
  for (const RowCase& c : kRowCases) {
    for (int32_t w : kSplitWidths) {
      for (int32_t h : {1, 3}) {
        SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(w) + " height " + std::to_string(h));
        // The two pitches differ, so at height 3 a row step that uses the wrong one reaches the
        // wrong pixels.
        Image dst(w, h, 4, 4 * w + 8), src(w, h, 4, 4 * w + 4);
        dst.FillRandom(rng);
        src.FillRandom(rng);
        const uint32_t level = rng();
        // The expected image must be built before the call, while dst still holds the original
        // destination pixels.
        Image want = dst;
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) want.Set(x, y, RefPixel(c.ref, dst.Get(x, y), src.Get(x, y), level));
        const Image src_before = src;
        EXPECT_EQ(c.fn(dst.data(), src.data(), dst.pitch(), src.pitch(), w, h, level), 1);
        EXPECT_TRUE(dst == want);
        EXPECT_TRUE(src == src_before);
        EXPECT_TRUE(dst.CanariesIntact());
      }
    }
  }
}

TEST(SatBlend, RowsInPlaceAndEmpty) {
  std::mt19937 rng = tw::test::TestRng(3);
  for (const RowCase& c : kRowCases) {
    SCOPED_TRACE(c.name);
    Image img(5, 2, 4);
    img.FillRandom(rng);
    const uint32_t level = rng();
    Image want = img;
    // Both operands come from the untouched img and results go to want, so each pixel is blended
    // with its own original value.
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 5; ++x) want.Set(x, y, RefPixel(c.ref, img.Get(x, y), img.Get(x, y), level));
    EXPECT_EQ(c.fn(img.data(), img.data(), img.pitch(), img.pitch(), 5, 2, level), 1);
    EXPECT_TRUE(img == want);

    const Image before = img;
    // Empty sizes still return 1 and write nothing. The last call has both sizes negative, where
    // the product is a positive 3, so a test of the product alone would not catch it.
    EXPECT_EQ(c.fn(img.data(), img.data(), img.pitch(), img.pitch(), 0, 2, level), 1);
    EXPECT_EQ(c.fn(img.data(), img.data(), img.pitch(), img.pitch(), 5, 0, level), 1);
    EXPECT_EQ(c.fn(img.data(), img.data(), img.pitch(), img.pitch(), -3, -1, level), 1);
    EXPECT_TRUE(img == before);
  }
}

TEST(SatBlend, SpansMatchTheReference) {
  std::mt19937 rng = tw::test::TestRng(4);
  for (const SpanCase& c : kSpanCases) {
    for (int32_t n : kSplitWidths) {
      SCOPED_TRACE(std::string(c.name) + " count " + std::to_string(n));
      Image out(n, 1, 4), a(n, 1, 4), b(n, 1, 4);
      a.FillRandom(rng);
      b.FillRandom(rng);
      const uint32_t level = rng();
      Image want = out;
      // Computed from a before any call, because the aliased call below overwrites a and is
      // checked against this same result.
      for (int32_t x = 0; x < n; ++x) want.Set(x, 0, RefPixel(c.ref, a.Get(x, 0), b.Get(x, 0), level));
      const Image a0 = a, b0 = b;
      EXPECT_EQ(c.fn(out.data(), a.data(), b.data(), level, n), 1);
      EXPECT_TRUE(out == want);
      EXPECT_TRUE(out.CanariesIntact());
      EXPECT_TRUE(a == a0 && b == b0);

      // Output over the first input.
      EXPECT_EQ(c.fn(a.data(), a.data(), b.data(), level, n), 1);
      for (int32_t x = 0; x < n; ++x) EXPECT_EQ(a.Get(x, 0), want.Get(x, 0));

      // A zero count must succeed and leave the earlier output as it was, even though a now holds
      // different pixels.
      const Image before = out;
      EXPECT_EQ(c.fn(out.data(), a.data(), b.data(), level, 0), 1);
      EXPECT_TRUE(out == before);
    }
  }
}

}  // namespace
}  // namespace tolvo::test
