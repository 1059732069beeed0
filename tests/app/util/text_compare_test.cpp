/*
 * Checks that texts are compared and lowered without regard to letter case in several scripts, and
 * that CompareValues applies this to texts but compares numbers by value.
 */
#include "util/text_compare.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(TextCompare, IgnoresLetterCaseAcrossScripts) {
  struct Case {
    std::u16string a, b;
    int order;
  } cases[] = {
      {u"abc", u"ABC", 0},
      {u"Ａｂｃ", u"ａＢＣ", 0},   // full-width Latin
      {u"ÀÉÎ", u"àéî", 0},       // Latin-1
      {u"ДОМ", u"дом", 0},       // Cyrillic
      {u"ΩΣ", u"ωσ", 0},         // Greek
      {u"×", u"÷", -1},          // multiplication sign is not a letter
      {u"あ", u"ア", -1},         // kana kinds stay apart
      {u"abc", u"abcd", -1},
      {u"b", u"A", 1},
      {u"", u"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareTextNoCase(c.a, c.b), c.order);
    // Swapping the sides must flip the sign.
    EXPECT_EQ(CompareTextNoCase(c.b, c.a), -c.order);
  }
}

TEST(TextCompare, ValuesCompareTextsByTextAndNumbersByValue) {
  // By code unit B comes before a, so the result 1 shows that case was ignored.
  EXPECT_EQ(CompareValues(std::u16string(u"B"), std::u16string(u"a")), 1);
  EXPECT_EQ(CompareValues(10, 9), 1);
  EXPECT_EQ(CompareValues(-1.5, -1.5), 0);
  EXPECT_EQ(LowerText(u"ÄbÇ"), u"äbç");
}

}  // namespace
}  // namespace tw
