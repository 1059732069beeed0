#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "support/block_fixture.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace {

using Image = tw::test::TestBlock;

Image MakeImage(int32_t w, int32_t h, int32_t extra = 0, int32_t gap = 0) { return Image(w, h, extra, gap); }
Image Grid(const std::vector<std::vector<uint32_t>>& rows) { return Image::FromRows(rows); }
std::vector<std::vector<uint32_t>> Pixels(const Image& im) { return im.Rows(); }
void Fill(Image& im, uint32_t v) {
  for (int32_t y = 0; y < im.h(); ++y)
    for (int32_t x = 0; x < im.w(); ++x) im.At(x, y) = v;
}
testing::AssertionResult SameBlock(const Image& got, const Image& want) {
  if (got.words() == want.words()) return testing::AssertionSuccess();
  for (int32_t y = 0; y < got.h(); ++y)
    for (int32_t x = 0; x < got.w(); ++x)
      if (got.At(x, y) != want.At(x, y))
        return testing::AssertionFailure() << "first differing pixel (" << x << ", " << y << "): got 0x" << std::hex
                                           << got.At(x, y) << " want 0x" << want.At(x, y);
  return testing::AssertionFailure() << "words outside the pixels changed";
}

constexpr uint32_t A = 0xFF102030u, B = 0xFFFFFFFFu, C = 0x00000000u, P = 0xFFFF0000u;

// ---- Oracles ----

struct Box {
  int32_t x1, y1, x2, y2;
};

// Breadth-first search over the 4-connected region of the start's colour.
// Returns the region as a mask and its bounding box.
std::vector<char> BfsRegion(const Image& im, int32_t x, int32_t y, Box& box) {
  std::vector<char> in(static_cast<size_t>(im.w()) * im.h(), 0);
  const uint32_t t = im.At(x, y);
  std::deque<std::pair<int32_t, int32_t>> q{{x, y}};
  in[static_cast<size_t>(y) * im.w() + x] = 1;
  box = {x, y, x, y};
  while (!q.empty()) {
    auto [cx, cy] = q.front();
    q.pop_front();
    box = {std::min(box.x1, cx), std::min(box.y1, cy), std::max(box.x2, cx), std::max(box.y2, cy)};
    const int32_t nb[4][2] = {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}};
    for (auto& n : nb) {
      if (n[0] < 0 || n[1] < 0 || n[0] >= im.w() || n[1] >= im.h()) continue;
      char& seen = in[static_cast<size_t>(n[1]) * im.w() + n[0]];
      if (seen || im.At(n[0], n[1]) != t) continue;
      seen = 1;
      q.push_back({n[0], n[1]});
    }
  }
  return in;
}

// Image of few colours in blobs and stripes, so regions get holes,
// spirals and long thin arms.
void FillBlobs(Image& im, std::mt19937& rng, int colours) {
  im.FillRandom(rng);
  static const uint32_t kPalette[] = {A, B, P, 0x12345678u};
  const int mode = static_cast<int>(rng() % 3);
  for (int32_t y = 0; y < im.h(); ++y)
    for (int32_t x = 0; x < im.w(); ++x) {
      uint32_t c;
      if (mode == 0) {
        c = kPalette[rng() % colours];
      } else if (mode == 1) {
        c = kPalette[((x / 3) ^ (y / 2) ^ static_cast<int32_t>(rng() % 5 == 0)) % colours];
      } else {
        c = (rng() % 10 < 7) ? A : kPalette[1 + rng() % (colours - 1)];
      }
      im.At(x, y) = c;
    }
}

