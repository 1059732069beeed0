/*
 * Pins down the numeric helpers of ApiMath: colours, rounding, clamps, random picks, angles, hit
 * tests, ring buffers and bounded counters. Most tests walk a table of inputs and expected
 * results, and many compare floats for exact equality, so even a change in where a value is
 * rounded shows up. Random results are made predictable by QueuedRandom, which takes the place of
 * the general generator while it lives. Errors are checked through ErrorNumber, which turns a
 * raised Error into its number.
 */
#include "util/ApiMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "platform/random_source.h"
#include "util/error.h"

namespace tw {
namespace {

using M = ApiMath;

// Returns 0 if f raises nothing, so a missing error shows up as a mismatch with the expected
// number. Exceptions of other types pass through and fail the test.
template <typename F>
int ErrorNumber(F f) {
  try {
    f();
  } catch (const Error& e) {
    return e.Number();
  }
  return 0;
}

// Hands out queued numbers in place of the general generator.
class QueuedRandom final : public RandomSource {
 public:
  // Installs itself for its whole lifetime and the destructor puts the default back. Two must not
  // overlap, since the end of either one would remove the other as well.
  explicit QueuedRandom(std::deque<float> values) : values_(std::move(values)) {
    SetGeneralRandom(this);
  }
  ~QueuedRandom() override { SetGeneralRandom(nullptr); }
  float Next() override {
    EXPECT_FALSE(values_.empty()) << "more draws than queued";
    // EXPECT_FALSE does not stop the test, and front() on an empty deque is undefined, so a
    // fallback number is needed.
    if (values_.empty()) return 0.0f;
    const float v = values_.front();
    values_.pop_front();
    return v;
  }
  // Ignored, so that seeding cannot disturb the queued numbers.
  void Seed(uint32_t) override {}

