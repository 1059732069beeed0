// Anti-aliased lines: the worked cases, then seeded lines (end points
// inside and outside, every direction) on small surfaces against a
// step-by-step reference of the walk, with canaries around the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "rasterlib/surface_support.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace tolvo::test {
namespace {

// ---- Reference walk ----

struct RefStep {
  // Step index along the major axis, counted from the start chosen by RefWalk, so it runs against
  // the caller's direction when the ends were swapped.
  int64_t i;
  int64_t x[3], y[3];  // P1, P2, P3
  // Weights of P1 and P2 only; P3 has none because it is drawn with the full alpha.
  double cover[2];
  bool middle;
};

// The walk as stated: the start is the end with the smaller major
// coordinate; Acc is the accumulators' storage type.
template <class Acc>
std::vector<RefStep> RefWalk(int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool stop_early, bool& swapped) {
  std::vector<RefStep> steps;
  // The differences are taken in 64 bits, as those of two int32 coordinates can exceed the int32
  // range.
  const int64_t dx = std::llabs(x1 - x2), dy = std::llabs(y1 - y2);
  // Equal extents count as y-major, so the line (0,0)-(3,3) advances y by one per step and moves x
  // through the accumulators.
  const bool xmajor = dx > dy;
  const int64_t major = std::max(dx, dy), minor = std::min(dx, dy);
  // Reported to the caller, which has to exchange its two colours as well or the gradient would
  // run backwards.
  swapped = xmajor ? x2 < x1 : y2 < y1;
  if (swapped) std::swap(x1, x2), std::swap(y1, y2);
  const int64_t sigma = (xmajor ? y1 <= y2 : x1 <= x2) ? 1 : -1;
  // The minor advance per step, rounded to float even when Acc is double. For (0,0)-(10,3) it is
  // (3 - 0.15) / 10 = 0.285. Both extents zero would divide by zero, so callers return before the
  // walk in that case.
  const float s = static_cast<float>((minor - 0.5 * minor / major) / major);
  // P1 starts fully covered and P2 at half the slope: 0.5 x 3 / 10 = 0.15 for the same line.
  Acc acc1 = 1.0f, acc2 = static_cast<float>(0.5 * minor / major);
  int64_t k1 = 0, k2 = 0;
  for (int64_t i = 0; i <= (stop_early ? major - 1 : major); ++i) {
    RefStep st{};
    st.i = i;
    // P1 and P2 are neighbours while k2 equals k1. When k2 has moved ahead by one they stand two
    // pixels apart, and P3 at k1 + 1 is the pixel between them.
    const int64_t offs[3] = {sigma * k1, sigma * (1 + k2), sigma * (k1 + 1)};
    for (int n = 0; n < 3; ++n) {
      st.x[n] = xmajor ? x1 + i : x1 + offs[n];
      st.y[n] = xmajor ? y1 + offs[n] : y1 + i;
    }
    st.cover[0] = acc1;
    st.cover[1] = acc2;
    st.middle = k2 == k1 + 1;
    steps.push_back(st);
    // The result is stored back into Acc at each step, so rounding builds up in that type; float
    // and double walks can part after many steps.
    acc1 = acc1 - s;
    if (acc1 < 0) acc1 = acc1 + 1, ++k1;
    acc2 = acc2 + s;
    // The test is strict, so an accumulator of exactly 1 stays as full coverage of the current P2
    // instead of becoming 0 on the next pixel.
    if (acc2 > 1) acc2 = acc2 - 1, ++k2;
  }
  // The list holds major + 1 steps, or major of them when stop_early is set.
  return steps;
}

// Works on 64-bit values, so walk positions far outside the surface compare correctly.
bool In(int64_t x, int64_t y, int64_t w, int64_t h) { return x >= 0 && y >= 0 && x < w && y < h; }

// Applies f to the four byte pairs separately. The mask keeps a result above 255 from running into
// the next byte.
uint32_t PerByte(uint32_t a, uint32_t b, const std::function<uint32_t(uint32_t, uint32_t)>& f) {
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) r |= (f(ByteOf(a, k), ByteOf(b, k)) & 0xFF) << (8 * k);
  return r;
}

