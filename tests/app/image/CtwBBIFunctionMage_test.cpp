// Parametric colour filter: the stages each value switches on (through the
// recording fake), the numbers the stages derive from the values, results
// that follow from the stages' meaning, and the arrays and images it
// refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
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
using test::Px;

using test::Arg;
using test::Args;
using test::RasterRecorder;

// Hands out a fresh copy of the default array, the neutral base that With and AllActive change.
// The vector can start empty because the call sets its length to 100 itself.
std::vector<float> Defaults() {
  std::vector<float> v;
  CtwBBIFunction::MageGetDefaultValue(v);
  return v;
}

// Changes one value and leaves the rest neutral, so whatever a run shows beyond the levels and the
// copy back comes from value k. The index is not checked, so k must stay below 100.
std::vector<float> With(size_t k, float value) {
  std::vector<float> v = Defaults();
  v[k] = value;
  return v;
}

// The calls of one named export, in order.
std::vector<test::RasterCall> CallsOf(const RasterRecorder& rec, const std::string& name) {
  // The calls are copied out, so the result stays usable after the recorder is cleared or records
  // more.
  std::vector<test::RasterCall> out;
  for (const auto& c : rec.calls)
    if (c.name == name) out.push_back(c);
  return out;
}

float F(const Arg& a) { return std::get<float>(a); }
int32_t I(const Arg& a) { return std::get<int32_t>(a); }

// Mage through the recorder on an image of w x h.
struct MageRun {
  // The order of the members matters: f is built from the address of rec.hooks, so rec has to be
  // constructed before it and destroyed after it.
  RasterRecorder rec;
  CtwBBIFunction f{&rec.hooks};
  CtwBBI im;
  // Noise with stream 7 is repeatable, which lets a test build the unfiltered image again for
  // comparison. Clearing the recorder just before Mage makes calls[0] the first call of the filter
  // itself.
  MageRun(const std::vector<float>& v, int32_t w = 20, int32_t h = 12) : im(Noise(w, h, 7)) {
    rec.Clear();
    f.Mage(im, v);
  }
};

// The vector starts with three nines to show that old contents are replaced, not kept or appended
// to.
TEST(CtwBBIFunctionMage, DefaultValues) {
  std::vector<float> v = {9, 9, 9};
  CtwBBIFunction::MageGetDefaultValue(v);
  ASSERT_EQ(v.size(), 100u);
  for (size_t k = 0; k < v.size(); ++k) {
    const bool half = k == 0 || k == 10 || k == 21;
    const bool one = k == 4 || k == 5 || k == 6 || k == 13;
    EXPECT_EQ(v[k], half ? 0.5f : one ? 1.0f : 0.0f) << "index " << k;
  }
}

TEST(CtwBBIFunctionMage, DefaultsRunOnlyTheLevelsAndTheCopyBack) {
  MageRun r(Defaults());
  ASSERT_EQ(r.rec.Names(), (std::vector<std::string>{"BBIExpandChooseBlt", "BBIBlt"}));
  // Layout of the arguments as these tests use it: 0 and 1 are the target and source images, 2 to
  // 5 the target rectangle, 6 to 9 the source rectangle, 10 the weight, 11 the saturation, 12 and
  // 13 the lower and upper cuts.
  const auto& levels = r.rec.calls[0].args;
  const void* handle = r.im.GetBBIHandle();
  EXPECT_NE(std::get<const void*>(levels[0]), handle);  // into the work image
  EXPECT_EQ(std::get<const void*>(levels[1]), handle);  // from the unfiltered image
  const std::vector<Arg> rest(levels.begin() + 2, levels.end());
  EXPECT_EQ(rest, Args(0, 0, 20, 12, 0, 0, 20, 12, 1.0f, 1.0f, 0, 0xFFFFFF, 0, -1, 0, 0, 0, 0, 0, 0));
  // The image is written by the closing copy. Until then it has to keep its unfiltered pixels,
  // because later stages read them again.
  EXPECT_EQ(std::get<const void*>(r.rec.calls[1].args[0]), handle);
  // Neutral levels change nothing.
  const CtwBBI before = Noise(20, 12, 7);
  EXPECT_EQ(Bytes(r.im), Bytes(before));
}

