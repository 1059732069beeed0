// Whole-image effects of the operations library: the calls each makes
// (through the recording fake), their results against the same steps done
// by hand, the automatic blur radius, exact-ratio resizing, and the work
// images kept within the image limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "app/image/raster_recorder.h"
#include "image/CtwBBIFunction.h"
#include "app/image/function_images.h"
#include "support/test_seed.h"

namespace tw {
namespace {

using test::Bytes;
using test::Noise;
using test::Flat;
using test::H;
using test::Px;

using test::Args;
using test::RasterRecorder;

// The length of the first call of an export (its last argument).
int32_t LastArgOf(const RasterRecorder& rec, const std::string& name) {
  for (const auto& c : rec.calls)
    if (c.name == name) return std::get<int32_t>(c.args.back());
  ADD_FAILURE() << "no call of " << name;
  return -1;
}

bool Called(const RasterRecorder& rec, const std::string& name) {
  for (const auto& c : rec.calls)
    if (c.name == name) return true;
  return false;
}

TEST(CtwBBIFunctionEffects, ColourNoiseRadiusFollowsTheSize) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  // m = (width + height) / 2; thin images keep the test small.
  struct Case {
    int32_t w, h, radius;
  };
  for (const Case& c : {Case{1999, 1, 4}, Case{2046, 1, 4}, Case{2047, 1, 6}, Case{3071, 1, 8},
                        Case{4095, 1, 10}, Case{1000, 1000, 4}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    CtwBBI im = Flat(c.w, c.h, 0x10203040);
    rec.Clear();
    f.AntiColorNoise(im);
    EXPECT_EQ(LastArgOf(rec, "BBIBltUBlur"), c.radius);
    EXPECT_EQ(LastArgOf(rec, "BBIBltVBlur"), c.radius);
  }
  CtwBBI im = Flat(9, 9, 0x10203040);
  rec.Clear();
  f.AntiColorNoise(im, 3);
  EXPECT_EQ(LastArgOf(rec, "BBIBltUBlur"), 3);
}

TEST(CtwBBIFunctionEffects, ColourNoiseAgainstItsSteps) {
  CtwBBIFunction f;
  const CtwBBI src = Noise(23, 17, 1);
  // By hand: blur a copy, tone a second copy from it.
  CtwBBI t1 = src, t2 = src;
  Tolvo().BBIBltUBlur(t1.GetBBIHandle(), t1.GetBBIHandle(), 0, 0, 23, 17, 0, 0, 2);
  Tolvo().BBIBltVBlur(t1.GetBBIHandle(), t1.GetBBIHandle(), 0, 0, 23, 17, 0, 0, 2);
  Tolvo().BBIBltTone(t2.GetBBIHandle(), t1.GetBBIHandle(), 0, 0, 23, 17, 0, 0);
  CtwBBI full = src;
  f.AntiColorNoise(full, 2, 1.0f);
  EXPECT_EQ(Bytes(full), Bytes(t2));
  EXPECT_NE(Bytes(full), Bytes(src));
  CtwBBI none = src;
  f.AntiColorNoise(none, 2, 0.0f);  // a blend of weight 0
  EXPECT_EQ(Bytes(none), Bytes(src));
  CtwBBI half = src, want = src;
  f.AntiColorNoise(half, 2, 0.5f);
  Tolvo().BBIFlip(want.GetBBIHandle(), t2.GetBBIHandle(), 0, 0, 23, 17, 0, 0, 0.5f);
  EXPECT_EQ(Bytes(half), Bytes(want));
}

TEST(CtwBBIFunctionEffects, ContrastNoisePasses) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  CtwBBI im = Noise(11, 7, 2);
  const BBIBlock before = Bytes(im);
  rec.Clear();
  f.AntiContrastNoise(im, 0);
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(Bytes(im), before);
  rec.Clear();
  f.AntiContrastNoise(im, 2);
  const std::vector<std::string> pass = {"BBIBlt",        "BBIBlt",      "BBIBltUBlur",
                                         "BBIBltVBlur",   "BBIBltToneWB", "BBIFlip"};
  std::vector<std::string> want = pass;
  want.insert(want.end(), pass.begin(), pass.end());
  EXPECT_EQ(rec.Names(), want);
  EXPECT_EQ(rec.calls[2].args.back(), test::ToArg(2));
  EXPECT_EQ(rec.calls[4].args.back(), test::ToArg(80.0f));
  EXPECT_EQ(rec.calls[5].args.back(), test::ToArg(0.1f));
  EXPECT_EQ(rec.calls[5].args[0], test::ToArg(H(im)));
}

TEST(CtwBBIFunctionEffects, OutlineEffectGrowsTheImage) {
  CtwBBIFunction f;
  CtwBBI im = Flat(10, 10, 0);
  for (int32_t y = 3; y < 7; ++y)
    for (int32_t x = 3; x < 7; ++x) im.dwSetPixel(x, y, static_cast<int32_t>(0xFF102030u));
  const CtwBBI before = im;
  f.EfectOutLine(im, 0x00FF0000, 0x00FF0000, 0x00FF0000, 0x00FF0000, 2);
  ASSERT_EQ(im.Width(), 14);
  ASSERT_EQ(im.Height(), 14);
  // The image itself lies over the middle, the outline around its shape.
  EXPECT_EQ(Px(im, 5, 5), 0xFF102030u);
  EXPECT_EQ(Px(im, 3, 5), 0xFFFF0000u);
  EXPECT_EQ(Px(im, 0, 0) >> 24, 0u);
  // Too wide for even a 1-pixel outline: unchanged.
  CtwBBI wide = Flat(8190, 1, static_cast<int32_t>(0xFF000000u));
  const BBIBlock w = Bytes(wide);
  f.EfectOutLine(wide, 1, 2, 3, 4, 1);
  EXPECT_EQ(Bytes(wide), w);
  // Near the limit the outline is as wide as fits, and the image is laid
  // back at that offset.
  CtwBBI near = Flat(8187, 1, static_cast<int32_t>(0xFF000001u));
  f.EfectOutLine(near, 0x00FF0000, 0x00FF0000, 0x00FF0000, 0x00FF0000, 9);
  ASSERT_EQ(near.Width(), 8191);
  ASSERT_EQ(near.Height(), 5);
  EXPECT_EQ(Px(near, 2, 2), 0xFF000001u);
  EXPECT_EQ(Px(near, 8188, 2), 0xFF000001u);
  EXPECT_EQ(Px(near, 8189, 2), 0xFFFF0000u);
}

TEST(CtwBBIFunctionEffects, DropShadow) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  CtwBBI src = Flat(10, 10, 0);
  src.dwSetPixel(0, 0, static_cast<int32_t>(0xFF808080u));
  CtwBBI dst = Flat(12, 11, 0x01010101);
  rec.Clear();
  f.EfectDropShadow(dst, src, 10, 20, 30);
  ASSERT_GE(rec.calls.size(), 2u);
  // S and P are 14 x 14: the shadow goes to (-1, -1), the source to (-4, -4).
  const auto& shadow = rec.calls[rec.calls.size() - 2];
  EXPECT_EQ(shadow.name, "BBIBlt");
  EXPECT_EQ(shadow.args[2], test::ToArg(-1));
  EXPECT_EQ(shadow.args[3], test::ToArg(-1));
  EXPECT_EQ(shadow.args[4], test::ToArg(14));
  const auto& add = rec.calls.back();
  EXPECT_EQ(add.name, "BBIBltAdd");
  EXPECT_EQ(add.args[0], test::ToArg(H(dst)));
  EXPECT_EQ(std::vector<test::Arg>(add.args.begin() + 2, add.args.end()),
            Args(-4, -4, 14, 14, 0, 0));
  EXPECT_EQ(dst.Width(), 12);
  EXPECT_EQ(dst.Height(), 11);
  // The source pixel stays at (0, 0) (added onto its own shadow, which is
  // there too); its shadow is centred on (3, 3) in the shadow colour.
  EXPECT_EQ(Px(dst, 3, 3) & 0x00FFFFFF, 0x000A141Eu);
  EXPECT_GT(Px(dst, 3, 3) >> 24, 0u);
  EXPECT_EQ(Px(dst, 11, 10), 0x000A141Eu);  // shadow colour, transparent
  uint8_t r, g, b, a;
  dst.GetPixel(0, 0, r, g, b, a);
  EXPECT_GE(r, 0x80);
  EXPECT_EQ(a, 0xFF);
  // A shadow length that would pass the image limits does nothing.
  for (float length : {9000.0f, INFINITY, NAN}) {
    CtwBBI kept = Flat(12, 11, 0x01010101);
    rec.Clear();
    f.EfectDropShadow(kept, src, 0, 0, 0, 2.0f, 5.497786f, length);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(Px(kept, 5, 5), 0x01010101u);
  }
}

