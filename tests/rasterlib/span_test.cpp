// Span and row primitives: each export against a plain per-byte reference
// on random pixels, inside buffers with guard words on both sides, plus
// the fixed cases of the weight tables and the colour cut.
#include "span_p.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace {

// Doubles as the initial value of the pixels themselves, so a buffer that is never randomized also
// shows whether an export wrote to it.
constexpr uint32_t kCanary = 0xC0FFEE11u;
// Counted in 32-bit words, so there are 32 guarded bytes on each side. A stray write is seen only
// if it lands in these words or in a gap column.
constexpr size_t kGuard = 8;

// Pixels with guard words before and after; pitch in pixels may exceed
// the width, and the gap columns are guarded too.
class Pixels {
 public:
  // Widening the pitch to size_t before multiplying keeps the product out of 32-bit arithmetic.
  // With zero width or height the guards still exist, so data() points at a real word and
  // zero-size calls get a non-null pointer.
  Pixels(uint32_t width, uint32_t height, uint32_t pitch_px)
      : width_(width), height_(height), pitch_(pitch_px),
        words_(2 * kGuard + size_t{pitch_px} * height, kCanary) {}

  uint32_t* data() { return words_.data() + kGuard; }
  int32_t pitch_bytes() const { return static_cast<int32_t>(pitch_ * 4); }
  uint32_t& at(uint32_t x, uint32_t y) { return data()[size_t{y} * pitch_ + x]; }
  uint32_t at(uint32_t x, uint32_t y) const { return words_[kGuard + size_t{y} * pitch_ + x]; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

  template <class Gen>
  void Randomize(Gen& gen) {
    // Only the first width_ columns are filled. The gap columns must keep the canary, or
    // GuardsIntact() would fail before an export had done anything.
    for (uint32_t y = 0; y < height_; ++y)
      for (uint32_t x = 0; x < width_; ++x) at(x, y) = tw::test::BiasedPixel(gen);
  }

  // Every word outside the pixels still holds the canary.
  bool GuardsIntact() const {
    for (size_t i = 0; i < words_.size(); ++i) {
      // For the leading guard, k wraps to a huge value, which is why i >= kGuard is tested first.
      // The range test must also precede the modulo: an empty buffer can have pitch 0, and then k
      // < 0 is false and no division by zero happens. With width 3 and pitch 5, k = 3 and k = 4
      // are gap columns and k = 5 starts the next row.
      const size_t k = i - kGuard;
      const bool inside = i >= kGuard && k < size_t{pitch_} * height_ && k % pitch_ < width_;
      if (!inside && words_[i] != kCanary) return false;
    }
    return true;
  }

 private:
  uint32_t width_, height_, pitch_;
  std::vector<uint32_t> words_;
};

// Byte 0 is the lowest eight bits and byte 3 the highest, which the references treat as alpha:
// B(0x11223344, 1) is 0x33.
uint32_t B(uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }

// Builds a pixel by calling f once for each byte position. The range check reports a reference
// formula that leaves 0..255, so a wrong expectation does not pass as a wrapped byte, and the mask
// keeps such a value from spilling into its neighbours.
template <class F>
uint32_t Bytes(F f) {
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) {
    const int64_t v = f(k);
    EXPECT_TRUE(v >= 0 && v <= 255) << "reference byte out of range";
    r |= static_cast<uint32_t>(v & 0xFF) << (8 * k);
  }
  return r;
}

// ---- references ----

uint32_t RefStd(uint32_t a, uint32_t b, int64_t level) {
  // The two weights sum to 256, so level 256 returns a exactly and level 0 returns b exactly,
  // alpha included. Bytes 200 and 50 at level 128 give (25600 + 6400) / 256 = 125.
  return Bytes([&](int k) { return (B(a, k) * level + B(b, k) * (256 - level)) / 256; });
}

uint32_t RefRgb(uint32_t a, uint32_t b, uint32_t weights) {
  return Bytes([&](int k) {
    const int64_t w = B(weights, k);
    // Here the weights sum to 255 while the divisor is 256, so the result lands slightly low. Two
    // equal inputs of 200 give 51000 / 256 = 199 whatever the weight; only 0 is preserved.
    return (B(a, k) * w + B(b, k) * (255 - w)) / 256;
  });
}

