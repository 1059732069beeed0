// The cubic whole-image resize through its column plan, against the
// per-pixel rule: whole calls under every row table, the plan with
// column taps of any kind, and the plan's rows one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "frame_p.h"
#include "scale_p.h"
#include "scale_rows_support.h"
#include "support/block_fixture.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace {

using tw::test::TestBlock;

// ---- Reference: the per-pixel rule, written out ----

uint32_t RefMix(uint32_t p, uint32_t q, int64_t w) {
  // The two weights add up to 256, so a byte comes to at most 255 * 256 >> 8 = 255 and cannot
  // spill into the next one. w runs from 0, which gives p, to 256, which gives q; at 128, bytes 0
  // and 255 give 127, as the shift rounds down.
  uint32_t r = 0;
  for (int k = 0; k < 32; k += 8) {
    const int64_t a = (p >> k) & 0xFF, b = (q >> k) & 0xFF;
    r |= static_cast<uint32_t>((a * (256 - w) + b * w) >> 8) << k;
  }
  return r;
}

// Takes a distance from 0 to 2. Both pieces are 0 at d = 1, so they join there, and the outer one
// is negative in between: d = 1.5 gives -0.125. Pixels are compared exactly, so regrouping the
// terms could change a result through rounding.
float RefKernel(float d) {
  if (d <= 1.0f) return 1.0f - 2.0f * d * d + d * d * d;
  return 4.0f - 8.0f * d + 5.0f * d * d - d * d * d;
}

// k and ratio are not negative, so the cast rounds down and f lies in [0, 1). The four weights
// belong to pixels i - 1 to i + 2: k = 1 with ratio 0.5 gives i = 0, f = 0.5 and weights -0.125,
// 0.625, 0.625, -0.125.
void RefTaps(int32_t k, float ratio, int32_t& i, float w[4]) {
  const float p = static_cast<float>(k) * ratio;
  i = static_cast<int32_t>(p);
  const float f = p - static_cast<float>(i);
  w[0] = RefKernel(f + 1.0f);
  w[1] = RefKernel(f);
  w[2] = RefKernel(1.0f - f);
  w[3] = RefKernel(2.0f - f);
}

// One pixel from source column taps (i, wx) and row taps (j, wy); the
// source is read through px(x, y), which says false outside.
template <class Px>
uint32_t RefPixel(int32_t i, const float wx[4], int32_t j, const float wy[4], Px px) {
  // Slot t holds row tap t / 4 and column tap t % 4, so slots next to each other lie in one row
  // and slots four apart share a column.
  float w[16];
  uint32_t c[16];
  for (int t = 0; t < 16; ++t) {
    uint32_t v = 0;
    const float p = wy[t / 4] * wx[t % 4];
    const bool in = px(i - 1 + t % 4, j - 1 + t / 4, v);
    // The sign is tested on the product: two negative weights, -0.125 * -0.125 = 0.015625, still
    // count, while a single negative weight, a zero or a tap outside the source empties the slot.
    w[t] = in && p > 0.0f ? p : 0.0f;
    c[t] = w[t] > 0.0f ? v : 0u;
  }
  // Steps 1 and 2 fold each row of four into its first slot; steps 4 and 8 fold the four rows into
  // slot 0. Each mix rounds down, so folding in another order could give other pixels.
  for (int step = 1; step < 16; step *= 2)
    for (int a = 0; a < 16; a += 2 * step) {
      const int b = a + step;
      if (!(w[b] > 0.0f)) continue;
      // An empty left slot takes the right one whole, weight and colour, without a mix.
      if (!(w[a] > 0.0f)) {
        w[a] = w[b], c[a] = c[b];
        continue;
      }
      const float S = w[a] + w[b];
      // The right slot's share of the sum, then cut down to a step of 1/256: weights 0.75 and 0.25
      // give 0.25 and a mix weight of 64.
      const float e = std::clamp(w[b] / S, 0.0f, 1.0f);
      c[a] = RefMix(c[a], c[b], static_cast<int64_t>(e * 256.0f));
      w[a] = S;
    }
  // With no usable tap this is 0, the colour that empty slots were given above.
  return c[0];
}

// Maps the first and last destination pixels onto the first and last source pixels: 12 to 20 gives
// 11 / 19. A single pixel has no span to divide by, so it gets ratio 0 and samples at position 0.
float RefRatio(int32_t s, int32_t d) {
  return d > 1 ? static_cast<float>(s - 1) / static_cast<float>(d - 1) : 0.0f;
}

