// Channel mixer: the identity, the alpha rules, the key picking and the
// document's alpha mark.
#include "dialogs/ChannelMixer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "app/image/function_images.h"
#include "documents/BWork.h"

namespace tw {
namespace {

using test::Bytes;
using test::Noise;
using test::Px;

uint32_t Alpha(uint32_t p) { return p >> 24; }

TEST(ChannelMixer, InitialChoicesKeepThePixels) {
  // Without touching Choice, Confirm must give back the same bytes at either depth, while HasAlpha
  // follows m_DocumentBits.
  for (const int32_t bits : {24, 32}) {
    const CtwBBI original = Noise(37, 15, 1);
    CtwBBI work;
    work.CreateBBICopy(original);
    BWork doc;
    doc.m_DocumentBits = bits;
    ChannelMixer m;
    m.Connect(work, doc);
    EXPECT_EQ(m.HasAlpha(), bits == 32);
    m.Confirm();
    EXPECT_EQ(Bytes(work), Bytes(original)) << bits << " bits";
  }
}

TEST(ChannelMixer, PreviewFitsTheBox) {
  struct Case {
    int32_t w, h, fw, fh;
  };
  // The longer side becomes 204 and the other follows in proportion, also when enlarging: 400 x
  // 100 gives 100 * 204 / 400 = 51.
  for (const Case& c : {Case{400, 100, 204, 51}, Case{10, 20, 102, 204}, Case{5, 5, 204, 204}}) {
    CtwBBI work = Noise(c.w, c.h, 2);
    BWork doc;
    ChannelMixer m;
    m.Connect(work, doc);
    EXPECT_EQ(m.PreviewBBI.Width(), c.fw) << c.w << " x " << c.h;
    EXPECT_EQ(m.PreviewBBI.Height(), c.fh) << c.w << " x " << c.h;
  }
}

TEST(ChannelMixer, ColoursFromOtherChannelsKeepTheAlphaOnA24BitDocument) {
  const CtwBBI original = Noise(9, 7, 3);
  CtwBBI work;
  work.CreateBBICopy(original);
  BWork doc;
  ChannelMixer m;
  m.Connect(work, doc);
  // The entries name the source for red, green, blue and alpha in that order, with 0 for red, 2
  // for blue and 3 for alpha. So 0x80112233 must become 0x80333311.
  m.Choice = {2, 2, 0, 3};
  m.Confirm();
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      const uint32_t s = Px(original, x, y);
      const uint32_t b = s & 0xFF, r = (s >> 16) & 0xFF;
      EXPECT_EQ(Px(work, x, y), (s & 0xFF000000u) | b << 16 | b << 8 | r) << x << ", " << y;
    }
}

// Pixels whose channel means are 0, 1, 252 and 253, alpha 0x80.
CtwBBI Means() {
  CtwBBI im;
  im.CreateBBI(4, 1, 0);
  im.dwSetPixel(0, 0, static_cast<int32_t>(0x80000000u));
  // Channels 0, 1 and 2 differ but have the mean 1, and green is also 1, so the mean and green
  // rows below expect the same alphas.
  im.dwSetPixel(1, 0, static_cast<int32_t>(0x80000102u));
  im.dwSetPixel(2, 0, static_cast<int32_t>(0x80FCFCFCu));
  im.dwSetPixel(3, 0, static_cast<int32_t>(0x80FDFDFDu));
  return im;
}

TEST(ChannelMixer, AlphaRules) {
  struct Case {
    const char* name;
    int32_t rule;
    int32_t key;
    uint32_t alpha[4];
  };
  // Each row lists the alpha expected at the four pixels of Means(). Inverting turns 0x80 into 255
  // - 128 = 0x7F, and the colour key clears just the pixel equal to 0xFCFCFC.
  const Case cases[] = {
      {"two levels, black key: f = 1", kAlphaTwoLevels, 0, {0, 255, 255, 255}},
      {"two levels, white key: f = 253", kAlphaTwoLevels, 0xFFFFFF, {0, 0, 0, 255}},
      {"all clear", kAlphaAllClear, 0, {0, 0, 0, 0}},
      {"all opaque", kAlphaAllOpaque, 0, {255, 255, 255, 255}},
      {"mean", kAlphaMean, 0, {0, 1, 252, 253}},
      {"inverted", kAlphaInverted, 0, {0x7F, 0x7F, 0x7F, 0x7F}},
      {"colour key", kAlphaColorKey, 0xFCFCFC, {255, 255, 0, 255}},
      {"green", 1, 0, {0, 1, 252, 253}},
  };
  for (const Case& c : cases) {
    const CtwBBI original = Means();
    CtwBBI work;
    work.CreateBBICopy(original);
    BWork doc;
    doc.m_DocumentBits = 32;
    ChannelMixer m;
    m.Connect(work, doc);
    m.Choice[3] = c.rule;
    m.ColorKey = c.key;
    m.Confirm();
    for (int32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(Alpha(Px(work, x, 0)), c.alpha[x]) << c.name << " at " << x;
      EXPECT_EQ(Px(work, x, 0) & 0xFFFFFF, Px(original, x, 0) & 0xFFFFFF)
          << c.name << ": colour unchanged at " << x;
      // The alpha preview shows the alpha as a grey.
      const uint32_t a = Px(m.AlphaResult, x, 0);
      // Multiplying by 0x010101 repeats the alpha in the three colour bytes: 0x80 becomes
      // 0x808080.
      EXPECT_EQ(a & 0xFFFFFF, Alpha(a) * 0x010101u) << c.name;
    }
  }
}

TEST(ChannelMixer, KeyIsPickedOnlyForTheLaterRules) {
  CtwBBI work = test::Flat(20, 10, 0x00102030);
  // Makes the bottom-right pixel unlike the rest, so a pick there can be told from the starting
  // key.
  work.dwSetPixel(19, 9, 0x00405060);
  BWork doc;
  doc.m_DocumentBits = 32;
  ChannelMixer m;
  m.Connect(work, doc);
  EXPECT_EQ(m.ColorKey, 0x102030);
  m.Choice[3] = kAlphaColorKey;
  // Under the colour key rule the pick is refused and the key stays as it was; under the two-level
  // rule the same point is accepted.
  EXPECT_FALSE(m.PickKey(203, 152));
  EXPECT_EQ(m.ColorKey, 0x102030);
  m.Choice[3] = kAlphaTwoLevels;
  // The 204 x 102 preview sits 51 pixels down; its bottom-right pixel.
  EXPECT_TRUE(m.PickKey(203, 152));
  // The image starts at y = 51, so y = 152 is row 101, the last of 102, and maps to the source
  // pixel set above. The mask leaves the top byte out of the comparison.
  EXPECT_EQ(m.ColorKey & 0xFFFFFF, 0x405060);
  // Outside the image the key is black.
  EXPECT_TRUE(m.PickKey(10, 10));
  EXPECT_EQ(m.ColorKey, 0);
}

TEST(ChannelMixer, MakeAlphaMarksTheDocument) {
  CtwBBI work = Noise(4, 4, 4);
  BWork doc;
  ChannelMixer m;
  m.Connect(work, doc);
  // The default document has no alpha; MakeAlpha has to raise the bits of doc itself, which
  // HasAlpha then reflects.
  EXPECT_FALSE(m.HasAlpha());
  m.MakeAlpha();
  EXPECT_EQ(doc.m_DocumentBits, 32);
  EXPECT_TRUE(m.HasAlpha());
}

}  // namespace
}  // namespace tw