 private:
  std::deque<float> values_;
};

constexpr float kBelowOne = 0x1.fffffep-1f;  // largest float below 1

// ---- Colours, integers and clamps ----

TEST(ApiMathTest, ColorPicksAlongTheList) {
  const std::vector<int32_t> three = {0x0000FF, 0x00FF00, 0xFF0000};
  const std::vector<int32_t> two = {0x000000, 0xFFFFFF};
  const std::vector<int32_t> one = {0x123456};
  // NaN is false in every ordered comparison, so it passes through a clamp that only tests for too
  // small and too large. The expected result is the first colour.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The blend is spread over the gaps between colours. With three colours 0.25 * 2 = 0.5 falls in
  // the first gap with weight 128 of 256, and 255 * 128 / 256 cuts down to 127, which is 0x7F in
  // both channels.
  struct Case {
    const std::vector<int32_t>* colors;
    float blend;
    int32_t want;
  } cases[] = {
      {&three, 0.5f, 0x00FF00},  // k = 1, weight 0: the middle colour exactly
      {&three, 1.0f, 0xFF0000},  {&three, 2.5f, 0xFF0000},   // above 1 counts as 1
      {&three, -1.0f, 0x0000FF},                             // below 0 counts as 0
      {&three, nan, 0x0000FF},   {&three, 0.25f, 0x007F7F},  // half of blue and half of green
      {&three, 0.75f, 0x7F7F00}, {&two, 0.5f, 0x7F7F7F},
      {&two, 0.1f, 0x181818},  // weight trunc(0.1 * 256) = 25
      {&one, 0.7f, 0x123456},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(M::Math_Color(k.blend, *k.colors), k.want) << k.blend;
  }
  // An empty list gives 0 and no error.
  EXPECT_EQ(M::Math_Color(0.5f, std::vector<int32_t>{}), 0);
}

// Digits beyond the wanted place are cut off, not rounded, despite the name. Negative places cut
// before the decimal point: 1234.5 with -1 becomes 1230.
TEST(ApiMathTest, RoundTruncatesToDecimalPlaces) {
  struct Case {
    float n;
    int32_t places;
    float want;
  } cases[] = {
      {2.567f, 2, 2.56f}, {-2.567f, 2, -2.56f},  // toward zero
      {3.9f, 0, 3.0f},    {-3.9f, 0, -3.0f},    {1234.5f, -1, 1230.0f}, {0.0f, 5, 0.0f},
  };
  for (const Case& k : cases) EXPECT_EQ(M::Math_Round(k.n, k.places), k.want) << k.n;
  // The scaled value 1e338 is beyond double. In the next two lines the power of ten itself is out
  // of range, too large with 400 and too small with -400, and both report overflow as well.
  EXPECT_EQ(ErrorNumber([] { M::Math_Round(1e38f, 300); }), kErrOverflow);
  EXPECT_EQ(ErrorNumber([] { M::Math_Round(1.0f, 400); }), kErrOverflow);
  EXPECT_EQ(ErrorNumber([] { M::Math_Round(1.0f, -400); }), kErrOverflow);
}

// Each part is limited to 0..255 before packing, red in the highest byte: 300 becomes FF, -5
// becomes 00 and 128 is 80.
TEST(ApiMathTest, RgbClampsAndPacks) {
  EXPECT_EQ(M::Math_RGB(300, -5, 128), 0xFF0080);
  EXPECT_EQ(M::Math_RGB(0x12, 0x34, 0x56), 0x123456);
  EXPECT_EQ(M::Math_RGB(INT32_MIN, INT32_MAX, 255), 0x00FFFF);
}

// The outer two bytes trade places and the middle one stays, so flipping twice gives back a 24-bit
// colour.
TEST(ApiMathTest, FlipColorSwapsRedAndBlue) {
  EXPECT_EQ(M::Math_FlipColor(0x123456), 0x563412);
  EXPECT_EQ(M::Math_FlipColor(0), 0);
  EXPECT_EQ(M::Math_FlipColor(0xFFFFFF), 0xFFFFFF);
  EXPECT_EQ(M::Math_FlipColor(0x7F123456), 0x563412);                         // top byte dropped
  EXPECT_EQ(M::Math_FlipColor(static_cast<int32_t>(0xFF123456u)), 0x563412);  // sign bit too
}

// The lower limit is applied first and the upper one second, so with limits the wrong way round
// the upper one wins: 5 in 10..0 is raised to 10, then lowered to 0.
TEST(ApiMathTest, BoundClampsNumbersAndTexts) {
  struct Case {
    int32_t a, min, max, want;
  } cases[] = {{5, 0, 10, 5}, {-3, 0, 10, 0}, {12, 0, 10, 10}, {5, 10, 0, 0}, {-5, 10, 0, 0}};
  for (const Case& k : cases) {
    int32_t a = k.a;
    M::Math_Bound(a, k.min, k.max);
    EXPECT_EQ(a, k.want) << k.a << " in " << k.min << ".." << k.max;
  }
  float f = 2.5f;
  M::Math_Bound(f, 0.0f, 1.0f);
  EXPECT_EQ(f, 1.0f);
  // Texts compare without regard to letter case.
  const std::u16string lo = u"A", hi = u"C";
  // A text out of range takes the spelling of the limit, so "d" becomes "C". The text "c" equals
  // the limit "C" and keeps its own spelling.
  struct TextCase {
    std::u16string a, want;
  } texts[] = {{u"b", u"b"}, {u"d", u"C"}, {u"c", u"c"}, {u"", u"A"}};
  for (const TextCase& k : texts) {
    std::u16string a = k.a;
    M::Math_Bound(a, lo, hi);
    EXPECT_TRUE(a == k.want);
  }
}

// The result is floor(r * (Max - Min + 1)) + Min, so 0.5 in 1..6 gives floor(3) + 1 = 4. In the
// full range the largest draw gives 2^32 - 256 before Min is added, which is why the result stops
// 255 short of INT32_MAX.
TEST(ApiMathTest, RndMapsTheGeneralGeneratorOntoTheRange) {
  struct Case {
    float r;
    int32_t min, max, want;
  } cases[] = {
      {0.0f, 1, 6, 1},
      {0.5f, 1, 6, 4},
      {kBelowOne, 1, 6, 6},
      {0.5f, 10, 0, 5},  // Max below Min: floor(0.5 * -9) + 10
      {0.0f, -5, -5, -5},
      {kBelowOne, INT32_MIN, INT32_MAX, INT32_MAX - 255},  // range 2^32, no wrap
      {0.0f, INT32_MIN, INT32_MAX, INT32_MIN},
  };
  for (const Case& k : cases) {
    // One number is queued for each case, so a second draw by Math_Rnd would fail the test.
    QueuedRandom q({k.r});
    EXPECT_EQ(M::Math_Rnd(k.min, k.max), k.want) << k.r << " " << k.min << ".." << k.max;
  }
}

TEST(ApiMathTest, RndAnyPicksAnElement) {
  const std::vector<std::u16string> v = {u"a", u"b", u"c"};
  {
    // The index is the draw times the length, cut down: 0.7 * 3 = 2.1 picks index 2. The block
    // ends this queue before the next one is installed.
    QueuedRandom q({0.7f, 0.0f});
    EXPECT_EQ(M::Math_RndAny(v), u"c");
    EXPECT_EQ(M::Math_RndAny(v), u"a");
  }
  QueuedRandom q({0.3f});
  EXPECT_EQ(ErrorNumber([] { M::Math_RndAny(std::vector<int>{}); }), kErrSubscript);
}

TEST(ApiMathTest, DefaultGeneratorStaysBelowOne) {
  // Back to the built-in generator. If it ever returned exactly 1, Math_Rnd(0, 9) would give 10.
  SetGeneralRandom(nullptr);
  RandomizeFromClock();
  for (int i = 0; i < 10000; ++i) {
    const int32_t r = M::Math_Rnd(0, 9);
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 9);
  }
}

// The quotient is rounded down, not toward zero: -1 / 3 goes to -1, which leaves -1 + 3 = 2, and 7
// / -3 goes to -3, which leaves 7 - 9 = -2. The % operator and fmod would give -1 and 1 instead.
TEST(ApiMathTest, RemainderTakesTheSignOfTheDivisor) {
  struct Case {
    float n, div, want;
  } cases[] = {{-1, 3, 2}, {7, -3, -2}, {7, 3, 1}, {-7, -3, -1}, {5.5f, 2, 1.5f}, {6, 3, 0}};
  for (const Case& k : cases)
    EXPECT_EQ(M::Math_Remainder(k.n, k.div), k.want) << k.n << " " << k.div;
  EXPECT_EQ(ErrorNumber([] { M::Math_Remainder(5, 0); }), kErrDivisionByZero);
  EXPECT_EQ(ErrorNumber([] { M::Math_Remainder(0, 0); }), kErrDivisionByZero);
  // The quotient 1e60 does not fit a float, so this is an overflow although the divisor is not
  // zero.
  EXPECT_EQ(ErrorNumber([] { M::Math_Remainder(1e30f, 1e-30f); }), kErrOverflow);
}

// The pair 12, 8 goes to 8, 4 and then 4, 0, which gives 4. If either number is 0 the result is 0,
// not the other number. INT32_MIN % -1 needs care because the division behind it overflows and can
// stop the program.
TEST(ApiMathTest, MaxDivByEuclid) {
  struct Case {
    int32_t a, b, want;
  } cases[] = {
      {12, 8, 4}, {8, 12, 4}, {5, 0, 0},     {0, 5, 0},           {7, 1, 1}, {1, 9, 1},
      {9, 6, 3},  {17, 5, 1}, {100, 75, 25}, {INT32_MIN, -1, -1},  // no fault on the smallest value
  };
  for (const Case& k : cases) EXPECT_EQ(M::Math_MaxDiv(k.a, k.b), k.want) << k.a << " " << k.b;
}

TEST(ApiMathTest, ExtremesKeepTheFirstOfEqualElements) {
  const std::vector<int> n = {3, 7, 7, 1, 1};
  EXPECT_EQ(M::Math_Max(n), 7);
  EXPECT_EQ(M::Math_MaxIndex(n), 1);
  EXPECT_EQ(M::Math_Min(n), 1);
  EXPECT_EQ(M::Math_MinIndex(n), 3);
  const std::vector<int> none;
  EXPECT_FALSE(M::Math_Max(none).has_value());
  EXPECT_FALSE(M::Math_Min(none).has_value());
  // Index 0 is also what a hit on the first element gives, so a caller has to check for an empty
  // list itself.
  EXPECT_EQ(M::Math_MaxIndex(none), 0);
  EXPECT_EQ(M::Math_MinIndex(none), 0);
  // Texts ignore letter case: "C" and "c" are equal, the first one stays.
  const std::vector<std::u16string> t = {u"b", u"A", u"C", u"c", u"a"};
  EXPECT_EQ(M::Math_Max(t), u"C");
  EXPECT_EQ(M::Math_MaxIndex(t), 2);
  EXPECT_EQ(M::Math_Min(t), u"A");
  EXPECT_EQ(M::Math_MinIndex(t), 1);
}

// ---- Directions, distances and hit tests ----

TEST(ApiMathTest, ConstantsAreTheFloat32Values) {
  // Hex literals name one exact float, so a constant that is off by a single step fails here.
  EXPECT_EQ(M::kPi, 0x1.921fb4p+1f);
  EXPECT_LT(M::kPi, static_cast<float>(M_PI));  // one step below the nearest float
  EXPECT_EQ(M::kPiHalf, 0x1.921fb4p+0f);
  EXPECT_EQ(M::kPi3Half, 0x1.2d97c8p+2f);
  EXPECT_EQ(M::kTurn, 0x1.921fb4p+2f);
  EXPECT_EQ(M::kDegPerRad, 0x1.ca5dc8p+5f);
  EXPECT_EQ(M::kRadPerDeg, 0x1.1df45cp-6f);
}

// The y axis points down and angles run from 0 at the right through up at pi/2 to just under a
// full turn. No direction at all, 0,0, counts as 0.
TEST(ApiMathTest, HomingAnglesExactlyInFloat32) {
  struct Case {
    float x, y, want;
  } cases[] = {
      {1, 0, 0.0f},
      {0, 0, 0.0f},
      {0, -1, 0x1.921fb4p+0f},  // up: pi/2
      {-1, 0, 0x1.921fb4p+1f},  // pi
      {0, 1, 0x1.2d97c8p+2f},   // down: 3 pi / 2
      {1, 1, 0x1.5fdbbep+2f},   // 7 pi / 4
      {1, -2, 0x1.1b6e18p+0f},
      {-3, 4, 0x1.0468a8p+2f},
      {0.1f, -0.3f, 0x1.3fc176p+0f},
      {31, 18, 0x1.7074a2p+2f},  // the sum is rounded once, from double
      {45, -22, 0x1.d1a1eap-2f},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(M::homing(k.x, k.y), k.want) << k.x << "," << k.y;
    EXPECT_EQ(M::Math_HomingRadian(0, 0, k.x, k.y), k.want) << k.x << "," << k.y;
  }
  // Only the difference of the points matters: from 5,-2 to 6,-1 is 1,1, and from 5,-2 to 2,2 is
  // -3,4, both taken from the table above.
  EXPECT_EQ(M::Math_HomingRadian(5, -2, 6, -1), 0x1.5fdbbep+2f);  // from any start point
  EXPECT_EQ(M::Math_HomingRadian(5, -2, 2, 2), 0x1.0468a8p+2f);
}

// Same directions as in radians, converted afterwards, so up is 90 and down is 270. The last case
// goes 6 left and 2 down, a little past 180, at about 198.4.
TEST(ApiMathTest, HomingInDegrees) {
  struct Case {
    float x1, y1, x2, y2, want;
  } cases[] = {
      {0, 0, 0, 10, 270.0f},
      {0, 0, 0, -10, 90.0f},
      {0, 0, 10, 0, 0.0f},
      {0, 0, -10, 0, 180.0f},
      {0, 0, 10, 10, 315.0f},
      {0, 0, 10, -10, 0x1.67fffcp+5f},  // 45 less the float constants' error
      {5, 5, -1, 7, 0x1.8cdeb0p+7f},
  };
  for (const Case& k : cases)
    EXPECT_EQ(M::Math_Homing(k.x1, k.y1, k.x2, k.y2), k.want) << k.x2 << "," << k.y2;
}

// The result is the signed turn from one angle to the other, from -pi up to but not including pi.
// Going from 0 to 3 pi / 2 is shorter backwards: 3 pi / 2 - 2 pi is -pi / 2.
TEST(ApiMathTest, FanBringsTheTurnIntoHalfATurn) {
  struct Case {
    float from, to, want;
  } cases[] = {
      {0, M::kPi3Half, -0x1.921fb0p+0f},  // about -pi/2
      {M::kPi3Half, 0, 0x1.921fb0p+0f},
      {0, M::kPiHalf, M::kPiHalf},
      {0, M::kPi, -M::kPi},  // exactly pi turns the other way
      {M::kPi, 0, -M::kPi},
      {1, 1, 0},
  };
  for (const Case& k : cases)
    EXPECT_EQ(M::Math_Fan(k.from, k.to), k.want) << k.from << "->" << k.to;
}

// Callers must not expect exact zeros or halves: the sine of 180 degrees is about 2.3e-6, and that
// of 30 lies just below 0.5.
TEST(ApiMathTest, SinCosTakeDegrees) {
  EXPECT_EQ(M::Math_Sin(30), 0x1.ffffe8p-2f);
  EXPECT_EQ(M::Math_Cos(30), 0x1.bb67b6p-1f);
  EXPECT_EQ(M::Math_Sin(90), 1.0f);
  EXPECT_EQ(M::Math_Cos(180), -1.0f);
  EXPECT_EQ(M::Math_Sin(180), 0x1.34442ep-19f);  // the constant is not exact
  EXPECT_EQ(M::Math_Sin(0), 0.0f);
}

TEST(ApiMathTest, LengthRoundsTheDifferencesToFloat) {
  EXPECT_EQ(M::Math_Length(0, 0, 3, 4), 5.0f);
  EXPECT_EQ(M::Math_Length(3, 4, 0, 0), 5.0f);
  EXPECT_EQ(M::Math_Length(0.1f, 0.2f, 1.3f, -0.4f), 0x1.5775c4p+0f);
  // Float differences, squares and sum in double.
  EXPECT_EQ(M::Math_Length(7.125f, -0x1.a7592ep+9f, -4, 0x1.86c4a4p+9f), 0x1.971156p+10f);
  // The difference 2e30 still fits a float but its square 4e60 does not, so the squares have to be
  // taken in double.
  EXPECT_EQ(M::Math_Length(1e30f, 0, -1e30f, 0), 2e30f);  // squares beyond float range
}

// The first angle and speed are changed in place to hold the sum. Two vectors in the same
// direction just add their speeds, 2 + 3 = 5.
TEST(ApiMathTest, VectorAddSumsPolarVectors) {
  float angle = 0, speed = 1;
  M::Math_Vector_Add(angle, speed, M::kPiHalf, 1);  // right plus up
  EXPECT_EQ(angle, 0x1.921fb0p-1f);                 // about pi/4
  EXPECT_EQ(speed, 0x1.6a09e8p+0f);                 // about sqrt 2
  angle = M::kPi;
  speed = 2;
  M::Math_Vector_Add(angle, speed, M::kPi, 3);
  EXPECT_EQ(angle, M::kPi);
  EXPECT_EQ(speed, 5.0f);
}

// Maps the first argument from the range in the last two onto the range in the second and third:
// 0.3 in 0..1 onto 10..20 gives 13. A range of no width would divide by zero, so the mean (1 + 4)
// / 2 is returned.
TEST(ApiMathTest, LineInterpolates) {
  EXPECT_EQ(M::Math_Line(0.3f, 10, 20, 0, 1), 13.0f);
  EXPECT_EQ(M::Math_Line(2.5f, 1, 3, 1, 5), 1.75f);
  EXPECT_EQ(M::Math_Line(7, 1, 4, 2, 2), 2.5f);  // x1 = x2: the mean
}

TEST(ApiMathTest, IntersectionOfSegments) {
  // The result is 0 if the point lies on both segments, 1 if the lines meet outside at least one
  // of them, and 2 if there is no single meeting point. With 0 and 1 the point is written.
  struct Case {
    float a[4], b[4];
    int32_t want;
    float x, y;
  } cases[] = {
      {{0, 0, 2, 2}, {0, 2, 2, 0}, 0, 1, 1},   // crossing at both midpoints
      {{0, 0, 4, 0}, {1, 1, 1, 2}, 1, 1, 0},   // beyond the start of B
      {{0, 0, 1, 0}, {3, -1, 3, 1}, 1, 3, 0},  // beyond the end of A
      {{0, 0, 0, 4}, {-1, 1, 1, 3}, 0, 0, 2},  // vertical A: s taken from y
      {{0, 0, 2, 0}, {2, 0, 2, 5}, 0, 2, 0},   // touching ends count as on both
  };
  for (const Case& k : cases) {
    float x = -99, y = -99;
    EXPECT_EQ(
        M::Math_Intersection(x, y, k.a[0], k.a[1], k.a[2], k.a[3], k.b[0], k.b[1], k.b[2], k.b[3]),
        k.want);
    EXPECT_EQ(x, k.x);
    EXPECT_EQ(y, k.y);
  }
  // The value -99 matches no real result, so finding it again after the calls shows that result 2
  // leaves x and y alone.
  float x = -99, y = -99;
  EXPECT_EQ(M::Math_Intersection(x, y, 0, 0, 4, 0, 0, 1, 4, 1), 2);  // parallel
  EXPECT_EQ(M::Math_Intersection(x, y, 0, 0, 4, 4, 1, 1, 2, 2), 2);  // collinear
  EXPECT_EQ(M::Math_Intersection(x, y, 3, 3, 3, 3, 0, 1, 4, 1), 2);  // A is a point
  EXPECT_EQ(x, -99);
  EXPECT_EQ(y, -99);
}

// The result tells where the foot of the perpendicular falls: 0 on the segment with both ends
// included, 1 before the first point, 2 beyond the second. The distance is to the endless line,
// not to the nearest end, so the point -2,4 gives 4. It carries no sign.
TEST(ApiMathTest, CrossLengthToTheLine) {
  struct Case {
    float line[4], px, py;
    int32_t want;
    float distance;
  } cases[] = {
      {{0, 0, 10, 0}, 5, 3, 0, 3},   {{0, 0, 10, 0}, -2, 4, 1, 4},  // foot before the first point
      {{0, 0, 10, 0}, 12, -5, 2, 5},                                // beyond the second
      {{10, 0, 0, 0}, 12, -5, 1, 5},                                // same line, other direction
      {{0, 0, 3, 4}, 4, -3, 0, 5},   {{0, 0, 10, 0}, 10, 0, 0, 0},
  };
  for (const Case& k : cases) {
    float d = -1;
    EXPECT_EQ(M::Math_CrossLength(d, k.line[0], k.line[1], k.line[2], k.line[3], k.px, k.py),
              k.want);
    EXPECT_EQ(d, k.distance);
  }
  float d = -1;
  // Both points are the same, so there is no line: the result is 3 and the distance stays
  // unwritten.
  EXPECT_EQ(M::Math_CrossLength(d, 2, 2, 2, 2, 5, 5), 3);
  EXPECT_EQ(d, -1);
}

TEST(ApiMathTest, SideSignAndHitTests) {
  EXPECT_LT(M::Math_Side(0, -1, 0, 0, 1, 0), 0);  // above the line on screen
  EXPECT_GT(M::Math_Side(0, 1, 0, 0, 1, 0), 0);
  EXPECT_EQ(M::Math_Side(5, 0, 0, 0, 1, 0), 0);

  // Points on an edge or a corner count as hits.
  struct PointCase {
    float x, y;
    bool hit;
  } points[] = {{0, 0, true}, {10, 5, true}, {5, 2, true}, {10.5f, 2, false}, {5, -0.1f, false}};
  for (const PointCase& k : points) EXPECT_EQ(M::Math_Hit_PointRect(k.x, k.y, 0, 0, 10, 5), k.hit);

  struct BoxCase {
    float b[4];
    bool hit;
  } boxes[] = {
      {{10, 0, 20, 5}, true},                          // shares the right edge
      {{0, 5, 10, 9}, true},                           // shares the bottom edge
      {{11, 0, 20, 5}, false},  {{2, 1, 3, 2}, true},  // inside
      {{-5, -5, 20, 20}, true},                        // around
      {{0, 6, 10, 9}, false},
  };
  for (const BoxCase& k : boxes)
    EXPECT_EQ(M::Math_Hit_RectRect(0, 0, 10, 5, k.b[0], k.b[1], k.b[2], k.b[3]), k.hit);

  // Only a true crossing counts here. Shared ends, touching and overlap on one line are no hit,
  // unlike in Math_Intersection, which reports touching ends as on both segments.
  struct SegCase {
    float a[4], b[4];
    bool hit;
  } segs[] = {
      {{0, 0, 2, 2}, {0, 2, 2, 0}, true},
      {{0, 0, 2, 2}, {2, 2, 4, 0}, false},  // shared end point
      {{0, 0, 4, 0}, {2, 0, 2, 3}, false},  // end touching the other segment
      {{0, 0, 4, 0}, {2, 0, 6, 0}, false},  // collinear overlap
      {{0, 0, 4, 0}, {5, -1, 5, 1}, false},
      {{0, 0, 4, 0}, {1, 1, 3, 2}, false},
  };
  for (const SegCase& k : segs) {
    EXPECT_EQ(M::Math_Hit_LineLine(k.a[0], k.a[1], k.a[2], k.a[3], k.b[0], k.b[1], k.b[2], k.b[3]),
              k.hit);
    // Swapping the two segments must not change the answer.
    EXPECT_EQ(M::Math_Hit_LineLine(k.b[0], k.b[1], k.b[2], k.b[3], k.a[0], k.a[1], k.a[2], k.a[3]),
              k.hit);
  }
}

// A segment hits if one of its ends is in the box, edges included, or if it truly crosses the box.
// Hence the corner counts when an end lies on it, but not when the segment merely brushes past it.
TEST(ApiMathTest, LineRectHits) {
  struct Case {
    float s[4];
    bool hit;
  } cases[] = {
      {{2, 2, 50, 50}, true},                               // one end inside
      {{-5, 5, 15, 5}, true},                               // straight through, both ends outside
      {{5, -5, 5, 15}, true},    {{-5, 12, 15, -2}, true},  // diagonal through
      {{-5, -5, -1, 20}, false},                            // beside the box
      {{0, 0, -5, -5}, true},                               // end on the corner (edges included)
      {{-1, 1, 1, -1}, false},  // through the corner only: touching does not hit
  };
  for (const Case& k : cases)
    EXPECT_EQ(M::Math_Hit_LineRect(k.s[0], k.s[1], k.s[2], k.s[3], 0, 0, 10, 10), k.hit)
        << k.s[0] << "," << k.s[1] << " " << k.s[2] << "," << k.s[3];
}

// ---- Ring buffer and counters ----

std::vector<int> Latest(const RingBuffer<int>& ring, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) {
    // A fresh optional for each read, with 0 as the newest value. The number -1 stands for a
    // refused read, so rings under test must not hold it.
    std::optional<int> v;
    out.push_back(M::RingGet(ring, v, i) ? *v : -1);
  }
  return out;
}