uint32_t RefBump(uint32_t a, uint32_t b, uint32_t m, int64_t level) {
  return Bytes([&](int k) {
    const int64_t mb = B(m, k);
    // The level shifts the map byte up or down by an even amount and the result is clamped to a
    // weight. With a map byte of 100, level 192 gives 100 + 384 - 256 = 228, while level 64 gives
    // 100 - 126, which clamps to 0. The signed 64-bit type is needed for that negative
    // intermediate.
    const int64_t t = level >= 128 ? std::min<int64_t>(255, mb + 2 * level - 256)
                                   : std::max<int64_t>(0, mb - (254 - 2 * level));
    return (B(a, k) * t + B(b, k) * (255 - t)) / 256;
  });
}

uint32_t RefFast(uint32_t s, uint32_t d) {
  // Alpha 255 is promoted to 256 so that an opaque source comes through without rounding loss.
  // Every other alpha is used as it is, which leaves a step from 254 to 256.
  const int64_t a = s >> 24, w = a == 255 ? 256 : a;
  return Bytes([&](int k) -> int64_t {
    if (k == 3) return 0;
    // Each product is rounded down on its own before the sum. At alpha 128, source and destination
    // bytes of 255 give 127 + 127 = 254, whereas dividing the combined sum once would give 255.
    return B(s, k) * w / 256 + B(d, k) * (256 - w) / 256;
  });
}

// Tables built from the rule, not from the library.
struct RefTables {
  // Both tables are indexed by source alpha: w1 holds the packed weights for the source pixel, w2
  // those for the destination. Their top byte stays 0.
  uint32_t w1[256], w2[256];
  // As alpha rises, w1 climbs from 0 to the bytes of cb, and w2 moves from 255 to the bytes of ca.
  // The division happens before the subtraction from 255, so w2 rounds up: with a ca byte of 0 and
  // alpha 128 it is 255 - 127 = 128.
  RefTables(uint32_t ca, uint32_t cb) {
    for (int a = 0; a < 256; ++a) {
      const int64_t n = a == 255 ? 256 : a;
      w1[a] = Bytes([&](int k) -> int64_t { return k == 3 ? 0 : n * B(cb, k) / 256; });
      w2[a] = Bytes([&](int k) -> int64_t { return k == 3 ? 0 : 255 - n * (255 - B(ca, k)) / 256; });
    }
  }
  // The cap matters because ca and cb are independent and their weights may sum to more than 255.
  // With both colours white and an opaque white source over white, each product is 254 and the sum
  // of 508 is held at 255. Alpha comes out 0 because both weights have a zero top byte.
  uint32_t Blend(uint32_t s, uint32_t d) const {
    const uint32_t a = s >> 24;
    return Bytes([&](int k) {
      return std::min<int64_t>(255, B(s, k) * B(w1[a], k) / 256 + B(d, k) * B(w2[a], k) / 256);
    });
  }
};

uint32_t RefSat(uint32_t d, uint32_t s, bool add, bool wrap_alpha) {
  return Bytes([&](int k) -> int64_t {
    const int64_t x = B(d, k), y = B(s, k);
    // The remainder of a negative number is negative in C++, so 256 is added before the second
    // modulo. For 0x10 - 0x20 this turns -16 into 240, or 0xF0, as byte subtraction would. Colour
    // bytes saturate in either mode.
    if (k == 3 && wrap_alpha) return ((add ? x + y : x - y) % 256 + 256) % 256;
    return add ? std::min<int64_t>(255, x + y) : std::max<int64_t>(0, x - y);
  });
}

// ---- row form ----

struct RowCase {
  std::string name;
  // The runner acts only on the value 3, where it gives srcB the same pitch as srcA and the map.
  int sources;  // 1, 2 or 3 (srcA, srcB, map)
  // Runs the export on (dst, sources, pitches, w, h, option).
  std::function<void(Pixels&, Pixels&, Pixels&, Pixels&, uint32_t, uint32_t, uint32_t)> run;
  // Expected pixel from (old d, a, b, m, option).
  std::function<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> ref;
};

