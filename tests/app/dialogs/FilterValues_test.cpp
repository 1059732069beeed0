/*
 * Tests the text form of the filter values. A value is written with a blank or a minus in front,
 * no zero before the point, no exponent and at most 7 significant digits, and a comma follows each
 * one in the full text. Reading holds each value within 0 to 1, fills missing parts with 0 and
 * takes the defaults for empty text only. Round trips over the defaults and over random arrays tie
 * the two directions together.
 */
#include "dialogs/FilterValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "support/test_seed.h"

namespace tw {
namespace {

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(FilterValuesTest, DefaultsWriteOneBlankValueAndCommaEach) {
  EXPECT_EQ(Narrow(SaveValues(DefaultFilterValues())),
            " .5, 0, 0, 0, 1, 1, 1, 0, 0, 0, .5, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, .5,");
}

TEST(FilterValuesTest, ValueTexts) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {1.0f, " 1"},
      {0.5f, " .5"},
      {37.0f / 101.0f, " .3663366"},
      {0.05f, " .05"},       // below 0.1: still without an exponent
      {1e-5f, " .00001"},
      {1e-7f, " .0000001"},
      {1.234567e-9f, " .000000001234567"},
      {0.1f, " .1"},
      {0.12345678f, " .1234568"},  // 7 significant digits, nearest
      {0.99999994f, " .9999999"},  // the float just below 1
      {2.5f, " 2.5"},
      {1234567.0f, " 1234567"},
      {123456789.0f, " 123456800"},
      {-0.25f, "-.25"},
  };
  for (const Case& k : cases) EXPECT_EQ(Narrow(FilterValueText(k.v)), k.text) << k.v;
}

TEST(FilterValuesTest, ReadingTexts) {
  const FilterValueArray d = DefaultFilterValues();
  FilterValueArray v = LoadValues(u"1,1");
  for (int i = 0; i < kFilterValueCount; ++i) EXPECT_EQ(v[i], i < 2 ? 1.0f : 0.0f) << i;
  // 2 is held at 1 and -1 at 0; the empty part after the last comma reads as 0.
  v = LoadValues(u"2,-1,");
  EXPECT_EQ(v[0], 1.0f);
  for (int i = 1; i < kFilterValueCount; ++i) EXPECT_EQ(v[i], 0.0f) << i;
  EXPECT_EQ(LoadValues(u""), d);
  EXPECT_EQ(LoadValues(SaveValues(d)), d);

  // One part in slot 0: what it reads as.
  struct Case {
    // Leading blanks and tabs are skipped and the longest numeric start of the part counts:
    // "5e-1e3" reads as 5e-1. A part without such a start gives 0, and a comma ends the part.
    const char16_t* part;
    float v;
  } cases[] = {
      {u" 5E-02", 0.05f},     {u"  .25xyz", 0.25f}, {u"1e", 1.0f},      {u"5e-1e3", 0.5f},
      {u"abc", 0.0f},         {u"nan", 0.0f},       {u"inf", 0.0f},     {u"1e999", 1.0f},
      {u"-1e999", 0.0f},      {u"1e-999", 0.0f},    {u"+.5", 0.5f},     {u".", 0.0f},
      {u"0.3,0.2", 0.3f},     {u"\t.75", 0.75f},    {u"2.5e-1", 0.25f}, {u"-.0", 0.0f},
      {u"&H1", 0.0f},         {u"０.５", 0.0f},      {u" 1 5", 1.0f},
  };
  for (const Case& k : cases) {
    const FilterValueArray r = LoadValues(k.part);
    EXPECT_EQ(r[0], k.v) << Narrow(k.part);
    // -0.0f compares equal to 0.0f, so the comparison above would let a negative zero through;
    // "-.0" and "-1e999" need this check of the sign.
    EXPECT_FALSE(std::signbit(r[0])) << Narrow(k.part);
  }

  // Parts past the 22nd are dropped, not run into the last value.
  std::u16string many;
  // Only the 22nd part is .25, so v[21] shows whether the last slot took its own part and nothing
  // from the eight after it.
  for (int i = 0; i < 30; ++i) many += i == 21 ? u".25," : u".5,";
  v = LoadValues(many);
  EXPECT_EQ(v[21], 0.25f);
  EXPECT_EQ(v[20], 0.5f);
}

TEST(FilterValuesTest, RandomValuesSurviveTheirText) {
  const uint32_t seed = test::RunSeed();
  std::mt19937 rng = test::TestRng(1);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-40, 0);
  for (int round = 0; round < 2000; ++round) {
    FilterValueArray v;
    // Odd rounds spread evenly over 0 to 1. Even rounds scale down by up to 2^-40, about 9e-13, to
    // reach the small values that need many zeros after the point.
    for (float& x : v) x = round % 2 ? unit(rng) : std::ldexp(unit(rng), exponent(rng));
    const std::u16string text = SaveValues(v);
    const FilterValueArray back = LoadValues(text);
    // Seven digits leave a relative error of up to 5e-7, and rounding to float adds about 6e-8,
    // which 6e-7 covers. The smallest denormal keeps the bound above zero for a value of 0.
    for (int i = 0; i < kFilterValueCount; ++i)
      ASSERT_LE(std::fabs(back[i] - v[i]), 6e-7f * v[i] + std::numeric_limits<float>::denorm_min())
          << "seed " << seed << " round " << round << " value " << v[i];
    // A value may move slightly on its first trip through text, but a second save must give the
    // same text, so repeated saving and loading does not drift.
    ASSERT_EQ(SaveValues(back), text) << "seed " << seed << " round " << round;
  }
}

}  // namespace
}  // namespace tw