TEST(ApiMathTest, RingKeepsTheLatestValuesAndWraps) {
  RingBuffer<int> ring;
  // Starts with a value to show that a failed read clears it.
  std::optional<int> v = 99;
  EXPECT_FALSE(M::RingGet(ring, v, 0));  // still empty
  EXPECT_FALSE(v.has_value());
  for (int x : {1, 2, 3, 4}) M::RingSet(ring, x, 3);
  EXPECT_EQ(ring.Size, 3);
  // 1, 2 and 3 fill slots 0 to 2 and 4 goes over the 1 in slot 0, so slot 1, holding the oldest
  // value, is written next.
  EXPECT_EQ(ring.WriteIndex, 1);
  EXPECT_EQ(Latest(ring, 4), (std::vector<int>{4, 3, 2, -1}));
  EXPECT_FALSE(M::RingGet(ring, v, -1));
  // The size only counts when the ring is built.
  M::RingSet(ring, 5, 100);
  EXPECT_EQ(ring.Size, 3);
  EXPECT_EQ(Latest(ring, 3), (std::vector<int>{5, 4, 3}));
}

// Index 1 is within the ring of four but was not written. The answer must be no value, which is
// different from an empty text.
TEST(ApiMathTest, RingGetOfASlotNeverSetIsEmpty) {
  RingBuffer<std::u16string> ring;
  M::RingSet(ring, std::u16string(u"x"), 4);
  std::optional<std::u16string> v;
  EXPECT_TRUE(M::RingGet(ring, v, 0));
  EXPECT_EQ(v, u"x");
  EXPECT_FALSE(M::RingGet(ring, v, 1));
  EXPECT_FALSE(v.has_value());
}