// TrueLine (smooth) or TrueLines on a w x h array.
void RefArrayLine(std::vector<uint32_t>& px, int64_t w, int64_t h, int32_t x1, int32_t y1, uint32_t c1, int32_t x2,
                  int32_t y2, uint32_t c2, bool smooth) {
  // A line of no length draws nothing, and RefWalk must not see it because its major extent would
  // be 0.
  if (x1 == x2 && y1 == y2) return;
  bool swapped = false;
  const std::vector<RefStep> steps = RefWalk<float>(x1, y1, x2, y2, false, swapped);
  if (swapped) std::swap(c1, c2);
  const int64_t major = std::max(std::llabs(int64_t{x1} - x2), std::llabs(int64_t{y1} - y2));
  for (const RefStep& st : steps) {
    // Runs from 0 at the start to 255 at the last step, where st.i equals major.
    const uint32_t m = static_cast<uint32_t>(255 * st.i / major);
    // The weights add up to 255 but the shift divides by 256, so equal ends lose a little: 255 x
    // 255 >> 8 = 254.
    const uint32_t c = PerByte(c1, c2, [m](uint32_t a, uint32_t b) { return (a * (255 - m) + b * m) >> 8; });
    if (!smooth) {
      // The plain line uses P1 alone and clips it on its own, unlike the smooth one below.
      if (In(st.x[0], st.y[0], w, h)) px[st.y[0] * w + st.x[0]] = c;
      continue;
    }
    // One of P1 and P2 outside drops the whole step, even if the other is visible. P3 lies between
    // them, so it needs no test of its own.
    if (!In(st.x[0], st.y[0], w, h) || !In(st.x[1], st.y[1], w, h)) continue;
    auto blend = [&](int n, uint32_t q) {
      // The pixel is read at the time of the blend, so a pixel touched by two steps builds on the
      // earlier result; the order of steps and of P1, P2, P3 matters.
      uint32_t& p = px[st.y[n] * w + st.x[n]];
      p = PerByte(c, p, [q](uint32_t cb, uint32_t pb) { return (cb * q + pb * (255 - q)) >> 8; });
    };
    // Kept as double so that the product with the coverage is truncated just once, when it becomes
    // a weight.
    const double a = ByteOf(c, 3);
    blend(0, static_cast<uint32_t>(a * st.cover[0]));
    blend(1, static_cast<uint32_t>(a * st.cover[1]));
    if (st.middle) blend(2, ByteOf(c, 3));
  }
}

// ---- Worked cases ----

TEST(AaLine, PlainLineOnTheDiagonal) {
  std::vector<uint32_t> px(16, 0);
  EXPECT_EQ(TrueLines(px.data(), 4, 4, 0, 0, 0xFFFFFFFFu, 3, 3, 0xFFFFFFFFu), 1);
  std::vector<uint32_t> want(16, 0);
  // P1 follows k1, which is 0, 0, 1, 2 over the four steps, so the line ends at (2,3) and the end
  // point (3,3) is not set.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 3}}) want[y * 4 + x] = 0xFEFEFEFEu;
  EXPECT_EQ(px, want);
  // Equal ends give status 0 and leave the pixels alone, in both functions.
  EXPECT_EQ(TrueLines(px.data(), 4, 4, 2, 2, 0, 2, 2, 0), 0);
  EXPECT_EQ(TrueLine(px.data(), 4, 4, 2, 2, 0, 2, 2, 0), 0);
  EXPECT_EQ(px, want);
}

// A white opaque line over black: every step colour is 0xFEFEFEFE (the
// colour never reaches color2), so a pixel of coverage v reads
// (254 x trunc(254 v)) >> 8, and 252 when fully covered.
uint32_t Byte0(const std::vector<uint32_t>& px, int64_t w, int64_t x, int64_t y) { return px[y * w + x] & 0xFF; }
// For coverage 1/6 this is trunc(42.3) = 42, then 254 x 42 >> 8 = 41. It holds only where the
// pixel was 0 before and one step touched it.
uint32_t ByteFor(double cover) { return (254 * static_cast<uint32_t>(254 * cover)) >> 8; }

