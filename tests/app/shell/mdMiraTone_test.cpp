// The pattern tones: the first tone's dot sizes, the stroke count of the
// curling tones, that every tone only writes black or white from its
// random draws, whatever the image held, and what each tone leaves on a
// fixed run of draws.
#include "shell/mdMiraTone.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "support/test_seed.h"

namespace tw {
namespace {

// A fixed run of draws spread evenly over [0, 1) (steps of the golden
// ratio), the same for every test seed.
struct PinnedRandom final : RandomSource {
  float Next() override {
    ++draws;
    const uint32_t v = static_cast<uint32_t>(draws) * 0x9E3779B9u;
    return static_cast<float>(v >> 8) * (1.0f / 16777216.0f);
  }
  void Seed(uint32_t) override { draws = 0; }
  int64_t draws = 0;
};

// A seeded source that counts its draws.
struct CountingRandom final : RandomSource {
  explicit CountingRandom(uint32_t seed) : rng(seed) {}
  float Next() override {
    ++draws;
    return static_cast<float>(rng() >> 8) * (1.0f / 16777216.0f);
  }
  void Seed(uint32_t seed) override { rng.seed(seed); }
  std::mt19937 rng;
  int64_t draws = 0;
};

CtwBBI Filled(int32_t w, int32_t h, int32_t color) {
  CtwBBI im;
  im.CreateBBI(w, h, 0);
  im.ChooseColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF, (color >> 24) & 0xFF);
  return im;
}

using Tone = std::function<void(CtwBBI&, RandomSource&)>;
const std::vector<Tone>& Tones() {
  static const std::vector<Tone> tones = {
      [](CtwBBI& im, RandomSource&) { mdMiraTone::DrawTone1(im, BBIFunction()); },
      [](CtwBBI& im, RandomSource& r) { mdMiraTone::DrawTone2(im, BBIFunction(), r); },
      [](CtwBBI& im, RandomSource& r) { mdMiraTone::DrawTone3(im, BBIFunction(), r); },
      [](CtwBBI& im, RandomSource& r) { mdMiraTone::DrawTone4(im, BBIFunction(), r); },
      [](CtwBBI& im, RandomSource& r) { mdMiraTone::DrawTone5(im, BBIFunction(), r); },
  };
  return tones;
}

TEST(MiraToneTest, ToneOneOnThirteenSquareDrawsOneDotOfRadiusOne) {
  CtwBBI image = Filled(13, 13, 0x12345678);
  CountingRandom rnd(1);
  mdMiraTone::DrawTone1(image, BBIFunction());
  CtwBBI want = Filled(13, 13, 0x12345678);
  BBIFunction().dwDrawCircle(want, -1, -1, 1, 1, 0, 0);
  int32_t black = 0;
  for (int32_t y = 0; y < 13; ++y)
    for (int32_t x = 0; x < 13; ++x) {
      EXPECT_EQ(image.dwGetPixel(x, y), want.dwGetPixel(x, y)) << x << "," << y;
      black += image.dwGetPixel(x, y) == 0;
    }
  EXPECT_GT(black, 0);
  EXPECT_EQ(rnd.draws, 0);
}

TEST(MiraToneTest, CurlingTonesDrawOneStrokePerAreaShareAndOneMore) {
  const struct {
    int32_t tone, w, h, strokes;
  } cases[] = {{3, 100, 100, 1}, {3, 100, 101, 2}, {3, 1, 1, 1},
               {4, 250, 100, 1}, {4, 250, 101, 2}};
  for (const auto& c : cases) {
    CtwBBI image = Filled(c.w, c.h, 0x00808080);
    CountingRandom rnd(test::SeedFor(4));
    Tones()[static_cast<size_t>(c.tone)](image, rnd);
    EXPECT_EQ(rnd.draws, 4 * c.strokes) << c.tone + 1 << " " << c.w << "x" << c.h;
  }
}

// White goes through the library's graded line and circle, whose float
// weights may leave 0xFE in every byte: tones 3 and 5.
bool IsWhite(size_t tone, int32_t pixel) {
  return pixel == -1 || ((tone == 2 || tone == 4) && static_cast<uint32_t>(pixel) == 0xFEFEFEFEu);
}

// Two images of different content, one seed: the same pixels become the
// same black or white, and nothing else changes. Whether a random curling
// stroke crosses the image at all depends on the draws, so how much of
// each colour shows is checked on the pinned draws below.
TEST(MiraToneTest, TonesOnlyWriteBlackOrWhiteAndNeverReadTheImage) {
  for (size_t t = 0; t < Tones().size(); ++t) {
    const int32_t fillA = 0x12345678, fillB = 0x5A5A5A5A;
    CtwBBI a = Filled(90, 70, fillA), b = Filled(90, 70, fillB);
    CountingRandom ra(test::SeedFor(10 + static_cast<uint32_t>(t)));
    CountingRandom rb(test::SeedFor(10 + static_cast<uint32_t>(t)));
    Tones()[t](a, ra);
    Tones()[t](b, rb);
    for (int32_t y = 0; y < 70; ++y)
      for (int32_t x = 0; x < 90; ++x) {
        const int32_t pa = a.dwGetPixel(x, y), pb = b.dwGetPixel(x, y);
        const bool wroteA = pa != fillA, wroteB = pb != fillB;
        ASSERT_EQ(wroteA, wroteB) << "tone " << t + 1 << " at " << x << "," << y;
        if (!wroteA) continue;
        ASSERT_EQ(pa, pb) << "tone " << t + 1 << " at " << x << "," << y;
        ASSERT_TRUE(pa == 0 || IsWhite(t, pa)) << "tone " << t + 1 << " wrote " << pa << " at " << x << "," << y;
      }
    EXPECT_EQ(ra.draws, rb.draws) << "tone " << t + 1;
  }
}

// On the pinned draws every tone leaves black dots, and only the two tones
// with white strokes leave white.
TEST(MiraToneTest, EveryToneLeavesItsColoursOnPinnedDraws) {
  for (size_t t = 0; t < Tones().size(); ++t) {
    const int32_t fill = 0x00808080;
    CtwBBI image = Filled(90, 70, fill);
    PinnedRandom rnd;
    Tones()[t](image, rnd);
    int32_t black = 0, white = 0;
    for (int32_t y = 0; y < 70; ++y)
      for (int32_t x = 0; x < 90; ++x) {
        const int32_t p = image.dwGetPixel(x, y);
        black += p == 0;
        white += IsWhite(t, p);
      }
    EXPECT_GT(black, 0) << "tone " << t + 1;
    if (t == 2 || t == 4) {
      EXPECT_GT(white, 0) << "tone " << t + 1;
    } else {
      EXPECT_EQ(white, 0) << "tone " << t + 1;
    }
  }
}

}  // namespace
}  // namespace tw
