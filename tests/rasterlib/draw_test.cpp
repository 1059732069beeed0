// Drawing primitives: the worked cases, seeded comparison with plain
// per-point references (extra columns, guard bytes, ends off the buffer),
// lines and triangles with ends at the edges of the 32-bit range, and the
// 64-bit line clip and walk against the 128-bit ones.
#include "draw_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "buffer_p.h"
#include "cpu_p.h"
#include "support/block_fixture.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace tolvo {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

using tw::test::TestBlock;

// Uniform random pixels.
TestBlock RandomImage(std::mt19937& rng, int32_t w, int32_t h, int32_t extra) {
  TestBlock im(w, h, extra);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) im.At(x, y) = static_cast<uint32_t>(rng());
  return im;
}

uint32_t ByteOf(uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }
// Mixes byte by byte with w in 0..256. The two weights add up to 256, so a sum is at most 255 *
// 256 and no byte spills into its neighbour. The shift truncates: 0 toward 255 by 76 is 19380 >> 8
// = 75.
uint32_t RefMix(uint32_t a, uint32_t b, int64_t w) {  // a toward b by w/256
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) {
    r |= static_cast<uint32_t>((ByteOf(a, k) * (256 - w) + ByteOf(b, k) * w) >> 8) << (8 * k);
  }
  return r;
}
uint32_t Masked(uint32_t c, uint32_t old, uint32_t m) { return (c & ~m) | (old & m); }

// ---- References written from the per-point rules. ----

// Point k of the stepping rule.
std::pair<int64_t, int64_t> RefPoint(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t k) {
  // All of this is in 64 bits, since the ends can be further apart than 32 bits hold. The product
  // k * dx has to fit too, which it does for the lines the tests pass here, all shorter than
  // 100000 steps.
  const int64_t dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1), n = std::max(dx, dy);
  if (n == 0) return {x1, y1};
  const int64_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // Starting the sum at n / 2 rounds the short axis to the nearest pixel. On the long axis the
  // quotient is exactly k, because n / 2 is less than n, and at k = n both axes land on the second
  // end. For (0,0) to (3,1), n / 2 is 1, so y is (1 + k) / 3: 0, 1, 1 for k = 1, 2, 3.
  return {x1 + sx * ((n / 2 + k * dx) / n), y1 + sy * ((n / 2 + k * dy) / n)};
}
int64_t RefLength(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  return std::max(std::llabs(x2 - x1), std::llabs(y2 - y1));
}

void RefDrawLine(TestBlock& im, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t m, uint32_t c) {
  const int64_t n = RefLength(x1, y1, x2, y2);
  for (int64_t k = 1; k <= n; ++k) {
    auto [x, y] = RefPoint(x1, y1, x2, y2, k);
    if (im.In(x, y)) im.At(x, y) = Masked(c, im.At(x, y), m);
  }
  // For equal ends the loop above does not run, and this write alone paints the point. For longer
  // lines it repeats the write at k = n, which changes nothing, because masking the same colour in
  // twice gives the same pixel.
  if (im.In(x2, y2)) im.At(x2, y2) = Masked(c, im.At(x2, y2), m);
}

// Reads and writes one image as it goes, so a pixel filled at step k counts as a neighbour at step
// k + 1. The order of the walk is therefore part of the result.
void RefDotThick(TestBlock& im, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t m, uint32_t c) {
  const int64_t n = RefLength(x1, y1, x2, y2);
  for (int64_t k = 1; k <= n; ++k) {
    auto [x, y] = RefPoint(x1, y1, x2, y2, k);
    if (!im.In(x, y)) continue;
    int count = 0;
    const int64_t nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (auto& q : nb) count += im.In(q[0], q[1]) && im.At(q[0], q[1]) == c;
    if (count >= 3) im.At(x, y) = Masked(c, im.At(x, y), m);
  }
}

void RefLineThick(TestBlock& im, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t m, uint32_t c,
                  int32_t size) {
  const int64_t n = RefLength(x1, y1, x2, y2);
  for (int64_t k = 1; k <= n; ++k) {
    auto [X, Y] = RefPoint(x1, y1, x2, y2, k);
    const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (auto& d : dirs) {
      int64_t f = 0;
      for (int64_t j = size; j >= 1; --j) {
        // Each arm is walked from its far end inward: kk counts the pixels from that end, j is the
        // distance left to the line, and f keeps the count at the coloured pixel met last. With
        // Size 6 and a coloured pixel at distance 5, f becomes 2, so only j = 2 and j = 1 are
        // painted and a gap stays at 3 and 4.
        const int64_t kk = size + 1 - j;
        const int64_t px = X + d[0] * j, py = Y + d[1] * j;
        if (!im.In(px, py)) continue;
        // The colour test comes before the write, so a pixel this arm has just painted is not
        // mistaken for one it found.
        if (im.At(px, py) == c) f = kk;
        if (f >= j) im.At(px, py) = Masked(c, im.At(px, py), m);
      }
    }
  }
}

// Edge functions in 128 bits, pixel by pixel over the bounding box.
void RefTriangle(TestBlock& im, const int32_t p[6], bool closed, uint32_t m, uint32_t c) {
  using i128 = __int128;
  // Twice the signed area of a, b and the point: zero on the line through a and b, with the sign
  // telling the side. Differences reach 2^32 - 1 and their products nearly 2^64, so 64 bits would
  // overflow.
  auto E = [](i128 ax, i128 ay, i128 bx, i128 by, i128 x, i128 y) {
    return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
  };
  const int32_t left = std::min({p[0], p[2], p[4]}), right = std::max({p[0], p[2], p[4]});
  const int32_t top = std::min({p[1], p[3], p[5]}), bottom = std::max({p[1], p[3], p[5]});
  for (int32_t y = 0; y < im.h(); ++y)
    for (int32_t x = 0; x < im.w(); ++x) {
      // When the three corners lie on one line, all three edge values are zero along the whole of
      // it, and the closed rule would fill it from side to side. The box keeps only the stretch
      // between the outer two.
      if (x < left || x > right || y < top || y > bottom) continue;  // the bounding box only
      const i128 e12 = E(p[0], p[1], p[2], p[3], x, y), e23 = E(p[2], p[3], p[4], p[5], x, y),
                 e31 = E(p[4], p[5], p[0], p[1], x, y);
      bool fill;
      if (closed) {
        // The first edge is strict in one winding only. For (0,0), (4,0), (0,4) the inside is
        // positive, so pixels with e12 = 0, the row y = 0, are left out. With the last two corners
        // exchanged the inside is negative and all the edges are filled.
        fill = (e12 > 0 && e23 >= 0 && e31 >= 0) || (e12 <= 0 && e23 <= 0 && e31 <= 0);
      } else {
        fill = (e12 > 0 && e23 > 0 && e31 > 0) || (e12 < 0 && e23 < 0 && e31 < 0);
      }
      if (fill) im.At(x, y) = Masked(c, im.At(x, y), m);
    }
}