TEST(FloodFill, MatchesBreadthFirstOracle) {
  const uint32_t base = tw::test::SeedFor(0);
  for (uint32_t i = 0; i < 600; ++i) {
    const uint32_t seed = base + i;
    std::mt19937 rng = tw::test::TestRng(seed);
    const int32_t w = 1 + static_cast<int32_t>(rng() % 70), h = 1 + static_cast<int32_t>(rng() % 40);
    Image im = MakeImage(w, h, static_cast<int32_t>(rng() % 3), static_cast<int32_t>(rng() % 3));
    FillBlobs(im, rng, 2 + static_cast<int>(rng() % 3));
    const int32_t x = static_cast<int32_t>(rng() % w), y = static_cast<int32_t>(rng() % h);
    const uint32_t color = 0xFF00FF00u;
    Box want{};
    const std::vector<char> region = BfsRegion(im, x, y, want);
    Image expect = im;
    for (int32_t j = 0; j < h; ++j)
      for (int32_t k = 0; k < w; ++k)
        if (region[static_cast<size_t>(j) * w + k]) expect.At(k, j) = color;
    Box got{-7, -7, -7, -7};
    SCOPED_TRACE(testing::Message() << "seed=" << seed << " w=" << w << " h=" << h << " start=(" << x << ", " << y << ")");
    ASSERT_EQ(BBIPaint(im.data(), x, y, color, &got.x1, &got.y1, &got.x2, &got.y2), 0);
    ASSERT_TRUE(SameBlock(im, expect));
    EXPECT_EQ(got.x1, want.x1);
    EXPECT_EQ(got.y1, want.y1);
    EXPECT_EQ(got.x2, want.x2);
    EXPECT_EQ(got.y2, want.y2);
  }
}

TEST(FloodFill, LargeSpiralDoesNotOverflowAndFillsAll) {
  // A one-pixel-wide spiral path in a 301 x 301 image: deep regions that a
  // recursive fill would overflow on.
  const int32_t n = 301;
  Image im = MakeImage(n, n);
  Fill(im, B);
  int32_t x0 = 0, y0 = 0, x1 = n - 1, y1 = n - 1;
  while (x0 <= x1 && y0 <= y1) {
    for (int32_t x = x0; x <= x1; ++x) im.At(x, y0) = A;
    for (int32_t y = y0; y <= y1; ++y) im.At(x1, y) = A;
    for (int32_t x = x0; x <= x1; ++x) im.At(x, y1) = A;
    for (int32_t y = y0 + 2; y <= y1; ++y) im.At(x0, y) = A;
    x0 += 2, y0 += 2, x1 -= 2, y1 -= 2;
    if (x0 <= x1) im.At(x0 - 1, y0) = A;
  }
  Box want{};
  const std::vector<char> region = BfsRegion(im, 0, 0, want);
  Box got{};
  ASSERT_EQ(BBIPaint(im.data(), 0, 0, P, &got.x1, &got.y1, &got.x2, &got.y2), 0);
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x)
      ASSERT_EQ(im.At(x, y) == P, region[static_cast<size_t>(y) * n + x] != 0) << x << ", " << y;
  EXPECT_EQ(got.x2, want.x2);
  EXPECT_EQ(got.y2, want.y2);
}

TEST(FloodFill, SmallCases) {
  Image im = Grid({{A, A, A}, {A, A, A}, {A, A, A}});
  int32_t b[4] = {9, 9, 9, 9};
  EXPECT_EQ(BBIPaint(im.data(), 1, 1, P, &b[0], &b[1], &b[2], &b[3]), 0);
  EXPECT_EQ(Pixels(im), Pixels(Grid({{P, P, P}, {P, P, P}, {P, P, P}})));
  EXPECT_EQ(std::vector<int32_t>(b, b + 4), (std::vector<int32_t>{0, 0, 2, 2}));

  // A diagonal neighbour of the same colour is not 4-connected.
  im = Grid({{A, B, B}, {B, A, B}, {B, B, A}});
  EXPECT_EQ(BBIPaint(im.data(), 1, 1, P, &b[0], &b[1], &b[2], &b[3]), 0);
  EXPECT_EQ(Pixels(im), Pixels(Grid({{A, B, B}, {B, P, B}, {B, B, A}})));
  EXPECT_EQ(std::vector<int32_t>(b, b + 4), (std::vector<int32_t>{1, 1, 1, 1}));
}