// The factor has three ranges. Up to 0.499 it is v0 / 0.499, between 0.499 and 0.501 it is exactly
// 1, and from 0.501 it is the square of v0 / 0.501. So 0.25 gives about 0.501 and 1 gives about
// 3.984.
TEST(CtwBBIFunctionMage, SaturationFactor) {
  struct Case {
    float v0;
    double s;
  };
  const double up = 1.996007984 * 1.996007984;
  for (const Case& c : {Case{0.0f, 0.0}, Case{1.0f, up}, Case{0.5f, 1.0}, Case{0.4995f, 1.0},
                        Case{0.499f, 0.499f * 2.004008016}, Case{0.25f, 0.25 * 2.004008016},
                        Case{0.501f, (0.501f * 1.996007984) * (0.501f * 1.996007984)}}) {
    SCOPED_TRACE(c.v0);
    MageRun r(With(0, c.v0));
    ASSERT_EQ(r.rec.Names().size(), 2u);
    // The expected product is worked out in double and narrowed once at the end. The comparison is
    // exact, so rounding an intermediate value to float could change the last bit.
    EXPECT_EQ(F(r.rec.calls[0].args[11]), static_cast<float>(c.s));
  }
  EXPECT_NEAR(up, 3.984, 0.001);
  // Saturation 0: every colour becomes the grey of its channels' sum.
  CtwBBIFunction f;
  CtwBBI im = Noise(9, 5, 8);
  const CtwBBI src = im;
  f.Mage(im, With(0, 0.0f));
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 9; ++x) {
      const uint32_t p = Px(src, x, y);
      // 341 / 1024 stands in for a third and the shift truncates, so white gives 765 x 341 >> 10 =
      // 254, not 255. An exact division by 3 would not match.
      const uint32_t g = ((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF)) * 341 >> 10;
      EXPECT_EQ(Px(im, x, y), (p & 0xFF000000u) | g * 0x010101u) << "at " << x << ", " << y;
    }
  }
}

// For the lower cut the stronger value is the larger one: max(0.2, 0.3) = 0.3 gives 76 = 0x4C,
// while 0.2 gives 51 = 0x33. For the upper cut it is the smaller one: min(0.8, 0.7) = 0.7 gives
// 178 = 0xB2, and 0.8 gives 204 = 0xCC.
TEST(CtwBBIFunctionMage, InputLevels) {
  // Each cut is the stronger of the common and the channel's own value;
  // factors become bytes by truncation (0.3 x 255 = 76.5 -> 76).
  std::vector<float> v = Defaults();
  v[12] = 0.2f;
  v[1] = 0.1f, v[2] = 0.3f, v[3] = 0.0f;
  v[13] = 0.8f;
  v[4] = 0.9f, v[5] = 0.7f, v[6] = 1.0f;
  MageRun r(v);
  ASSERT_EQ(r.rec.Names().size(), 2u);
  EXPECT_EQ(I(r.rec.calls[0].args[12]), 0x00334C33);
  EXPECT_EQ(I(r.rec.calls[0].args[13]), 0x00CCB2CC);
}

TEST(CtwBBIFunctionMage, Brightness) {
  struct Case {
    float v10;
    const char* blit;  // nullptr: no stage
    int32_t grey;
  };
  for (const Case& c : {Case{0.0f, "BBIBltSub", 255}, Case{1.0f, "BBIBltAdd", 255},
                        Case{0.49f, "BBIBltSub", 5}, Case{0.51f, "BBIBltAdd", 5},
                        Case{0.25f, "BBIBltSub", 128}, Case{0.495f, nullptr, 0},
                        Case{0.505f, nullptr, 0}}) {
    SCOPED_TRACE(c.v10);
    MageRun r(With(10, c.v10));
    if (c.blit == nullptr) {
      EXPECT_EQ(r.rec.Names().size(), 2u);
      continue;
    }
    ASSERT_EQ(r.rec.Names(),
              (std::vector<std::string>{"BBIExpandChooseBlt", "BBIClear", c.blit, "BBIBlt"}));
    const auto& clear = r.rec.calls[1].args;
    // The first argument, the image being filled, is skipped. The alpha of the fill is 0, so
    // adding or subtracting it leaves the alpha of the picture as it was.
    EXPECT_EQ(std::vector<Arg>(clear.begin() + 1, clear.end()), Args(c.grey, c.grey, c.grey, 0));
  }
  // To black or white, alpha kept.
  for (const float v10 : {0.0f, 1.0f}) {
    CtwBBIFunction f;
    CtwBBI im = Noise(7, 6, 9);
    const CtwBBI src = im;
    f.Mage(im, With(10, v10));
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 7; ++x)
        EXPECT_EQ(Px(im, x, y), (Px(src, x, y) & 0xFF000000u) | (v10 > 0 ? 0xFFFFFFu : 0u));
  }
}