TEST(CtwBBIFunctionEffects, FatThinMaxMin) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  const CtwBBI src = Noise(13, 9, 3);
  CtwBBI dst = Flat(13, 9, 0);
  rec.Clear();
  f.EfectFat(dst, src, 1.5f);  // 1.5 rounds to 2
  EXPECT_EQ(rec.Names(), (std::vector<std::string>{"BBIBltUBlur", "BBIBltVBlur", "BBIBltAdd"}));
  EXPECT_EQ(rec.calls[0].args, Args(H(dst), H(src), 0, 0, 13, 9, 0, 0, 2));
  EXPECT_EQ(rec.calls[1].args, Args(H(dst), H(dst), 0, 0, 13, 9, 0, 0, 2));
  EXPECT_EQ(rec.calls[2].args, Args(H(dst), H(dst), 0, 0, 13, 9, 0, 0));
  rec.Clear();
  f.EfectThin(dst, src, 0.5f);  // 0.5 rounds to 0: copies
  EXPECT_EQ(rec.Names(), (std::vector<std::string>{"BBIBlt", "BBIBlt", "BBIBltNot", "BBIBltAdd",
                                                   "BBIBltNot"}));

  // Max on one image: against the unblurred copy, not the blur itself.
  CtwBBI one = src;
  f.EfectMax(one, one, 2.0f);
  CtwBBI blur = src;
  Tolvo().BBIBltUBlur(blur.GetBBIHandle(), src.GetBBIHandle(), 0, 0, 13, 9, 0, 0, 2);
  Tolvo().BBIBltVBlur(blur.GetBBIHandle(), blur.GetBBIHandle(), 0, 0, 13, 9, 0, 0, 2);
  CtwBBI want = blur;
  Tolvo().BBIBltMax(want.GetBBIHandle(), src.GetBBIHandle(), 0, 0, 13, 9, 0, 0);
  EXPECT_EQ(Bytes(one), Bytes(want));
  EXPECT_NE(Bytes(one), Bytes(blur));
  CtwBBI two = Flat(13, 9, 0);
  f.EfectMax(two, src, 2.0f, true);
  EXPECT_EQ(Bytes(two), Bytes(want));
  CtwBBI lo = src, lowant = blur;
  f.EfectMin(lo, lo, 2.0f);
  Tolvo().BBIBltMin(lowant.GetBBIHandle(), src.GetBBIHandle(), 0, 0, 13, 9, 0, 0);
  EXPECT_EQ(Bytes(lo), Bytes(lowant));
}