void RefGradationLine(TestBlock& im, uint32_t a, uint32_t b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int64_t n = RefLength(x1, y1, x2, y2);
  for (int64_t k = 0; k <= n; ++k) {
    auto [x, y] = RefPoint(x1, y1, x2, y2, k);
    if (!im.In(x, y)) continue;
    // g is taken as 1 - f in single precision and not as (n - k) / n, since the rounding of both
    // decides which byte is left after truncation. A line of one point has f = 0 and so takes
    // colour a.
    const float f = n == 0 ? 0.0f : static_cast<float>(k) / static_cast<float>(n), g = 1.0f - f;
    uint32_t p = 0;
    for (int c = 0; c < 4; ++c) {
      p |= static_cast<uint32_t>(std::trunc(static_cast<float>(ByteOf(b, c)) * f +
                                            static_cast<float>(ByteOf(a, c)) * g))
           << (8 * c);
    }
    im.At(x, y) = p;
  }
}

// The anti-aliased line, step by step as the rule reads.
void RefAlphaLine(TestBlock& im, uint32_t c1, uint32_t c2, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 == x2 && y1 == y2) return;
  const int64_t dx = std::llabs(int64_t{x2} - x1), dy = std::llabs(int64_t{y2} - y1);
  const bool xm = dx > dy;
  const int64_t n = xm ? dx : dy, m = xm ? dy : dx;
  int64_t sM = xm ? x1 : y1, sm = xm ? y1 : x1, eM = xm ? x2 : y2, em = xm ? y2 : x2;
  uint32_t cs = c1, ce = c2;
  // The walk runs upward on the main axis. The colours move with their ends, or a line given
  // backwards would have its gradient reversed.
  if (eM < sM) std::swap(sM, eM), std::swap(sm, em), std::swap(cs, ce);
  const int64_t l = em < sm ? -1 : 1;
  const float t0 = static_cast<float>(m) / static_cast<float>(n) * 0.5f;
  const float e = (static_cast<float>(m) - t0) / static_cast<float>(n);
  // bc weighs the pixel on the line and tc the one beside it. With m = 1 and n = 4, t0 is 0.125, e
  // is 0.21875 and tc starts at 0.0625. By i = 2 the weights are 0.5625 and 0.5, and their sum
  // stays 1.0625 until one of them wraps.
  double bc = 1, tc = t0 * 0.5;
  int64_t wb = 0, wt = 0;
  auto at = [&](int64_t M, int64_t mi, int64_t& x, int64_t& y) { x = xm ? M : mi, y = xm ? mi : M; };
  auto clamp1 = [](double v) { return v < 0 ? 0.0 : (v > 1 ? 1.0 : v); };
  for (int64_t i = 0; i <= n; ++i) {
    int64_t ax, ay, bx, by, cx, cy;
    at(sM + i, sm + wb * l, ax, ay);
    at(sM + i, sm + l + wt * l, bx, by);
    // Both pixels must be inside before either is written, so a pair that is half off the buffer
    // leaves no trace. The third pixel below lies between the two, so this test covers it as well.
    if (im.In(ax, ay) && im.In(bx, by)) {
      const float r = std::clamp(static_cast<float>(i) / static_cast<float>(n), 0.0f, 1.0f);
      const int64_t N = static_cast<int64_t>(r * 256.0f);
      const uint32_t P = RefMix(cs, ce, N);
      const float alpha = static_cast<float>(P >> 24) * 0.003921568859368563f;
      im.At(ax, ay) = RefMix(im.At(ax, ay), P, static_cast<int64_t>(clamp1(alpha * bc) * 256));
      im.At(bx, by) = RefMix(im.At(bx, by), P, static_cast<int64_t>(clamp1(alpha * tc) * 256));
      // The weights add up to a little more than 1 on a sloping line, so tc can wrap before bc
      // does. Until bc follows, b is two pixels from a, and the one between them takes the full
      // alpha.
      if (wt == wb + 1) {
        at(sM + i, sm + l + wb * l, cx, cy);
        im.At(cx, cy) = RefMix(im.At(cx, cy), P, static_cast<int64_t>(clamp1(alpha) * 256));
      }
    }
    // The sums move on even where nothing was drawn, since the weights depend on the steps taken
    // from the start of the line and not on its visible part.
    bc -= e;
    if (bc < 0) bc += 1, ++wb;
    tc += e;
    if (tc > 1) tc -= 1, ++wt;
  }
}

// Pixels of a (first, second, ...) list equal; reports the first mismatch
// and whether the extra columns and guard bytes kept their value.
::testing::AssertionResult SameImage(const TestBlock& got, const TestBlock& want) {
  for (int32_t y = 0; y < got.h(); ++y)
    for (int32_t x = 0; x < got.w(); ++x)
      if (got.At(x, y) != want.At(x, y)) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << std::hex << got.At(x, y) << ", want "
               << want.At(x, y);
      }
  if (got.words() != want.words()) return ::testing::AssertionFailure() << "bytes outside the pixels changed";
  return ::testing::AssertionSuccess();
}

// Lists where two images of the same size differ. A pixel painted with the value it already had is
// not listed, so the cases use colours that the image does not hold there.
std::set<std::pair<int32_t, int32_t>> Changed(const TestBlock& a, const TestBlock& b) {
  std::set<std::pair<int32_t, int32_t>> out;
  for (int32_t y = 0; y < a.h(); ++y)
    for (int32_t x = 0; x < a.w(); ++x)
      if (a.At(x, y) != b.At(x, y)) out.insert({x, y});
  return out;
}

using Pts = std::set<std::pair<int32_t, int32_t>>;

// ---- Worked cases ----

TEST(DrawLine, WorkedCases) {
  TestBlock im(8, 8);
  const TestBlock before = im;
  EXPECT_EQ(BBIDrawLine(im.data(), 0, 0, 3, 1, 0, 0xFF112233u), 0);
  EXPECT_EQ(Changed(before, im), (Pts{{1, 0}, {2, 1}, {3, 1}}));
  TestBlock dot(8, 8);
  EXPECT_EQ(BBIDrawLine(dot.data(), 5, 5, 5, 5, 0, 0xFF112233u), 0);
  EXPECT_EQ(Changed(before, dot), (Pts{{5, 5}}));

  TestBlock masked(4, 1);
  for (int32_t x = 0; x < 4; ++x) masked.At(x, 0) = 0x40000000u | static_cast<uint32_t>(x);
  EXPECT_EQ(BBIDrawLine(masked.data(), 0, 0, 3, 0, 0xFF000000u, 0x00FF0000u), 0);
  EXPECT_EQ(masked.At(0, 0), 0x40000000u);  // the first point is not drawn
  for (int32_t x = 1; x < 4; ++x) EXPECT_EQ(masked.At(x, 0), 0x40FF0000u) << x;
}

