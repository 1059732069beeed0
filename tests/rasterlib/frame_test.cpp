/*
 * Checks rectangle clipping, opacity weights, pixel mixing, header reading and small arithmetic
 * and memory helpers against literal results or a plain formula. The clipping calls change their
 * arguments in place, so the tests load local variables before a call and read them back
 * afterwards. Clipping returns 0 while part of the rectangle remains and 1 when nothing does. Each
 * test builds its own data, so their order does not matter.
 */
#include "frame_p.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tolvo {
namespace {

struct ClipCase {
  int32_t x, y, w, h;
  // The offsets passed in start at 0, so eox and eoy are exactly the amounts cut off at the left
  // and the top.
  int32_t ex, ey, ew, eh, eox, eoy;
  int status;
};

TEST(ClipRect, Cases) {
  // An empty result is not reset to zero: x = -20 with w = 5 moves x to 0, sets the offset to 20
  // and leaves w at 5 - 20 = -15 with status 1. In the fourth row x = 8 leaves 10 - 8 = 2 columns,
  // and y = -2 costs two rows, so h becomes 3.
  const ClipCase cases[] = {
      {-3, 0, 5, 4, 0, 0, 2, 4, 3, 0, 0},
      {10, 0, 5, 4, 10, 0, 0, 4, 0, 0, 1},
      {0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 1},
      {8, -2, 5, 5, 8, 0, 2, 3, 0, 2, 0},
      {0, 9, 10, 10, 0, 9, 10, 1, 0, 0, 0},
      {-20, 0, 5, 4, 0, 0, -15, 4, 20, 0, 1},
  };
  for (const auto& c : cases) {
    int32_t x = c.x, y = c.y, w = c.w, h = c.h, ox = 0, oy = 0;
    const int r = ClipRect(10, 10, x, y, w, h, ox, oy);
    SCOPED_TRACE(testing::Message() << "x=" << c.x << " y=" << c.y << " w=" << c.w);
    EXPECT_EQ(r, c.status);
    EXPECT_EQ(x, c.ex);
    EXPECT_EQ(y, c.ey);
    EXPECT_EQ(w, c.ew);
    EXPECT_EQ(h, c.eh);
    EXPECT_EQ(ox, c.eox);
    EXPECT_EQ(oy, c.eoy);
  }
}

TEST(ClipRect, ExtremeValuesDoNotOverflow) {
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  // x + w lies far beyond the int32_t range, so the clip has to use wider arithmetic or avoid the
  // sum.
  int32_t x = kMax - 1, y = 0, w = kMax, h = 5, ox = 0, oy = 0;
  EXPECT_EQ(ClipRect(10, 10, x, y, w, h, ox, oy), 1);
  // Moving x from -1 to 0 adds 1 to an offset already at the maximum and takes 1 from a width
  // already at the minimum.
  x = -1, y = 0, w = kMin, h = 5, ox = kMax, oy = 0;
  EXPECT_EQ(ClipRect(10, 10, x, y, w, h, ox, oy), 1);
  x = kMin, y = kMin, w = kMax, h = kMax, ox = kMax, oy = kMax;
  EXPECT_EQ(ClipRect(10, 10, x, y, w, h, ox, oy), 1);
}

TEST(ClipPair, SourceStartingLeftOfItsBufferMovesTheDestination) {
  alignas(4) uint8_t block[24] = {};
  // The block is far smaller than a 10 by 10 image, so this works only while the clip uses the
  // numbers and leaves the pixels alone.
  Bbi dst{block, 10, 10, 40}, src{block, 10, 10, 40};
  int32_t dx = 0, dy = 0, w = 5, h = 5, sx = -2, sy = 0;
  EXPECT_EQ(ClipPair(dst, src, dx, dy, w, h, sx, sy), 0);
  EXPECT_EQ(dx, 2);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(sx, 0);
}

TEST(ClipScaledRect, EmptyLeavesEverythingUnchanged) {
  int32_t x = -1, y = 2, w = 0, h = 4, ox = 5, oy = 6, ow = 7, oh = 8;
  EXPECT_EQ(ClipScaledRect(10, 10, x, y, w, h, ox, oy, ow, oh), 1);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(ox, 5);
  EXPECT_EQ(oy, 6);
  EXPECT_EQ(ow, 7);
  EXPECT_EQ(oh, 8);
}

TEST(ClipScaledRect, CutAtLeftMovesTheOtherRectangleInProportion) {
  // Source cut by 2 at the left, destination twice as wide.
  int32_t x = -2, y = 0, w = 8, h = 4, ox = 10, oy = 0, ow = 16, oh = 8;
  // The scale is 16 / 8 = 2, so the cut of 2 moves ox by 4 to 14 and shrinks ow by 4 to 12.
  EXPECT_EQ(ClipScaledRect(20, 20, x, y, w, h, ox, oy, ow, oh), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(ox, 14);
  EXPECT_EQ(ow, 12);
  EXPECT_EQ(oh, 8);
}

TEST(ClipScaledRect, CutAtRightAndBottom) {
  int32_t x = 6, y = 7, w = 8, h = 6, ox = 0, oy = 0, ow = 4, oh = 12;
  EXPECT_EQ(ClipScaledRect(10, 10, x, y, w, h, ox, oy, ow, oh), 0);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(ow, 2);  // 4 + 0.5 x (10 - 6 - 8)
  EXPECT_EQ(h, 3);
  EXPECT_EQ(oh, 6);  // 12 + 2 x (10 - 7 - 6)
}

TEST(Opacity, Rule) {
  int32_t w = -1;
  EXPECT_FALSE(OpacityWeight(-0.001f, w));
  EXPECT_FALSE(OpacityWeight(std::nanf(""), w));
  // ASSERT rather than EXPECT, because the next line reads the weight, which is only meaningful
  // after a success. Values above 1 are capped at 256.
  ASSERT_TRUE(OpacityWeight(1.0f, w));
  EXPECT_EQ(w, 256);
  ASSERT_TRUE(OpacityWeight(0.5f, w));
  EXPECT_EQ(w, 128);
  ASSERT_TRUE(OpacityWeight(7.0f, w));
  EXPECT_EQ(w, 256);
  ASSERT_TRUE(OpacityWeight(0.0f, w));
  EXPECT_EQ(w, 0);
}

TEST(Opacity, AlphaWeightTableAtFullOpacity) {
  int32_t t[256];
  AlphaWeightTable(1.0f, t);
  // Integer division rounds down: 254 gives 65024 / 255 = 254, while 255 gives exactly 256, the
  // full weight.
  for (int a = 0; a < 256; ++a) EXPECT_EQ(t[a], 256 * a / 255) << a;
  EXPECT_EQ(t[255], 256);
  AlphaWeightTable(0.5f, t);
  EXPECT_EQ(t[255], 128);
  EXPECT_EQ(t[0], 0);
}

TEST(MixPixel, MatchesPerByteFormula) {
  const uint32_t s = 0x80FF1002, d = 0x7F00F0FD;
  for (uint32_t w : {0u, 1u, 100u, 128u, 255u, 256u}) {
    uint32_t expect = 0;
    for (int sh = 0; sh < 32; sh += 8) {
      const uint32_t sb = (s >> sh) & 255, db = (d >> sh) & 255;
      // The two weights add up to 256, so a byte's result never exceeds 255. For the lowest byte
      // at w = 128, (2 * 128 + 253 * 128) >> 8 = 127.
      expect |= (((sb * w + db * (256 - w)) >> 8) & 255) << sh;
    }
    EXPECT_EQ(MixPixel(s, d, w), expect) << w;
  }
}

TEST(ReadBbi, RejectsUntrustedHeaders) {
  struct Case {
    int16_t head, pict, width, height, xlen;
    bool ok;
  } cases[] = {
      {4, 24, 2, 2, 8, true},   {4, 24, 0, 0, 0, true},    {4, 24, -1, 2, 8, false},
      {4, 24, 2, -1, 8, false}, {4, 24, 2, 2, 7, false},  {6, 24, 2, 2, 8, false},
      {4, 22, 2, 2, 8, false},  {-4, 24, 2, 2, 8, false}, {4, 24, 2, 2, 10, false},
  };
  for (const auto& c : cases) {
    alignas(4) int16_t block[32] = {};
    block[0] = c.head;
    block[1] = c.pict;
    // head is a byte offset, halved below to index 16-bit elements, so 4 selects elements 2 to 4.
    // The check keeps the test from writing outside the 64-byte block for the case of -4.
    if (c.head >= 0 && c.head + 4 < 64) {
      block[c.head / 2] = c.width;
      block[c.head / 2 + 1] = c.height;
      block[c.head / 2 + 2] = c.xlen;
    }
    Bbi b;
    EXPECT_EQ(ReadBbi(block, b), c.ok) << c.head << " " << c.pict << " " << c.width << " "
                                       << c.height << " " << c.xlen;
  }
}

TEST(FrameExports, ShiftsWordsAndBlend) {
  EXPECT_EQ(SHR(0x80000000u, 31), 1u);
  EXPECT_EQ(SAR(static_cast<int32_t>(0x80000000u), 31), -1);
  // A shift by 32 is undefined for a plain C++ uint32_t, so the helper must reduce the count, here
  // to 0.
  EXPECT_EQ(SHL(1u, 32), 1u);
  // 255 * 0.5 = 127.5 is cut to 127 in every byte, whether it rises or falls. Factors outside 0 to
  // 1 are capped, and NaN yields the first colour.
  EXPECT_EQ(dwColorBlend(0xFF000000u, 0x00FFFFFFu, 0.5f), 0x7F7F7F7Fu);
  EXPECT_EQ(dwColorBlend(0xFF000000u, 0x00FFFFFFu, 2.0f), 0x00FFFFFFu);
  EXPECT_EQ(dwColorBlend(0xFF000000u, 0x00FFFFFFu, -1.0f), 0xFF000000u);
  EXPECT_EQ(dwColorBlend(0x12345678u, 0x9ABCDEF0u, std::nanf("")), 0x12345678u);

  uint16_t words[4] = {0xFFFF, 0, 0, 0};
  EXPECT_EQ(GetInt(words, 0), -1);
  EXPECT_EQ(SetInt(words, 1, 0x12345), 0x2345);
  EXPECT_EQ(words[1], 0x2345);
  EXPECT_EQ(GetWORD(words, 1), 0x2345);
  uint32_t dwords[2] = {0, 0};
  EXPECT_EQ(SetDWORD(dwords, 1, -7), -7);
  EXPECT_EQ(GetDWORD(dwords, 1), -7);

  const char a[] = "abcd", b[] = "abce";
  EXPECT_EQ(TestBuffer(a, b, 0), 0);
  EXPECT_EQ(TestBuffer(a, b, 3), 0);
  EXPECT_EQ(TestBuffer(a, b, 4), 1);
  // The sum wraps to the lowest value, which plain signed addition does not guarantee.
  EXPECT_EQ(dllAdd(0x7FFFFFFF, 1), static_cast<int32_t>(0x80000000u));
  int dummy = 0;
  EXPECT_EQ(BBI(&dummy), &dummy);
  EXPECT_EQ(Get_ptr(&dummy), &dummy);
  EXPECT_EQ(dllMethod1([](int32_t v) { return v * 3; }, 5), 15);
  EXPECT_EQ(dllMethod4([](int32_t p, int32_t q, int32_t r, int32_t s) { return p - q + r * s; },
                       1, 2, 3, 4),
            11);
  EXPECT_EQ(HitTestWall(1, 2, 3, 4), 0);
}

}  // namespace
}  // namespace tolvo