TEST(CtwBBIFunctionEffects, ExactRatioResizing) {
  CtwBBIFunction f;
  struct Case {
    char axis;  // 'X', 'Y' or 'B' (both)
    int32_t w, h, add, div, nw, nh;
  };
  for (const Case& c : {Case{'X', 101, 3, 1, 2, 50, 3}, Case{'X', 10, 3, 3, 2, 15, 3},
                        Case{'Y', 4, 101, 1, 2, 4, 50}, Case{'Y', 4, 10, 5, 2, 4, 25},
                        Case{'B', 10, 8, 1, 2, 5, 4}, Case{'B', 5, 3, 3, 1, 15, 9},
                        Case{'X', 7, 7, 3, 3, 7, 7}, Case{'X', 7, 7, 1, 0, 7, 7},
                        Case{'B', 7, 7, 0, 2, 7, 7}, Case{'Y', 7, 7, 200, 100, 7, 7},
                        Case{'B', 7, 7, -1, 2, 7, 7}}) {
    SCOPED_TRACE(testing::Message() << c.axis << " " << c.w << "x" << c.h << " " << c.add << "/"
                                    << c.div);
    CtwBBI im = Flat(c.w, c.h, static_cast<int32_t>(0xFF336699u));
    if (c.axis == 'X') f.EfectScaleX(im, c.add, c.div);
    if (c.axis == 'Y') f.EfectScaleY(im, c.add, c.div);
    if (c.axis == 'B') f.EfectScale(im, c.add, c.div);
    EXPECT_EQ(im.Width(), c.nw);
    EXPECT_EQ(im.Height(), c.nh);
    // A flat image stays flat at every size.
    EXPECT_EQ(Px(im, 0, 0), 0xFF336699u);
    EXPECT_EQ(Px(im, c.nw - 1, c.nh - 1), 0xFF336699u);
  }
  // Area averaging: two columns become their mean.
  CtwBBI pair = Flat(2, 1, 0);
  pair.dwSetPixel(1, 0, static_cast<int32_t>(0xFEFEFEFEu));
  f.EfectScaleX(pair, 1, 2);
  ASSERT_EQ(pair.Width(), 1);
  EXPECT_EQ(Px(pair, 0, 0), 0x7F7F7F7Fu);
  // A new size past the image limits leaves the image alone.
  CtwBBI wide = Flat(4100, 1, 1);
  f.EfectScaleX(wide, 2, 1);
  EXPECT_EQ(wide.Width(), 4100);
  CtwBBI both = Flat(4100, 1, 1);
  f.EfectScale(both, 2, 1);
  EXPECT_EQ(both.Width(), 4100);
}