TEST(DrawLine, EndsAtTheLimitsOfTheRangeReturnAtOnce) {
  // Each of these would take billions of steps if the range were not
  // clipped first; the test's time limit catches a regression.
  TestBlock im(16, 16, 2);
  TestBlock want = im;
  EXPECT_EQ(BBIDrawLine(im.data(), kMin, 3, kMax, 3, 0, 0xFFu), 0);
  for (int32_t x = 0; x < 16; ++x) want.At(x, 3) = 0xFFu;
  EXPECT_TRUE(SameImage(im, want));

  // The long diagonal: n = 2^32 - 1, every point on x = y.
  EXPECT_EQ(BBIDrawLine(im.data(), kMin, kMin, kMax, kMax, 0, 0xEEu), 0);
  for (int32_t i = 0; i < 16; ++i) want.At(i, i) = 0xEEu;
  EXPECT_TRUE(SameImage(im, want));

  // Far away and never crossing: nothing.
  EXPECT_EQ(BBIDrawLine(im.data(), kMin, kMin, kMax, kMin, 0, 0x11u), 0);
  EXPECT_EQ(BBIDotThick(im.data(), kMin, 5, kMax, 5, 0, 0xEEu), 0);
  EXPECT_EQ(BBILineThick(im.data(), kMin, kMin, kMax, kMax, 0, 0x22u, kMax), 1);  // extra columns
  // For the calls from here on just the return values are checked, and that they come back at all.
  // The blank image has no 0x22 pixel, so the thickening finds nothing to extend.
  TestBlock plain(16, 16);
  EXPECT_EQ(BBILineThick(plain.data(), kMin, kMin, kMax, kMax, 0, 0x22u, 3), 0);
  EXPECT_EQ(BBILineThick(plain.data(), kMin, 9, kMax, 9, 0, 0x22u, kMax), 0);
  TestBlock pal(2, 1);
  pal.At(0, 0) = 0xFF000000u;
  pal.At(1, 0) = 0xFFFFFFFFu;
  EXPECT_EQ(BBIDrawGradationLine(im.data(), pal.data(), kMin, 0, kMax, 0), 0);
  EXPECT_EQ(BBIDrawAlphaLine(im.data(), pal.data(), kMin, 1, kMax, 2), 0);
  EXPECT_EQ(BBIDrawAlphaLine(im.data(), pal.data(), 7, kMin, 8, kMax), 0);
  EXPECT_EQ(BBIDrawTriangle(im.data(), kMin, kMin, kMax, kMin, kMin, kMax, 0, 0x33u), 0);
  EXPECT_EQ(BBIDrawColorFill(im.data(), -7, -7, kMax, kMax, 0, 0x44u), 0);
}

TEST(DrawLine, ThickAndGapFillWorkedCases) {
  const uint32_t c = 0xFF0000FFu;
  // Gap fill: a point with two neighbours of the colour stays, one with three is written.
  TestBlock two(5, 3);
  // (1, 1) and (2, 0) are the left and upper neighbours of (2, 1), the one point visited, as the
  // walk skips the first. (3, 1) later makes the third.
  two.At(1, 1) = c;
  two.At(2, 0) = c;
  const TestBlock two_before = two;
  EXPECT_EQ(BBIDotThick(two.data(), 1, 1, 2, 1, 0, c), 0);  // visits (2, 1)
  EXPECT_TRUE(SameImage(two, two_before));
  two.At(3, 1) = c;
  EXPECT_EQ(BBIDotThick(two.data(), 1, 1, 2, 1, 0, c), 0);
  EXPECT_EQ(two.At(2, 1), c);

  TestBlock im(10, 10);
  EXPECT_EQ(BBILineThick(im.data(), 0, 0, 5, 0, 0, c, 0), 1);
  TestBlock extra(10, 10, 1);
  EXPECT_EQ(BBILineThick(extra.data(), 0, 0, 5, 0, 0, c, 2), 1);
  // No pixel of the colour within Size: nothing.
  im.At(5, 6) = c;
  TestBlock before = im;
  EXPECT_EQ(BBILineThick(im.data(), 0, 2, 9, 2, 0, c, 3), 0);
  EXPECT_TRUE(SameImage(im, before));
  // At distance 4 with Size 4: only j + 4 <= 5, the pixel beside the line.
  EXPECT_EQ(BBILineThick(im.data(), 0, 2, 9, 2, 0, c, 4), 0);
  EXPECT_EQ(Changed(before, im), (Pts{{5, 3}}));
  // With Size 6 the whole arm up to the found pixel.
  TestBlock wide = before;
  // At distance 4 the count from the far end is 6 + 1 - 4 = 3, so rows 5, 4 and 3 are painted, the
  // last of them right beside the line at row 2.
  EXPECT_EQ(BBILineThick(wide.data(), 0, 2, 9, 2, 0, c, 6), 0);
  EXPECT_EQ(Changed(before, wide), (Pts{{5, 3}, {5, 4}, {5, 5}}));
}

