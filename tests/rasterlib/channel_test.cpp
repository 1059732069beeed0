/*
 * Checks three calls that build each Dst pixel from chosen channels of Dst and Src, using slow
 * per-pixel models as the standard. The random test works out the wanted block from a copy of Dst
 * taken beforehand, makes the call, then compares all the words. The fixed test pins single pixels
 * worked out by hand, including rounding, in-place use and empty blocks.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/block_fixture.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace {

using tw::test::TestBlock;

uint32_t Byte(uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }

// New pixel of BBIChooseCA / CATR from the pixels before the call.
uint32_t RefCA(uint32_t d, uint32_t s, int32_t rgb, int32_t alpha, bool weighted) {
  // Bit 1 of each selector picks Dst over Src and bit 0 picks the alpha byte. Higher bits are
  // ignored.
  const uint32_t c = (rgb & 2) ? d : s;
  const uint32_t a = (alpha & 2) ? d : s;
  uint32_t grey;
  if (weighted) {
    // The cast truncates, so the order of these floating-point additions can decide a result that
    // lies near a whole number.
    grey = static_cast<uint32_t>(0.7154 * Byte(a, 1) + 0.0721 * Byte(a, 0) + 0.2125 * Byte(a, 2));
  } else {
    grey = (Byte(a, 0) + Byte(a, 1) + Byte(a, 2)) / 3;
  }
  // The multiplication copies the alpha byte into all three colour bytes, so 0x11 gives 0x111111.
  const uint32_t colour = (rgb & 1) ? Byte(c, 3) * 0x010101u : (c & 0x00FFFFFFu);
  return colour | (((alpha & 1) ? Byte(a, 3) : grey) << 24);
}

uint32_t RefRGBA(uint32_t d, uint32_t s, const int32_t sel[4]) {
  // sel for R, G, B, A; selector byte 0 R, 1 G, 2 B, 3 A.
  static const int kByte[4] = {2, 1, 0, 3};
  static const int kDest[4] = {2, 1, 0, 3};  // R, G, B, A positions
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) {
    // Bit 2 picks Dst and the low two bits the channel, so 6 means blue of Dst. Bit 3 has no
    // effect.
    const uint32_t p = (sel[k] & 4) ? d : s;
    v |= Byte(p, kByte[sel[k] & 3]) << (8 * kDest[k]);
  }
  return v;
}

TEST(ChannelChoice, MatchesDefinitionsOverTheCommonArea) {
  for (uint32_t i = 0; i < 600; ++i) {
    std::mt19937 rng = tw::test::TestRng(i);
    const bool same = rng() % 4 == 0;
    TestBlock dst(1 + rng() % 20, 1 + rng() % 20, static_cast<int32_t>(rng() % 2), static_cast<int32_t>(rng() % 2));
    TestBlock src(1 + rng() % 20, 1 + rng() % 20, static_cast<int32_t>(rng() % 2), 0);
    dst.FillRandom(rng);
    src.FillRandom(rng);
    // One round in four passes the same block twice, so a call must not read pixels it has already
    // changed.
    const TestBlock& s = same ? dst : src;
    const int op = static_cast<int>(rng() % 3);
    const int32_t rgb = static_cast<int32_t>(rng() % 8), alpha = static_cast<int32_t>(rng() % 8);
    int32_t sel[4];
    for (int32_t& v : sel) v = static_cast<int32_t>(rng() % 16);
    // Starting from a copy of Dst means pixels outside the common area must stay unchanged.
    TestBlock want = dst;
    const TestBlock old = dst;
    const int32_t w = std::min(dst.w(), s.w()), h = std::min(dst.h(), s.h());
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t d = old.At(x, y), sp = same ? d : src.At(x, y);
        want.At(x, y) = op == 2 ? RefRGBA(d, sp, sel) : RefCA(d, sp, rgb, alpha, op == 1);
      }
    void* sd = same ? dst.data() : src.data();
    int32_t got;
    if (op == 0) got = BBIChooseCA(dst.data(), sd, rgb, alpha);
    else if (op == 1) got = BBIChooseCATR(dst.data(), sd, rgb, alpha);
    else got = BBIChooseRGBA(dst.data(), sd, sel[0], sel[1], sel[2], sel[3]);
    SCOPED_TRACE(testing::Message() << "stream " << i << " op " << op);
    ASSERT_EQ(got, 0);
    ASSERT_TRUE(dst.words() == want.words());
  }
}

TEST(ChannelChoice, KnownPixels) {
  TestBlock src(1, 1, {0x11FF0001u}), dst(1, 1, {0x22334455u});
  TestBlock d = dst;
  ASSERT_EQ(BBIChooseCA(d.data(), src.data(), 0, 1), 0);
  EXPECT_EQ(d.At(0, 0), 0x11FF0001u);
  d = dst;
  ASSERT_EQ(BBIChooseCA(d.data(), src.data(), 0, 3), 0);  // alpha of Dst
  EXPECT_EQ(d.At(0, 0), 0x22FF0001u);
  d = dst;
  ASSERT_EQ(BBIChooseCA(d.data(), src.data(), 0, 0), 0);  // (255 + 0 + 1) / 3
  EXPECT_EQ(d.At(0, 0) >> 24, 85u);
  TestBlock white(1, 1, {0x00FFFFFFu}), grey(1, 1, {0x00E9E9E9u});
  d = dst;
  ASSERT_EQ(BBIChooseCATR(d.data(), white.data(), 0, 0), 0);
  EXPECT_EQ(d.At(0, 0) >> 24, 255u);
  d = dst;
  ASSERT_EQ(BBIChooseCATR(d.data(), grey.data(), 0, 0), 0);
  EXPECT_EQ(d.At(0, 0) >> 24, 232u);  // the sum lies just below 233
  // Red and blue swapped from Src, then in place in Dst.
  d = dst;
  ASSERT_EQ(BBIChooseRGBA(d.data(), src.data(), 2, 1, 0, 3), 0);
  EXPECT_EQ(d.At(0, 0), 0x110100FFu);
  // This undoes the swap only if each pixel is read whole before it is written.
  ASSERT_EQ(BBIChooseRGBA(d.data(), d.data(), 6, 5, 4, 7), 0);
  EXPECT_EQ(d.At(0, 0), 0x11FF0001u);
  // A block of zero width must give status 1, whether it is Src or Dst.
  TestBlock empty(0, 1);
  EXPECT_EQ(BBIChooseCA(d.data(), empty.data(), 0, 1), 1);
  EXPECT_EQ(BBIChooseRGBA(empty.data(), d.data(), 0, 1, 2, 3), 1);
}

}  // namespace