TEST(CtwBBIFunctionEffects, LinearAverageChoosesItsPath) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  const CtwBBI src = Noise(64, 48, 4);
  CtwBBI half = Flat(32, 24, 0);
  rec.Clear();
  f.BBILinearAverage(half, src);
  EXPECT_TRUE(Called(rec, "BBIBltUScale"));
  EXPECT_TRUE(Called(rec, "BBIBltVScale"));
  EXPECT_FALSE(Called(rec, "BBIExpandBlt"));
  ASSERT_EQ(half.Width(), 32);
  ASSERT_EQ(half.Height(), 24);
  // Each pixel the mean of its 2 x 2 block, as the half-size copy gives it.
  CtwBBI want = Flat(32, 24, 0);
  Tolvo().BBIBltHalfSize(want.GetBBIHandle(), src.GetBBIHandle(), 0, 0, 32, 24, 0, 0);
  int32_t off = 0;
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      uint8_t a[4], b[4];
      half.GetPixel(x, y, a[0], a[1], a[2], a[3]);
      want.GetPixel(x, y, b[0], b[1], b[2], b[3]);
      for (int k = 0; k < 4; ++k) off = std::max(off, std::abs(a[k] - b[k]));
    }
  EXPECT_LE(off, 1);

  // 1000 to 999: the reduced ratio 999/1000 is beyond 128.
  const CtwBBI big = Flat(1000, 2, 5);
  CtwBBI odd = Flat(999, 1, 0);
  rec.Clear();
  f.BBILinearAverage(odd, big);
  EXPECT_EQ(rec.Only("BBIExpandBlt").args,
            Args(H(odd), H(big), 0, 0, 999, 1, 0, 0, 1000, 2, 1.0f));
  EXPECT_EQ(Px(odd, 998, 0), 5u);
}

// The area average as its plain steps: a copy of the source scaled
// across by EfectScaleX, then down by EfectScaleY.
void PlainLinearAverage(CtwBBIFunction& f, CtwBBI& Dst, const CtwBBI& Src) {
  const int32_t dw = Dst.Width(), dh = Dst.Height(), sw = Src.Width(), sh = Src.Height();
  const int32_t a = std::gcd(dw, sw), b = std::gcd(dh, sh);
  if (sw / a > 128 || dw / a > 128 || sh / b > 128 || dh / b > 128) {
    f.BBIExpandBlt(Dst, Src);
    return;
  }
  Dst.CreateBBICopy(Src);
  f.EfectScaleX(Dst, dw / a, sw / a);
  f.EfectScaleY(Dst, dh / b, sh / b);
}

// Random pixels with some extra columns after each row.
CtwBBI NoiseWithExtra(int32_t w, int32_t h, int32_t extra, std::mt19937& rng) {
  CtwBBI im;
  im.CreateBBI(w, h, extra);
  auto* px = reinterpret_cast<uint32_t*>(im.GetBBIHandle() + im.GetBBIPict());
  for (size_t i = 0; i < (im.Block().size() - static_cast<size_t>(im.GetBBIPict())) / 4; ++i) px[i] = rng();
  return im;
}

TEST(CtwBBIFunctionEffects, LinearAverageMatchesItsPlainSteps) {
  CtwBBIFunction f;
  // Both axes up, both down, one up and one down, one axis unchanged,
  // odd sizes, ratios near the limit of 128, and unchanged sizes.
  struct Case {
    int32_t sw, sh, dw, dh;
  };
  const Case cases[] = {{7, 5, 14, 10},   {8, 6, 3, 2},    {9, 4, 12, 3},   {12, 3, 9, 4},
                        {5, 7, 5, 21},    {33, 9, 11, 9},  {3, 2, 384, 5},  {257, 3, 2, 3},
                        {31, 17, 62, 51}, {1, 1, 127, 1},  {13, 11, 13, 11}, {6, 6, 4, 9},
                        {128, 2, 1, 256}, {101, 3, 100, 3}};
  for (uint32_t i = 0; i < std::size(cases) * 4; ++i) {
    const Case& c = cases[i % std::size(cases)];
    auto rng = test::TestRng(700 + i);
    const int32_t src_extra = static_cast<int32_t>(rng() % 3), dst_extra = i % 4 == 1 ? 2 : 0;
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh
                                    << " extra " << src_extra << "/" << dst_extra);
    const CtwBBI src = NoiseWithExtra(c.sw, c.sh, src_extra, rng);
    // The target holds old pixels, which must not show through.
    CtwBBI got = NoiseWithExtra(c.dw, c.dh, dst_extra, rng);
    CtwBBI want = got;
    f.BBILinearAverage(got, src);
    PlainLinearAverage(f, want, src);
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    ASSERT_TRUE(Bytes(got) == Bytes(want));
  }
  // The image as its own source: unchanged.
  CtwBBI self = Noise(6, 5, 710);
  const BBIBlock before = Bytes(self);
  f.BBILinearAverage(self, self);
  EXPECT_TRUE(Bytes(self) == before);
}

}  // namespace
}  // namespace tw