TEST(DrawTriangle, WorkedCases) {
  const uint32_t c = 0xFFABCDEFu;
  const TestBlock blank(6, 6);
  for (bool swap : {false, true}) {
    TestBlock im = blank;
    if (swap) {
      BBIDrawTriangle(im.data(), 0, 0, 0, 4, 4, 0, 0, c);
    } else {
      BBIDrawTriangle(im.data(), 0, 0, 4, 0, 0, 4, 0, c);
    }
    EXPECT_EQ(Changed(blank, im), (Pts{{1, 1}, {1, 2}, {2, 1}})) << swap;
  }
  TestBlock cw = blank;
  BBIDrawTriangleA(cw.data(), 0, 0, 4, 0, 0, 4, 0, c);
  // The row y = 0 is missing: it is the first edge, which this winding leaves out. The other two
  // edges add seven pixels to the three inside.
  Pts want{{1, 1}, {1, 2}, {2, 1}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 3}, {2, 2}, {3, 1}};
  EXPECT_EQ(Changed(blank, cw), want);
  TestBlock ccw = blank;
  BBIDrawTriangleA(ccw.data(), 0, 0, 0, 4, 4, 0, 0, c);
  // With the winding turned all three edges count: 5 + 4 + 3 + 2 + 1 = 15 pixels.
  Pts all;
  for (int32_t y = 0; y <= 4; ++y)
    for (int32_t x = 0; x + y <= 4; ++x) all.insert({x, y});
  EXPECT_EQ(Changed(blank, ccw), all);
  // Three points on one line: only the pixels on it between the outer two.
  TestBlock line = blank;
  BBIDrawTriangleA(line.data(), 0, 0, 4, 4, 2, 2, 0, c);
  EXPECT_EQ(Changed(blank, line), (Pts{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
  TestBlock strict = blank;
  BBIDrawTriangle(strict.data(), 0, 0, 4, 4, 2, 2, 0, c);
  EXPECT_TRUE(Changed(blank, strict).empty());
}

TEST(DrawFill, WorkedCases) {
  TestBlock im = TestBlock(4, 3, 1);
  // Tiles of 0 count as 1; the checker is anchored at the buffer's (0, 0).
  EXPECT_EQ(BBIDrawColorTile(im.data(), 1, 0, 3, 2, 0, 0, 0, 1, 2, 3, 4), 0);
  // With 1 x 1 tiles the colour index is (y % 2) * 2 + x % 2. Pixel (1, 0) has index 1 and takes
  // the second colour although it is the corner of the rectangle; counted from that corner it
  // would take the first.
  EXPECT_EQ(im.At(1, 0), 2u);
  EXPECT_EQ(im.At(2, 0), 1u);
  EXPECT_EQ(im.At(1, 1), 4u);
  EXPECT_EQ(im.At(0, 0), 0u);
  // A rectangle with nothing to draw is reported as 1: the first starts just past the last column,
  // the second has no width and the third has a negative height.
  EXPECT_EQ(BBIDrawColorFill(im.data(), 4, 0, 2, 2, 0, 9), 1);
  EXPECT_EQ(BBIDrawColorFill(im.data(), 0, 0, 0, 2, 0, 9), 1);
  EXPECT_EQ(BBIDrawColorFill(im.data(), 0, 0, 2, -1, 0, 9), 1);
  // A fill far larger than the buffer still draws its visible part.
  EXPECT_EQ(BBIDrawColorFill(im.data(), -1000000, -5, 2000000000, 6, 0xFFFF0000u, 0x7777u), 0);
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(im.At(x, 0) & 0xFFFFu, 0x7777u);
  EXPECT_EQ(im.At(0, 1) & 0xFFFFu, 0u);
  EXPECT_EQ(BBIDrawColorTile(im.data(), kMin, kMin, kMax, kMax, 0, kMax, kMax, 5, 6, 7, 8), 1);  // ends at -1
  EXPECT_EQ(BBIDrawColorTile(im.data(), -5, -5, kMax, kMax, 0, kMax, kMax, 5, 6, 7, 8), 0);
  // The tiles are 2^31 - 1 wide and high, so the whole buffer lies in tile (0, 0) and shows the
  // first colour.
  EXPECT_EQ(im.At(3, 2), 5u);
}

TEST(DrawBox, CornersAndClippedGradient) {
  const uint32_t c1 = 0xFF000000u, c2 = 0x00FF0000u, c3 = 0x0000FF00u, c4 = 0x000000FFu;
  TestBlock im(5, 5);
  EXPECT_EQ(BBIDrawBox(im.data(), 1, 1, 2, 2, 0, c1, c2, c3, c4), 0);
  EXPECT_EQ(im.At(1, 1), c1);
  EXPECT_EQ(im.At(2, 1), c2);
  EXPECT_EQ(im.At(1, 2), c3);
  EXPECT_EQ(im.At(2, 2), c4);
  // Hanging off the left edge: the visible part continues from the cut
  // fraction (3/10 of the buffer width for a cut of 2 of 6 columns).
  TestBlock wide(10, 1);
  EXPECT_EQ(BBIDrawBox(wide.data(), -2, 0, 6, 1, 0, 0, 0xFFu, 0, 0xFFu), 0);
  // 0.3 * 256 is 76.8, cut to 76, and 255 * 76 = 19380 >> 8 is 75. A ramp started afresh at the
  // visible edge would give the first colour, 0, which the next check rules out.
  EXPECT_EQ(wide.At(0, 0), static_cast<uint32_t>((0xFF * static_cast<int>(0.3f * 256)) >> 8));
  EXPECT_NE(wide.At(0, 0), 0u);
  // Alpha kept under the mask.
  TestBlock keep = TestBlock::FromRows({{0x80808080u, 0x80808080u}, {0x80808080u, 0x80808080u}});
  EXPECT_EQ(BBIDrawBox(keep.data(), 0, 0, 2, 2, 0xFF000000u, c4, c4, c4, c4), 0);
  EXPECT_EQ(keep.At(1, 1), 0x800000FFu);
}

TEST(DrawPaletteBoxes, WorkedCases) {
  const TestBlock one_row = TestBlock::FromRows({{0x10203040u, 0x50607080u}});
  TestBlock im(4, 4);
  TestBlock p1 = one_row;
  // Gradation line: ends exact, the midpoint truncated per byte.
  EXPECT_EQ(BBIDrawGradationLine(im.data(), p1.data(), 0, 0, 2, 0), 0);
  EXPECT_EQ(im.At(0, 0), 0x10203040u);
  EXPECT_EQ(im.At(1, 0), 0x30405060u);
  EXPECT_EQ(im.At(2, 0), 0x50607080u);
  EXPECT_EQ(BBIDrawGradationLine(im.data(), p1.data(), 3, 3, 3, 3), 0);
  EXPECT_EQ(im.At(3, 3), 0x10203040u);
  // Palettes too small.
  TestBlock tiny = TestBlock::FromRows({{1}});
  // The two line functions need two palette columns, and this palette has one. The three boxes and
  // the angular circle also need a second row, which p1 lacks, while the plain circle makes do
  // with one.
  EXPECT_EQ(BBIDrawGradationLine(im.data(), tiny.data(), 0, 0, 2, 0), 1);
  EXPECT_EQ(BBIDrawAlphaLine(im.data(), tiny.data(), 0, 0, 2, 0), 1);
  EXPECT_EQ(BBIDrawGradationBox(im.data(), p1.data(), 0, 0, 2, 2), 1);
  EXPECT_EQ(BBIDrawMultiplyLineBox(im.data(), p1.data(), 0, 0, 2, 2), 1);
  EXPECT_EQ(BBIDrawExclusiveLineBox(im.data(), p1.data(), 0, 0, 2, 2), 1);
  EXPECT_EQ(BBIDrawPolaCircle(im.data(), p1.data(), 0, 0, 3, 3), 1);
  EXPECT_EQ(BBIDrawLineCircle(im.data(), p1.data(), 0, 0, 3, 3), 0);
  // A 1 x 1 circle box writes nothing (rho = sqrt 2).
  TestBlock blank(4, 4);
  TestBlock circle = blank;
  EXPECT_EQ(BBIDrawLineCircle(circle.data(), p1.data(), 2, 2, 2, 2), 0);
  EXPECT_TRUE(SameImage(circle, blank));
  // Equal ends draw no anti-aliased line.
  EXPECT_EQ(BBIDrawAlphaLine(circle.data(), p1.data(), 1, 1, 1, 1), 0);
  EXPECT_TRUE(SameImage(circle, blank));

  // Gradation box: the four corners exactly, either corner order.
  TestBlock quad = TestBlock::FromRows({{0xFF000000u, 0x00FF0000u}, {0x0000FF00u, 0x000000FFu}});
  for (bool reversed : {false, true}) {
    TestBlock box(5, 5);
    if (reversed) {
      // The first palette pixel belongs to the first corner given, not to the top left one, so
      // giving the corners the other way round turns the whole gradient.
      BBIDrawGradationBox(box.data(), quad.data(), 4, 4, 1, 1);
      EXPECT_EQ(box.At(4, 4), 0xFF000000u);
      EXPECT_EQ(box.At(1, 1), 0x000000FFu);
    } else {
      BBIDrawGradationBox(box.data(), quad.data(), 1, 1, 4, 4);
      EXPECT_EQ(box.At(1, 1), 0xFF000000u);
      EXPECT_EQ(box.At(4, 1), 0x00FF0000u);
      EXPECT_EQ(box.At(1, 4), 0x0000FF00u);
      EXPECT_EQ(box.At(4, 4), 0x000000FFu);
    }
    EXPECT_EQ(box.At(0, 0), 0u);
  }

  // Product and reflected sum of the two one-axis ramps.
  TestBlock ramps = TestBlock::FromRows({{0x000000FFu, 0x00000080u}, {0x00000080u, 0x000000C0u}});
  TestBlock mul(2, 2);
  // Row 0 of the palette ramps along x and row 1 along y. At (0, 0) that is 0xFF and 0x80, with
  // the product 255 * 128 / 255 = 128; at (1, 1) it is 0x80 and 0xC0, giving 128 * 192 / 255 = 96.
  BBIDrawMultiplyLineBox(mul.data(), ramps.data(), 0, 0, 1, 1);
  EXPECT_EQ(mul.At(0, 0), 0xFFu * 0x80u / 255);
  EXPECT_EQ(mul.At(1, 1), 0x80u * 0xC0u / 255);
  TestBlock exc(2, 2);
  BBIDrawExclusiveLineBox(exc.data(), ramps.data(), 0, 0, 1, 1);
  // 255 + 128 = 383 is above 255 and is reflected to 510 - 383 = 127, so the value turns back down
  // instead of being held at 255.
  EXPECT_EQ(exc.At(0, 0), 510u - (0xFFu + 0x80u));
  EXPECT_EQ(exc.At(1, 0), 254u);  // 0x80 + 0x80 = 256 reflects to 254
}

// White to white is not white everywhere: f and g = 1 - f are single
// precision, and at 1/3 they add up to less than 1. From (0,0) to (3,0),
// point 1 has f = 0.33333334, g = 0.66666663, so 255 f + 255 g =
// 254.99998 (254.99999 exactly): every byte truncates to 254. The ends
// take the end colours.
TEST(DrawPaletteBoxes, WhiteGradationLineLosesABitWhereTheFractionsDo) {
  TestBlock white = TestBlock::FromRows({{0xFFFFFFFFu, 0xFFFFFFFFu}});
  TestBlock im(4, 1);
  ASSERT_EQ(BBIDrawGradationLine(im.data(), white.data(), 0, 0, 3, 0), 0);
  EXPECT_EQ(im.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(im.At(1, 0), 0xFEFEFEFEu);
  EXPECT_EQ(im.At(3, 0), 0xFFFFFFFFu);
}

TEST(DrawPaletteBoxes, AngularGradientTurnsAndStaysInsideThePalette) {
  TestBlock pal = TestBlock::FromRows({{1, 11}, {2, 12}, {3, 13}, {4, 14}});
  TestBlock im(21, 21);
  EXPECT_EQ(BBIDrawPolaCircle(im.data(), pal.data(), 0, 0, 20, 20), 0);
  // The angle picks the palette row and the distance from the centre (10, 10) the column, with
  // column 0 at the rim and the last column in the middle. The four ends of the axes are a quarter
  // turn apart, so each takes the next of the four rows.
  EXPECT_EQ(im.At(20, 10), 1u);   // toward x2: row 0
  EXPECT_EQ(im.At(10, 0), 2u);    // toward y1: a = 0.25
  EXPECT_EQ(im.At(0, 10), 3u);    // toward x1: a = 0.5
  EXPECT_EQ(im.At(10, 20), 4u);   // toward y2: a = 0.75
  EXPECT_EQ(im.At(10, 10), 11u);  // the centre takes the last column
  EXPECT_EQ(im.At(0, 0), 0u);     // outside the ellipse
  // A wide palette one row short of what the angles reach is still only
  // read inside (guard bytes after the palette are not taken).
  TestBlock big(300, 300);
  TestBlock pal2 = TestBlock::FromRows({{5, 6, 7}, {8, 9, 10}});
  EXPECT_EQ(BBIDrawPolaCircle(big.data(), pal2.data(), 299, 299, 0, 0), 0);
  // The largest palette entry is 10 and pixels outside the ellipse stay 0, so a larger value could
  // only come from a read outside the palette.
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 300; ++x) ASSERT_LE(big.At(x, y), 10u);
}

// ---- Seeded comparison ----

struct LineCase {
  int32_t x1, y1, x2, y2;
};

LineCase RandomLine(std::mt19937& rng, int32_t w, int32_t h) {
  std::uniform_int_distribution<int32_t> X(-12, w + 12), Y(-12, h + 12);
  LineCase l{X(rng), Y(rng), X(rng), Y(rng)};
  if (rng() % 8 == 0) l.y2 = l.y1;
  if (rng() % 8 == 0) l.x2 = l.x1;
  // Comes last because it needs the final y2. It makes dx and dy equal in size, so both axes move
  // on every step.
  if (rng() % 8 == 0) l.x2 = l.x1 + (l.y2 - l.y1);
  return l;
}

// Sprinkles the colour so that gap fill and thickening have work to do.
void Sprinkle(std::mt19937& rng, TestBlock& im, uint32_t c) {
  for (int32_t y = 0; y < im.h(); ++y)
    for (int32_t x = 0; x < im.w(); ++x)
      if (rng() % 3 == 0) im.At(x, y) = c;
}

TEST(DrawRandom, LinesMatchReference) {
  std::mt19937 rng = tw::test::TestRng(1);
  for (int iter = 0; iter < 1500; ++iter) {
    const int32_t w = 1 + rng() % 23, h = 1 + rng() % 19;
    const int32_t extra = rng() % 3 == 0 ? 1 + rng() % 2 : 0;
    TestBlock base = RandomImage(rng, w, h, extra);
    const uint32_t c = static_cast<uint32_t>(rng());
    const uint32_t mask = rng() % 2 ? 0 : static_cast<uint32_t>(rng());
    // Random 32-bit pixels would hardly ever equal c by chance. Both copies below are taken
    // afterwards, so they start from the same sprinkled image.
    Sprinkle(rng, base, c);
    const LineCase l = RandomLine(rng, w, h);
    SCOPED_TRACE(::testing::Message() << "iter " << iter << " size " << w << "x" << h << "+" << extra
                                      << " line " << l.x1 << "," << l.y1 << " - " << l.x2 << ","
                                      << l.y2 << " mask " << mask);
    TestBlock got = base, want = base;
    ASSERT_EQ(BBIDrawLine(got.data(), l.x1, l.y1, l.x2, l.y2, mask, c), 0);
    RefDrawLine(want, l.x1, l.y1, l.x2, l.y2, mask, c);
    ASSERT_TRUE(SameImage(got, want)) << "BBIDrawLine";

    got = base, want = base;
    ASSERT_EQ(BBIDotThick(got.data(), l.x1, l.y1, l.x2, l.y2, mask, c), 0);
    RefDotThick(want, l.x1, l.y1, l.x2, l.y2, mask, c);
    ASSERT_TRUE(SameImage(got, want)) << "BBIDotThick";

    TestBlock pal = RandomImage(rng, 2 + rng() % 2, 1 + rng() % 2, 0);
    if (rng() % 2) pal.At(0, 0) = pal.At(0, 0) | 0xFF000000u;
    got = base, want = base;
    ASSERT_EQ(BBIDrawGradationLine(got.data(), pal.data(), l.x1, l.y1, l.x2, l.y2), 0);
    RefGradationLine(want, pal.At(0, 0), pal.At(1, 0), l.x1, l.y1, l.x2, l.y2);
    ASSERT_TRUE(SameImage(got, want)) << "BBIDrawGradationLine";

    got = base, want = base;
    ASSERT_EQ(BBIDrawAlphaLine(got.data(), pal.data(), l.x1, l.y1, l.x2, l.y2), 0);
    RefAlphaLine(want, pal.At(0, 0), pal.At(1, 0), l.x1, l.y1, l.x2, l.y2);
    ASSERT_TRUE(SameImage(got, want)) << "BBIDrawAlphaLine";

    // Thickening refuses buffers with extra columns, so it is compared on the others alone.
    if (extra == 0) {
      const int32_t size = 1 + rng() % 6;
      got = base, want = base;
      ASSERT_EQ(BBILineThick(got.data(), l.x1, l.y1, l.x2, l.y2, mask, c, size), 0);
      RefLineThick(want, l.x1, l.y1, l.x2, l.y2, mask, c, size);
      ASSERT_TRUE(SameImage(got, want)) << "BBILineThick size " << size;
    }
  }
}

TEST(DrawRandom, LongLinesFarOffTheBufferMatchReference) {
  // Ends thousands of pixels away: the clipped walk must start on the
  // same point the full walk reaches, and the anti-aliased line's sums
  // formed at once must equal the ones taken step by step.
  std::mt19937 rng = tw::test::TestRng(2);
  for (int iter = 0; iter < 200; ++iter) {
    const int32_t w = 5 + rng() % 30, h = 5 + rng() % 30;
    TestBlock base = RandomImage(rng, w, h, 0);
    std::uniform_int_distribution<int32_t> far(-9000, 9000);
    LineCase l{far(rng), far(rng), far(rng), far(rng)};
    // Every second line starts at least 5000 pixels to the left and ends at or beyond the right
    // edge, so it spans the whole width of the buffer; with fully random ends a line can easily
    // miss it.
    if (iter % 2) l.x1 = -5000 - static_cast<int32_t>(rng() % 3000), l.x2 = w + static_cast<int32_t>(rng() % 50);
    SCOPED_TRACE(::testing::Message() << "iter " << iter << " line " << l.x1 << "," << l.y1 << " - "
                                      << l.x2 << "," << l.y2);
    const uint32_t c = static_cast<uint32_t>(rng());
    TestBlock got = base, want = base;
    BBIDrawLine(got.data(), l.x1, l.y1, l.x2, l.y2, 0, c);
    RefDrawLine(want, l.x1, l.y1, l.x2, l.y2, 0, c);
    ASSERT_TRUE(SameImage(got, want)) << "BBIDrawLine";

    TestBlock pal = RandomImage(rng, 2, 1, 0);
    got = base, want = base;
    TestBlock at_once = base;
    ASSERT_EQ(BBIDrawAlphaLine(got.data(), pal.data(), l.x1, l.y1, l.x2, l.y2), 0);
    // Draws the same line once more with 0 as the last argument, the route whose sums are formed
    // at once. It has to agree bit for bit with the stepwise reference, rounding included.
    ASSERT_EQ(DrawAlphaLineImpl(at_once.data(), pal.data(), l.x1, l.y1, l.x2, l.y2, 0), 0);
    RefAlphaLine(want, pal.At(0, 0), pal.At(1, 0), l.x1, l.y1, l.x2, l.y2);
    ASSERT_TRUE(SameImage(got, want)) << "BBIDrawAlphaLine";
    ASSERT_TRUE(SameImage(at_once, want)) << "sums formed at once";
  }
}

TEST(DrawRandom, TrianglesMatchReference) {
  std::mt19937 rng = tw::test::TestRng(3);
  for (int iter = 0; iter < 1500; ++iter) {
    const int32_t w = 1 + rng() % 25, h = 1 + rng() % 25;
    const int32_t extra = rng() % 3 == 0 ? 1 : 0;
    TestBlock base = RandomImage(rng, w, h, extra);
    int32_t p[6];
    for (int k = 0; k < 6; ++k) {
      switch (rng() % 8) {
        case 0: p[k] = rng() % 2 ? kMin + static_cast<int32_t>(rng() % 3) : kMax - static_cast<int32_t>(rng() % 3); break;
        case 1: p[k] = static_cast<int32_t>(rng()); break;
        default: p[k] = -10 + static_cast<int32_t>(rng() % 45);
      }
    }
    if (rng() % 6 == 0) {  // on or near the line through the first two
      // The midpoint is summed in 64 bits, as two corners at the limits overflow 32. The division
      // drops a half, so the third corner is on the line or just off it, where the signs of the
      // edge values matter most.
      p[4] = static_cast<int32_t>((int64_t{p[0]} + p[2]) / 2);
      p[5] = static_cast<int32_t>((int64_t{p[1]} + p[3]) / 2);
    }
    const uint32_t c = static_cast<uint32_t>(rng()), mask = rng() % 2 ? 0 : static_cast<uint32_t>(rng());
    SCOPED_TRACE(::testing::Message() << "iter " << iter << " " << w << "x" << h << " points " << p[0]
                                      << "," << p[1] << " " << p[2] << "," << p[3] << " " << p[4] << ","
                                      << p[5]);
    for (bool closed : {false, true}) {
      TestBlock got = base, want = base;
      if (closed) {
        ASSERT_EQ(BBIDrawTriangleA(got.data(), p[0], p[1], p[2], p[3], p[4], p[5], mask, c), 0);
      } else {
        ASSERT_EQ(BBIDrawTriangle(got.data(), p[0], p[1], p[2], p[3], p[4], p[5], mask, c), 0);
      }
      RefTriangle(want, p, closed, mask, c);
      ASSERT_TRUE(SameImage(got, want)) << (closed ? "BBIDrawTriangleA" : "BBIDrawTriangle");
    }
  }
}

TEST(DrawRandom, FillsAndTilesMatchReference) {
  std::mt19937 rng = tw::test::TestRng(4);
  for (int iter = 0; iter < 1500; ++iter) {
    const int32_t w = 1 + rng() % 40, h = 1 + rng() % 12, extra = rng() % 3 == 0 ? 2 : 0;
    TestBlock base = RandomImage(rng, w, h, extra);
    std::uniform_int_distribution<int32_t> pos(-8, 45);
    int32_t x = pos(rng), y = pos(rng) % 15, rw = pos(rng), rh = pos(rng) % 15;
    if (rng() % 10 == 0) rw = kMax - static_cast<int32_t>(rng() % 2), x = kMin / 2;
    // A third of the masks are all ones: no pixel may change, yet the call still returns 0 when
    // part of the rectangle is visible.
    const uint32_t mask = rng() % 3 == 0 ? 0xFFFFFFFFu : (rng() % 2 ? 0 : static_cast<uint32_t>(rng()));
    const uint32_t c[4] = {static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()),
                           static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng())};
    const int32_t tw = static_cast<int32_t>(rng() % 6) - 1, th = static_cast<int32_t>(rng() % 6) - 1;
    SCOPED_TRACE(::testing::Message() << "iter " << iter << " buffer " << w << "x" << h << " rect " << x
                                      << "," << y << " " << rw << "x" << rh << " tile " << tw << "x" << th);
    // Visible part of the rectangle.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    // The ends are formed in 64 bits and cut to the buffer. A width or height of zero or less
    // gives an end that is not past the start, so the rectangle counts as empty.
    const int64_t x1 = std::min<int64_t>(int64_t{x} + rw, w), y1 = std::min<int64_t>(int64_t{y} + rh, h);
    const bool empty = rw == 0 || rh == 0 || x0 >= x1 || y0 >= y1;
    TestBlock fill = base, fill_want = base, tile = base, tile_want = base;
    EXPECT_EQ(BBIDrawColorFill(fill.data(), x, y, rw, rh, mask, c[0]), empty ? 1 : 0);
    EXPECT_EQ(BBIDrawColorTile(tile.data(), x, y, rw, rh, mask, tw, th, c[0], c[1], c[2], c[3]), empty ? 1 : 0);
    if (!empty) {
      for (int64_t yy = y0; yy < y1; ++yy)
        for (int64_t xx = x0; xx < x1; ++xx) {
          fill_want.At(xx, yy) = Masked(c[0], base.At(xx, yy), mask);
          // k is 0 or 1 in even tile rows and 2 or 3 in odd ones, counted from the buffer's
          // origin. With tiles 3 wide and 2 high the pixel (4, 3) is in tile (1, 1), so k = 3.
          const int64_t k = (yy / std::max(th, 1)) % 2 * 2 + (xx / std::max(tw, 1)) % 2;
          tile_want.At(xx, yy) = Masked(c[k], base.At(xx, yy), mask);
        }
    }
    ASSERT_TRUE(SameImage(fill, fill_want)) << "BBIDrawColorFill";
    ASSERT_TRUE(SameImage(tile, tile_want)) << "BBIDrawColorTile";
  }
}