TEST(AaLine, CoverageOfTheWorkedLines) {
  const int64_t w = 16;
  bool swapped = false;
  // The advance is (3 - 0.5) / 3 = 5/6. After one step the first accumulator is 1 - 5/6 = 1/6, and
  // the second is 1/2 + 5/6 - 1 = 1/3 with k2 = 1.
  const std::vector<RefStep> diag = RefWalk<float>(0, 0, 3, 3, false, swapped);
  ASSERT_EQ(diag.size(), 4u);
  EXPECT_NEAR(diag[1].cover[0], 1.0 / 6, 1e-5);
  EXPECT_NEAR(diag[1].cover[1], 1.0 / 3, 1e-5);
  EXPECT_TRUE(diag[1].middle);
  // By step 3 the first accumulator has wrapped twice and stands at 1/2, while the second reaches
  // about 1 without wrapping again, so P2 is the end point itself.
  EXPECT_NEAR(diag[3].cover[0], 0.5, 1e-5);
  EXPECT_NEAR(diag[3].cover[1], 1.0, 1e-5);
  // Opaque black: the low byte read by Byte0 starts at 0, as ByteFor assumes.
  std::vector<uint32_t> px(w * w, 0xFF000000u);
  TrueLine(px.data(), w, w, 0, 0, 0xFFFFFFFFu, 3, 3, 0xFFFFFFFFu);
  // Pixels that only one step touches: (0,1) and (2,1) at step 1, (1,1)
  // fully; (3,3) as P2 of step 3.
  EXPECT_EQ(Byte0(px, w, 0, 1), ByteFor(diag[1].cover[0]));
  // At step 1 k2 is already 1, which puts P2 at x = 2.
  EXPECT_EQ(Byte0(px, w, 2, 1), ByteFor(diag[1].cover[1]));
  EXPECT_EQ(Byte0(px, w, 1, 1), 252u);
  EXPECT_EQ(Byte0(px, w, 3, 3), ByteFor(diag[3].cover[1]));

  std::vector<uint32_t> shallow(w * w, 0xFF000000u);
  TrueLine(shallow.data(), w, w, 0, 0, 0xFFFFFFFFu, 10, 3, 0xFFFFFFFFu);
  const std::vector<RefStep> steps = RefWalk<float>(0, 0, 10, 3, false, swapped);
  // Three steps of 0.285 take 1 down to 0.145 and lift 0.15 to 1.005, which wraps to 0.005 and
  // moves P2 to row 2.
  EXPECT_NEAR(steps[3].cover[0], 0.145, 1e-5);
  EXPECT_NEAR(steps[3].cover[1], 0.005, 1e-5);
  EXPECT_TRUE(steps[3].middle);
  EXPECT_EQ(steps[3].y[0], 0);
  EXPECT_EQ(steps[3].y[1], 2);
  EXPECT_EQ(steps[3].y[2], 1);
  // The next step takes 0.145 below zero, so it wraps to 0.86 and P1 moves to row 1. P1 and P2 are
  // neighbours again and there is no P3.
  EXPECT_NEAR(steps[4].cover[0], 0.86, 1e-5);
  EXPECT_NEAR(steps[4].cover[1], 0.29, 1e-5);
  EXPECT_EQ(steps[4].y[0], 1);
  EXPECT_EQ(steps[4].y[1], 2);
  // (3, 1) is covered fully at step 3 and by no other step.
  EXPECT_EQ(Byte0(shallow, w, 3, 1), 252u);
  // The weight is trunc(254 x 0.005) = 1 and 254 x 1 >> 8 = 0, so the expected byte is 0.
  EXPECT_EQ(Byte0(shallow, w, 3, 2), ByteFor(steps[3].cover[1]));
}

TEST(AaLine, ClippedStepsDrawNothing) {
  // Horizontal on one row: P2 falls in row 1, outside.
  Image one(6, 1, 4);
  for (int32_t x = 0; x < 6; ++x) one.Set(x, 0, 0x11223344u);
  const Image before = one;
  // The status reports a line with two different ends, not whether a pixel was written.
  EXPECT_EQ(TrueLine(reinterpret_cast<uint32_t*>(one.data()), 6, 1, 0, 0, 0xFFFFFFFFu, 5, 0, 0xFFFFFFFFu), 1);
  EXPECT_TRUE(one == before);
  EXPECT_TRUE(one.CanariesIntact());
}

TEST(AaLine, SurfaceLineStopsOneStepEarly) {
  // Two rows, so that P2 in row 1 is inside and the steps are not clipped away; the 32-byte pitch
  // leaves 8 bytes after each 24-byte row.
  Image img(6, 2, 4, 32);
  SurfaceParam p{};
  p.BytesPerPixel = 4;
  p.DstPitch = 32;
  p.Width = 6;
  p.Height = 2;
  p.DstX1 = 0, p.DstX2 = 4, p.DstY1 = 0, p.DstY2 = 0;
  // The colours come in Color1 and Color2 without alpha; Color3 and Color4 hold the alpha of each
  // end.
  p.Color1 = 0x00FFFFFFu, p.Color2 = 0x00FFFFFFu, p.Color3 = 255, p.Color4 = 255;
  EXPECT_EQ(CpTrueLine(img.data(), 0, &p), 0);
  // The major extent is 4 and the last step is left out, so columns 0 to 3 change and the end
  // point at 4 keeps its fill word.
  for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(img.Get(x, 0) != 0xA5A5A5A5u, x < 4) << x;
  EXPECT_TRUE(img.CanariesIntact());
}