// The whole resize into out (its pixels only).
void RefResize(const TestBlock& src, TestBlock& out) {
  const float ax = RefRatio(src.w(), out.w()), ay = RefRatio(src.h(), out.h());
  for (int32_t y = 0; y < out.h(); ++y)
    for (int32_t x = 0; x < out.w(); ++x) {
      int32_t i, j;
      float wx[4], wy[4];
      RefTaps(x, ax, i, wx);
      RefTaps(y, ay, j, wy);
      out.At(x, y) = RefPixel(i, wx, j, wy, [&src](int32_t X, int32_t Y, uint32_t& v) {
        if (!src.In(X, Y)) return false;
        v = src.At(X, Y);
        return true;
      });
    }
}

// ---- Whole calls ----

struct Size {
  int32_t sw, sh, dw, dh;
};

// Up, down, exact ratios (every merge factor on a step of 1/256), odd
// sizes, one pixel and extreme factors.
const Size kSizes[] = {
    {16, 12, 32, 24},   {33, 17, 66, 34},   {32, 24, 16, 12},  {67, 41, 33, 20},  {9, 7, 17, 13},
    {9, 7, 33, 25},     {10, 10, 28, 19},   {1, 1, 23, 9},     {40, 3, 1, 1},     {5, 40, 1, 77},
    {2, 2, 130, 3},     {300, 4, 3, 70},    {7, 300, 90, 2},   {13, 11, 13, 11},  {13, 11, 12, 10},
    {31, 29, 37, 41},   {100, 9, 41, 9},    {3, 3, 200, 200},  {129, 65, 43, 22}, {24, 24, 71, 8},
};

void CheckResize(const Size& z, uint32_t stream) {
  std::mt19937 rng = tw::test::TestRng(stream);
  TestBlock src(z.sw, z.sh, static_cast<int32_t>(rng() % 3), static_cast<int32_t>(rng() % 2));
  src.FillRandom(rng);
  const int32_t extra = static_cast<int32_t>(rng() % 3), gap = static_cast<int32_t>(rng() % 2);
  TestBlock want(z.dw, z.dh, extra, gap);
  RefResize(src, want);
  for (const tolvo::ScaleRowTable* t : ScaleTables()) {
    SCOPED_TRACE(testing::Message() << t->name << " stream " << stream << " " << z.sw << "x" << z.sh
                                    << " -> " << z.dw << "x" << z.dh);
    ScaleRowsScope scope(t);
    TestBlock dst(z.dw, z.dh, extra, gap);
    // Random pixels first, so that a pixel the call fails to write shows up as a difference.
    dst.FillRandom(rng);
    ASSERT_EQ(BBILinear(dst.data(), src.data()), 0);
    // Header, gap, extra columns and guard words included.
    ASSERT_EQ(dst.words(), want.words());
  }
}

TEST(CubicPlan, MatchesTheRuleOnChosenSizes) {
  for (size_t i = 0; i < std::size(kSizes); ++i) CheckResize(kSizes[i], 100 + static_cast<uint32_t>(i));
}

TEST(CubicPlan, MatchesTheRuleOnRandomSizes) {
  for (uint32_t i = 0; i < 150; ++i) {
    std::mt19937 rng = tw::test::TestRng(500 + i);
    auto side = [&rng]() { return 1 + static_cast<int32_t>(rng() % (rng() % 4 == 0 ? 160 : 40)); };
    const Size z{side(), side(), side(), side()};
    CheckResize(z, 1000 + i);
    // A failed ASSERT inside CheckResize leaves just that function, so this loop has to stop
    // itself.
    if (HasFatalFailure()) return;
  }
}

// ---- The plan with column taps of any kind ----

