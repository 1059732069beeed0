/*
 * Checks the blur, area scale, half size and auto level calls by comparing them with slow
 * references that work one byte at a time, and with a few rows worked out by hand. For the blurs
 * and scales, RandomCase turns a numbered random stream into two blocks and a rectangle, and
 * RunCase runs the reference on copies before the real call, then compares status, pixels and the
 * surrounding storage. The references clip first, copy the source rectangle, and only then write,
 * so overlap inside one buffer has a defined result. The last part goes below these calls: it
 * checks the integer divisor over its full range and runs the same row tests on each row table the
 * machine offers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "support/block_fixture.h"
#include "support/test_seed.h"
#include "blur_p.h"
#include "cpu_p.h"
#include "tolvo.h"

namespace {

using tw::test::TestBlock;

// k counts from the low end: for 0x10203040, k = 0 gives 0x40 and k = 3 gives 0x10.
uint32_t Byte(uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }

// One size shared by a destination origin and a source origin. RefClip edits it in place, so the
// references take it by value and leave the caller's copy as it was.
struct Rect {
  int32_t dx, dy, w, h, sx, sy;
};

// Clip against dst carrying the source origin, then against src.
bool RefClip(const TestBlock& dst, const TestBlock& src, Rect& r) {
  // Cutting the left or top edge moves the other block's origin by the same amount, so pixels stay
  // paired: x = -2, w = 5, ox = 1 becomes x = 0, w = 3, ox = 3. A start beyond the far edge makes
  // the size zero or negative, which gives false.
  auto clip = [](int64_t W, int64_t H, int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t& ox, int32_t& oy) {
    if (x < 0) w += x, ox -= x, x = 0;
    if (x + w > W) w = static_cast<int32_t>(W - x);
    if (y < 0) h += y, oy -= y, y = 0;
    if (y + h > H) h = static_cast<int32_t>(H - y);
    return w > 0 && h > 0;
  };
  // The second pass swaps the roles. It can move the destination origin right or down, but the
  // size shrinks by as much, so the result of the first pass stays inside dst.
  return clip(dst.w(), dst.h(), r.dx, r.dy, r.w, r.h, r.sx, r.sy) &&
         clip(src.w(), src.h(), r.sx, r.sy, r.w, r.h, r.dx, r.dy);
}

// The source rectangle as it is before the call.
std::vector<std::vector<uint32_t>> Grab(const TestBlock& src, const Rect& r) {
  // Indexed as row, then column. The sizes must be positive, which holds because the callers stop
  // when RefClip fails.
  std::vector<std::vector<uint32_t>> g(r.h, std::vector<uint32_t>(r.w));
  for (int32_t j = 0; j < r.h; ++j)
    for (int32_t i = 0; i < r.w; ++i) g[j][i] = src.At(r.sx + i, r.sy + j);
  return g;
}

// Per-byte floor of the average of the pixels px[a..b] picked by get.
uint32_t Average(int32_t a, int32_t b, const std::function<uint32_t(int32_t)>& get) {
  // Each byte is summed on its own, so nothing carries into the next channel. The divisor is the
  // real number of pixels in a..b, which gets smaller where the caller cuts the window.
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    uint32_t s = 0;
    for (int32_t t = a; t <= b; ++t) s += Byte(get(t), k);
    out |= (s / static_cast<uint32_t>(b - a + 1)) << (8 * k);
  }
  return out;
}

// kU works along a row and kV along a column; the references share the rest of their code between
// the two.
enum Kind { kU, kV };

// Naive window average over the clipped rectangle.
int32_t RefBlur(Kind kind, TestBlock& dst, const TestBlock& src, Rect r, int32_t length) {
  // Nothing left after clipping is reported as 1, with dst untouched.
  if (!RefClip(dst, src, r)) return 1;
  const auto g = Grab(src, r);
  const int32_t n = kind == kU ? r.w : r.h;
  // The radius depends on the clipped size, not the requested one. n = 5 allows 1, n = 3 allows 0,
  // and from n = 256 the cap of 127 decides. That cap limits a window to 255 pixels, whose byte
  // sum of at most 255 * 255 = 65025 still fits in 16 bits.
  const int32_t rad = std::min({length, n / 2 - 1, 127});
  for (int32_t j = 0; j < r.h; ++j)
    for (int32_t i = 0; i < r.w; ++i) {
      uint32_t v;
      // Reached for a zero or negative length as well as for short runs. It is still a successful
      // call that copies the pixels.
      if (rad < 1) {
        v = g[j][i];
      } else if (kind == kU) {
        // At the ends the window is cut rather than filled with repeated edge pixels: with rad =
        // 1, pixel 0 is the average of pixels 0 and 1 only.
        v = Average(std::max(0, i - rad), std::min(r.w - 1, i + rad), [&](int32_t t) { return g[j][t]; });
      } else {
        v = Average(std::max(0, j - rad), std::min(r.h - 1, j + rad), [&](int32_t t) { return g[t][i]; });
      }
      dst.At(r.dx + i, r.dy + j) = v;
    }
  return 0;
}

// Area scale from its sub-sample stream, one sub-sample at a time.
int32_t RefScale(Kind kind, TestBlock& dst, const TestBlock& src, Rect r, int32_t add, int32_t div) {
  if (!RefClip(dst, src, r)) return 1;
  // Large factors are capped, while a factor below 1 refuses the call with the same status as an
  // empty rectangle.
  const int64_t A = std::min(add, 128), D = std::min(div, 128);
  if (A < 1 || D < 1) return 1;
  const auto g = Grab(src, r);
  const int32_t n = kind == kU ? r.w : r.h;
  const int32_t lines = kind == kU ? r.h : r.w;
  for (int32_t line = 0; line < lines; ++line) {
    // The clamp repeats the edge pixel when the stream runs past either end, which happens at the
    // far end when shrinking and can happen at the near end when enlarging.
    auto px = [&](int64_t t) {
      t = std::clamp<int64_t>(t, 0, n - 1);
      return kind == kU ? g[line][t] : g[t][line];
    };
    for (int32_t m = 0; m < n; ++m) {
      uint32_t sum[4] = {0, 0, 0, 0};
      // Each source pixel fills A sub-samples and each output pixel averages D of them. With 1/2,
      // output m averages pixels 2m and 2m + 1; on four pixels, outputs 2 and 3 lie past the end
      // and repeat the last pixel.
      for (int64_t k = m * D; k < m * D + D; ++k) {
        // Enlarging walks backwards from the last source pixel needed. With 2/1 and n = 4 it
        // starts at 1 * 4 / 2 - 1 = 1, so m = 0..3 reads pixels 1, 1, 0, 0. Equal factors land
        // here too and give each pixel back unchanged.
        const uint32_t p = A < D ? px(k / A) : px(D * n / A - 1 - k / A);
        for (int c = 0; c < 4; ++c) sum[c] += Byte(p, c);
      }
      uint32_t v = 0;
      for (int c = 0; c < 4; ++c) v |= (sum[c] / static_cast<uint32_t>(D)) << (8 * c);
      // The backward stream also fills the output from its end, so the reads 1, 1, 0, 0 above are
      // stored as 0, 0, 1, 1. The rounding of uneven factors depends on this direction.
      const int32_t pos = A < D ? m : n - 1 - m;
      if (kind == kU) dst.At(r.dx + pos, r.dy + line) = v;
      else dst.At(r.dx + line, r.dy + pos) = v;
    }
  }
  return 0;
}

// When same is not 0, src only holds a copy of dst's pixels for the reference; RunCase passes
// dst's storage to the call for both arguments.
struct Case {
  TestBlock dst, src;
  Rect r;
  int same;  // 0 two buffers, 1 same pixels, 2 same buffer elsewhere
};

Case RandomCase(std::mt19937& rng, int32_t max_size) {
  auto size = [&] { return 1 + static_cast<int32_t>(rng() % max_size); };
  // The sum of two one-in-four draws: 0 comes up in 9 of 16 cases, 1 in 6 and 2 in 1.
  const int same = static_cast<int>(rng() % 4 == 0) + static_cast<int>(rng() % 4 == 0);
  TestBlock dst(size(), size(), static_cast<int32_t>(rng() % 3), static_cast<int32_t>(rng() % 2));
  TestBlock src = same ? dst : TestBlock(size(), size(), static_cast<int32_t>(rng() % 2), 0);
  dst.FillRandom(rng);
  src.FillRandom(rng);
  // The copy made above is out of date once both blocks have been filled, so the two are made
  // equal again.
  if (same) src = dst;
  // Gives -2 .. n + 1, so origins fall before, inside and beyond the block. The sizes below start
  // at 0 and reach 2 past the block, which exercises both clipping and the empty result.
  auto coord = [&](int32_t n) { return static_cast<int32_t>(rng() % (n + 4)) - 2; };
  Rect r{coord(dst.w()), coord(dst.h()), static_cast<int32_t>(rng() % (dst.w() + 3)),
         static_cast<int32_t>(rng() % (dst.h() + 3)), coord(src.w()), coord(src.h())};
  // A third of the cases cover the whole destination, so large rectangles are not left to chance.
  if (rng() % 3 == 0) r.dx = r.dy = 0, r.w = dst.w(), r.h = dst.h();
  // Equal origins make this a true in-place call. With same == 2 the origins stay independent, so
  // the two rectangles may overlap at an offset.
  if (same == 1) r.sx = r.dx, r.sy = r.dy;
  return {std::move(dst), std::move(src), r, same};
}

// The copies must be taken before the call, since the call overwrites c.dst and, in the shared
// cases, its own source as well.
void RunCase(Case& c, const std::function<int32_t(void*, const void*, const Rect&)>& call,
         const std::function<int32_t(TestBlock&, const TestBlock&, const Rect&)>& ref, const char* what,
         uint32_t stream) {
  TestBlock want = c.dst;
  // A block separate from want, so the reference reads the old pixels even where its output
  // overlaps the source.
  const TestBlock src_copy = c.same ? c.dst : c.src;
  const int32_t want_status = ref(want, src_copy, c.r);
  const TestBlock src_before = c.src;
  SCOPED_TRACE(testing::Message() << what << " stream " << stream << " same=" << c.same << " rect " << c.r.dx
                                  << "," << c.r.dy << "," << c.r.w << "," << c.r.h << " <- " << c.r.sx << ","
                                  << c.r.sy);
  ASSERT_EQ(call(c.dst.data(), c.same ? c.dst.data() : c.src.data(), c.r), want_status);
  // Pixels are compared before the raw words, so once this passes, a difference in the next check
  // lies outside the pixels.
  ASSERT_EQ(c.dst.Rows(), want.Rows());
  ASSERT_TRUE(c.dst.words() == want.words()) << "write outside the pixels";
  // With a shared buffer the call is expected to change its source, so this check only makes sense
  // for two buffers.
  if (!c.same) {
    ASSERT_TRUE(c.src.words() == src_before.words()) << "source changed";
  }
}

TEST(Blur, MatchesNaiveWindowAverage) {
  for (uint32_t i = 0; i < 1200; ++i) {
    std::mt19937 rng = tw::test::TestRng(i);
    // A radius of 127 needs at least 256 pixels, because 256 / 2 - 1 = 127. The larger blocks in
    // one case of five can reach it.
    Case c = RandomCase(rng, i % 5 == 0 ? 300 : 40);
    // Covers lengths that mean a plain copy, small windows, both sides of the 127 cap, and one far
    // beyond it.
    static const int32_t kLen[] = {-3, 0, 1, 2, 3, 5, 17, 126, 127, 128, 500};
    const int32_t len = kLen[rng() % std::size(kLen)];
    const Kind kind = rng() % 2 ? kU : kV;
    RunCase(c,
        [&](void* d, const void* s, const Rect& r) {
          return kind == kU ? BBIBltUBlur(d, s, r.dx, r.dy, r.w, r.h, r.sx, r.sy, len)
                            : BBIBltVBlur(d, s, r.dx, r.dy, r.w, r.h, r.sx, r.sy, len);
        },
        [&](TestBlock& d, const TestBlock& s, const Rect& r) { return RefBlur(kind, d, s, r, len); },
        kind == kU ? "BBIBltUBlur" : "BBIBltVBlur", i);
    // A fatal assertion only leaves RunCase, so the loop has to stop by itself at the first
    // failing stream.
    if (HasFatalFailure()) return;
  }
}

TEST(Blur, KnownRows) {
  TestBlock row(5, 1, {1, 2, 3, 4, 5}), out(5, 1);
  ASSERT_EQ(BBIBltUBlur(out.data(), row.data(), 0, 0, 5, 1, 0, 0, 1), 0);
  // Radius is 5 / 2 - 1 = 1. The ends average two pixels, (1 + 2) / 2 = 1 and (4 + 5) / 2 = 4
  // after rounding down.
  EXPECT_EQ(out.Rows()[0], (std::vector<uint32_t>{1, 2, 3, 4, 4}));
  // Narrower than 4 pixels: a plain copy.
  TestBlock three(3, 1, {0x10, 0x90, 0xFF}), o3(3, 1);
  ASSERT_EQ(BBIBltUBlur(o3.data(), three.data(), 0, 0, 3, 1, 0, 0, 5), 0);
  EXPECT_EQ(o3.Rows(), three.Rows());
  // Length 500 on 1000 pixels uses radius 127: a step at 500 is averaged
  // over exactly 255 pixels.
  TestBlock wide(1000, 1), ow(1000, 1);
  for (int32_t x = 500; x < 1000; ++x) wide.At(x, 0) = 0xFF;
  ASSERT_EQ(BBIBltUBlur(ow.data(), wide.data(), 0, 0, 1000, 1, 0, 0, 500), 0);
  EXPECT_EQ(ow.At(372, 0), 0u);               // window 245..499
  EXPECT_EQ(ow.At(373, 0), 0xFFu * 1 / 255);  // 246..500: one bright pixel
  // Window 373..627 holds the 128 bright pixels 500..627, and the division by 255 leaves 128.
  EXPECT_EQ(ow.At(500, 0), 0xFFu * 128 / 255);
}

TEST(AreaScale, MatchesSubSampleStream) {
  for (uint32_t i = 0; i < 1200; ++i) {
    std::mt19937 rng = tw::test::TestRng(5000 + i);
    Case c = RandomCase(rng, 30);
    // Values below 1 must be refused and 200 must act as 128; the rest mix shrinking, enlarging
    // and equal factors.
    static const int32_t kF[] = {-1, 0, 1, 2, 3, 5, 7, 128, 200};
    const int32_t a = kF[rng() % std::size(kF)], d = kF[rng() % std::size(kF)];
    const Kind kind = rng() % 2 ? kU : kV;
    RunCase(c,
        [&](void* dp, const void* sp, const Rect& r) {
          return kind == kU ? BBIBltUScale(dp, sp, r.dx, r.dy, r.w, r.h, r.sx, r.sy, a, d)
                            : BBIBltVScale(dp, sp, r.dx, r.dy, r.w, r.h, r.sx, r.sy, a, d);
        },
        [&](TestBlock& dd, const TestBlock& s, const Rect& r) { return RefScale(kind, dd, s, r, a, d); },
        kind == kU ? "BBIBltUScale" : "BBIBltVScale", 5000 + i);
    if (HasFatalFailure()) return;
  }
}

// Rows and columns of a few hundred pixels: the per-call tables of the
// scales, their whole-pixel outputs and the plain copies of rows.
TEST(AreaScale, LongRunsMatchSubSampleStream) {
  for (uint32_t i = 0; i < 240; ++i) {
    std::mt19937 rng = tw::test::TestRng(6500 + i);
    Case c = RandomCase(rng, 300);
    static const int32_t kF[] = {1, 2, 3, 4, 5, 64, 127, 128};
    const int32_t a = kF[rng() % std::size(kF)], d = kF[rng() % std::size(kF)];
    const Kind kind = i % 2 ? kU : kV;
    RunCase(c,
        [&](void* dp, const void* sp, const Rect& r) {
          return kind == kU ? BBIBltUScale(dp, sp, r.dx, r.dy, r.w, r.h, r.sx, r.sy, a, d)
                            : BBIBltVScale(dp, sp, r.dx, r.dy, r.w, r.h, r.sx, r.sy, a, d);
        },
        [&](TestBlock& dd, const TestBlock& s, const Rect& r) { return RefScale(kind, dd, s, r, a, d); },
        kind == kU ? "BBIBltUScale" : "BBIBltVScale", 6500 + i);
    if (HasFatalFailure()) return;
  }
}

TEST(AreaScale, KnownRows) {
  const uint32_t a = 0x10203040u, b = 0x30405060u, c = 0x50607080u, d = 0x708090A0u;
  // With 1/2 the first output averages a and b, top byte (0x10 + 0x30) / 2 = 0x20, the second
  // averages c and d, and the other two repeat d past the end.
  struct Row {
    int32_t add, div;
    std::vector<uint32_t> want;
  } rows[] = {
      {1, 2, {0x20304050u, 0x60708090u, d, d}},
      {2, 1, {a, a, b, b}},
      {3, 3, {a, b, c, d}},
  };
  for (const Row& r : rows) {
    TestBlock src(4, 1, {a, b, c, d}), out(4, 1);
    ASSERT_EQ(BBIBltUScale(out.data(), src.data(), 0, 0, 4, 1, 0, 0, r.add, r.div), 0);
    EXPECT_EQ(out.Rows()[0], r.want) << r.add << "/" << r.div;
  }
  TestBlock src(4, 1, {a, b, c, d}), out(4, 1), other(4, 1);
  // A refused factor must also leave the output as it was, so out still equals a fresh block.
  EXPECT_EQ(BBIBltUScale(out.data(), src.data(), 0, 0, 4, 1, 0, 0, 0, 1), 1);
  EXPECT_TRUE(out == other);
  // A factor above 128 counts as 128.
  TestBlock x1(4, 1), x2(4, 1);
  ASSERT_EQ(BBIBltUScale(x1.data(), src.data(), 0, 0, 4, 1, 0, 0, 3, 200), 0);
  ASSERT_EQ(BBIBltUScale(x2.data(), src.data(), 0, 0, 4, 1, 0, 0, 3, 128), 0);
  EXPECT_TRUE(x1 == x2);
}

TEST(HalfSize, AveragesTwoByTwoAndChecksContainment) {
  for (uint32_t i = 0; i < 300; ++i) {
    std::mt19937 rng = tw::test::TestRng(9000 + i);
    TestBlock src(1 + rng() % 30, 1 + rng() % 30, static_cast<int32_t>(rng() % 2), 0);
    src.FillRandom(rng);
    const bool same = rng() % 4 == 0;
    TestBlock dst = same ? src : TestBlock(1 + rng() % 20, 1 + rng() % 20, 1, 1);
    if (!same) dst.FillRandom(rng);
    const TestBlock& s = same ? dst : src;
    // Origins run from -1 to 2, so negative ones turn up often and must be refused.
    const int32_t dx = static_cast<int32_t>(rng() % 4) - 1, dy = static_cast<int32_t>(rng() % 4) - 1;
    const int32_t sx = static_cast<int32_t>(rng() % 4) - 1, sy = static_cast<int32_t>(rng() % 4) - 1;
    const int32_t w = static_cast<int32_t>(rng() % 12), h = static_cast<int32_t>(rng() % 12);
    TestBlock want = dst;
    // Taken before the call because s may be dst itself; the expected averages must come from the
    // old pixels.
    const TestBlock snap = s;
    int32_t want_status = 1;
    // Unlike the blurs and scales, this call does not clip. Both rectangles must lie fully inside,
    // the source one being 2w by 2h, or the status is 1 and nothing is written.
    if (dx >= 0 && dy >= 0 && sx >= 0 && sy >= 0 && w > 0 && h > 0 && dx + w <= dst.w() && dy + h <= dst.h() &&
        sx + 2 * w <= s.w() && sy + 2 * h <= s.h()) {
      want_status = 0;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          uint32_t v = 0;
          for (int k = 0; k < 4; ++k) {
            const uint32_t t = Byte(snap.At(sx + 2 * x, sy + 2 * y), k) + Byte(snap.At(sx + 2 * x + 1, sy + 2 * y), k) +
                               Byte(snap.At(sx + 2 * x, sy + 2 * y + 1), k) +
                               Byte(snap.At(sx + 2 * x + 1, sy + 2 * y + 1), k);
            v |= (t / 4) << (8 * k);
          }
          want.At(dx + x, dy + y) = v;
        }
    }
    SCOPED_TRACE(testing::Message() << "stream " << 9000 + i);
    ASSERT_EQ(BBIBltHalfSize(dst.data(), same ? dst.data() : src.data(), dx, dy, w, h, sx, sy), want_status);
    ASSERT_TRUE(dst.words() == want.words());
  }
  // One pixel short of twice the width.
  TestBlock src(7, 4), dst(4, 2);
  // A width of 4 needs 8 source columns and only 7 exist.
  const TestBlock before = dst;
  EXPECT_EQ(BBIBltHalfSize(dst.data(), src.data(), 0, 0, 4, 2, 0, 0), 1);
  EXPECT_TRUE(dst == before);
}

TEST(AutoLevel, StretchesEachChannel) {
  // Blue spans 10..200, green 0..255 (unchanged), red 50..100.
  TestBlock im(3, 1, {0x7F32000Au, 0x80406480u, 0x8164FFC8u});
  ASSERT_EQ(BBIAutoLevelRGB(im.data(), 0), 0);
  // Integer form of the expected stretch, rounded down. For the middle pixel, red 64 in 50..100
  // gives 255 * 14 / 50 = 71, and blue 128 in 10..200 gives 255 * 118 / 190 = 158. The top byte
  // takes no part and keeps its value.
  auto stretch = [](uint32_t v, uint32_t lo, uint32_t hi) { return v <= lo ? 0 : (v >= hi ? 255 : 255 * (v - lo) / (hi - lo)); };
  EXPECT_EQ(im.At(0, 0), 0x7F000000u);
  EXPECT_EQ(im.At(1, 0), 0x80000000u | (stretch(0x40, 50, 100) << 16) | (0x64u << 8) | stretch(0x80, 10, 200));
  EXPECT_EQ(im.At(2, 0), 0x81FFFFFFu);
}

TEST(AutoLevel, CutsAndUnchangedCases) {
  std::mt19937 rng = tw::test::TestRng(31);
  TestBlock im(9, 7);
  im.FillRandom(rng);
  const TestBlock before = im;
  // n at least three times the pixel count: low 0, high 255.
  EXPECT_EQ(BBIAutoLevelWB(im.data(), 3 * 9 * 7), 0);
  // Stretching from 0..255 to 0..255 maps each value to itself.
  EXPECT_TRUE(im == before);
  // A flat channel stays as it is (pure red does not turn cyan).
  TestBlock red(4, 2);
  red.FillRandom(rng);
  for (int32_t x = 0; x < 4; ++x)
    for (int32_t y = 0; y < 2; ++y) red.At(x, y) = 0xFFFF0000u;
  // Each channel has equal low and high ends here, so there is no range to divide by; the expected
  // result is no change.
  EXPECT_EQ(BBIAutoLevelRGB(red.data(), 0), 0);
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(red.At(x, 1), 0xFFFF0000u);
  // n counts pixels clipped at each end: one dark and one bright outlier.
  TestBlock g(4, 1, {0x00000000u, 0x00404040u, 0x00C0C0C0u, 0x00FFFFFFu});
  // One gray pixel is dropped at each end, so 0x40 becomes the low end and 0xC0 the high end.
  // Values at or beyond them go to 0 and 255.
  EXPECT_EQ(BBIAutoLevelWB(g.data(), 3), 0);
  EXPECT_EQ(g.Rows()[0], (std::vector<uint32_t>{0, 0, 0x00FFFFFFu, 0x00FFFFFFu}));
  TestBlock empty(0, 4);
  EXPECT_EQ(BBIAutoLevelRGB(empty.data(), 0), 1);
  EXPECT_EQ(BBIAutoLevelWB(empty.data(), 0), 1);
}

}  // namespace

// ---- Exact division ----

// The integer form the SIMD rows divide by: exact for every sum 0 .. 255 c
// of every count c in 1..256, its multiplier within 16 bits.
TEST(ExactDivisor, MatchesDivisionForEverySum) {
  for (uint32_t c = 1; c <= 256; ++c) {
    const tolvo::ExactDivisor d = tolvo::DivisorFor(c);
    ASSERT_LE(d.add, 1u);
    for (uint32_t s = 0; s <= 255 * c; ++s) {
      // The largest sum is 255 * 256 = 65280, so even with no shift and an add of 1 the value fits
      // a 16-bit lane. The product's high half is then shifted by post, the same steps a vector
      // row can take.
      const uint32_t t = (s >> d.shift) + d.add;
      ASSERT_LT(t, 65536u);
      ASSERT_EQ(((t * d.mul) >> 16) >> d.post, s / c) << "c " << c << " s " << s;
    }
  }
}

// ---- Row tables ----

namespace {

std::vector<const tolvo::BlurRowTable*> BlurTables() {
  std::vector<const tolvo::BlurRowTable*> t{&tolvo::kBlurScalarRows};
#if TOLVO_X86_64
  // SSE2 belongs to the x86-64 baseline, so this table needs no check at run time, while the AVX2
  // one is left out when its getter returns null.
  t.push_back(&tolvo::kBlurSse2Rows);
  if (tolvo::BlurAvx2Rows() != nullptr) t.push_back(tolvo::BlurAvx2Rows());
#endif
  return t;
}

// The parameter is a row table, so each implementation meets the same random streams and must give
// identical results.
class BlurRows : public testing::TestWithParam<const tolvo::BlurRowTable*> {};

// Each row against its per-byte rule on random rows around the 16-byte
// steps; the words around each row stay as they were.
TEST_P(BlurRows, FollowThePerByteRules) {
  const tolvo::BlurRowTable& t = *GetParam();
  // Spare elements on both sides of a row. Whole vectors are compared, so a write before or after
  // the row fails the test too.
  constexpr size_t kGuard = 8;
  for (uint32_t i = 0; i < 300; ++i) {
    std::mt19937 rng = tw::test::TestRng(7000 + i);
    // 0 to 40 pixels, which covers the empty row and the leftovers after the vector steps.
    const int32_t n = static_cast<int32_t>(rng() % 41);
    const size_t bytes = 4 * static_cast<size_t>(n);
    std::vector<uint32_t> row(static_cast<size_t>(n) + 2 * kGuard);
    for (uint32_t& v : row) v = rng();
    const uint8_t* rb = reinterpret_cast<const uint8_t*>(row.data() + kGuard);
    const uint16_t mul = static_cast<uint16_t>(1 + rng() % 3);
    std::vector<uint16_t> acc(bytes + 2 * kGuard);
    // Leaves headroom: 39999 + 3 * 255 = 40764 stays below 65536. The subtraction below takes each
    // byte once, and mul is at least 1, so it cannot go under zero.
    for (uint16_t& a : acc) a = static_cast<uint16_t>(rng() % 40000);
    std::vector<uint16_t> want = acc;
    for (size_t k = 0; k < bytes; ++k) want[kGuard + k] = static_cast<uint16_t>(want[kGuard + k] + rb[k] * mul);
    t.add_bytes(acc.data() + kGuard, row.data() + kGuard, n, mul);
    ASSERT_EQ(acc, want) << t.name << " add stream " << 7000 + i << " n " << n;
    for (size_t k = 0; k < bytes; ++k) want[kGuard + k] = static_cast<uint16_t>(want[kGuard + k] - rb[k]);
    t.sub_bytes(acc.data() + kGuard, row.data() + kGuard, n);
    ASSERT_EQ(acc, want) << t.name << " sub stream " << 7000 + i << " n " << n;

    const uint32_t c = 1 + rng() % 256;
    // Sums stay within 255 * c, so each quotient fits a byte.
    for (size_t k = 0; k < bytes; ++k) acc[kGuard + k] = static_cast<uint16_t>(rng() % (255 * c + 1));
    std::vector<uint32_t> out(row.size());
    for (uint32_t& v : out) v = rng();
    std::vector<uint32_t> want_out = out;
    uint8_t* wb = reinterpret_cast<uint8_t*>(want_out.data() + kGuard);
    for (size_t k = 0; k < bytes; ++k) wb[k] = static_cast<uint8_t>(acc[kGuard + k] / c);
    t.divide_bytes(out.data() + kGuard, acc.data() + kGuard, n, c);
    ASSERT_EQ(out, want_out) << t.name << " divide stream " << 7000 + i << " n " << n << " c " << c;

    std::vector<uint32_t> a(2 * static_cast<size_t>(n)), b(a.size());
    for (uint32_t& v : a) v = rng();
    for (uint32_t& v : b) v = rng();
    for (uint32_t& v : out) v = rng();
    want_out = out;
    for (int32_t x = 0; x < n; ++x) {
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k) {
        const uint32_t s = ((a[2 * x] >> (8 * k)) & 0xFF) + ((a[2 * x + 1] >> (8 * k)) & 0xFF) +
                           ((b[2 * x] >> (8 * k)) & 0xFF) + ((b[2 * x + 1] >> (8 * k)) & 0xFF);
        v |= (s / 4) << (8 * k);
      }
      want_out[kGuard + x] = v;
    }
    t.half_row(out.data() + kGuard, a.data(), b.data(), n);
    ASSERT_EQ(out, want_out) << t.name << " half stream " << 7000 + i << " n " << n;

    // The full-window run over a row of m pixels, radius r, from any x0.
    const int32_t r = 1 + static_cast<int32_t>(rng() % (i % 3 == 0 ? 127 : 9));
    const int32_t m = 2 * r + 2 + static_cast<int32_t>(rng() % 40);
    std::vector<uint32_t> in(static_cast<size_t>(m));
    for (uint32_t& v : in) v = rng() % 4 == 0 ? 0xFFFFFFFFu : rng();
    // x0 lies in r + 1 .. m - r - 1, so the window of x0 - 1, whose sum is passed in, is already
    // complete.
    const int32_t x0 = r + 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(m - 2 * r - 1));
    // x1 is exclusive and reaches m - r at most, so the last window ends on pixel m - 1. It may
    // equal x0, which makes an empty run.
    const int32_t x1 = x0 + static_cast<int32_t>(rng() % static_cast<uint32_t>(m - r - x0 + 1));
    auto total = [&in, r](int32_t x) {  // the window of x, per byte in 16-bit fields
      // With r = 127 a field holds at most 255 * 255 = 65025, so the four sums share one 64-bit
      // word without carrying into each other.
      uint64_t t = 0;
      for (int32_t k = x - r; k <= x + r; ++k)
        for (int b = 0; b < 4; ++b) t += uint64_t{(in[k] >> (8 * b)) & 0xFF} << (16 * b);
      return t;
    };
    std::vector<uint32_t> run(static_cast<size_t>(m) + kGuard);
    for (uint32_t& v : run) v = rng();
    std::vector<uint32_t> want_run = run;
    for (int32_t x = x0; x < x1; ++x) {
      const uint64_t tw = total(x);
      uint32_t v = 0;
      for (int b = 0; b < 4; ++b)
        v |= static_cast<uint32_t>(((tw >> (16 * b)) & 0xFFFF) / (2 * r + 1)) << (8 * b);
      want_run[x] = v;
    }
    // The sum passed in belongs to x0 - 1 and the one returned to x1 - 1, so one run can continue
    // another. An empty run must return the sum it was given.
    const uint64_t got_sum = t.box_run(run.data(), in.data(), x0, x1, r, total(x0 - 1));
    ASSERT_EQ(run, want_run) << t.name << " box stream " << 7000 + i << " r " << r << " x0 " << x0
                             << " x1 " << x1;
    ASSERT_EQ(got_sum, total(x1 - 1)) << t.name << " box stream " << 7000 + i;
  }
}

// The vertical step against its three per-byte parts, with and without
// the rows to add and subtract, widths around the 16- and 32-byte steps;
// the words around the sums and the output stay as they were.
TEST_P(BlurRows, VerticalStepAddsDividesAndSubtracts) {
  const tolvo::BlurRowTable& t = *GetParam();
  constexpr size_t kGuard = 8;
  for (uint32_t i = 0; i < 400; ++i) {
    std::mt19937 rng = tw::test::TestRng(7600 + i);
    const int32_t n = static_cast<int32_t>(rng() % 45);
    const size_t bytes = 4 * static_cast<size_t>(n);
    const uint32_t c = 1 + rng() % 256;
    const bool with_add = rng() % 4 != 0, with_sub = rng() % 4 != 0;
    // The extra element keeps data() non-null when n is 0, so a null pointer passed below means
    // only that the row is absent.
    std::vector<uint32_t> add(static_cast<size_t>(n) + 1), sub(add.size());
    for (uint32_t& v : add) v = rng() % 4 == 0 ? 0xFFFFFFFFu : rng();
    for (uint32_t& v : sub) v = rng();
    const uint8_t* ab = reinterpret_cast<const uint8_t*>(add.data());
    const uint8_t* sb = reinterpret_cast<const uint8_t*>(sub.data());
    std::vector<uint16_t> acc(bytes + 2 * kGuard);
    // Leaves room for the added byte: starting at 255 * (c - 1) and adding 255 gives 255 * c, the
    // largest sum the division covers.
    for (uint16_t& a : acc) a = static_cast<uint16_t>(rng() % (255 * (with_add ? c - 1 : c) + 1));
    std::vector<uint32_t> out(static_cast<size_t>(n) + 2 * kGuard);
    for (uint32_t& v : out) v = rng();
    std::vector<uint16_t> want_acc = acc;
    std::vector<uint32_t> want_out = out;
    uint8_t* wb = reinterpret_cast<uint8_t*>(want_out.data() + kGuard);
    for (size_t k = 0; k < bytes; ++k) {
      // The order matters: the quotient includes the added row but not yet the subtracted one. The
      // subtracted bytes are unrelated to the sums, so the result may wrap, as 10 - 200 becomes
      // 65346, and the table must wrap the same way.
      uint16_t& s = want_acc[kGuard + k];
      if (with_add) s = static_cast<uint16_t>(s + ab[k]);
      wb[k] = static_cast<uint8_t>(s / c);
      if (with_sub) s = static_cast<uint16_t>(s - sb[k]);
    }
    t.v_step(out.data() + kGuard, acc.data() + kGuard, with_add ? add.data() : nullptr,
             with_sub ? sub.data() : nullptr, n, c);
    ASSERT_EQ(out, want_out) << t.name << " stream " << 7600 + i << " n " << n << " c " << c;
    ASSERT_EQ(acc, want_acc) << t.name << " stream " << 7600 + i << " n " << n << " c " << c;
  }
}

// The division of every row, over every sum 0 .. 255 c of every count c
// in 1..256; the words after the row stay as they were.
TEST_P(BlurRows, DivideIsExactForEverySum) {
  const tolvo::BlurRowTable& t = *GetParam();
  for (uint32_t c = 1; c <= 256; ++c) {
    const uint32_t count = 255 * c + 1;
    const int32_t n = static_cast<int32_t>((count + 3) / 4);
    std::vector<uint16_t> acc(4 * static_cast<size_t>(n));
    // Slot k holds sum k. Rounding up to whole pixels can leave up to three slots over, which
    // count down from 255 * c: for c = 3 there are 766 sums in 768 slots, and the last two hold
    // 765 and 764.
    for (size_t k = 0; k < acc.size(); ++k) acc[k] = static_cast<uint16_t>(k < count ? k : 255 * c - (k - count));
    std::vector<uint32_t> out(static_cast<size_t>(n) + 4, 0xA5A5A5A5u);
    t.divide_bytes(out.data(), acc.data(), n, c);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(out.data());
    for (size_t k = 0; k < acc.size(); ++k)
      ASSERT_EQ(b[k], acc[k] / c) << t.name << " c " << c << " sum " << acc[k];
    for (size_t k = static_cast<size_t>(n); k < out.size(); ++k) ASSERT_EQ(out[k], 0xA5A5A5A5u) << t.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, BlurRows, testing::ValuesIn(BlurTables()),
                         [](const testing::TestParamInfo<const tolvo::BlurRowTable*>& info) {
                           // The table name becomes part of the test name, so it must be unique
                           // and use only characters googletest accepts there.
                           return std::string(info.param->name);
                         });

}  // namespace