// The expected weights follow from v21 - 0.5, wrapped into 0 to 1, less the whole steps of 0.33,
// times 3.1. For 0.2 this is -0.3, wrapped to 0.7, less 0.66 = 0.04, giving 0.124. For 1.0 it is
// 0.5 less 0.33 = 0.17, giving 0.527.
TEST(CtwBBIFunctionMage, HueTurn) {
  struct Case {
    float v21;
    std::vector<std::vector<Arg>> chooses;  // channel arguments of each choice
    // Set where one side of the blend is a plain copy instead of a second channel choice; it shows
    // up as one more BBIBlt.
    bool copy_first;
    double b;
  };
  // The three values reorder the colour channels, and the closing 3 leaves the fourth channel in
  // its place.
  const auto Turn = [](int32_t r, int32_t g, int32_t b) { return Args(r, g, b, 3); };
  const Case cases[] = {
      {0.0f, {Turn(2, 0, 1), Turn(1, 2, 0)}, false, 0.527},
      {1.0f, {Turn(2, 0, 1), Turn(1, 2, 0)}, false, 0.527},
      {0.75f, {Turn(1, 2, 0)}, false, 0.775},
      {0.83f, {Turn(1, 2, 0)}, false, 1.023},  // J about 0.33: opacity above 1
      {0.2f, {Turn(2, 0, 1)}, true, 0.124},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v21);
    MageRun r(With(21, c.v21));
    const auto chooses = CallsOf(r.rec, "BBIChooseRGBA");
    ASSERT_EQ(chooses.size(), c.chooses.size());
    for (size_t i = 0; i < chooses.size(); ++i) {
      EXPECT_EQ(std::vector<Arg>(chooses[i].args.begin() + 2, chooses[i].args.end()), c.chooses[i]);
    }
    const auto blits = CallsOf(r.rec, "BBIBlt");
    EXPECT_EQ(blits.size(), c.copy_first ? 2u : 1u);  // and the final copy back
    const auto flips = CallsOf(r.rec, "BBIFlip");
    ASSERT_EQ(flips.size(), 1u);
    EXPECT_NEAR(F(flips[0].args.back()), c.b, 0.001);
  }
  // 0 and 1 give the same J and the same pixels.
  CtwBBIFunction f;
  CtwBBI a = Noise(8, 8, 10), b = a;
  f.Mage(a, With(21, 0.0f));
  f.Mage(b, With(21, 1.0f));
  EXPECT_EQ(Bytes(a), Bytes(b));
  // Noise is built again because both images were filtered in place. Without this check, a hue
  // stage that did nothing would pass the comparison above.
  EXPECT_NE(Bytes(a), Bytes(Noise(8, 8, 10)));
}

// The length is the square of the value times the width / 15, rounded. Value 0.1 at width 60 gives
// 0.01 x 4 = 0.04, so 0.
TEST(CtwBBIFunctionMage, BlurRadiiFollowTheWidth) {
  struct Case {
    size_t k;
    float value;
    int32_t w, h;
    // 0 and -1 differ: with 0 the stage still runs but copies instead of blurring, with -1 that
    // direction is not part of the stage.
    int32_t u, v;  // lengths; -1 for no such blur
  };
  const Case cases[] = {
      {7, 0.5f, 60, 9, 1, -1},    // 0.25 x 60 / 15 = 1
      {8, 1.0f, 30, 90, -1, 2},   // from the width, not the height
      {14, 1.0f, 45, 4, 3, 3},    // both ways
      {7, 0.1f, 60, 9, 0, -1},    // rounds to 0: copies
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.k << " = " << c.value);
    MageRun r(With(c.k, c.value), c.w, c.h);
    const auto us = CallsOf(r.rec, "BBIBltUBlur");
    const auto vs = CallsOf(r.rec, "BBIBltVBlur");
    if (c.u > 0) {
      // A blur is made of two passes in its direction, both of the same length.
      ASSERT_EQ(us.size(), 2u);
      for (const auto& u : us) EXPECT_EQ(I(u.args.back()), c.u);
    } else {
      EXPECT_TRUE(us.empty());
    }
    if (c.v > 0) {
      ASSERT_EQ(vs.size(), 2u);
      for (const auto& v : vs) EXPECT_EQ(I(v.args.back()), c.v);
    } else {
      EXPECT_TRUE(vs.empty());
    }
    // A length of 0 is two plain copies besides the final one.
    if (c.u == 0) {
      EXPECT_EQ(CallsOf(r.rec, "BBIBlt").size(), 3u);
    }
  }
}