// Column taps: the kernel's at a random ratio, with some columns made
// hard: equal weights, three of a sign, factors exactly on a step, a
// sign flipped, zeros, taps over either edge.
std::vector<tolvo::LinearTaps> OddColumns(std::mt19937& rng, int32_t W, int32_t src_w, int32_t hard) {
  std::vector<tolvo::LinearTaps> cols(static_cast<size_t>(W));
  const float ratio = RefRatio(src_w, W) * (rng() % 2 ? 1.0f : 0.999f);
  for (int32_t x = 0; x < W; ++x) {
    RefTaps(x, ratio, cols[x].i, cols[x].w);
    cols[x].i = std::min(cols[x].i, src_w);
  }
  for (int32_t h = 0; h < hard; ++h) {
    tolvo::LinearTaps& c = cols[rng() % static_cast<uint32_t>(W)];
    // i runs from -1 to src_w + 1. At the low end taps i - 1 and i are outside the source; at the
    // high end all four are, which leaves the column without any weight.
    c.i = static_cast<int32_t>(rng() % static_cast<uint32_t>(src_w + 3)) - 1;
    switch (rng() % 6) {
      case 0: c.w[1] = c.w[2] = 0.3f + static_cast<float>(rng() % 100) / 128.0f; break;
      case 1: for (float& w : c.w) w = 0.05f + static_cast<float>(rng() % 100) / 100.0f; break;
      case 2:  // 0.296875 / (0.890625 + 0.296875) = 1/4
        c.w[1] = 0.890625f, c.w[2] = 0.296875f, c.w[0] = -0.140625f, c.w[3] = -0.046875f;
        break;
      case 3: c.w[rng() % 4] *= -1.0f; break;
      case 4: c.w[rng() % 4] = 0.0f, c.w[rng() % 4] = -0.0f; break;
      default:  // b / (a + b) = 3 / 256 exactly
        c.w[1] = 253.0f / 256.0f, c.w[2] = 3.0f / 256.0f;
        break;
    }
  }
  return cols;
}

TEST(CubicPlan, AnyColumnTapsGiveThePixelRule) {
  int planned = 0;
  for (const tolvo::ScaleRowTable* t : ScaleTables()) {
    for (uint32_t i = 0; i < 120; ++i) {
      std::mt19937 rng = tw::test::TestRng(4000 + i);
      const int32_t sw = 1 + static_cast<int32_t>(rng() % 30), sh = 1 + static_cast<int32_t>(rng() % 30);
      const int32_t W = 1 + static_cast<int32_t>(rng() % 45), H = 1 + static_cast<int32_t>(rng() % 30);
      TestBlock src(sw, sh, static_cast<int32_t>(rng() % 2), 0);
      src.FillRandom(rng);
      const std::vector<tolvo::LinearTaps> cols = OddColumns(rng, W, sw, W / 8);
      const float ay = RefRatio(sh, H) * (rng() % 3 ? 1.0f : 1.001f);
      TestBlock want(W, H, 1, 0);
      for (int32_t y = 0; y < H; ++y) {
        int32_t j;
        float wy[4];
        RefTaps(y, ay, j, wy);
        for (int32_t x = 0; x < W; ++x)
          want.At(x, y) = RefPixel(cols[x].i, cols[x].w, j, wy, [&src](int32_t X, int32_t Y, uint32_t& v) {
            if (!src.In(X, Y)) return false;
            v = src.At(X, Y);
            return true;
          });
      }
      TestBlock dst(W, H, 1, 0);
      tolvo::Bbi d, s;
      ASSERT_TRUE(tolvo::ReadBbi(dst.data(), d));
      ASSERT_TRUE(tolvo::ReadBbi(src.data(), s));
      SCOPED_TRACE(testing::Message() << t->name << " stream " << 4000 + i);
      // The plan may leave a call with many hard columns to the pixel
      // run, untouched.
      const TestBlock before = dst;
      if (!tolvo::LinearByPlan(d, s, cols.data(), ay, *t)) {
        ASSERT_EQ(dst, before);
        continue;
      }
      ++planned;
      ASSERT_EQ(dst.words(), want.words());
    }
  }
  // Most calls have few hard columns.
  EXPECT_GT(planned, static_cast<int>(ScaleTables().size()) * 100);
}

// Weights whose products could leave the normal range, and blocks that
// share memory, are left to the per-pixel run.
TEST(CubicPlan, DeclinesTinyWeightsAndSharedMemory) {
  std::mt19937 rng = tw::test::TestRng(7);
  TestBlock src(12, 9), dst(20, 15);
  src.FillRandom(rng);
  tolvo::Bbi d, s;
  ASSERT_TRUE(tolvo::ReadBbi(dst.data(), d));
  ASSERT_TRUE(tolvo::ReadBbi(src.data(), s));
  std::vector<tolvo::LinearTaps> cols(20);
  for (int32_t x = 0; x < 20; ++x) cols[x] = tolvo::LinearTapsAt(x, RefRatio(12, 20));
  const float ay = RefRatio(9, 15);
  const TestBlock before = dst;
  // With ordinary weights the plan accepts this call, so the refusals below come from what is
  // changed before each of them.
  ASSERT_TRUE(tolvo::LinearByPlan(d, s, cols.data(), ay, tolvo::kScaleScalarRows));
  // 1e-30 is still a normal float, but its product with a row weight below about 1e-8 is not.
  cols[5].w[0] = 1e-30f;
  // The accepted call has written dst, so the refusal is checked on a fresh copy, and d is read
  // again to point into it.
  TestBlock untouched = before;
  ASSERT_TRUE(tolvo::ReadBbi(untouched.data(), d));
  EXPECT_FALSE(tolvo::LinearByPlan(d, s, cols.data(), ay, tolvo::kScaleScalarRows));
  EXPECT_EQ(untouched, before);
  // Column 5 gets its ordinary weights back, so that the shared block is what is left to refuse.
  cols[5] = tolvo::LinearTapsAt(5, RefRatio(12, 20));
  EXPECT_FALSE(tolvo::LinearByPlan(s, s, cols.data(), ay, tolvo::kScaleScalarRows));
}