TEST(ApiMathTest, RingOfNoSlotsIsASubscriptError) {
  RingBuffer<int> ring;
  EXPECT_EQ(ErrorNumber([&] { M::RingSet(ring, 1, 0); }), kErrSubscript);
  // The failed call must not leave a half-built ring, since the size is fixed by the first set
  // that succeeds.
  EXPECT_TRUE(ring.IsEmpty());
  M::RingSet(ring, 1, 1);  // a ring of one slot
  M::RingSet(ring, 2, 1);
  EXPECT_EQ(Latest(ring, 2), (std::vector<int>{2, -1}));
}

TEST(ApiMathTest, RingCurTakesBackTheLatestValues) {
  // RingCur changes the ring, so each case needs a newly filled one.
  auto filled = [] {
    RingBuffer<int> r;
    for (int x : {1, 2, 3, 4}) M::RingSet(r, x, 3);  // holds 4, 3, 2
    return r;
  };
  struct Case {
    // Zero and negative counts change nothing, and a count above the size empties the ring just as
    // the full size does.
    int back;
    std::vector<int> latest;
  } cases[] = {
      {0, {4, 3, 2}},    {-1, {4, 3, 2}},
      {1, {3, 2, -1}},  // 4 is gone and does not come back as an older value
      {2, {2, -1, -1}},  {3, {-1, -1, -1}},
      {7, {-1, -1, -1}},
  };
  for (const Case& k : cases) {
    RingBuffer<int> r = filled();
    M::RingCur(r, k.back);
    EXPECT_EQ(Latest(r, 3), k.latest) << k.back;
  }
  // After taking one back, the next value takes its place.
  RingBuffer<int> r = filled();
  M::RingCur(r, 1);
  M::RingSet(r, 9, 3);
  // The 9 went into the slot that held 4. Had the write index not moved back, it would have
  // replaced the 2.
  EXPECT_EQ(Latest(r, 3), (std::vector<int>{9, 3, 2}));
  // Emptying every slot keeps the write index.
  RingBuffer<int> all = filled();
  M::RingCur(all, 3);
  EXPECT_EQ(all.WriteIndex, 1);
  RingBuffer<int> empty;
  // Stepping back in a ring that was not built yet is allowed and does nothing.
  M::RingCur(empty, 1);
  EXPECT_TRUE(empty.IsEmpty());
}