// Each entry pairs a call with its formula, and both must reduce the random option in the same
// way: modulo 257 for levels 0..256, modulo 256 for levels 0..255, unchanged for a fill colour or
// packed weights. Changing one side alone makes the comparison meaningless.
std::vector<RowCase> RowCases() {
  return {
      {"UsdCopy", 1,
       [](Pixels& d, Pixels& a, Pixels&, Pixels&, uint32_t w, uint32_t h, uint32_t) {
         EXPECT_EQ(UsdCopy(d.data(), a.data(), d.pitch_bytes(), a.pitch_bytes(), w, h), 1);
       },
       [](uint32_t, uint32_t a, uint32_t, uint32_t, uint32_t) { return a; }},
      {"UsdCopyPentium", 1,
       [](Pixels& d, Pixels& a, Pixels&, Pixels&, uint32_t w, uint32_t h, uint32_t) {
         EXPECT_EQ(UsdCopyPentium(d.data(), a.data(), d.pitch_bytes(), a.pitch_bytes(), w, h), 1);
       },
       [](uint32_t, uint32_t a, uint32_t, uint32_t, uint32_t) { return a; }},
      {"UsdColorFill", 0,
       [](Pixels& d, Pixels&, Pixels&, Pixels&, uint32_t w, uint32_t h, uint32_t o) {
         EXPECT_EQ(UsdColorFill(d.data(), d.pitch_bytes(), w, h, o), 1);
       },
       [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t o) { return o; }},
      {"UsdAlphaFast", 1,
       [](Pixels& d, Pixels& a, Pixels&, Pixels&, uint32_t w, uint32_t h, uint32_t) {
         EXPECT_EQ(UsdAlphaFast(d.data(), a.data(), d.pitch_bytes(), a.pitch_bytes(), w, h), 1);
       },
       [](uint32_t d, uint32_t a, uint32_t, uint32_t, uint32_t) { return RefFast(a, d); }},
      {"UsdRGBAlpha", 2,
       [](Pixels& d, Pixels& a, Pixels& b, Pixels&, uint32_t w, uint32_t h, uint32_t o) {
         EXPECT_EQ(UsdRGBAlpha(d.data(), a.data(), b.data(), d.pitch_bytes(), a.pitch_bytes(),
                               b.pitch_bytes(), w, h, o),
                   1);
       },
       [](uint32_t, uint32_t a, uint32_t b, uint32_t, uint32_t o) { return RefRgb(a, b, o); }},
      {"UsdSTDAlpha", 2,
       [](Pixels& d, Pixels& a, Pixels& b, Pixels&, uint32_t w, uint32_t h, uint32_t o) {
         EXPECT_EQ(UsdSTDAlpha(d.data(), a.data(), b.data(), d.pitch_bytes(), a.pitch_bytes(),
                               b.pitch_bytes(), w, h, o % 257),
                   1);
       },
       [](uint32_t, uint32_t a, uint32_t b, uint32_t, uint32_t o) { return RefStd(a, b, o % 257); }},
      {"UsdAlphaBump", 3,
       [](Pixels& d, Pixels& a, Pixels& b, Pixels& m, uint32_t w, uint32_t h, uint32_t o) {
         // One pitch serves srcA, srcB and map: they share a shape.
         EXPECT_EQ(UsdAlphaBump(d.data(), a.data(), b.data(), m.data(), d.pitch_bytes(),
                                a.pitch_bytes(), w, h, static_cast<int32_t>(o % 256)),
                   1);
       },
       [](uint32_t, uint32_t a, uint32_t b, uint32_t m, uint32_t o) {
         return RefBump(a, b, m, o % 256);
       }},
  };
}

TEST(SpanRows, EachRowExportMatchesItsReferenceInsideGuards) {
  std::mt19937 gen = tw::test::TestRng(1);
  for (const RowCase& c : RowCases()) {
    for (int trial = 0; trial < 12; ++trial) {
      // Widths run from 0 to 8 and heights from 0 to 4, so empty rectangles are exercised too;
      // they must return 1 and leave the guards alone.
      const uint32_t w = gen() % 9, h = gen() % 5;
      const uint32_t dp = w + gen() % 3, sp = w + gen() % 3;
      const uint32_t bp = c.sources == 3 ? sp : w + gen() % 3;  // one pitch for all three
      Pixels d(w, h, dp), a(w, h, sp), b(w, h, bp), m(w, h, sp);
      d.Randomize(gen);
      a.Randomize(gen);
      b.Randomize(gen);
      m.Randomize(gen);
      // The blending exports read the destination they overwrite, so the reference needs the
      // pixels as they were before the call.
      const Pixels old = d;
      const uint32_t option = gen();
      c.run(d, a, b, m, w, h, option);
      SCOPED_TRACE(c.name + " w=" + std::to_string(w) + " h=" + std::to_string(h));
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
          ASSERT_EQ(d.at(x, y), c.ref(old.at(x, y), a.at(x, y), b.at(x, y), m.at(x, y), option))
              << "at " << x << "," << y;
      EXPECT_TRUE(d.GuardsIntact());
      // Source buffers are checked as well, which catches an export that writes through the wrong
      // pointer or applies the wrong pitch to one.
      EXPECT_TRUE(a.GuardsIntact() && b.GuardsIntact() && m.GuardsIntact());
    }
  }
}