// A destination whose pixels lie inside the source's: the call keeps the
// pixel-by-pixel order, each pixel read from memory as it stands.
TEST(CubicPlan, SharedMemoryKeepsThePixelOrder) {
  // Destination header at byte 0, source header at byte 24 with its
  // pixels (9 x 7) from byte 48; the destination's pixels (13 x 5) start
  // at the source's tenth.
  constexpr int32_t kSw = 9, kSh = 7, kDw = 13, kDh = 5;
  // 12 words for two headers of 24 bytes, 10 source pixels ahead of the destination's first, its
  // 65 pixels and 4 spare words: 91 in all.
  std::vector<uint32_t> mem(12 + 10 + kDw * kDh + 4, 0);
  auto put = [&mem](size_t byte, const std::vector<int32_t>& head) {
    for (size_t i = 0; i < head.size(); ++i) {
      const uint16_t v = static_cast<uint16_t>(head[i]);
      std::memcpy(reinterpret_cast<uint8_t*>(mem.data()) + byte + 2 * i, &v, 2);
    }
  };
  // The second value is the distance in bytes from a header to its pixels: 88 from byte 0 here and
  // 24 from byte 24 below, which puts the pixels at bytes 88 and 48.
  put(0, {4, 48 + 40, kDw, kDh, kDw * 4, 32, 0, 0, 0, 12851, 26978, 29556});
  put(24, {4, 24, kSw, kSh, kSw * 4, 32, 0, 0, 0, 12851, 26978, 29556});
  std::mt19937 rng = tw::test::TestRng(11);
  uint32_t* px = mem.data() + 12;
  for (int32_t k = 0; k < kSw * kSh; ++k) px[k] = tw::test::BiasedPixel(rng);
  tolvo::Bbi d, s;
  ASSERT_TRUE(tolvo::ReadBbi(mem.data(), d));
  ASSERT_TRUE(tolvo::ReadBbi(mem.data() + 6, s));
  // Fails at once if the headers above stop describing the overlap: 40 bytes are ten pixels, so
  // the first destination pixel is source pixel (1, 1).
  ASSERT_EQ(reinterpret_cast<uint8_t*>(d.pict) - reinterpret_cast<uint8_t*>(s.pict), 40);

  // The rule in order, on a copy of the memory.
  std::vector<uint32_t> want = mem;
  const uint32_t* wsrc = want.data() + 12;
  uint32_t* wdst = want.data() + 22;
  const float ax = RefRatio(kSw, kDw), ay = RefRatio(kSh, kDh);
  for (int32_t y = 0; y < kDh; ++y)
    for (int32_t x = 0; x < kDw; ++x) {
      int32_t i, j;
      float wx[4], wy[4];
      RefTaps(x, ax, i, wx);
      RefTaps(y, ay, j, wy);
      // wsrc and wdst overlap, so a store may change a later read. Destination row 0 covers source
      // pixels 10 to 22; row 1 sits at 1.5 and takes taps in source rows 0 to 3, so it meets those
      // new values.
      wdst[y * kDw + x] = RefPixel(i, wx, j, wy, [wsrc](int32_t X, int32_t Y, uint32_t& v) {
        if (X < 0 || Y < 0 || X >= kSw || Y >= kSh) return false;
        v = wsrc[Y * kSw + X];
        return true;
      });
    }
  ScaleRowsScope scope(&tolvo::kScaleScalarRows);
  ASSERT_EQ(BBILinear(mem.data(), mem.data() + 6), 0);
  EXPECT_EQ(mem, want);
}

// ---- The plan's rows ----

