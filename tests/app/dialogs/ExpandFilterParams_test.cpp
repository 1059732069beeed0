/*
 * Checks the filter's parameter text in both directions. Writing gives one integer per slot,
 * joined by semicolons. Reading gives the defaults for empty text; otherwise each part is rounded
 * and held within 0 to 24, and slots without a readable part become 0. A round trip joins the two.
 */
#include "dialogs/ExpandFilterParams.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(ExpandFilterParamsTest, DefaultsAndTheirText) {
  EXPECT_EQ(Narrow(GetParamText(DefaultExpandParams())),
            "0;0;0;0;12;12;24;0;0;0;0;0;0;0;0;0;0;0;0;0");
  EXPECT_EQ(SetParamText(u""), DefaultExpandParams());
  ExpandParamArray p{};
  // With 20 slots, i % 25 gives each a different value, so a slot written or read out of place
  // fails the comparisons.
  for (int i = 0; i < kExpandParamCount; ++i) p[i] = i % 25;
  EXPECT_EQ(Narrow(GetParamText(p)), "0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19");
  EXPECT_EQ(SetParamText(GetParamText(p)), p);
}

TEST(ExpandFilterParamsTest, ReadingTexts) {
  struct Case {
    const char16_t* text;
    ExpandParamArray want;
  } cases[] = {
      // A text that is not empty sets every slot from its parts: slots
      // 4 to 6 become 0 too.
      {u"30;-5;x", {24, 0, 0}},
      {u"4;16;8;2;12;12;23", {4, 16, 8, 2, 12, 12, 23}},
      {u";;;;;;1", {0, 0, 0, 0, 0, 0, 1}},
      {u"2.5;3.5;23.6;1e1;&H10; 1 2 ", {2, 4, 24, 10, 16, 12}},  // nearest, halves to even
      {u"1e999;-1e999;9999999999", {0, 0, 24}},                 // beyond a double: 0
      {u"1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {u";", {}},
  };
  for (const Case& k : cases) EXPECT_EQ(SetParamText(k.text), k.want) << Narrow(k.text);
}

}  // namespace
}  // namespace tw
