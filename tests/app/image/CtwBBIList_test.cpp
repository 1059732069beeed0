#include "image/CtwBBIList.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(CtwBBIList, KeysIgnoreLetterCase) {
  CtwBBIList list;
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.bbi(u"x"), nullptr);
  auto a = list.Add(u"Font_A_20_41.BBI");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Width(), 1);
  for (const char16_t* k : {u"font_a_20_41.bbi", u"FONT_A_20_41.BBI", u"Font_A_20_41.BBI"})
    EXPECT_EQ(list.bbi(k), a);
  // A second Add of the key in any case is refused and changes nothing.
  EXPECT_EQ(list.Add(u"FONT_a_20_41.bbi"), nullptr);
  EXPECT_EQ(list.bbi(u"font_a_20_41.bbi"), a);
  EXPECT_EQ(list.Add(u""), nullptr);
  EXPECT_EQ(list.count(), 1);
  // Full-width letters fold too, and Japanese keys work.
  auto j = list.Add(u"font_A_20_FFFF82A0_あ.bbi");
  EXPECT_EQ(list.bbi(u"FONT_a_20_ffff82a0_あ.BBI"), j);
  EXPECT_NE(j, a);
}

TEST(CtwBBIList, ARemovedImageIsHandedOutAgainAndStaysValid) {
  CtwBBIList list;
  auto a = list.Add(u"a");
  a->CreateBBI(3, 2, 0);
  a->dwSetPixel(2, 1, 0x11223344);
  list.Add(u"b");
  list.Remove(u"A");
  EXPECT_EQ(list.bbi(u"a"), nullptr);
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(a->dwGetPixel(2, 1), 0x11223344);  // the caller's reference still works
  auto c = list.Add(u"c");
  EXPECT_EQ(c, a);  // recycled with its old size and pixels
  EXPECT_EQ(c->Width(), 3);
  auto d = list.Add(u"d");
  EXPECT_NE(d, a);  // the spare went to c
  EXPECT_EQ(d->Width(), 1);
  list.Remove(u"nothing");
  EXPECT_EQ(list.count(), 3);
}

TEST(CtwBBIList, CapacityGrowsAtIndexFour) {
  CtwBBIList list;
  EXPECT_EQ(list.Capacity(), 4);
  for (char16_t k = u'a'; k < u'e'; ++k) list.Add(std::u16string(1, k));
  EXPECT_EQ(list.Capacity(), 4);
  auto e = list.Add(u"e");  // index 4
  EXPECT_EQ(list.Capacity(), 9);
  for (char16_t k = u'f'; k <= u'z'; ++k) ASSERT_NE(list.Add(std::u16string(1, k)), nullptr);
  EXPECT_EQ(list.count(), 26);
  EXPECT_EQ(list.bbi(u"E"), e);
  EXPECT_EQ(list.Capacity(), 39);  // index 9 gave 19, index 19 gave 39
}

TEST(CtwBBIList, ReferenceCounts) {
  CtwBBIList list;
  EXPECT_FALSE(list.ReferInc(u"k"));
  EXPECT_FALSE(list.ReferDec(u"k"));
  list.Add(u"K");
  EXPECT_FALSE(list.ReferDec(u"k"));  // 1 -> 0: removed
  EXPECT_EQ(list.count(), 0);
  EXPECT_FALSE(list.ReferInc(u"k"));
  list.Add(u"k");
  EXPECT_TRUE(list.ReferInc(u"K"));
  EXPECT_TRUE(list.ReferDec(u"k"));  // 2 -> 1
  EXPECT_EQ(list.count(), 1);
  EXPECT_FALSE(list.ReferDec(u"k"));
  EXPECT_EQ(list.count(), 0);
}

}  // namespace
}  // namespace tw