// ---- 64-bit walks against the 128-bit ones, under every fill row ----

std::vector<const BufferRowTable*> BufferTables() {
  std::vector<const BufferRowTable*> t = {&kBufferScalarRows};
#if TOLVO_X86_64
  t.push_back(&kBufferSse2Rows);
  if (BufferAvx2Rows()) t.push_back(BufferAvx2Rows());
#endif
  return t;
}

// Selects a row table for as long as the object lives. A failing ASSERT returns from the test body
// at once, and the destructor still clears the selection then, so the table is not left active for
// the tests that follow.
struct BufferRowsScope {
  explicit BufferRowsScope(const BufferRowTable* t) { SetActiveBufferRows(t); }
  ~BufferRowsScope() { SetActiveBufferRows(nullptr); }
};

// A coordinate near one of the bounds the walks switch at: 2^29 (edges in
// 64 bits), 2^30 (lines of about 2^31 steps), the 32-bit ends, or the
// buffer of the given size.
int32_t BoundCoordinate(std::mt19937& rng, int32_t size) {
  const int32_t near = static_cast<int32_t>(rng() % 5) - 2;
  const int32_t side = rng() % 2 ? 1 : -1;
  switch (rng() % 8) {
    case 0: return side * (int32_t{1} << 29) + near;
    case 1: return side * (int32_t{1} << 30) + near;
    // near + 2 is 0 to 4, so the coordinate stays at or inside the limit and cannot overflow.
    case 2: return side > 0 ? kMax - (near + 2) : kMin + (near + 2);
    case 3: return static_cast<int32_t>(rng());
    default: return -8 + static_cast<int32_t>(rng() % static_cast<uint32_t>(size + 16));
  }
}