TEST(SpanRows, CopyInPlaceKeepsThePixels) {
  std::mt19937 gen = tw::test::TestRng(2);
  Pixels p(7, 3, 9);
  p.Randomize(gen);
  const Pixels old = p;
  EXPECT_EQ(UsdCopy(p.data(), p.data(), p.pitch_bytes(), p.pitch_bytes(), 7, 3), 1);
  EXPECT_EQ(UsdCopyPentium(p.data(), p.data(), p.pitch_bytes(), p.pitch_bytes(), 7, 3), 1);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 7; ++x) EXPECT_EQ(p.at(x, y), old.at(x, y));
}

TEST(SpanRows, FixedBlends) {
  uint32_t d = 0x11223344u;
  // Source alpha 255 copies the colour bytes; alpha 0 keeps the
  // destination's; the alpha byte becomes 0 either way.
  const uint32_t opaque = 0xFFA0B0C0u, clear = 0x00A0B0C0u;
  EXPECT_EQ(UsdAlphaFast(&d, &opaque, 4, 4, 1, 1), 1);
  EXPECT_EQ(d, 0x00A0B0C0u);
  // UsdAlphaFast blends over d, so it has to be restored before the second case. The two-source
  // blends below overwrite d without using its old value.
  d = 0x11223344u;
  UsdAlphaFast(&d, &clear, 4, 4, 1, 1);
  EXPECT_EQ(d, 0x00223344u);

  const uint32_t a = 0x80FF1020u, b = 0x7F00E0D0u;
  UsdSTDAlpha(&d, &a, &b, 4, 4, 4, 1, 1, 256);
  EXPECT_EQ(d, a);
  UsdSTDAlpha(&d, &a, &b, 4, 4, 4, 1, 1, 0);
  EXPECT_EQ(d, b);

  // Weight 255 on every byte: (A x 255) >> 8, so 255 becomes 254.
  const uint32_t white = 0xFFFFFFFFu, black = 0;
  UsdRGBAlpha(&d, &white, &black, 4, 4, 4, 1, 1, 0xFFFFFFFFu);
  EXPECT_EQ(d, 0xFEFEFEFEu);

  // Level 128 leaves the map byte as the weight.
  const uint32_t map = 0x64646464u;  // 100
  const uint32_t sa = 0xC8C8C8C8u, sb = 0x32323232u;  // 200, 50
  uint32_t out = 0;
  EXPECT_EQ(SuperBump(&out, &sa, &sb, &map, 128, 1), 1);
  // The weighted sum is 20000 + 7750 = 27750, and shifting right by 8 gives 108. Multiplying by
  // 0x01010101 repeats that byte in all four positions.
  EXPECT_EQ(out, ((200u * 100 + 50 * 155) >> 8) * 0x01010101u);
  // Levels 127 and 128 give the same weight; 255 and 0 lean fully.
  uint32_t out127 = 0;
  SuperBump(&out127, &sa, &sb, &map, 127, 1);
  EXPECT_EQ(out127, out);
  // The shifted map byte is 100 + 510 - 256 = 354, capped at 255. Each output byte is then 200 x
  // 255 >> 8 = 199, one below srcA.
  SuperBump(&out, &sa, &sb, &map, 255, 1);
  EXPECT_EQ(out, RefBump(sa, sb, map, 255));
  EXPECT_EQ(B(out, 0), (200u * 255 + 50 * 0) >> 8);
}

// ---- span form ----