// The step comes first and the limit second: 250 + 10 = 260 is cut to 255. The new value is both
// stored and returned, and the limit is an upper one for inc and a lower one for dec.
TEST(ApiMathTest, IncAndDecWithBounds) {
  int32_t a = 250;
  EXPECT_EQ(M::inc(a, 10, 255), 255);
  EXPECT_EQ(a, 255);
  a = 5;
  EXPECT_EQ(M::dec(a, 10, 0), 0);
  EXPECT_EQ(a, 0);
  a = 250;
  EXPECT_EQ(M::inc(a, 10), 260);  // no bound, no clamp
  a = 5;
  EXPECT_EQ(M::dec(a, 10), -5);
  a = 5;
  EXPECT_EQ(M::inc(a, 1, 255), 6);
  float f = 0.5f;
  EXPECT_EQ(M::inc(f, 0.25f, 1.0f), 0.75f);
  EXPECT_EQ(M::dec(f, 1, 0), 0.0f);  // integer arguments convert to the element type
}

TEST(ApiMathTest, IncAndDecWalkNestedArrays) {
  // The empty row in the middle has to be passed over without ending the walk.
  std::vector<std::vector<int32_t>> grid = {{1, 2}, {}, {3, 9}};
  EXPECT_EQ(M::inc(grid, 5, 10), 10);  // the last element's new value
  EXPECT_EQ(grid, (std::vector<std::vector<int32_t>>{{6, 7}, {}, {8, 10}}));
  EXPECT_EQ(M::dec(grid, 7, 0), 3);
  EXPECT_EQ(grid, (std::vector<std::vector<int32_t>>{{0, 0}, {}, {1, 3}}));
  std::vector<int32_t> none;
  // With no element to report, the result is 0.
  EXPECT_EQ(M::inc(none, 1), 0);
}

TEST(ApiMathTest, IncOverflowRaisesAndKeepsTheValue) {
  int32_t a = INT32_MAX;
  EXPECT_EQ(ErrorNumber([&] { M::inc(a, 1); }), kErrOverflow);
  EXPECT_EQ(a, INT32_MAX);
  a = INT32_MIN;
  // The bound 0 would have hidden the overflow if it were applied first, so the check has to come
  // before the limit. Nothing is stored when it raises.
  EXPECT_EQ(ErrorNumber([&] { M::dec(a, 1, 0); }), kErrOverflow);
  EXPECT_EQ(a, INT32_MIN);
}

}  // namespace
}  // namespace tw
