#include "util/CHashList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using Keys = std::vector<std::u16string>;

// hash = (L + sum of w_t × code(c_t)) mod 256 over the last m = min(L, 32)
// characters, w_t the running sum of (n² + 1) for n = m − 1 down to 0.
//   "a":   1 + 1 × 97 = 98
//   "A":   1 + 1 × 65 = 66
//   "abc": weights 5, 7, 8: 3 + 5 × 97 + 7 × 98 + 8 × 99 = 1966; 1966 − 7 × 256 = 174
//   "あ" (CP932 82 A0): 1 + 33440 = 33441; 33441 − 130 × 256 = 161
//   "漢字" (8A BF, 8E 9A): weights 2, 3: 2 + 2 × 35519 + 3 × 36506 = 180558 → 78
//   "画像ﾃｽﾄ" (89 E6, 91 9C, C3, BD, C4): weights 17, 27, 32, 34, 35:
//     5 + 17 × 35302 + 27 × 37276 + 32 × 195 + 34 × 189 + 35 × 196 = 1626117 → 5
TEST(CHashListTest, HashKeyValues) {
  struct Case {
    std::u16string key;
    int32_t hash;
  };
  const Case cases[] = {
      {u"", 0},          {u"a", 98},        {u"A", 66},
      {u"abc", 174},     {u"あ", 161},      {u"漢字", 78},
      {u"画像ﾃｽﾄ", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(CHashList::HashKey(c.key), c.hash);
}

TEST(CHashListTest, HashUsesLengthAndLastThirtyTwoCharacters) {
  const std::u16string tail(32, u'q');
  // Same length, same last 32 characters: same bucket.
  EXPECT_EQ(CHashList::HashKey(u"AAAA" + tail), CHashList::HashKey(u"ZZZZ" + tail));
  // One character longer shifts the hash by exactly 1.
  EXPECT_EQ((CHashList::HashKey(u"AAAAA" + tail) + 256 - CHashList::HashKey(u"AAAA" + tail)) % 256,
            1);
  // Characters CP932 cannot hold count as '?'.
  EXPECT_EQ(CHashList::HashKey(u"\U0001F600"), CHashList::HashKey(u"??"));
  EXPECT_EQ(CHashList::HashKey(u"é"), CHashList::HashKey(u"?"));
}

TEST(CHashListTest, HashOfLongKeyWraps) {
  // 40 × 'x' (120): only the last 32 places count, the length all 40.
  // Reference computed the long way in 64 bits.
  const std::u16string key(40, u'x');
  uint64_t sum = 40, w = 0;
  for (int t = 1; t <= 32; ++t) {
    const uint64_t n = 32 - t;
    w += n * n + 1;
    sum += w * 120;
  }
  EXPECT_EQ(CHashList::HashKey(key), static_cast<int32_t>(sum % 256));
  // Double-byte characters make the 32-bit sum wrap; the result stays a byte.
  const std::u16string wide(1000, u'龠');
  const int32_t h = CHashList::HashKey(wide);
  EXPECT_GE(h, 0);
  EXPECT_LE(h, 255);
}

TEST(CHashListTest, CaseMattersAndSlotsAreLowestFirst) {
  CHashList t;
  EXPECT_EQ(t.Add(u"a", 1), 0);
  EXPECT_EQ(t.Add(u"A", 2), 1);
  EXPECT_EQ(t.count(), 2);
  EXPECT_EQ(t.StringTest(u"a"), 0);
  EXPECT_EQ(t.StringTest(u"A"), 1);
  EXPECT_EQ(t.StringTest(u"b"), -1);
  EXPECT_EQ(std::any_cast<int>(t.Item(u"a")), 1);
  EXPECT_EQ(std::any_cast<int>(t.Item(u"A")), 2);
}

TEST(CHashListTest, DuplicateAndEmptyKeysRefused) {
  CHashList t;
  EXPECT_EQ(t.Add(u"key", std::u16string(u"first")), 0);
  EXPECT_EQ(t.Add(u"key", std::u16string(u"second")), -1);
  EXPECT_EQ(std::any_cast<std::u16string>(t.Item(u"key")), u"first");
  EXPECT_EQ(t.Add(u""), -1);
  EXPECT_EQ(t.Remove(u""), -1);
  EXPECT_EQ(t.Remove(u"nope"), -1);
  EXPECT_EQ(t.count(), 1);
}

TEST(CHashListTest, AddIndexReportsStoreGrowth) {
  CHashList t;
  const std::vector<int32_t> want = {4, 0, 0, 0, 9};
  for (int32_t i = 0; i < 5; ++i) {
    int32_t dim = -7;
    EXPECT_EQ(t.AddIndex(u"k" + std::u16string(1, char16_t(u'0' + i)), dim), i);
    EXPECT_EQ(dim, want[i]) << i;
  }
  int32_t dim = -7;
  EXPECT_EQ(t.AddIndex(u"k0", dim), -1);
  EXPECT_EQ(dim, 0);
}

TEST(CHashListTest, FreedSlotsAreReusedLowestFirst) {
  CHashList t;
  for (const char16_t* k : {u"s0", u"s1", u"s2", u"s3"}) t.Add(k);
  EXPECT_EQ(t.Remove(u"s1"), 1);
  EXPECT_EQ(t.StringTest(u"s1"), -1);
  int32_t dim = -1;
  EXPECT_EQ(t.AddIndex(u"n1", dim), 1);
  EXPECT_EQ(dim, 0);
  EXPECT_EQ(t.AddIndex(u"n2", dim), 4);
  EXPECT_EQ(dim, 9);
  // Two holes: the lower is filled first whatever the order of removal.
  EXPECT_EQ(t.Remove(u"s3"), 3);
  EXPECT_EQ(t.Remove(u"s0"), 0);
  EXPECT_EQ(t.Add(u"x"), 0);
  EXPECT_EQ(t.Add(u"y"), 3);
  EXPECT_EQ(t.Add(u"z"), 5);
  EXPECT_EQ(t.count(), 6);
}

TEST(CHashListTest, RemovedItemIsEmptiedAndKeyCanReturn) {
  CHashList t;
  t.Add(u"img", 42);
  EXPECT_EQ(t.Remove(u"img"), 0);
  EXPECT_FALSE(t.Item(u"img").has_value());
  EXPECT_EQ(t.Remove(u"img"), -1);
  EXPECT_EQ(t.Add(u"img"), 0);
  EXPECT_FALSE(t.Item(u"img").has_value());  // the old item did not come back
}

TEST(CHashListTest, KeysSharingABucket) {
  // "key", "kmr" and "kuk" all hash to 165.
  const Keys same = {u"key", u"kmr", u"kuk"};
  for (const auto& k : same) ASSERT_EQ(CHashList::HashKey(k), 165);
  CHashList t;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.Add(same[i], i * 10), i);
  EXPECT_EQ(t.List(), same);
  EXPECT_EQ(t.Remove(u"key"), 0);
  EXPECT_EQ(t.StringTest(u"kmr"), 1);
  EXPECT_EQ(t.StringTest(u"kuk"), 2);
  EXPECT_EQ(std::any_cast<int>(t.Item(u"kuk")), 20);
  EXPECT_EQ(t.List(), (Keys{u"kmr", u"kuk"}));
  EXPECT_EQ(t.Add(u"key"), 0);
  EXPECT_EQ(t.List(), (Keys{u"kmr", u"kuk", u"key"}));
}

TEST(CHashListTest, BucketGrowsPastItsRoom) {
  // Twelve keys in one bucket: same length and same last 32 characters.
  const std::u16string tail(32, u'の');
  CHashList t;
  Keys keys;
  for (int i = 0; i < 12; ++i) keys.push_back(std::u16string(1, char16_t(u'A' + i)) + tail);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(t.Add(keys[i], i), i);
  EXPECT_EQ(t.List(), keys);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(std::any_cast<int>(t.Item(keys[i])), i);
  // Told apart by the exact comparison although the hash cannot see the
  // first character.
  EXPECT_EQ(t.StringTest(u"M" + tail), -1);
  EXPECT_EQ(t.Remove(keys[5]), 5);
  keys.erase(keys.begin() + 5);
  EXPECT_EQ(t.List(), keys);
}

TEST(CHashListTest, ListOrderIsBucketThenAddition) {
  CHashList t;
  t.Add(u"abc");  // 174
  t.Add(u"a");    // 98
  t.Add(u"A");    // 66
  t.Add(u"あ");   // 161
  EXPECT_EQ(t.List(), (Keys{u"A", u"a", u"あ", u"abc"}));
  EXPECT_TRUE(CHashList().List().empty());
}

TEST(CHashListTest, ItemSetterOnlyForPresentKeys) {
  CHashList t;
  t.Add(u"名前");
  t.Item(u"名前", std::u16string(u"値"));
  t.Item(u"missing", 5);
  EXPECT_EQ(std::any_cast<std::u16string>(t.Item(u"名前")), u"値");
  EXPECT_FALSE(t.Item(u"missing").has_value());
  EXPECT_EQ(t.StringTest(u"missing"), -1);
  EXPECT_EQ(t.count(), 1);
}

TEST(CHashListTest, ManyKeysStayConsistent) {
  CHashList t;
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(t.Add(u"key" + std::u16string(1, char16_t(0x4E00 + i)), i), i);
  for (int i = 0; i < 2000; i += 2) ASSERT_EQ(t.Remove(u"key" + std::u16string(1, char16_t(0x4E00 + i))), i);
  EXPECT_EQ(t.count(), 1000);
  EXPECT_EQ(t.List().size(), 1000u);
  for (int i = 1; i < 2000; i += 2) {
    ASSERT_EQ(t.StringTest(u"key" + std::u16string(1, char16_t(0x4E00 + i))), i);
  }
  EXPECT_EQ(t.Add(u"again"), 0);
  EXPECT_EQ(t.Add(u"again2"), 2);
}

}  // namespace
}  // namespace tw