TEST(CubicPlanRows, MergeRowMatchesThePixelMix) {
  // Eight filled words on either side of the row show a store outside it. Where n is 0, no word
  // may change.
  constexpr int32_t kGuard = 8;
  for (const tolvo::ScaleRowTable* t : ScaleTables()) {
    for (uint32_t i = 0; i < 200; ++i) {
      std::mt19937 rng = tw::test::TestRng(6000 + i);
      const int32_t sw = 1 + static_cast<int32_t>(rng() % 50), n = static_cast<int32_t>(rng() % 40);
      std::vector<uint32_t> s(static_cast<size_t>(sw));
      for (uint32_t& v : s) v = tw::test::BiasedPixel(rng);
      std::vector<int32_t> i1(n), i2(n), f(n);
      for (int32_t x = 0; x < n; ++x) {
        i1[x] = static_cast<int32_t>(rng() % static_cast<uint32_t>(sw));
        i2[x] = rng() % 4 == 0 ? i1[x] : static_cast<int32_t>(rng() % static_cast<uint32_t>(sw));
        const uint32_t k = rng() % 5;
        // The ends 0 and 256 must return one of the two pixels exactly, and 256 does not fit in a
        // byte, which a row working on packed bytes has to allow for.
        f[x] = k == 0 ? 0 : k == 1 ? 256 : k == 2 ? 128 : static_cast<int32_t>(rng() % 257);
      }
      std::vector<uint32_t> want(n + 2 * kGuard, 0xA5A5A5A5u), got = want;
      for (int32_t x = 0; x < n; ++x) want[kGuard + x] = RefMix(s[i1[x]], s[i2[x]], f[x]);
      t->linear_merge(got.data() + kGuard, s.data(), i1.data(), i2.data(), f.data(), n);
      ASSERT_EQ(got, want) << t->name << " stream " << 6000 + i;
    }
  }
}

TEST(CubicPlanRows, BlendRowMatchesThePixelRule) {
  constexpr int32_t kGuard = 8;
  for (const tolvo::ScaleRowTable* t : ScaleTables()) {
    for (uint32_t i = 0; i < 300; ++i) {
      std::mt19937 rng = tw::test::TestRng(7000 + i);
      const int32_t n = static_cast<int32_t>(rng() % 40);
      std::vector<uint32_t> c[4];
      std::vector<float> a[4], b[4];
      tolvo::LinearBlendArgs g;
      auto weight = [&rng]() {
        const uint32_t k = rng() % 8;
        if (k == 0) return 0.0f;
        if (k == 1) return 0.5f;
        return static_cast<float>(rng() % 1300) / 1000.0f;
      };
      for (int k = 0; k < 4; ++k) {
        c[k].resize(n);
        a[k].resize(n);
        b[k].resize(n);
        for (int32_t x = 0; x < n; ++x) {
          c[k][x] = tw::test::BiasedPixel(rng);
          a[k][x] = weight();
          b[k][x] = rng() % 3 == 0 ? 0.0f : (rng() % 4 == 0 ? a[k][x] : weight());
        }
        g.c[k] = c[k].data();
        g.a[k] = a[k].data();
        g.b[k] = b[k].data();
        g.r[k] = rng() % 5 == 0 ? 0.0f : weight();
      }
      // The row merges of the pixel rule on four taps, one per row.
      std::vector<uint32_t> want(n + 2 * kGuard, 0x5A5A5A5Au), got = want;
      for (int32_t x = 0; x < n; ++x) {
        float w[16] = {};
        uint32_t col[16] = {};
        for (int k = 0; k < 4; ++k) {
          // The two products are added, not r times the sum: the roundings can differ, and the
          // pixels must match exactly. Slots 0, 4, 8 and 12 stand where the folds within each row
          // would leave their results.
          w[4 * k] = g.r[k] * a[k][x] + g.r[k] * b[k][x];
          col[4 * k] = w[4 * k] > 0.0f ? c[k][x] : 0u;
          if (!(w[4 * k] > 0.0f)) w[4 * k] = 0.0f;
        }
        // Starting at step 4 folds slot 4 into 0 and 12 into 8, then 8 into 0, as the last two
        // steps of RefPixel do.
        for (int step = 4; step < 16; step *= 2)
          for (int p = 0; p < 16; p += 2 * step) {
            const int q = p + step;
            if (!(w[q] > 0.0f)) continue;
            if (!(w[p] > 0.0f)) {
              w[p] = w[q], col[p] = col[q];
              continue;
            }
            const float S = w[p] + w[q];
            const float e = std::clamp(w[q] / S, 0.0f, 1.0f);
            col[p] = RefMix(col[p], col[q], static_cast<int64_t>(e * 256.0f));
            w[p] = S;
          }
        want[kGuard + x] = col[0];
      }
      t->linear_blend(got.data() + kGuard, g, n);
      ASSERT_EQ(got, want) << t->name << " stream " << 7000 + i;
    }
  }
}

}  // namespace
