// Pixel effect primitives against plain references, in buffers with guard
// words on both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace {

// Runs each pixel effect on small buffers of pseudo-random pixels and compares the result with a
// slow computation written out here, byte by byte or pixel by pixel, then pins some results to
// values worked out by hand. The buffers carry guard words at both ends, so a write just outside
// the pixels shows up after the call. In-place effects overwrite their input, so a test takes a
// snapshot with pixels() before the call and computes the expected image from that.
constexpr uint32_t kCanary = 0x5EEDF00Du;
constexpr size_t kGuard = 8;

// width x height pixels end to end, guarded on both sides.
struct Buf {
  uint32_t w, h;
  std::vector<uint32_t> words;
  // The whole vector starts as guard words, pixels included, so a 3 x 2 buffer is 22 words with
  // its pixels at 8 to 13. A zero side leaves just the 16 guards and an empty pixel range.
  Buf(uint32_t width, uint32_t height)
      : w(width), h(height), words(2 * kGuard + size_t{width} * height, kCanary) {}
  uint32_t* data() { return words.data() + kGuard; }
  uint32_t& at(uint32_t x, uint32_t y) { return data()[size_t{y} * w + x]; }
  std::vector<uint32_t> pixels() const {
    return {words.begin() + kGuard, words.end() - kGuard};
  }
  template <class Gen>
  void Randomize(Gen& gen) {
    // Stops at w * h so that the guards keep their value.
    for (size_t i = 0; i < size_t{w} * h; ++i) data()[i] = tw::test::BiasedPixel(gen);
  }
  bool GuardsIntact() const {
    // Walks inward from both ends at once. A stray write further out than 8 words is not seen
    // here.
    for (size_t i = 0; i < kGuard; ++i)
      if (words[i] != kCanary || words[words.size() - 1 - i] != kCanary) return false;
    return true;
  }
};

uint32_t B(uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }

TEST(Effects, AntiAreas16AveragesEachBlockOfSixteen) {
  std::mt19937 gen = tw::test::TestRng(1);
  // Both rows are wider than the effect needs: 14 source pixels where 12 are read and 4
  // destination pixels where 3 are written. Code that took the width for the pitch would drift
  // from the second row on.
  const uint32_t ow = 3, oh = 2, src_pitch_px = 4 * ow + 2, dst_pitch_px = ow + 1;
  Buf src(src_pitch_px, 4 * oh), dst(dst_pitch_px, oh);
  src.Randomize(gen);
  dst.Randomize(gen);
  const std::vector<uint32_t> old = dst.pixels();
  EXPECT_EQ(UsdAntiAreas16(dst.data(), src.data(), static_cast<int32_t>(dst_pitch_px * 4),
                           static_cast<int32_t>(src_pitch_px * 4), ow, oh),
            1);
  for (uint32_t y = 0; y < oh; ++y) {
    for (uint32_t x = 0; x < dst_pitch_px; ++x) {
      // The fourth column lies between the rows' ends and must keep its earlier random value.
      if (x >= ow) {
        EXPECT_EQ(dst.at(x, y), old[y * dst_pitch_px + x]) << "pitch gap written";
        continue;
      }
      uint32_t want = 0;
      for (int k = 0; k < 4; ++k) {
        uint32_t sum = 0;
        for (uint32_t r = 0; r < 4; ++r)
          for (uint32_t c = 0; c < 4; ++c) sum += B(src.at(4 * x + c, 4 * y + r), k);
        // Sixteen bytes sum to at most 4080, so the quotient is at most 255 and cannot spill into
        // the next channel.
        want |= (sum / 16) << (8 * k);
      }
      EXPECT_EQ(dst.at(x, y), want) << x << "," << y;
    }
  }
  EXPECT_TRUE(dst.GuardsIntact());

  // Blue bytes 0..15 average to 7.
  Buf ramp(4, 4), one(1, 1);
  // The sum is 120 and 120 / 16 is 7.5, so the 7 below shows that the average is cut, not rounded.
  for (uint32_t i = 0; i < 16; ++i) ramp.data()[i] = i;
  UsdAntiAreas16(one.data(), ramp.data(), 4, 16, 1, 1);
  EXPECT_EQ(one.at(0, 0), 7u);
}