TEST(AaLine, ZeroBytesPerPixelDrawsNothing) {
  Image img(4, 4, 4);
  const Image before = img;
  SurfaceParam p{};
  p.DstPitch = 16;
  p.Width = p.Height = 4;
  p.DstX2 = 3, p.DstY2 = 2;
  p.Color3 = p.Color4 = 255;
  // The return value is 0 here as it is for a drawn line, so the comparison of the images is what
  // proves that nothing was written.
  EXPECT_EQ(CpTrueLine(img.data(), 0, &p), 0);
  EXPECT_TRUE(img == before);
}

// ---- Seeded lines ----

int32_t Coord(std::mt19937& rng, int32_t size) { return static_cast<int32_t>(rng() % (size + 6)) - 3; }

TEST(AaLine, ArrayLinesMatchTheReference) {
  uint32_t stream = 100;
  for (int32_t w : kSplitWidths) {
    for (int32_t h : kSplitWidths) {
      // Each size has a stream of its own, so its cases do not depend on how many draws the other
      // sizes make.
      std::mt19937 rng = tw::test::TestRng(++stream);
      for (int n = 0; n < 12; ++n) {
        // Coord yields -3 to size + 2, which puts ends up to three pixels outside on either side.
        const int32_t x1 = Coord(rng, w), y1 = Coord(rng, h), x2 = Coord(rng, w), y2 = Coord(rng, h);
        const uint32_t c1 = tw::test::BiasedPixel(rng), c2 = tw::test::BiasedPixel(rng);
        for (bool smooth : {true, false}) {
          SCOPED_TRACE((smooth ? "TrueLine " : "TrueLines ") + std::to_string(w) + "x" + std::to_string(h) + " (" +
                       std::to_string(x1) + "," + std::to_string(y1) + ")-(" + std::to_string(x2) + "," + std::to_string(y2) + ")");
          // One row of w x h pixels: the functions take an array without gaps, and this way the
          // canaries lie directly around it.
          Image img(w * h, 1, 4);
          img.FillRandom(rng);
          std::vector<uint32_t> want(static_cast<size_t>(w * h));
          // The reference starts from the same random pixels; this copy must be taken before the
          // call changes them.
          std::memcpy(want.data(), img.data(), want.size() * 4);
          RefArrayLine(want, w, h, x1, y1, c1, x2, y2, c2, smooth);
          auto* px = reinterpret_cast<uint32_t*>(img.data());
          const int32_t r = smooth ? TrueLine(px, w, h, x1, y1, c1, x2, y2, c2) : TrueLines(px, w, h, x1, y1, c1, x2, y2, c2);
          EXPECT_EQ(r, x1 == x2 && y1 == y2 ? 0 : 1);
          EXPECT_EQ(std::memcmp(img.data(), want.data(), want.size() * 4), 0);
          EXPECT_TRUE(img.CanariesIntact());
        }
      }
    }
  }
}

// Exchanging the ends together with their colours gives the same walk, since it starts at the
// smaller major coordinate whichever end comes first.
TEST(AaLine, ExchangedEndsDrawTheSame) {
  std::mt19937 rng = tw::test::TestRng(200);
  for (int n = 0; n < 50; ++n) {
    const int32_t w = 9, h = 7;
    const int32_t x1 = Coord(rng, w), y1 = Coord(rng, h), x2 = Coord(rng, w), y2 = Coord(rng, h);
    const uint32_t c1 = rng(), c2 = rng();
    std::vector<uint32_t> a(w * h, 0x80808080u), b = a;
    TrueLine(a.data(), w, h, x1, y1, c1, x2, y2, c2);
    TrueLine(b.data(), w, h, x2, y2, c2, x1, y1, c1);
    EXPECT_EQ(a, b);
  }
}