// The strength goes from c to c / 1.1 - 0.05 after each pass, and passes go on while it is above
// 0. From 0.05 the next value is about -0.005, so there is one pass; from 1.0 the eleventh pass
// still has about 0.048 and the next value is negative.
TEST(CtwBBIFunctionMage, BloomPasses) {
  struct Case {
    float v9;
    size_t passes;
  };
  for (const Case& c : {Case{0.05f, 1}, Case{1.0f, 11}, Case{0.5f, 7}, Case{0.0f, 0}}) {
    SCOPED_TRACE(c.v9);
    MageRun r(With(9, c.v9), 64, 48);
    auto blits = CallsOf(r.rec, "BBIExpandChooseBlt");
    ASSERT_EQ(blits.size(), c.passes + 1);
    blits.erase(blits.begin());  // the levels
    // Kept as a float and narrowed after every step, since the weights are compared exactly and a
    // running double would drift from them.
    float c9 = c.v9;
    // An eighth of 64 x 48 is 8 x 6, so the target is 72 x 54, and half of that growth puts its
    // corner at (-4, -3).
    for (const auto& b : blits) {
      // Enlarged by an eighth about the centre, whole source, fading.
      EXPECT_EQ(std::vector<Arg>(b.args.begin() + 2, b.args.begin() + 10),
                Args(-4, -3, 72, 54, 0, 0, 64, 48));
      EXPECT_EQ(F(b.args[10]), static_cast<float>(c9 / 3.0));
      EXPECT_EQ(std::vector<Arg>(b.args.begin() + 11, b.args.end()),
                Args(1.0f, 0, 0xFFFFFF, 0, -1, 0, 0, 0, 0, 0, 0));
      c9 = static_cast<float>(c9 / 1.1 - 0.05);
    }
    if (c.v9 == 0.05f) {
      EXPECT_NEAR(F(blits[0].args[10]), 1.0 / 60, 1e-7);
    }
    if (c.v9 == 1.0f) {
      EXPECT_NEAR(F(blits[1].args[10]), 0.286, 0.001);
    }
  }
}

TEST(CtwBBIFunctionMage, MosaicCells) {
  {  // One cell: the whole image, grown by one, blurred by 50.
    MageRun r(With(19, 1.0f), 30, 20);
    const auto us = CallsOf(r.rec, "BBIBltUBlur");
    const auto vs = CallsOf(r.rec, "BBIBltVBlur");
    ASSERT_EQ(us.size(), 1u);
    ASSERT_EQ(vs.size(), 1u);
    EXPECT_EQ(std::vector<Arg>(us[0].args.begin() + 2, us[0].args.end()),
              Args(0, 0, 31, 21, 0, 0, 50));
    // The handles are compared too, so the vertical blur has to work on the same images as the
    // horizontal one.
    EXPECT_EQ(vs[0].args, us[0].args);
  }
  {  // round(49.02) = 49 cells per side, blurred by 1.
    MageRun r(With(19, 0.02f), 98, 49);
    const auto us = CallsOf(r.rec, "BBIBltUBlur");
    // Cells are visited row by row, so index 49 + 3 below is the fourth cell of the second row.
    // Its size is 98 / 49 + 1 = 3 by 49 / 49 + 1 = 2, which makes neighbours overlap by a pixel.
    ASSERT_EQ(us.size(), 49u * 49u);
    // Row 1, column 3: x = round(98 x 3 / 49) = 6, y = 1; cells 3 x 2.
    EXPECT_EQ(std::vector<Arg>(us[49 + 3].args.begin() + 2, us[49 + 3].args.end()),
              Args(6, 1, 3, 2, 6, 1, 1));
  }
}