// A line with ends from BoundCoordinate; often of slope 1, 2, 3 or 1/2,
// whose clip divisions come out even.
LineCase BoundLine(std::mt19937& rng, int32_t size) {
  LineCase l{BoundCoordinate(rng, size), BoundCoordinate(rng, size), BoundCoordinate(rng, size),
             BoundCoordinate(rng, size)};
  if (rng() % 3 == 0) {
    const int64_t r = 1 + rng() % 3, s = rng() % 2 ? 1 : -1;
    const bool swap = rng() % 2;
    const int64_t a1 = swap ? l.y1 : l.x1, b1 = swap ? l.x1 : l.y1, b2 = swap ? l.x2 : l.y2;
    // a moves by r for each step of b, so swap decides between a slope and its inverse. The sum is
    // taken in 64 bits and used only when it fits a coordinate; otherwise the line keeps its
    // random end. From a1 = 5, b1 = 2, b2 = 10 with r = 3 and s = -1, a2 is 5 - 24 = -19.
    const int64_t a2 = a1 + s * r * (b2 - b1);
    if (a2 >= kMin && a2 <= kMax) (swap ? l.y2 : l.x2) = static_cast<int32_t>(a2);
  }
  return l;
}

// The line's points first..n inside the image through the 128-bit clip
// and walk, as the line exports took them before the 64-bit paths.
template <class F>
void WideLinePoints(const TestBlock& im, const LineSteps& l, int64_t first, F f) {
  // k0 and k1 go in as the wanted steps and come back narrowed to those inside the image. With
  // first = 1 a line of one point has k0 = 1 and k1 = 0, and so yields nothing.
  int64_t k0 = first, k1 = l.n;
  if (k0 > k1 || !l.ClipWide(0, im.w() - 1, 0, im.h() - 1, k0, k1)) return;
  LineWalker w(l, k0, true);
  for (int64_t k = k0; k <= k1; ++k, w.Next()) f(w.x, w.y);
}

