/*
 * Checks the rules that turn doubles and wide integers into 32-bit or 16-bit values. The same
 * input can raise an overflow error, give no value or stop at the nearest limit, depending on the
 * function called. Checked turns the throwing form into an optional, so that one table can serve
 * several forms.
 */
#include "util/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "util/error.h"

namespace tw {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The result of a throwing rule, or no value when it raised the overflow
// error.
template <typename F>
std::optional<int32_t> Checked(F f) {
  try {
    return f();
  } catch (const Error& e) {
    // An Error with another number also ends up as no value, but it fails the test here.
    EXPECT_EQ(e.Number(), kErrOverflow);
    return std::nullopt;
  }
}

// RoundToInt and TryRoundToInt must both match exact, while NearestInt must match held. NaN has no
// nearer limit, and its held value is 0.
struct RoundCase {
  double in;
  std::optional<int32_t> exact;  // no value: overflow
  int32_t held;                  // the clamped form
};

TEST(Numbers, RoundingRules) {
  const RoundCase cases[] = {
      {2.5, 2, 2},
      {3.5, 4, 4},
      {-2.5, -2, -2},
      {-3.5, -4, -4},
      {0.5, 0, 0},
      {-0.5, 0, 0},
      {1.4999, 1, 1},
      {-7.6, -8, -8},
      {2147483647.0, INT32_MAX, INT32_MAX},
      {2147483647.4, INT32_MAX, INT32_MAX},
      {2147483647.5, std::nullopt, INT32_MAX},  // halves to 2^31
      {2147483648.0, std::nullopt, INT32_MAX},
      {-2147483648.0, INT32_MIN, INT32_MIN},
      {-2147483648.5, INT32_MIN, INT32_MIN},  // halves to -2^31
      {-2147483649.0, std::nullopt, INT32_MIN},
      {1e300, std::nullopt, INT32_MAX},
      {-1e300, std::nullopt, INT32_MIN},
      {kInf, std::nullopt, INT32_MAX},
      {-kInf, std::nullopt, INT32_MIN},
      {kNaN, std::nullopt, 0},
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.in);
    EXPECT_EQ(Checked([&] { return RoundToInt(c.in); }), c.exact);
    EXPECT_EQ(TryRoundToInt(c.in), c.exact);
    EXPECT_EQ(NearestInt(c.in), c.held);
  }
}

TEST(Numbers, TruncationAndShortRules) {
  // The fraction is cut before the range is checked: -2147483648.9 becomes -2147483648 and fits,
  // where rounding would overflow.
  const std::pair<double, std::optional<int32_t>> trunc[] = {
      {2.9, 2},           {-2.9, -2},          {2147483647.9, INT32_MAX}, {2147483648.0, std::nullopt},
      {-2147483648.9, INT32_MIN}, {-2147483649.0, std::nullopt}, {kNaN, std::nullopt}, {kInf, std::nullopt},
  };
  for (const auto& [in, want] : trunc) {
    SCOPED_TRACE(testing::Message() << "trunc " << in);
    EXPECT_EQ(Checked([&] { return TruncToInt(in); }), want);
  }
  // Ties go to the even neighbour here too, so -32768.5 fits as -32768, but 32767.5 would become
  // 32768 and has no value.
  const std::pair<double, std::optional<int32_t>> shorts[] = {
      {32766.5, 32766}, {32767.4, 32767},  {32767.5, std::nullopt}, {-32768.5, -32768},
      {-32769.0, std::nullopt}, {-1.5, -2}, {kNaN, std::nullopt},
  };
  for (const auto& [in, want] : shorts) {
    SCOPED_TRACE(testing::Message() << "short " << in);
    EXPECT_EQ(Checked([&] { return int32_t{RoundToShort(in)}; }), want);
  }
}

TEST(Numbers, ClampAndWrap) {
  // The limits are widened to 64 bits before the step of 1, since the sum would overflow in 32
  // bits.
  const std::pair<int64_t, int32_t> clamps[] = {
      {0, 0},
      {-5, -5},
      {int64_t{INT32_MAX} + 1, INT32_MAX},
      {int64_t{INT32_MIN} - 1, INT32_MIN},
      {std::numeric_limits<int64_t>::max(), INT32_MAX},
      {std::numeric_limits<int64_t>::min(), INT32_MIN},
  };
  for (const auto& [in, want] : clamps) EXPECT_EQ(ClampToInt(in), want) << in;
  EXPECT_EQ(WrapAdd(INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(WrapSub(INT32_MIN, 1), INT32_MAX);
  // The product is 2 to the power of 32, whose low 32 bits are all zero.
  EXPECT_EQ(WrapMul(0x10000, 0x10000), 0);
}

}  // namespace
}  // namespace tw