TEST(Effects, ShiftXorTurnsBlueIntoAlpha) {
  Buf b(2, 1);
  b.at(0, 0) = 0xFF202020u;
  b.at(1, 0) = 0x12345600u;
  EXPECT_EQ(UsdShiftXOR(b.data(), 2, 1, 0x00FF0000u), 1);
  // Blue 0x20 inverted is 0xDF and becomes the alpha, while the low 24 bits come from the colour
  // argument. The old red and green leave no trace.
  EXPECT_EQ(b.at(0, 0), 0xDFFF0000u);
  EXPECT_EQ(b.at(1, 0), 0xFFFF0000u);
  // Blue 0xFF inverts to 0, so the top byte of the result is the colour's own 0x01.
  b.at(0, 0) = 0x000000FFu;
  UsdShiftXOR(b.data(), 1, 1, 0x01020304u);
  EXPECT_EQ(b.at(0, 0), 0x01020304u);
  EXPECT_TRUE(b.GuardsIntact());
}

TEST(Effects, XorInvertsEveryBit) {
  std::mt19937 gen = tw::test::TestRng(2);
  Buf b(5, 3);
  b.Randomize(gen);
  const std::vector<uint32_t> old = b.pixels();
  EXPECT_EQ(UsdXOR(b.data(), 5, 3), 1);
  for (size_t i = 0; i < old.size(); ++i) EXPECT_EQ(b.data()[i], ~old[i]);
  EXPECT_TRUE(b.GuardsIntact());
}

TEST(Effects, SwapTopBottom) {
  std::mt19937 gen = tw::test::TestRng(3);
  // Height 0 must still return 1, and with an odd height the middle row maps to itself.
  for (uint32_t h : {0u, 1u, 2u, 3u, 4u, 7u}) {
    Buf b(3, h);
    b.Randomize(gen);
    const std::vector<uint32_t> old = b.pixels();
    EXPECT_EQ(UsdSwapTopBottom(b.data(), 3, h), 1);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(b.at(x, y), old[(h - 1 - y) * 3 + x]) << h;
    EXPECT_TRUE(b.GuardsIntact());
  }
}

// Smoothing in place, left and upper neighbours already replaced.
std::vector<uint32_t> RefAreas(std::vector<uint32_t> p, uint32_t w, uint32_t h) {
  if (w < 3 || h < 3) return p;
  auto q = [](uint32_t v) {
    uint32_t r = 0;
    // Each byte is divided before the sum, so four neighbours give at most 4 * 63 = 252 and no
    // carry. Remainders are lost: four bytes of 3 give 0.
    for (int k = 0; k < 4; ++k) r |= (B(v, k) / 4) << (8 * k);
    return r;
  };
  for (uint32_t y = 1; y + 1 < h; ++y)
    for (uint32_t x = 1; x + 1 < w; ++x) {
      uint32_t r = 0;
      for (int k = 0; k < 4; ++k) {
        // The left and upper pixels come from p after their own replacement, the right and lower
        // ones are still original, so the scan order is part of the result.
        const uint32_t s = B(q(p[y * w + x - 1]), k) + B(q(p[(y - 1) * w + x]), k) +
                           B(q(p[y * w + x + 1]), k) + B(q(p[(y + 1) * w + x]), k);
        r |= s << (8 * k);
      }
      p[y * w + x] = r;
    }
  return p;
}

TEST(Effects, AreasSmoothsInnerPixelsInOrder) {
  std::mt19937 gen = tw::test::TestRng(4);
  const uint32_t sizes[][2] = {{3, 3}, {2, 5}, {5, 2}, {6, 4}, {9, 7}};
  for (const auto& sz : sizes) {
    Buf b(sz[0], sz[1]);
    b.Randomize(gen);
    const std::vector<uint32_t> old = b.pixels();
    EXPECT_EQ(UsdAreas(b.data(), sz[0], sz[1]), 1);
    EXPECT_EQ(b.pixels(), RefAreas(old, sz[0], sz[1])) << sz[0] << "x" << sz[1];
    EXPECT_TRUE(b.GuardsIntact());
  }
  // 3 x 3: only the centre changes.
  Buf b(3, 3);
  for (int i = 0; i < 9; ++i) b.data()[i] = 0x40404040u;
  // The centre's own value is not part of the sum: four times 0x40 / 4 gives 0x40 again, whatever
  // it held.
  b.at(1, 1) = 0;
  UsdAreas(b.data(), 3, 3);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(b.data()[i], 0x40404040u) << i;
}