struct SpanCase {
  std::string name;
  // The option and the count are both uint32_t and sit side by side, so swapping them in a lambda
  // would still compile.
  std::function<void(uint32_t*, const uint32_t*, const uint32_t*, const uint32_t*, uint32_t,
                     uint32_t)>
      run;  // (out, a, b, m, option, count)
  std::function<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> ref;  // (old, a, b, m, option)
};

// For the add and subtract exports the first pointer is both operand and result, which is why
// their references start from the old pixel. The MMX and Pentium forms share the colour rule and
// differ in the last RefSat flag, which lets alpha wrap.
std::vector<SpanCase> SpanCases() {
  return {
      {"SuperBump",
       [](uint32_t* o, const uint32_t* a, const uint32_t* b, const uint32_t* m, uint32_t opt,
          uint32_t n) { EXPECT_EQ(SuperBump(o, a, b, m, static_cast<int32_t>(opt % 256), n), 1); },
       [](uint32_t, uint32_t a, uint32_t b, uint32_t m, uint32_t opt) { return RefBump(a, b, m, opt % 256); }},
      {"ExpandAlphaSTDMMX",
       [](uint32_t* o, const uint32_t* a, const uint32_t* b, const uint32_t*, uint32_t opt,
          uint32_t n) { EXPECT_EQ(ExpandAlphaSTDMMX(o, a, b, opt % 257, n), 1); },
       [](uint32_t, uint32_t a, uint32_t b, uint32_t, uint32_t opt) { return RefStd(a, b, opt % 257); }},
      {"RastaRizeSubMMX",
       [](uint32_t* o, const uint32_t* a, const uint32_t*, const uint32_t*, uint32_t, uint32_t n) {
         EXPECT_EQ(RastaRizeSubMMX(o, a, n), 1);
       },
       [](uint32_t d, uint32_t a, uint32_t, uint32_t, uint32_t) { return RefSat(d, a, false, false); }},
      {"RastaRizeSubPentium",
       [](uint32_t* o, const uint32_t* a, const uint32_t*, const uint32_t*, uint32_t, uint32_t n) {
         EXPECT_EQ(RastaRizeSubPentium(o, a, n), 1);
       },
       [](uint32_t d, uint32_t a, uint32_t, uint32_t, uint32_t) { return RefSat(d, a, false, true); }},
      {"RastaRizeAddMMX",
       [](uint32_t* o, const uint32_t* a, const uint32_t*, const uint32_t*, uint32_t, uint32_t n) {
         EXPECT_EQ(RastaRizeAddMMX(o, a, n), 1);
       },
       [](uint32_t d, uint32_t a, uint32_t, uint32_t, uint32_t) { return RefSat(d, a, true, false); }},
      {"RastaRizeAddPentium",
       [](uint32_t* o, const uint32_t* a, const uint32_t*, const uint32_t*, uint32_t, uint32_t n) {
         EXPECT_EQ(RastaRizeAddPentium(o, a, n), 1);
       },
       [](uint32_t d, uint32_t a, uint32_t, uint32_t, uint32_t) { return RefSat(d, a, true, true); }},
      {"RastaRizeCopyMMX",
       [](uint32_t* o, const uint32_t* a, const uint32_t*, const uint32_t*, uint32_t, uint32_t n) {
         EXPECT_EQ(RastaRizeCopyMMX(o, a, n), 1);
       },
       [](uint32_t, uint32_t a, uint32_t, uint32_t, uint32_t) { return a; }},
      {"RastaRizeCopyPentium",
       [](uint32_t* o, const uint32_t* a, const uint32_t*, const uint32_t*, uint32_t, uint32_t n) {
         EXPECT_EQ(RastaRizeCopyPentium(o, a, n), 1);
       },
       [](uint32_t, uint32_t a, uint32_t, uint32_t, uint32_t) { return a; }},
  };
}