TEST(CtwBBIFunctionMage, LaterStages) {
  struct Case {
    size_t k;
    float value;
    std::vector<std::string> middle;  // between the levels and the copy back
  };
  const Case cases[] = {
      {18, 0.5f, {"BBIClear", "BBIBltXor"}},
      {11, 0.3f, {"BBIExpandChooseBlt"}},
      {15, 0.4f, {"BBIBlt", "BBIBltMax", "BBIExpandChooseBlt"}},
      {16, 0.4f, {"BBIBlt", "BBIBltMin", "BBIExpandChooseBlt"}},
      {17, 0.4f, {"BBIBlt", "BBIBltXor", "BBIExpandChooseBlt"}},
      {20, 0.5f, {"BBIFlip"}},
      {20, 1.0f, {"BBIBlt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.k << " = " << c.value);
    MageRun r(With(c.k, c.value));
    std::vector<std::string> want = {"BBIExpandChooseBlt"};
    want.insert(want.end(), c.middle.begin(), c.middle.end());
    want.push_back("BBIBlt");
    ASSERT_EQ(r.rec.Names(), want);
    // The last call before the copy back, which is where the stage under test puts its result into
    // the work image.
    const auto& last = r.rec.calls[r.rec.calls.size() - 2].args;
    const void* unfiltered = r.im.GetBBIHandle();
    switch (c.k) {
      case 18:  // grey 127.5 -> 128
        EXPECT_EQ(std::vector<Arg>(r.rec.calls[1].args.begin() + 1, r.rec.calls[1].args.end()),
                  Args(128, 128, 128, 0));
        break;
      case 11:  // the unfiltered colour added
        EXPECT_EQ(std::get<const void*>(last[1]), unfiltered);
        EXPECT_EQ(std::vector<Arg>(last.begin() + 10, last.end()),
                  Args(0.3f, 1.0f, 0, 0xFFFFFF, 0, -1, 0, 0, 0, -1, 0, 0));
        break;
      case 15:
      case 16:
      case 17:  // compared with the unfiltered image; W keeps its alpha
        EXPECT_EQ(std::get<const void*>(r.rec.calls[2].args[1]), unfiltered);
        EXPECT_EQ(std::vector<Arg>(last.begin() + 10, last.end()),
                  Args(0.4f, 1.0f, 0, 0xFFFFFF, static_cast<int32_t>(0xFF000000u), -1, 0, 0, 0, 0,
                       0, 0));
        break;
      case 20:
        EXPECT_EQ(std::get<const void*>(last[1]), unfiltered);
        // At full strength the blend is replaced by a plain copy, which has no weight argument to
        // compare.
        if (c.value != 1.0f) {
          EXPECT_EQ(F(last.back()), c.value);
        }
        break;
      default: break;
    }
  }
}

// Sets the 22 leading values so that every stage has something to do and leaves the other 78 at
// their defaults. The blend back is 0.2, so the filtered result still shows.
std::vector<float> AllActive() {
  std::vector<float> v = Defaults();
  const float values[22] = {0.7f, 0.1f, 0.05f, 0.0f, 0.95f, 0.9f, 1.0f, 0.5f, 0.45f, 0.5f, 0.6f,
                            0.2f, 0.02f, 0.97f, 0.1f, 0.3f, 0.2f, 0.1f, 0.1f, 0.6f, 0.2f, 0.7f};
  std::copy(std::begin(values), std::end(values), v.begin());
  return v;
}

// The head and the tail of the sequence are checked apart because the mosaic in between alternates
// two names for every cell, and such pairs do not collapse.
TEST(CtwBBIFunctionMage, EveryStageInOrder) {
  MageRun r(AllActive(), 40, 30);
  std::vector<std::string> names = r.rec.Names();
  // Collapse runs of one name to follow the order of the stages.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  const std::vector<std::string> want = {
      "BBIExpandChooseBlt",                                           // levels
      "BBIClear", "BBIBltAdd",                                        // brightness
      "BBIChooseRGBA", "BBIFlip",                                     // hue
      "BBIBltUBlur", "BBIBltVBlur",                                   // blurs
      "BBIBlt", "BBIExpandChooseBlt", "BBIBlt", "BBIExpandChooseBlt",  // bloom ...
  };
  // Guards the iterator arithmetic below, which would run past the vector if fewer names were
  // recorded.
  ASSERT_GE(names.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + want.size()), want);
  const std::vector<std::string> tail = {
      "BBIClear", "BBIBltXor",                             // grey exclusive-or
      "BBIExpandChooseBlt",                                // screen
      "BBIBlt", "BBIBltMax", "BBIExpandChooseBlt",         // lighter
      "BBIBlt", "BBIBltMin", "BBIExpandChooseBlt",         // darker
      "BBIBlt", "BBIBltXor", "BBIExpandChooseBlt",         // difference
      "BBIFlip", "BBIBlt"};                                // blend back, copy back
  ASSERT_GE(names.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(names.end() - tail.size(), names.end()), tail);
  // Mosaic: alternating cell blurs between the bloom and the tail.
  EXPECT_EQ(CallsOf(r.rec, "BBIBltUBlur").size(), 2u + 21u * 21u);
}