// Blocks from the top-left, edges cut; `centre` picks the block's middle
// pixel of src, else its top-left.
std::vector<uint32_t> RefMosaic(const std::vector<uint32_t>& src, uint32_t w, uint32_t h,
                                uint32_t block, bool centre) {
  std::vector<uint32_t> out(src);
  // The block size must not be 0 here, or the loops would never advance; the test calls this just
  // for accepted sizes.
  for (uint32_t y0 = 0; y0 < h; y0 += block)
    for (uint32_t x0 = 0; x0 < w; x0 += block) {
      const uint32_t bw = std::min(block, w - x0), bh = std::min(block, h - y0);
      // The middle is taken from the cut size, so a side of 3 gives offset 1, a side of 2 also 1
      // and a side of 1 gives 0.
      const uint32_t v = centre ? src[(y0 + bh / 2) * w + x0 + bw / 2] : src[y0 * w + x0];
      for (uint32_t y = y0; y < y0 + bh; ++y)
        for (uint32_t x = x0; x < x0 + bw; ++x) out[y * w + x] = v;
    }
  return out;
}

struct MosaicCase {
  uint32_t w, h;
  int32_t block;
  int32_t result;
};

TEST(Effects, MosaicsFillBlocksOrRefuseTheSize) {
  // The accepted sizes run from 2 to half the smaller side, rounded down: 10 x 12 takes 5 but not
  // 6, and 9 x 5 takes 2.
  const MosaicCase cases[] = {
      {10, 7, 3, 1}, {10, 12, 5, 1}, {10, 12, 6, 0}, {10, 10, 6, 0}, {10, 10, 1, 0},
      {10, 10, 0, 0}, {10, 10, -4, 0}, {4, 4, 2, 1},  {0, 8, 2, 0},   {9, 5, 2, 1},
  };
  std::mt19937 gen = tw::test::TestRng(5);
  for (const MosaicCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " block " + std::to_string(c.block));
    Buf b(c.w, c.h), src(c.w, c.h), dst(c.w, c.h);
    b.Randomize(gen);
    src.Randomize(gen);
    dst.Randomize(gen);
    const std::vector<uint32_t> old = b.pixels(), old_dst = dst.pixels();
    EXPECT_EQ(UsdMosaic(b.data(), c.w, c.h, c.block), c.result);
    EXPECT_EQ(UsdMosaicBlt(dst.data(), src.data(), c.w, c.h, c.block), c.result);
    if (c.result == 0) {
      EXPECT_EQ(b.pixels(), old);
      EXPECT_EQ(dst.pixels(), old_dst);
    } else {
      const auto block = static_cast<uint32_t>(c.block);
      EXPECT_EQ(b.pixels(), RefMosaic(old, c.w, c.h, block, true));
      EXPECT_EQ(dst.pixels(), RefMosaic(src.pixels(), c.w, c.h, block, false));
    }
    EXPECT_TRUE(b.GuardsIntact() && dst.GuardsIntact() && src.GuardsIntact());
  }
  // 10 x 7, block 3: the 1 x 1 corner block keeps its own pixel, a full
  // block takes its (1, 1).
  Buf b(10, 7);
  // Each pixel holds its own index y * 10 + x, so a result names its source: 11 is (1, 1) and 19
  // is (9, 1).
  for (uint32_t i = 0; i < 70; ++i) b.data()[i] = i;
  UsdMosaic(b.data(), 10, 7, 3);
  EXPECT_EQ(b.at(9, 6), 69u);
  EXPECT_EQ(b.at(0, 0), 11u);
  EXPECT_EQ(b.at(2, 2), 11u);
  EXPECT_EQ(b.at(9, 0), 19u);  // 1-wide column block of 3 rows: its row 1
}

}  // namespace