TEST(DrawFastPaths, LineClipAndStartMatchTheWideOnes) {
  std::mt19937 rng = tw::test::TestRng(5);
  for (int iter = 0; iter < 20000; ++iter) {
    const auto [x1, y1, x2, y2] = BoundLine(rng, 40);
    const LineSteps l(x1, y1, x2, y2);
    SCOPED_TRACE(::testing::Message() << "iter " << iter << " line " << x1 << "," << y1 << " - "
                                      << x2 << "," << y2);
    std::uniform_int_distribution<int64_t> bound(-(int64_t{1} << 31), int64_t{1} << 31);
    int64_t xlo = bound(rng), xhi = bound(rng), ylo = bound(rng), yhi = bound(rng);
    if (rng() % 2) xlo = -3 - rng() % 40, xhi = xlo + rng() % 90, ylo = -3 - rng() % 40, yhi = ylo + rng() % 90;
    std::uniform_int_distribution<int64_t> step(0, l.n);
    // k0 may come out above k1, an empty range that both clips must treat alike. The very first
    // and the very last step are each picked on purpose a quarter of the time.
    int64_t k0 = rng() % 4 == 0 ? 0 : step(rng), k1 = rng() % 4 == 0 ? l.n : step(rng);
    int64_t w0 = k0, w1 = k1;
    const bool got = l.Clip(xlo, xhi, ylo, yhi, k0, k1);
    const bool want = l.ClipWide(xlo, xhi, ylo, yhi, w0, w1);
    ASSERT_EQ(got, want) << "bounds " << xlo << ".." << xhi << " x " << ylo << ".." << yhi;
    if (want) {
      ASSERT_EQ(k0, w0);
      ASSERT_EQ(k1, w1);
    }
    const int64_t k = rng() % 4 == 0 ? std::min<int64_t>(rng() % 2, l.n) : step(rng);
    const LineWalker a(l, k), b(l, k, true);
    ASSERT_EQ(a.x, b.x) << "k " << k;
    ASSERT_EQ(a.y, b.y) << "k " << k;
    // The position alone is not enough: two walkers can stand on one pixel with different
    // remainders and part a few steps later.
    ASSERT_EQ(a.ex, b.ex) << "k " << k;
    ASSERT_EQ(a.ey, b.ey) << "k " << k;
  }
}