TEST(FloodFill, RefusalsChangeNothing) {
  Image im = Grid({{A, B}, {B, A}});
  const Image before = im;
  int32_t b[4] = {9, 9, 9, 9};
  const int32_t starts[][2] = {{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {INT32_MIN, INT32_MAX}};
  for (auto& s : starts) EXPECT_EQ(BBIPaint(im.data(), s[0], s[1], P, &b[0], &b[1], &b[2], &b[3]), 1);
  EXPECT_EQ(BBIPaint(im.data(), 0, 0, A, &b[0], &b[1], &b[2], &b[3]), 1);  // already the colour
  EXPECT_TRUE(SameBlock(im, before));
  EXPECT_EQ(std::vector<int32_t>(b, b + 4), (std::vector<int32_t>{9, 9, 9, 9}));
  Image empty = MakeImage(0, 0);
  EXPECT_EQ(BBIPaint(empty.data(), 0, 0, P, &b[0], &b[1], &b[2], &b[3]), 1);
}

// ---- BBIPaintChoose ----

// Outline markings from their definitions over 4-neighbours inside the image.
Image RefOutline(const Image& im, int op, uint32_t pc, uint32_t mc, uint32_t sc1, uint32_t sc2) {
  Image out = im;
  for (int32_t y = 0; y < im.h(); ++y)
    for (int32_t x = 0; x < im.w(); ++x) {
      const bool is_mc = im.At(x, y) == mc;
      bool other = false;
      const int32_t nb[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
      for (auto& n : nb)
        if (n[0] >= 0 && n[1] >= 0 && n[0] < im.w() && n[1] < im.h())
          other |= (im.At(n[0], n[1]) == mc) != is_mc;
      uint32_t v = im.At(x, y);
      if (op == 3 && is_mc && other) v = pc;
      if (op == 4 && !is_mc && other) v = pc;
      if (op == 2) v = is_mc ? (other ? sc2 : mc) : (other ? sc1 : pc);
      out.At(x, y) = v;
    }
  return out;
}

TEST(PaintChoose, OutlinesAndReplacementsMatchDefinitions) {
  const uint32_t base = tw::test::SeedFor(0);
  for (uint32_t i = 0; i < 300; ++i) {
    std::mt19937 rng = tw::test::TestRng(base + i);
    Image im = MakeImage(1 + rng() % 40, 1 + rng() % 20, rng() % 2, rng() % 2);
    FillBlobs(im, rng, 2 + static_cast<int>(rng() % 3));
    const int op = static_cast<int>(rng() % 5);
    const uint32_t pc = 0xFF0000FFu, mc = A, sc1 = 0x11111111u, sc2 = 0x22222222u;
    Image expect = im;
    if (op <= 1) {
      for (int32_t y = 0; y < im.h(); ++y)
        for (int32_t x = 0; x < im.w(); ++x)
          if ((im.At(x, y) == mc) == (op == 0)) expect.At(x, y) = pc;
    } else {
      expect = RefOutline(im, op, pc, mc, sc1, sc2);
    }
    SCOPED_TRACE(testing::Message() << "seed=" << base + i << " op=" << op);
    EXPECT_EQ(BBIPaintChoose(im.data(), op, pc, mc, sc1, sc2), 0);
    ASSERT_TRUE(SameBlock(im, expect));
  }
}

TEST(PaintChoose, BlockOutlines) {
  // A 3 x 3 block of mc inside a 7 x 7 image, and one touching the border.
  Image im = MakeImage(7, 7);
  Fill(im, B);
  for (int32_t y = 2; y <= 4; ++y)
    for (int32_t x = 2; x <= 4; ++x) im.At(x, y) = A;
  Image inner = im, outer = im;
  ASSERT_EQ(BBIPaintChoose(inner.data(), 3, P, A, 0, 0), 0);
  ASSERT_EQ(BBIPaintChoose(outer.data(), 4, P, A, 0, 0), 0);
  int n_inner = 0, n_outer = 0;
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      n_inner += inner.At(x, y) == P;
      n_outer += outer.At(x, y) == P;
    }
  EXPECT_EQ(n_inner, 8);
  EXPECT_EQ(inner.At(3, 3), A);
  EXPECT_EQ(n_outer, 12);
  EXPECT_EQ(outer.At(1, 1), B);  // diagonal corner

  Image edge = Grid({{A, A, B}, {A, A, B}, {B, B, B}});
  ASSERT_EQ(BBIPaintChoose(edge.data(), 3, P, A, 0, 0), 0);
  EXPECT_EQ(Pixels(edge), Pixels(Grid({{A, P, B}, {P, P, B}, {B, B, B}})));
}

TEST(PaintChoose, SmallIslands) {
  // Islands of A: 2 pixels (top left), 5 pixels (right), 1 pixel (bottom left).
  Image im = Grid({{A, A, B, B, A, A},
                   {B, B, B, B, B, A},
                   {B, B, B, B, A, A},
                   {A, B, B, B, B, B}});
  Image expect = Grid({{P, P, B, B, A, A},
                       {B, B, B, B, B, A},
                       {B, B, B, B, A, A},
                       {P, B, B, B, B, B}});
  EXPECT_EQ(BBIPaintChoose(im.data(), 5, P, A, 4, 0), 2);
  EXPECT_EQ(Pixels(im), Pixels(expect));
  // Limit 5 takes the large one too; limit 0 none; painting the same colour
  // still counts.
  Image again = Grid({{A, A, B}, {B, B, A}});
  EXPECT_EQ(BBIPaintChoose(again.data(), 5, P, A, 0, 0), 0);
  EXPECT_EQ(BBIPaintChoose(again.data(), 5, A, A, 5, 0), 2);
  EXPECT_EQ(Pixels(again), Pixels(Grid({{A, A, B}, {B, B, A}})));
}

TEST(PaintChoose, SmallIslandsMatchOracle) {
  const uint32_t base = tw::test::SeedFor(0);
  for (uint32_t i = 0; i < 200; ++i) {
    std::mt19937 rng = tw::test::TestRng(base + i);
    Image im = MakeImage(1 + rng() % 30, 1 + rng() % 20, rng() % 2, 0);
    FillBlobs(im, rng, 2 + static_cast<int>(rng() % 2));
    const int32_t limit = static_cast<int32_t>(rng() % 12) - 1;
    Image expect = im;
    int32_t want = 0;
    std::vector<char> done(static_cast<size_t>(im.w()) * im.h(), 0);
    for (int32_t y = 0; y < im.h(); ++y)
      for (int32_t x = 0; x < im.w(); ++x) {
        if (done[static_cast<size_t>(y) * im.w() + x] || im.At(x, y) != A) continue;
        Box b{};
        const std::vector<char> r = BfsRegion(im, x, y, b);
        const int64_t n = std::count(r.begin(), r.end(), 1);
        for (size_t k = 0; k < r.size(); ++k) done[k] |= r[k];
        if (n > limit) continue;
        ++want;
        for (size_t k = 0; k < r.size(); ++k)
          if (r[k]) expect.At(static_cast<int32_t>(k % im.w()), static_cast<int32_t>(k / im.w())) = P;
      }
    SCOPED_TRACE(testing::Message() << "seed=" << base + i);
    EXPECT_EQ(BBIPaintChoose(im.data(), 5, P, A, static_cast<uint32_t>(limit), 0), want);
    ASSERT_TRUE(SameBlock(im, expect));
  }
}

TEST(PaintChoose, UnknownOpDoesNothing) {
  Image im = Grid({{A, B}});
  const Image before = im;
  for (int op : {-1, 6, 100}) EXPECT_EQ(BBIPaintChoose(im.data(), op, P, A, 0, 0), 0);
  EXPECT_TRUE(SameBlock(im, before));
}

// ---- Keying ----

TEST(Keying, KeyIgnoresAlphaAndSetsOthersOpaque) {
  Image im = Grid({{0x1200FF00u, 0xFF00FF00u, 0x0000FF01u, 0x00000000u}});
  EXPECT_EQ(BBIKeying(im.data(), 0xFF00FF00u), 0);
  EXPECT_EQ(Pixels(im), Pixels(Grid({{0x0000FF00u, 0x0000FF00u, 0xFF00FF01u, 0xFF000000u}})));
  Image empty = MakeImage(0, 3);
  EXPECT_EQ(BBIKeying(empty.data(), 0), 1);
  EXPECT_EQ(BBIKeyingFilter(empty.data()), 1);
}

TEST(Keying, FilterAveragesOpaqueNeighbours) {
  Image im = Grid({{0x00000000u, 0x00112233u, 0x00000000u},
                   {0xFFFF0000u, 0x00445566u, 0xFF0000FFu},
                   {0x00000000u, 0x00000000u, 0x00000000u}});
  EXPECT_EQ(BBIKeyingFilter(im.data()), 0);
  // Centre: red and blue neighbours. Corners: one opaque neighbour each
  // side; the top middle and bottom row have none or one.
  EXPECT_EQ(im.At(1, 1), 0x007F007Fu);
  EXPECT_EQ(im.At(0, 0), 0x00FF0000u);
  EXPECT_EQ(im.At(2, 0), 0x000000FFu);
  EXPECT_EQ(im.At(1, 0), 0x00112233u);
  EXPECT_EQ(im.At(1, 2), 0x00000000u);
  EXPECT_EQ(im.At(0, 2), 0x00FF0000u);
  EXPECT_EQ(im.At(0, 1), 0xFFFF0000u);
}

TEST(Keying, FilterMatchesDefinition) {
  const uint32_t base = tw::test::SeedFor(0);
  for (uint32_t i = 0; i < 100; ++i) {
    std::mt19937 rng = tw::test::TestRng(base + i);
    Image im = MakeImage(1 + rng() % 20, 1 + rng() % 10, rng() % 2, 0);
    im.FillRandom(rng);
    Image expect = im;
    for (int32_t y = 0; y < im.h(); ++y)
      for (int32_t x = 0; x < im.w(); ++x) {
        if (im.At(x, y) >> 24) continue;
        uint32_t sum[3] = {0, 0, 0}, n = 0;
        const int32_t nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (auto& q : nb) {
          if (q[0] < 0 || q[1] < 0 || q[0] >= im.w() || q[1] >= im.h()) continue;
          const uint32_t p = im.At(q[0], q[1]);
          if ((p >> 24) == 0) continue;
          for (int k = 0; k < 3; ++k) sum[k] += (p >> (8 * k)) & 0xFF;
          ++n;
        }
        if (n) expect.At(x, y) = (sum[2] / n) << 16 | (sum[1] / n) << 8 | sum[0] / n;
      }
    ASSERT_EQ(BBIKeyingFilter(im.data()), 0);
    ASSERT_TRUE(SameBlock(im, expect)) << "seed=" << base + i;
  }
}

// Ramp table: row n, entry i = 40 + 3 n + 2 i, distinct per (n, i).
std::vector<uint8_t> RampTable() {
  std::vector<uint8_t> t(64 * 256, 0);
  for (int n = 0; n < 64; ++n)
    for (int i = 0; i <= n; ++i) t[n * 256 + i] = static_cast<uint8_t>(40 + 3 * n + 2 * i);
  return t;
}

TEST(KeyingEffect, WithoutEdgesOnlyKeys) {
  const uint32_t key = 0x00FF00FFu;
  Image im = Grid({{key, 0x80123456u}, {0x11FF00FFu, 0x00000001u}});
  Image wrk = MakeImage(4, 4);
  const std::vector<uint8_t> table = RampTable();
  EXPECT_EQ(BBIKeyingEfect(im.data(), wrk.data(), table.data(), key, 0, 0, 63), 0);
  EXPECT_EQ(Pixels(im), Pixels(Grid({{0x00FF00FFu, 0xFF123456u}, {0x00FF00FFu, 0xFF000001u}})));
  EXPECT_EQ(wrk.At(0, 0), key);
  EXPECT_EQ(wrk.At(2, 1), 0xFF123456u);
}

TEST(KeyingEffect, RefusesSmallWorkImage) {
  Image im = Grid({{1, 2}, {3, 4}});
  const Image before = im;
  const std::vector<uint8_t> table = RampTable();
  Image narrow = MakeImage(3, 4), low = MakeImage(4, 3);
  EXPECT_EQ(BBIKeyingEfect(im.data(), narrow.data(), table.data(), 0, 1, 1, 63), 1);
  EXPECT_EQ(BBIKeyingEfect(im.data(), low.data(), table.data(), 0, 1, 1, 63), 1);
  EXPECT_TRUE(SameBlock(im, before));
  Image empty = MakeImage(0, 0), wrk = MakeImage(2, 2);
  EXPECT_EQ(BBIKeyingEfect(empty.data(), wrk.data(), table.data(), 0, 1, 1, 63), 1);
}

// One opaque 3-pixel bar on a keyed background, facing up: a closed run
// at both ends, so each end lowers the bar's alpha by the ramp; the
// other passes see runs of length 1 whose ends are open and raise the
// neighbours.
TEST(KeyingEffect, BarEdgesFollowTheRamp) {
  const uint32_t key = 0x00000000u, o = 0xFF204060u;
  Image im = Grid({{key, key, key, key, key},
                   {key, o, o, o, key},
                   {key, key, key, key, key}});
  Image wrk = MakeImage(7, 5);
  const std::vector<uint8_t> t = RampTable();
  ASSERT_EQ(BBIKeyingEfect(im.data(), wrk.data(), t.data(), key, 1, 0, 63), 0);
  // Up and down passes: run of 3, n = 2, both ends closed; pixel i from
  // an end gets at most 255 - t[2][i], so the bar's ends take the lower of
  // i = 0 and i = 2, the middle i = 1. Left and right passes: runs of 1
  // (n = 0) at the bar's ends, closed: at most 255 - t[0][0].
  const uint32_t a_end = std::min({255u - t[2 * 256 + 0], 255u - t[2 * 256 + 2], 255u - t[0]});
  const uint32_t a_mid = 255u - t[2 * 256 + 1];
  EXPECT_EQ(im.At(1, 1), (a_end << 24) | 0x204060u);
  EXPECT_EQ(im.At(3, 1), (a_end << 24) | 0x204060u);
  EXPECT_EQ(im.At(2, 1), (a_mid << 24) | 0x204060u);
  EXPECT_EQ(im.At(0, 0), key);
}

TEST(KeyingEffect, OpenEndsRaiseNeighboursWithTheirAverage) {
  // A step: the upper edge of the block moves up one row at column 3, so
  // the up-facing run on row 2 (columns 1..2) has an open end at its right.
  const uint32_t k = 0x00000000u, o = 0xFF306090u;
  Image im = Grid({{k, k, k, k, k},
                   {k, k, k, o, k},
                   {k, o, o, o, k},
                   {k, k, k, k, k}});
  Image wrk = MakeImage(7, 6);
  const std::vector<uint8_t> t = RampTable();
  ASSERT_EQ(BBIKeyingEfect(im.data(), wrk.data(), t.data(), k, 0, 1, 63), 0);
  // Up pass on row 2: run (1,2)-(2,2), L = 2, n = 1. Its right end is open
  // (pixel (3,2) has an opaque pixel above), so the pixels above the run,
  // i places in from that end, get alpha t[1][i]: (2,1) gets t[1][0],
  // (1,1) gets t[1][1], colour the average of their opaque neighbours.
  // No other open end reaches them higher (the left pass gives (2,1) only
  // 32 for its open 1-pixel run).
  EXPECT_EQ(im.At(2, 1), (uint32_t{t[256 + 0]} << 24) | 0x306090u);
  EXPECT_EQ(im.At(1, 1), (uint32_t{t[256 + 1]} << 24) | 0x306090u);
  EXPECT_EQ(im.At(0, 1), k);
  // Opaque pixels keep alpha 255 without InEdge.
  EXPECT_EQ(im.At(1, 2), o);
}

TEST(Keying, AntiAreasDoesNothing) { EXPECT_EQ(BBIAntiAreas(1, 2, 3), 0); }

}  // namespace
