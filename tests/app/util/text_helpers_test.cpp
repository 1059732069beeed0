/*
 * Checks that integers are written as decimal text with a minimum number of digits, and that text
 * is split at a separator.
 */
#include "util/text_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tw {
namespace {

TEST(TextHelpers, DecimalText) {
  struct Case {
    int64_t v;
    int digits;
    std::u16string want;
  };
  // The width counts digits without the sign, so -7 in 3 gives -007, and longer numbers are not
  // cut. The lowest 64-bit value matters because it has no positive counterpart.
  const Case cases[] = {
      {0, 0, u"0"},
      {-12, 0, u"-12"},
      {345, 0, u"345"},
      {7, 4, u"0007"},
      {-7, 3, u"-007"},
      {12345, 4, u"12345"},
      {std::numeric_limits<int32_t>::min(), 0, u"-2147483648"},
      {std::numeric_limits<int64_t>::min(), 0, u"-9223372036854775808"},
      {std::numeric_limits<int64_t>::max(), 0, u"9223372036854775807"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecimalText(c.v, c.digits), c.want) << c.v << " in " << c.digits;
    if (c.digits == 0) {
      EXPECT_EQ(DecimalText(c.v), c.want) << c.v;
    }
  }
}

std::vector<std::u16string> Parts(std::u16string_view text, std::u16string_view sep) {
  std::vector<std::u16string> out;
  for (std::u16string_view p : SplitText(text, sep)) out.emplace_back(p);
  return out;
}

// Separators at the ends or side by side give empty parts, but an empty text gives no part. An
// empty separator leaves the text whole.
TEST(TextHelpers, SplitText) {
  using V = std::vector<std::u16string>;
  EXPECT_EQ(Parts(u"a,b,,c", u","), (V{u"a", u"b", u"", u"c"}));
  EXPECT_EQ(Parts(u",a,", u","), (V{u"", u"a", u""}));
  EXPECT_EQ(Parts(u"one\r\ntwo\r\n", u"\r\n"), (V{u"one", u"two", u""}));
  EXPECT_EQ(Parts(u"x\r\ny", u"\n"), (V{u"x\r", u"y"}));
  EXPECT_EQ(Parts(u"", u","), V{});
  EXPECT_EQ(Parts(u"whole", u""), V{u"whole"});
  // A NUL unit separates like any other.
  const std::u16string nul = std::u16string(u"p") + u'\0' + u"q";
  const std::vector<std::u16string_view> parts = SplitText(nul, u'\0');
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], u"p");
  EXPECT_EQ(parts[1], u"q");
}

}  // namespace
}  // namespace tw