// CpTrueLine references.
void RefSurface32(Image& img, const SurfaceParam& p) {
  if (p.DstX1 == p.DstX2 && p.DstY1 == p.DstY2) return;
  bool swapped = false;
  // The 32-bit surface line uses float accumulators and omits the last step.
  const auto steps = RefWalk<float>(p.DstX1, p.DstY1, p.DstX2, p.DstY2, true, swapped);
  // The alpha is ORed into the top byte, so bits already set there in Color1 or Color2 remain part
  // of it.
  uint32_t c1 = p.Color1 | p.Color3 << 24, c2 = p.Color2 | p.Color4 << 24;
  if (swapped) std::swap(c1, c2);
  const int64_t major = std::max(std::llabs(int64_t{p.DstX1} - p.DstX2), std::llabs(int64_t{p.DstY1} - p.DstY2));
  auto mix = [](uint32_t a, uint32_t b, uint32_t wt) {
    // Weights of 256 in total pass equal bytes through unchanged, in contrast to the 255 used for
    // arrays.
    return PerByte(a, b, [wt](uint32_t x, uint32_t y) { return (x * (256 - wt) + y * wt) >> 8; });
  };
  for (const RefStep& st : steps) {
    if (!In(st.x[0], st.y[0], p.Width, p.Height) || !In(st.x[1], st.y[1], p.Width, p.Height)) continue;
    // Stays below 256, because the early stop keeps st.i below major.
    const uint32_t c = mix(c1, c2, static_cast<uint32_t>(256 * st.i / major));
    const uint32_t a = ByteOf(c, 3);
    for (int n = 0; n < 3; ++n) {
      if (n == 2 && !st.middle) continue;
      // Even alpha 255 keeps 1/256 of the old pixel, as full replacement would need a weight of
      // 256.
      const uint32_t wt = n == 2 ? a : static_cast<uint32_t>(a * st.cover[n]);
      img.Set(static_cast<int32_t>(st.x[n]), static_cast<int32_t>(st.y[n]), mix(img.Get(static_cast<int32_t>(st.x[n]), static_cast<int32_t>(st.y[n])), c, wt));
    }
  }
}

void RefSurface16(Image& img, const SurfaceParam& p) {
  if (p.DstX1 == p.DstX2 && p.DstY1 == p.DstY2) return;
  bool swapped = false;
  // The 16-bit line differs from the 32-bit one in two ways: double accumulators and a walk that
  // includes the last step.
  const auto steps = RefWalk<double>(p.DstX1, p.DstY1, p.DstX2, p.DstY2, false, swapped);
  uint32_t c1 = p.Color1 & 0xFFFF, c2 = p.Color2 & 0xFFFF;
  // The alphas are not limited to a byte, and 255 gives 1.000000095, slightly above 1.
  double a1 = p.Color3 * 0.003921569, a2 = p.Color4 * 0.003921569;
  if (swapped) std::swap(c1, c2), std::swap(a1, a2);
  const int64_t major = std::max(std::llabs(int64_t{p.DstX1} - p.DstX2), std::llabs(int64_t{p.DstY1} - p.DstY2));
  const uint32_t masks[3] = {p.RMask, p.GMask, p.BMask};
  for (const RefStep& st : steps) {
    if (!In(st.x[0], st.y[0], p.Width, p.Height) || !In(st.x[1], st.y[1], p.Width, p.Height)) continue;
    const double f = static_cast<double>(st.i) / major;
    const double a = (1 - f) * a1 + f * a2;
    for (int n = 0; n < 3; ++n) {
      if (n == 2 && !st.middle) continue;
      const double av = n == 2 ? a : a * st.cover[n];
      const int32_t x = static_cast<int32_t>(st.x[n]), y = static_cast<int32_t>(st.y[n]);
      const uint32_t old = img.Get(x, y);
      uint32_t out = 0;
      for (uint32_t m : masks) {
        // The channels are mixed at their place in the word, without shifting them down; the mask
        // applied afterwards removes the fraction bits that fall below the field.
        const double cm = (c1 & m) * (1 - f) + (c2 & m) * f;
        out |= static_cast<uint32_t>(static_cast<int64_t>((old & m) * (1 - av) + cm * av)) & m;
      }
      img.Set(x, y, out);
    }
  }
}