TEST(SpanSpans, EachSpanExportMatchesItsReferenceInsideGuards) {
  std::mt19937 gen = tw::test::TestRng(3);
  for (const SpanCase& c : SpanCases()) {
    for (int trial = 0; trial < 16; ++trial) {
      const uint32_t n = gen() % 12;
      // The pitch equals the count, so there are no gap columns and the guard words directly
      // follow the last pixel. Counts from 0 to 11 cover empty, odd and even spans.
      Pixels o(n, 1, n), a(n, 1, n), b(n, 1, n), m(n, 1, n);
      o.Randomize(gen);
      a.Randomize(gen);
      b.Randomize(gen);
      m.Randomize(gen);
      const Pixels old = o;
      const uint32_t opt = gen();
      c.run(o.data(), a.data(), b.data(), m.data(), opt, n);
      SCOPED_TRACE(c.name + " n=" + std::to_string(n));
      for (uint32_t i = 0; i < n; ++i)
        ASSERT_EQ(o.at(i, 0), c.ref(old.at(i, 0), a.at(i, 0), b.at(i, 0), m.at(i, 0), opt)) << i;
      EXPECT_TRUE(o.GuardsIntact());
    }
  }
}

TEST(SpanSpans, SaturatingFixedCases) {
  // D 0xF0 + S 0x20: all bytes 0xFF packed; the plain form wraps alpha to 0x10.
  uint32_t d = 0xF0F0F0F0u;
  const uint32_t s = 0x20202020u;
  RastaRizeAddMMX(&d, &s, 1);
  EXPECT_EQ(d, 0xFFFFFFFFu);
  d = 0xF0F0F0F0u;
  RastaRizeAddPentium(&d, &s, 1);
  EXPECT_EQ(d, 0x10FFFFFFu);
  // 0x10 - 0x20 saturates to 0 in every byte of the packed form. The plain form keeps the colours
  // at 0 but wraps alpha to 0xF0.
  d = 0x10101010u;
  RastaRizeSubMMX(&d, &s, 1);
  EXPECT_EQ(d, 0u);
  d = 0x10101010u;
  RastaRizeSubPentium(&d, &s, 1);
  EXPECT_EQ(d, 0xF0000000u);
}

TEST(SpanSpans, TableLookupKeepsTheOutputAlpha) {
  uint8_t tr[256], tg[256], tb[256];
  for (int i = 0; i < 256; ++i) {
    // Three different mappings make a swapped channel visible: index 0x10 gives 0xEF, 0x08 and
    // 0x4A.
    tr[i] = static_cast<uint8_t>(255 - i);
    tg[i] = static_cast<uint8_t>(i / 2);
    tb[i] = static_cast<uint8_t>(i ^ 0x5A);
  }
  std::mt19937 gen = tw::test::TestRng(4);
  Pixels in(13, 1, 13), out(13, 1, 13);
  in.Randomize(gen);
  out.Randomize(gen);
  const Pixels old = out;
  EXPECT_EQ(ExpandTableMMX(out.data(), in.data(), tr, tg, tb, 13), 1);
  for (uint32_t i = 0; i < 13; ++i) {
    const uint32_t p = in.at(i, 0);
    EXPECT_EQ(out.at(i, 0), (old.at(i, 0) & 0xFF000000u) | uint32_t{tr[B(p, 2)]} << 16 |
                                uint32_t{tg[B(p, 1)]} << 8 | tb[B(p, 0)]);
  }
  EXPECT_TRUE(out.GuardsIntact());
}

TEST(SpanSpans, CopyFourCopiesEachPair) {
  std::mt19937 gen = tw::test::TestRng(5);
  std::vector<Pixels> d, s;
  for (int k = 0; k < 4; ++k) {
    d.emplace_back(5, 1, 5);
    s.emplace_back(5, 1, 5);
    d.back().Randomize(gen);
    s.back().Randomize(gen);
  }
  // The four destinations come first, then the four sources in the same order. Each source has its
  // own random pixels, so a crossed pair would show up in the comparison.
  EXPECT_EQ(RastaRizeCopyFour(d[0].data(), d[1].data(), d[2].data(), d[3].data(), s[0].data(),
                              s[1].data(), s[2].data(), s[3].data(), 5),
            1);
  for (int k = 0; k < 4; ++k) {
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(d[k].at(i, 0), s[k].at(i, 0)) << k << "," << i;
    EXPECT_TRUE(d[k].GuardsIntact());
  }
}

// ---- weight tables ----