TEST(CtwBBIFunctionMage, FullBlendBackRestoresTheImage) {
  std::vector<float> v = AllActive();
  v[20] = 1.0f;
  CtwBBIFunction f;
  CtwBBI im = Noise(33, 21, 11);
  f.Mage(im, v);
  EXPECT_EQ(Bytes(im), Bytes(Noise(33, 21, 11)));
  // The first run has restored the image, so this second run starts from the same pixels, now with
  // the blend back switched off.
  v[20] = 0.0f;
  f.Mage(im, v);
  EXPECT_NE(Bytes(im), Bytes(Noise(33, 21, 11)));
  EXPECT_EQ(im.Width(), 33);
  EXPECT_EQ(im.Height(), 21);
}

TEST(CtwBBIFunctionMage, KeptWorkImagesFollowEachCall) {
  // One object filtering images of changing sizes gives what a fresh
  // object gives.
  CtwBBIFunction kept;
  struct Size {
    int32_t w, h;
  };
  uint32_t stream = 20;
  // The sizes shrink, grow and return to an earlier one, and 3 x 40 and 40 x 3 hold equally many
  // pixels in different shapes, so a work image matched by pixel count alone would show up.
  for (const Size& s : {Size{20, 12}, Size{7, 9}, Size{20, 12}, Size{3, 40}, Size{40, 3}}) {
    SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
    CtwBBI a = Noise(s.w, s.h, stream), b = a;
    // A new stream for every size makes pixels left over from the previous image differ from the
    // current ones.
    ++stream;
    kept.Mage(a, AllActive());
    CtwBBIFunction fresh;
    fresh.Mage(b, AllActive());
    EXPECT_EQ(Bytes(a), Bytes(b));
  }
}

// Covers an array one value short of 22, values that are not finite, and finite ones whose derived
// numbers do not fit in an integer.
TEST(CtwBBIFunctionMage, RefusedArraysAndImagesChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<std::vector<float>> arrays = {
      {}, std::vector<float>(21, 0.0f), With(9, inf), With(0, nan), With(21, -inf),
      With(7, 1e30f),    // blur radius past 32 bits
      With(10, -1e30f),  // grey past 32 bits
  };
  for (const auto& v : arrays) {
    SCOPED_TRACE(v.size());
    RasterRecorder rec;
    CtwBBIFunction f(&rec.hooks);
    CtwBBI im = Noise(6, 5, 12);
    const BBIBlock before = Bytes(im);
    f.Mage(im, v);
    EXPECT_EQ(Bytes(im), before);
    // Stages may already have run on work images when a value is refused, so calls are allowed
    // here. What must not happen is a final copy into the image.
    EXPECT_TRUE(CallsOf(rec, "BBIBlt").empty() ||
                std::get<const void*>(CallsOf(rec, "BBIBlt").back().args[0]) != im.GetBBIHandle());
  }
  // Exactly 22 values are enough.
  CtwBBIFunction f;
  CtwBBI im = Noise(6, 5, 12);
  std::vector<float> v = With(10, 0.0f);
  v.resize(22);
  f.Mage(im, v);
  // Brightness 0 subtracts 255 from the colour channels, so black proves that the shortened array
  // was accepted and the filter ran.
  EXPECT_EQ(Px(im, 0, 0) & 0xFFFFFF, 0u);

  RasterRecorder rec;
  CtwBBIFunction g(&rec.hooks);
  CtwBBI none;
  none.SetBBI({});
  CtwBBI broken = Noise(4, 4, 13);
  BBIBlock b = Bytes(broken);
  const int16_t rows = 400;  // more rows than the block holds
  // Bytes 6 and 7 of the block hold the row count as a 16-bit number. Only the count is changed,
  // so the header now claims far more pixels than the 4 x 4 block has.
  std::memcpy(b.data() + 6, &rows, 2);
  broken.SetBBI(b);
  for (CtwBBI* bad : {&none, &broken}) {
    const BBIBlock before = Bytes(*bad);
    rec.Clear();
    g.Mage(*bad, AllActive());
    // Unlike a refused value, an unusable image has to be turned away before the first raster
    // call.
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(Bytes(*bad), before);
  }
}

}  // namespace
}  // namespace tw