TEST(AaLine, SurfaceLinesMatchTheReference) {
  uint32_t stream = 300;
  for (uint32_t bpp : {4u, 2u}) {
    for (int32_t w : kSplitWidths) {
      for (int32_t h : {1, 2, 5}) {
        std::mt19937 rng = tw::test::TestRng(++stream);
        for (int n = 0; n < 10; ++n) {
          SurfaceParam p{};
          p.BytesPerPixel = bpp;
          p.Width = w;
          p.Height = h;
          // Two spare pixels follow each row, so pitch and width differ.
          p.DstPitch = static_cast<int32_t>(bpp) * w + static_cast<int32_t>(bpp) * 2;
          p.RMask = 0xF800, p.GMask = 0x07E0, p.BMask = 0x001F;
          p.DstX1 = Coord(rng, w), p.DstY1 = Coord(rng, h), p.DstX2 = Coord(rng, w), p.DstY2 = Coord(rng, h);
          // The alphas are kept to one byte here; larger ones have a test of their own, which does
          // not compare pixels.
          p.Color1 = rng(), p.Color2 = rng(), p.Color3 = rng() % 256, p.Color4 = rng() % 256;
          SCOPED_TRACE("bpp " + std::to_string(bpp) + " " + std::to_string(w) + "x" + std::to_string(h) + " (" +
                       std::to_string(p.DstX1) + "," + std::to_string(p.DstY1) + ")-(" + std::to_string(p.DstX2) + "," +
                       std::to_string(p.DstY2) + ")");
          Image img(w, h, static_cast<int32_t>(bpp), p.DstPitch);
          img.FillRandom(rng);
          Image want = img;
          if (bpp == 4) {
            RefSurface32(want, p);
          } else {
            RefSurface16(want, p);
          }
          EXPECT_EQ(CpTrueLine(img.data(), 0, &p), 0);
          EXPECT_TRUE(img == want);
          EXPECT_TRUE(img.CanariesIntact());
        }
      }
    }
  }
}

TEST(AaLine, AlphaAboveOneSaturates) {
  // A 16-bit alpha far above 1 drives the blend out of range: the
  // conversions saturate and the pixels stay inside their fields.
  Image img(4, 4, 2);
  SurfaceParam p{};
  p.BytesPerPixel = 2;
  p.DstPitch = 8;
  p.Width = p.Height = 4;
  p.RMask = 0xF800, p.GMask = 0x07E0, p.BMask = 0x001F;
  p.DstX2 = 3, p.DstY2 = 2;
  // The first alpha becomes about 16.8 million after scaling. The test asks for the status and
  // intact canaries, not for particular colours.
  p.Color1 = 0xFFFF, p.Color2 = 0x0000, p.Color3 = 0xFFFFFFFFu, p.Color4 = 0x80000000u;
  EXPECT_EQ(CpTrueLine(img.data(), 0, &p), 0);
  EXPECT_TRUE(img.CanariesIntact());
}

TEST(AaLine, StartsFarBeforeTheSurfaceKeepTheirSteps) {
  // The steps before the surface draw nothing but move the accumulators.
  for (auto [x1, y1, x2, y2] : {std::array{-100000, 0, 6, 3}, std::array{6, 3, -100000, 1}, std::array{2, -77777, 4, 5},
                                std::array{-99999, -99998, 3, 4}}) {
    SCOPED_TRACE(std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) + "," + std::to_string(y2));
    std::vector<uint32_t> want(35, 0x40404040u), got = want;
    RefArrayLine(want, 7, 5, x1, y1, 0xFF102030u, x2, y2, 0xC0FFEEDDu, true);
    TrueLine(got.data(), 7, 5, x1, y1, 0xFF102030u, x2, y2, 0xC0FFEEDDu);
    EXPECT_EQ(got, want);
    // Shows that the line did reach the surface; otherwise two untouched arrays would pass as
    // equal.
    EXPECT_NE(got, std::vector<uint32_t>(35, 0x40404040u));
  }
}

TEST(AaLine, FarEndsFinish) {
  // An end point far outside a small array: the walk stops at the far
  // edge, and the steps inside are drawn.
  Image img(16, 1, 4);
  for (int32_t i = 0; i < 16; ++i) img.Set(i, 0, 0);
  // The 16 x 1 image serves as a 4 x 4 array. RefWalk would store an entry for each of the two
  // billion steps, so the checks are on fixed facts: status, first pixel and canaries.
  EXPECT_EQ(TrueLine(reinterpret_cast<uint32_t*>(img.data()), 4, 4, 0, 0, 0xFFFFFFFFu, 2000000000, 1000000000, 0xFFFFFFFFu), 1);
  EXPECT_NE(img.Get(0, 0), 0u);
  EXPECT_TRUE(img.CanariesIntact());
}

}  // namespace
}  // namespace tolvo::test