// Declared before the table tests, so it runs while the tables are zero.
TEST(SpanTables, BlendBeforeAnyTableWritesZero) {
  // The tables are shared by the whole process, so a shuffled or repeated run may arrive here
  // after a build. The second probe detects any build made by the rule, since destination entry 0
  // is then 255 in each colour byte whatever the colours, while source weights may be all zero.
  if (tolvo::SpanSourceWeights(200) != 0 || tolvo::SpanDestWeights(0) != 0) {
    GTEST_SKIP() << "tables already built in this process";
  }
  uint32_t d[3] = {0xFFFFFFFFu, 0x12345678u, 0x80808080u};
  const uint32_t s[3] = {0xFFFFFFFFu, 0x80FFFFFFu, 0x00FFFFFFu};
  EXPECT_EQ(UsdAlpha(d, s, 12, 12, 3, 1), 1);
  for (uint32_t v : d) EXPECT_EQ(v, 0u);
  uint32_t o[3] = {1, 2, 3};
  EXPECT_EQ(ExpandAlphaMMX(o, s, s, 3), 1);
  for (uint32_t v : o) EXPECT_EQ(v, 0u);
}

TEST(SpanTables, BuildAndBlendMatchTheRule) {
  std::mt19937 gen = tw::test::TestRng(6);
  for (int trial = 0; trial < 4; ++trial) {
    const uint32_t ca = trial == 0 ? 0 : gen(), cb = trial == 0 ? 0xFFFFFF : gen();
    // Must come before the lookups and blends of the same trial, because it replaces the tables
    // they read. Later trials also show that a rebuild leaves nothing behind from the previous
    // colours.
    EXPECT_EQ(ExpandAlphaMMXCluc(ca, cb), 1);
    const RefTables ref(ca, cb);
    for (int a = 0; a < 256; ++a) {
      ASSERT_EQ(tolvo::SpanSourceWeights(a), ref.w1[a]) << a;
      ASSERT_EQ(tolvo::SpanDestWeights(a), ref.w2[a]) << a;
    }
    Pixels d(6, 3, 8), s(6, 3, 7);
    d.Randomize(gen);
    s.Randomize(gen);
    const Pixels old = d;
    EXPECT_EQ(UsdAlpha(d.data(), s.data(), d.pitch_bytes(), s.pitch_bytes(), 6, 3), 1);
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 6; ++x) ASSERT_EQ(d.at(x, y), ref.Blend(s.at(x, y), old.at(x, y)));
    EXPECT_TRUE(d.GuardsIntact());
    Pixels o(9, 1, 9), base(9, 1, 9), src(9, 1, 9);
    base.Randomize(gen);
    src.Randomize(gen);
    EXPECT_EQ(ExpandAlphaMMX(o.data(), base.data(), src.data(), 9), 1);
    // The argument orders differ: the export takes base before source, while Blend takes the
    // source first because its alpha selects the table entries.
    for (uint32_t i = 0; i < 9; ++i) ASSERT_EQ(o.at(i, 0), ref.Blend(src.at(i, 0), base.at(i, 0)));
    EXPECT_TRUE(o.GuardsIntact());
  }
  // (0, white): entry 128 holds source weights 127, destination weights 128.
  ExpandAlphaMMXCluc(0, 0xFFFFFF);
  EXPECT_EQ(tolvo::SpanSourceWeights(128), 0x007F7F7Fu);
  EXPECT_EQ(tolvo::SpanDestWeights(128), 0x00808080u);
  EXPECT_EQ(tolvo::SpanSourceWeights(0), 0u);
  EXPECT_EQ(tolvo::SpanDestWeights(0), 0x00FFFFFFu);
  // Full weight is reached only through the promotion of alpha 255 to 256; without it the entry
  // would be 255 x 255 / 256 = 254.
  EXPECT_EQ(tolvo::SpanSourceWeights(255), 0x00FFFFFFu);
  EXPECT_EQ(tolvo::SpanDestWeights(255), 0u);
}

// ---- contiguous form ----