TEST(DrawFastPaths, LinesNearTheStepBoundsMatchTheWideWalk) {
  std::mt19937 rng = tw::test::TestRng(6);
  for (int iter = 0; iter < 3000; ++iter) {
    const int32_t w = 1 + rng() % 40, h = 1 + rng() % 30;
    const int32_t extra = rng() % 3 == 0 ? 1 + rng() % 2 : 0;
    TestBlock base = RandomImage(rng, w, h, extra);
    const LineCase bl = BoundLine(rng, std::max(w, h));
    int32_t p[4] = {bl.x1, bl.y1, bl.x2, bl.y2};
    if (rng() % 6 == 0) p[2] = p[0], p[3] = p[1];  // one point
    const LineSteps l(p[0], p[1], p[2], p[3]);
    const uint32_t c = static_cast<uint32_t>(rng());
    const uint32_t mask = rng() % 2 ? 0 : static_cast<uint32_t>(rng());
    Sprinkle(rng, base, c);
    SCOPED_TRACE(::testing::Message() << "iter " << iter << " " << w << "x" << h << "+" << extra
                                      << " line " << p[0] << "," << p[1] << " - " << p[2] << ","
                                      << p[3] << " mask " << mask);
    TestBlock got = base, want = base;
    ASSERT_EQ(BBIDrawLine(got.data(), p[0], p[1], p[2], p[3], mask, c), 0);
    // A plain line leaves out its first point unless that is the only one, so the walk starts at
    // 1, or at 0 when n is 0.
    WideLinePoints(want, l, l.n == 0 ? 0 : 1,
                   [&](int64_t x, int64_t y) { want.At(x, y) = Masked(c, want.At(x, y), mask); });
    ASSERT_TRUE(SameImage(got, want)) << "BBIDrawLine";
    // The per-point reference visits every step and multiplies in 64 bits, so it is kept to lines
    // below 100000 steps. It takes its points from RefPoint and so does not lean on LineSteps.
    if (l.n < 100000) {
      TestBlock plain = base;
      RefDrawLine(plain, p[0], p[1], p[2], p[3], mask, c);
      ASSERT_TRUE(SameImage(got, plain)) << "BBIDrawLine against the per-point rule";
    }

    got = base, want = base;
    ASSERT_EQ(BBIDotThick(got.data(), p[0], p[1], p[2], p[3], mask, c), 0);
    // Counts and writes in the same image in walk order, so a filled pixel feeds the points after
    // it, as in the per-point reference.
    WideLinePoints(want, l, 1, [&](int64_t x, int64_t y) {
      int count = 0;
      const int64_t nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (auto& q : nb) count += want.In(q[0], q[1]) && want.At(q[0], q[1]) == c;
      if (count >= 3) want.At(x, y) = Masked(c, want.At(x, y), mask);
    });
    ASSERT_TRUE(SameImage(got, want)) << "BBIDotThick";

    if (extra == 0 && l.n < 100000) {
      const int32_t size = 1 + rng() % 8;
      got = base, want = base;
      ASSERT_EQ(BBILineThick(got.data(), p[0], p[1], p[2], p[3], mask, c, size), 0);
      RefLineThick(want, p[0], p[1], p[2], p[3], mask, c, size);
      ASSERT_TRUE(SameImage(got, want)) << "BBILineThick size " << size;
    }
  }
}

TEST(DrawFastPaths, TrianglesMatchUnderEveryFillRow) {
  // Wide enough rows for the vector steps, ends near the 64-bit bound of
  // the edge walk, and flat triangles whose spans come from one side.
  for (const BufferRowTable* table : BufferTables()) {
    SCOPED_TRACE(table->name);
    const BufferRowsScope scope(table);
    // Seeded anew for each table, so all of them are given the same images and triangles, and a
    // failure under one can be compared with the others.
    std::mt19937 rng = tw::test::TestRng(7);
    for (int iter = 0; iter < 600; ++iter) {
      const int32_t w = 1 + rng() % 90, h = 1 + rng() % 14;
      const int32_t extra = rng() % 3 == 0 ? 1 + rng() % 3 : 0;
      const TestBlock base = RandomImage(rng, w, h, extra);
      int32_t p[6];
      for (int32_t& v : p) v = BoundCoordinate(rng, std::max(w, h));
      switch (rng() % 6) {
        case 0:  // collinear
          p[4] = static_cast<int32_t>((int64_t{p[0]} + p[2]) / 2);
          p[5] = static_cast<int32_t>((int64_t{p[1]} + p[3]) / 2);
          break;
        // The edge between the equal corners has no length and its value is zero at every pixel,
        // so the strict form must fill nothing.
        case 1: p[4] = p[0], p[5] = p[1]; break;  // two points the same
        case 2: p[3] = p[1]; break;               // a flat edge
        default: break;
      }
      const uint32_t c = static_cast<uint32_t>(rng());
      const uint32_t mask = rng() % 2 ? 0 : static_cast<uint32_t>(rng());
      SCOPED_TRACE(::testing::Message() << "iter " << iter << " " << w << "x" << h << "+" << extra
                                        << " points " << p[0] << "," << p[1] << " " << p[2] << ","
                                        << p[3] << " " << p[4] << "," << p[5] << " mask " << mask);
      for (bool closed : {false, true}) {
        TestBlock got = base, want = base;
        if (closed) {
          ASSERT_EQ(BBIDrawTriangleA(got.data(), p[0], p[1], p[2], p[3], p[4], p[5], mask, c), 0);
        } else {
          ASSERT_EQ(BBIDrawTriangle(got.data(), p[0], p[1], p[2], p[3], p[4], p[5], mask, c), 0);
        }
        RefTriangle(want, p, closed, mask, c);
        ASSERT_TRUE(SameImage(got, want)) << (closed ? "BBIDrawTriangleA" : "BBIDrawTriangle");
      }
    }
  }
}

}  // namespace
}  // namespace tolvo