TEST(SpanContiguous, PaletteLookup) {
  uint32_t palette[256];
  // The top byte of each entry is its own index, so no two entries are equal and a wrong lookup
  // cannot match by chance.
  for (int i = 0; i < 256; ++i) palette[i] = 0x01000000u * static_cast<uint32_t>(i) ^ 0x00ABCDEFu;
  // Covers both ends of the table, a repeated index, and values from 128 up, which would turn
  // negative if read as signed bytes.
  const uint8_t idx[6] = {0, 255, 7, 7, 128, 1};
  Pixels d(3, 2, 3);
  EXPECT_EQ(UsdPaletteBlt(d.data(), idx, palette, 3, 2), 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d.data()[i], palette[idx[i]]);
  EXPECT_TRUE(d.GuardsIntact());
  Pixels e(3, 2, 3);
  // Zero width still returns 1 but must write nothing, so the untouched buffer keeps its initial
  // canary in the pixel area.
  EXPECT_EQ(UsdPaletteBlt(e.data(), idx, palette, 0, 2), 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(e.data()[i], kCanary);
}

uint32_t RefCut(uint32_t s) { return s & 0xFFF8F8F8u; }
uint32_t RefLift(uint32_t s) {
  return Bytes([&](int k) -> int64_t {
    const int64_t v = B(s, k);
    // The low three bits are doubled and merged with the upper five. The parts can overlap at bit
    // 3, so OR and addition differ: 0x0F gives 0x08 | 0x0E = 0x0E, not 0x16.
    return k == 3 ? v : (v & 0xF8) | ((v & 7) << 1);
  });
}

// Expected buffer written row pair by row pair, spill pixel included.
std::vector<uint32_t> RefColorDown(const std::vector<uint32_t>& src, std::vector<uint32_t> dst,
                                   uint32_t w, uint32_t h) {
  if (w < 4 || h < 4) return dst;
  // The height is rounded up to even and the last row pair is then left out. Height 4 processes
  // rows 0 and 1, height 5 rows 0 to 3, and height 7 rows 0 to 5.
  const uint32_t e = (h + 1) / 2 * 2;
  for (uint32_t r = 0; r + 2 < e; r += 2) {
    for (uint32_t row = r; row < r + 2; ++row) {
      // An odd width is rounded up too, so the final column index falls on the first pixel of the
      // next row. At width 5, column 5 of row 1 is index 10, which is row 2, column 0. The skipped
      // last pair keeps this inside the buffer.
      for (uint32_t c = 0; c < (w + 1) / 2 * 2; ++c) {
        const size_t i = size_t{row} * w + c;
        const bool even_row = row == r, even_col = c % 2 == 0;
        // Cut and lift alternate like a checkerboard: cut where row and column parity agree, lift
        // where they differ.
        dst[i] = even_row == even_col ? RefCut(src[i]) : RefLift(src[i]);
      }
    }
  }
  return dst;
}

TEST(SpanContiguous, ColorDownPattern) {
  std::mt19937 gen = tw::test::TestRng(7);
  // Mixes odd and even dimensions with two sizes that have one side below 4, for which the
  // destination must stay as it was.
  const uint32_t sizes[][2] = {{4, 4}, {5, 4}, {4, 5}, {7, 7}, {3, 8}, {8, 3}, {6, 6}};
  for (const auto& sz : sizes) {
    const uint32_t w = sz[0], h = sz[1];
    Pixels s(w, h, w), d(w, h, w);
    s.Randomize(gen);
    d.Randomize(gen);
    std::vector<uint32_t> src(s.data(), s.data() + w * h), old(d.data(), d.data() + w * h);
    EXPECT_EQ(UsdColorDown(d.data(), s.data(), w, h), 1);
    const std::vector<uint32_t> want = RefColorDown(src, old, w, h);
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(d.data()[i], want[i]) << w << "x" << h << " " << i;
    EXPECT_TRUE(d.GuardsIntact());
  }
  // 5 x 4: rows 0 and 1 and the first pixel of row 2 (cut); row 3 untouched.
  Pixels s(5, 4, 5), d(5, 4, 5);
  for (int i = 0; i < 20; ++i) s.data()[i] = 0x17171717u;
  for (int i = 0; i < 20; ++i) d.data()[i] = 0xAAAAAAAAu;
  UsdColorDown(d.data(), s.data(), 5, 4);
  EXPECT_EQ(d.at(0, 0), 0x17101010u);  // cut
  EXPECT_EQ(d.at(1, 0), 0x171E1E1Eu);  // lift: 0x10 | 0x07 << 1
  EXPECT_EQ(d.at(0, 1), 0x171E1E1Eu);
  EXPECT_EQ(d.at(0, 2), 0x17101010u);
  EXPECT_EQ(d.at(1, 2), 0xAAAAAAAAu);
  for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(d.at(x, 3), 0xAAAAAAAAu);
}

}  // namespace
