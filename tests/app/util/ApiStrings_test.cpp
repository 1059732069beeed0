/*
 * Pins down the edge behaviour of the ApiStrings helpers, mostly through tables of inputs and
 * expected results: sorting and shuffling, arrays kept with a separate count, number parsing, text
 * cutting and desktop calls. Bad positions are mostly refused by an empty optional, false or an
 * untouched array, while ArrayInit and ArrayIncrease raise an Error. Shuffling and the desktop
 * wrappers reach global services, so those tests install a scripted or recording object through a
 * scope that clears it again. Random data comes from a generator handed a fixed number for each
 * test.
 */
#include "util/ApiStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/desktop_services.h"
#include "platform/random_source.h"
#include "support/test_seed.h"
#include "util/text_codec.h"

namespace tw {
namespace {

using Texts = std::vector<std::u16string>;

// Used for failure messages, since a standard narrow stream does not print char16_t text.
std::string U8(std::u16string_view s) { return ToUtf8(s); }

// Draws the listed numbers in turn (cycling) and counts reseeds.
class ScriptedRandom : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<float> values) : values_(std::move(values)) {}
  // The position carries on from one shuffle to the next, so a later call sees the values where
  // the earlier one stopped. The list must not be empty, because its size is the divisor.
  float Next() override { return values_[next_++ % values_.size()]; }
  void Seed(uint32_t) override { ++seeds; }
  int seeds = 0;

 private:
  std::vector<float> values_;
  size_t next_ = 0;
};

class RandomScope {
 public:
  explicit RandomScope(RandomSource* s) { SetGeneralRandom(s); }
  // Clears the global pointer before the source dies, provided the source was declared first. An
  // earlier source is not restored, so scopes cannot be nested.
  ~RandomScope() { SetGeneralRandom(nullptr); }
};

// ---- Sorting ----

TEST(ApiStringsSort, SortStrModes) {
  // Compare 0 orders by character code and 1 ignores case; lcase folds the case first, which gives
  // a before B even under compare 0.
  struct Case {
    bool decreasing;
    int32_t compare;
    bool lcase;
    Texts expected;
  } cases[] = {
      {false, 0, false, {u"B", u"a"}},  // binary: 'B' (0x42) before 'a' (0x61)
      {false, 1, false, {u"a", u"B"}},
      {false, 0, true, {u"a", u"B"}},
      {true, 0, false, {u"a", u"B"}},
      {true, 1, false, {u"B", u"a"}},
  };
  for (const Case& c : cases) {
    Texts v{u"a", u"B"};
    ApiStrings::sortStr(v, c.decreasing, c.compare, c.lcase);
    EXPECT_EQ(v, c.expected) << c.decreasing << " " << c.compare << " " << c.lcase;
  }
}

TEST(ApiStringsSort, EmptyAndSingleUnchanged) {
  std::vector<int32_t> empty;
  ApiStrings::sort(empty, false);
  EXPECT_TRUE(empty.empty());
  Texts one{u"x"};
  ApiStrings::sort(one, true);
  EXPECT_EQ(one, Texts{u"x"});
}

// Five elements take a gap-4 pass, then a gap-1 pass; texts equal ignoring
// case are not moved past each other within a pass, so the result is not
// the stable order (a, A, b, B, x).
TEST(ApiStringsSort, ShellOrderOfEqualTexts) {
  // The gap-4 pass compares only b with A and swaps them, giving A, B, a, x, b. The gap-1 pass
  // then moves a in front of B but stops at the equal A, and moves b in front of x but stops at
  // the equal B.
  Texts v{u"b", u"B", u"a", u"x", u"A"};
  ApiStrings::sort(v, false);
  EXPECT_EQ(v, (Texts{u"A", u"a", u"B", u"b", u"x"}));

  Texts w{u"b", u"B", u"a", u"x", u"A"};
  ApiStrings::sortStr(w, false, 1, false);
  EXPECT_EQ(w, (Texts{u"A", u"a", u"B", u"b", u"x"}));
}

TEST(ApiStringsSort, NumbersBothDirections) {
  std::mt19937 rng = test::TestRng(1);
  for (int n : {2, 3, 4, 5, 13, 14, 40, 41, 200}) {
    std::vector<double> v(n);
    // Values run from -25 to 24, so the longer arrays hold many duplicates. Equal doubles here
    // cannot be told apart, which makes std::sort a valid reference even though this sort is not
    // stable.
    for (double& x : v) x = static_cast<int>(rng() % 50) - 25;
    std::vector<double> up = v, down = v;
    ApiStrings::sort(up, false);
    ApiStrings::sort(down, true);
    std::vector<double> ref = v;
    std::sort(ref.begin(), ref.end());
    EXPECT_EQ(up, ref) << n;
    std::reverse(ref.begin(), ref.end());
    EXPECT_EQ(down, ref) << n;
  }
}

TEST(ApiStringsSort, SortIndex) {
  const std::vector<double> data{30, 10, 20};
  std::vector<int32_t> index{0, 1, 2};
  // Only the index is rearranged: afterwards data[index[0]] is the smallest value, here data[1] =
  // 10. The data array keeps its order.
  ApiStrings::SortIndex(data, index, false);
  EXPECT_EQ(index, (std::vector<int32_t>{1, 2, 0}));
  index = {0, 1, 2};
  ApiStrings::SortIndex(data, index, true);
  EXPECT_EQ(index, (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(data, (std::vector<double>{30, 10, 20}));

  // Equal values keep their order within a pass.
  const std::vector<double> ties{5, 3, 5, 3};
  index = {0, 1, 2, 3};
  ApiStrings::SortIndex(ties, index, false);
  EXPECT_EQ(index, (std::vector<int32_t>{1, 3, 0, 2}));
}

TEST(ApiStringsSort, SortIndexRefusesEntryOutsideData) {
  const std::vector<double> data{30, 10, 20};
  for (int32_t bad : {3, -1, INT32_MAX}) {
    // One entry that does not point into the data makes the call leave the whole index as it was,
    // valid entries included.
    std::vector<int32_t> index{2, bad, 0};
    ApiStrings::SortIndex(data, index, false);
    EXPECT_EQ(index, (std::vector<int32_t>{2, bad, 0}));
  }
}

TEST(ApiStringsSort, ShuffleReseedsThenSwapsWithDraws) {
  ScriptedRandom rnd({0.99f});  // always the end of the range
  RandomScope scope(&rnd);
  // The array goes from a, b, c, d to d, b, c, a, then d, a, c, b, then d, a, b, c.
  Texts v{u"a", u"b", u"c", u"d"};
  ApiStrings::Shuffle(v);
  EXPECT_EQ(rnd.seeds, 1);
  // i=0 swaps with 3, i=1 with 3, i=2 with 3.
  EXPECT_EQ(v, (Texts{u"d", u"a", u"b", u"c"}));

  Texts w{u"a", u"b", u"c", u"d", u"e"};
  // Both ends of the range belong to it: positions 1 to 3 are shuffled, while a and e stay in
  // place.
  ApiStrings::Shuffle(w, 1, 3);
  EXPECT_EQ(w, (Texts{u"a", u"d", u"b", u"c", u"e"}));

  std::vector<int> empty;
  ApiStrings::Shuffle(empty);
  EXPECT_EQ(rnd.seeds, 3);  // reseeded even with nothing to shuffle
}

TEST(ApiStringsSort, ShuffleStaysInsideArray) {
  ScriptedRandom broken({1.5f, -0.5f, 0.0f});  // a source that leaves [0, 1)
  RandomScope scope(&broken);
  std::vector<int> v{1, 2, 3, 4, 5};
  ApiStrings::Shuffle(v);
  // Any order is accepted here. Sorting a copy shows that no element was lost or doubled, even
  // when a draw of 1.5 or -0.5 points outside the range.
  std::vector<int> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5}));

  std::vector<int> w{1, 2, 3};
  // A range that starts below 0 or ends past the last element is refused whole, not trimmed to
  // fit.
  ApiStrings::Shuffle(w, -1, 2);
  ApiStrings::Shuffle(w, 0, 3);
  EXPECT_EQ(w, (std::vector<int>{1, 2, 3}));
}

// ---- Counted arrays ----

TEST(ApiStringsArrays, PushPopRelease) {
  Texts buf;
  int32_t count = 0;
  ApiStrings::ArrayPush(buf, count, std::u16string(u"a"));
  ApiStrings::ArrayAdd(buf, count, std::u16string(u"b"));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(buf, (Texts{u"a", u"b"}));
  EXPECT_EQ(ApiStrings::ArrayPop(buf, count), u"b");
  EXPECT_EQ(ApiStrings::ArrayPop(buf, count), u"a");
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(buf.empty());
  // Popping the last element also gives the storage back, so the capacity falls to 0 and not just
  // the size.
  EXPECT_EQ(buf.capacity(), 0u);
  EXPECT_FALSE(ApiStrings::ArrayPop(buf, count).has_value());
  EXPECT_EQ(count, 0);
}

TEST(ApiStringsArrays, Remove) {
  Texts buf{u"a", u"b", u"c"};
  int32_t count = 3;
  // The last element moves into the gap, so the order is not kept: removing a from a, b, c leaves
  // c, b. A caller that removes while walking the array must look at the same position again.
  EXPECT_EQ(ApiStrings::ArrayRemove(buf, count, 0), u"a");
  EXPECT_EQ(buf, (Texts{u"c", u"b"}));
  EXPECT_EQ(count, 2);
  for (int32_t bad : {-1, 2, 99}) {
    EXPECT_FALSE(ApiStrings::ArrayRemove(buf, count, bad).has_value());
    EXPECT_EQ(count, 2);
  }
  EXPECT_EQ(ApiStrings::ArrayRemove(buf, count, 1), u"b");
  EXPECT_EQ(ApiStrings::ArrayRemove(buf, count, 0), u"c");
  EXPECT_TRUE(buf.empty());
}

TEST(ApiStringsArrays, CountOutOfStepIsSafe) {
  Texts buf{u"a"};
  int32_t count = 5;  // more than the array holds
  EXPECT_FALSE(ApiStrings::ArrayPop(buf, count).has_value());
  // Position 3 is below the count of 5 but outside the one-element array, so the count alone does
  // not decide what is valid. A negative count makes a push do nothing.
  EXPECT_FALSE(ApiStrings::ArrayRemove(buf, count, 3).has_value());
  count = -1;
  ApiStrings::ArrayPush(buf, count, std::u16string(u"x"));
  EXPECT_EQ(buf, Texts{u"a"});
}

TEST(ApiStringsArrays, Cue) {
  // The new value goes in at start, the value at end drops out, and those between move one place
  // towards end. Start below end shifts right, start above end shifts left, and equal positions
  // simply replace. Either position outside the array leaves it untouched.
  struct Case {
    int32_t start, end;
    Texts expected;
    std::u16string out;
  } cases[] = {
      {0, 3, {u"x", u"a", u"b", u"c"}, u"d"},
      {3, 0, {u"b", u"c", u"d", u"x"}, u"a"},
      {2, 2, {u"a", u"b", u"x", u"d"}, u"c"},
      {1, 2, {u"a", u"x", u"b", u"d"}, u"c"},
  };
  for (const Case& c : cases) {
    Texts buf{u"a", u"b", u"c", u"d"};
    EXPECT_EQ(ApiStrings::ArrayCue(buf, c.start, c.end, std::u16string(u"x")), c.out);
    EXPECT_EQ(buf, c.expected) << c.start << "," << c.end;
  }
  Texts buf{u"a", u"b"};
  EXPECT_FALSE(ApiStrings::ArrayCue(buf, 0, 2, std::u16string(u"x")).has_value());
  EXPECT_FALSE(ApiStrings::ArrayCue(buf, -1, 1, std::u16string(u"x")).has_value());
  EXPECT_EQ(buf, (Texts{u"a", u"b"}));

  // A ring of integers: the newest value in front, the oldest drops out.
  std::vector<int32_t> ring{3, 2, 1};
  EXPECT_EQ(ApiStrings::ArrayCue(ring, 0, 2, 4), 1);
  EXPECT_EQ(ring, (std::vector<int32_t>{4, 3, 2}));
}

TEST(ApiStringsArrays, InitAndIncrease) {
  std::vector<int32_t> v(3, 1);
  // A list shorter than the array overwrites only the front, so the last 1 stays.
  ApiStrings::ArrayInit(v, {7, 8});
  EXPECT_EQ(v, (std::vector<int32_t>{7, 8, 1}));
  ApiStrings::ArrayIncrease(v, {1, 2, 3});
  EXPECT_EQ(v, (std::vector<int32_t>{8, 10, 4}));

  try {
    ApiStrings::ArrayInit(v, {0, 0, 0, 0});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), kErrSubscript);
  }
  // Had values been written before the length was checked, zeros would show up here.
  EXPECT_EQ(v, (std::vector<int32_t>{8, 10, 4}));

  // 1 + 5 would fit, but INT32_MAX + 1 does not, and the error must leave both elements as they
  // were. Sums therefore cannot be stored one by one as they are made.
  std::vector<int32_t> big{1, INT32_MAX};
  try {
    ApiStrings::ArrayIncrease(big, {5, 1});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), kErrOverflow);
  }
  EXPECT_EQ(big, (std::vector<int32_t>{1, INT32_MAX}));  // the first sum was not kept

  Texts t{u"a"};
  // For texts, increasing means appending.
  ApiStrings::ArrayIncrease(t, {std::u16string(u"b")});
  EXPECT_EQ(t, Texts{u"ab"});
}

TEST(ApiStringsArrays, Addition) {
  std::vector<int> base;
  ApiStrings::Addition(base, std::vector<int>{1, 2});
  ApiStrings::Addition(base, std::vector<int>{});
  ApiStrings::Addition(base, std::vector<int>{3});
  EXPECT_EQ(base, (std::vector<int>{1, 2, 3}));
}

TEST(ApiStringsArrays, CompareEachAndCompareStr) {
  EXPECT_TRUE(ApiStrings::CompareEach(u"abc", {u"x", u"ABC"}));
  EXPECT_FALSE(ApiStrings::CompareEach(u"abc", {u"x", u"ab"}));
  EXPECT_TRUE(ApiStrings::CompareEach(5, {1, 5}));
  EXPECT_FALSE(ApiStrings::CompareEach(5, {}));

  // The result is only the sign of the order: -1, 0 or 1. Under compare 0, a (0x61) comes after B
  // (0x42), which gives 1; ignoring case also makes the full-width Z equal to its small form.
  struct Case {
    const char16_t *a, *b;
    int32_t compare;
    bool lcase;
    int32_t expected;
  } cases[] = {
      {u"a", u"B", 0, false, 1},  {u"a", u"B", 1, false, -1}, {u"a", u"B", 0, true, -1},
      {u"ABC", u"abc", 1, false, 0}, {u"ABC", u"abc", 0, false, -1}, {u"ab", u"abc", 1, false, -1},
      {u"Ｚ", u"ｚ", 1, false, 0},  {u"", u"", 0, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApiStrings::CompareStr(c.a, c.b, c.compare, c.lcase), c.expected)
        << U8(c.a) << " " << U8(c.b) << " " << c.compare << c.lcase;
}

TEST(ApiStringsArrays, IntSetGet) {
  std::vector<uint8_t> b(4, 0);
  // -2 is FFFE in 16 bits and is stored low byte first, as FE FF. Reading extends the sign, so it
  // comes back as -2 and not 65534.
  EXPECT_TRUE(ApiStrings::ArrayIntSet(b, 1, -2));
  EXPECT_EQ(b, (std::vector<uint8_t>{0, 0xFE, 0xFF, 0}));
  EXPECT_EQ(ApiStrings::ArrayIntGet(b, 1), -2);
  EXPECT_TRUE(ApiStrings::ArrayIntSet(b, 2, 0x12345));  // low 16 bits only
  EXPECT_EQ(b, (std::vector<uint8_t>{0, 0xFE, 0x45, 0x23}));
  EXPECT_EQ(ApiStrings::ArrayIntGet(b, 2), 0x2345);

  // Positions whose two bytes are not both inside the block are refused.
  for (int32_t pos : {-1, 3, 4, INT32_MAX, INT32_MIN}) {
    EXPECT_FALSE(ApiStrings::ArrayIntSet(b, pos, 0x7777)) << pos;
    // A refused read gives 0, which a caller cannot tell from a stored 0.
    EXPECT_EQ(ApiStrings::ArrayIntGet(b, pos), 0) << pos;
  }
  EXPECT_EQ(b, (std::vector<uint8_t>{0, 0xFE, 0x45, 0x23}));
  std::vector<uint8_t> empty;
  EXPECT_FALSE(ApiStrings::ArrayIntSet(empty, 0, 1));
}

TEST(ApiStringsArrays, CopyMemory) {
  std::vector<uint8_t> b{1, 2, 3, 4, 5, 6};
  // Copying upward byte by byte would read places already overwritten and end in 1, 2, 1, 2, 1, 2.
  // The expected tail 3, 4 needs a copy that handles overlap.
  EXPECT_TRUE(ApiStrings::CopyMemory(b, 2, b, 0, 4));  // overlapping, same block
  EXPECT_EQ(b, (std::vector<uint8_t>{1, 2, 1, 2, 3, 4}));
  std::vector<uint8_t> src{9, 8};
  EXPECT_TRUE(ApiStrings::CopyMemory(b, 4, src, 0, 2));
  EXPECT_EQ(b, (std::vector<uint8_t>{1, 2, 1, 2, 9, 8}));
  // A length of 0 is accepted even when both positions sit exactly at the end of their blocks.
  EXPECT_TRUE(ApiStrings::CopyMemory(b, 6, src, 2, 0));

  // Each row breaks one bound: 5 + 2 passes the 6-byte target, 1 + 2 passes the 2-byte source.
  // With INT32_MAX, adding position and length in 32 bits could overflow, so the bounds must be
  // tested without such a sum.
  struct Bad {
    int32_t dst, srcpos, len;
  } bad[] = {{5, 0, 2}, {0, 1, 2}, {-1, 0, 1}, {0, -1, 1}, {0, 0, -1}, {INT32_MAX, 0, 1},
             {0, 0, INT32_MAX}};
  for (const Bad& x : bad) {
    EXPECT_FALSE(ApiStrings::CopyMemory(b, x.dst, src, x.srcpos, x.len))
        << x.dst << " " << x.srcpos << " " << x.len;
  }
  EXPECT_EQ(b, (std::vector<uint8_t>{1, 2, 1, 2, 9, 8}));
}

TEST(ApiStringsArrays, StrDivide) {
  Texts base{u"a", u"b", u"c"};
  // The base keeps the first size elements and the rest is returned. A size of 0 or less hands
  // over everything and empties the base.
  EXPECT_EQ(ApiStrings::ArrayStrDivide(base, 1), (Texts{u"b", u"c"}));
  EXPECT_EQ(base, Texts{u"a"});

  base = {u"a", u"b"};
  EXPECT_TRUE(ApiStrings::ArrayStrDivide(base, 2).empty());
  EXPECT_EQ(base, (Texts{u"a", u"b"}));

  for (int32_t size : {0, -5}) {
    base = {u"a", u"b"};
    EXPECT_EQ(ApiStrings::ArrayStrDivide(base, size), (Texts{u"a", u"b"}));
    EXPECT_TRUE(base.empty());
  }
}

// ---- Number parsing ----

TEST(ApiStringsNumbers, LVal) {
  const std::u16string thirty(30, u'9');
  const std::u16string four_hundred(400, u'9');
  // Halves round to the even neighbour (2.5 gives 2, 3.5 gives 4) and blanks are skipped even
  // between digits. Reading stops at the first character that does not fit, so 7e gives 7. Up to
  // four hex digits count as a signed 16-bit number, hence &HFFFF is -1, while a closing & makes
  // it 65535. Values beyond 32 bits stop at the nearest limit, but text too large for a double
  // gives 0.
  struct Case {
    std::u16string text;
    int32_t expected;
  } cases[] = {
      {u"12abc", 12},
      {u"2.5", 2},
      {u"3.5", 4},
      {u"-2.5", -2},
      {u"1.5", 2},
      {u".5", 0},
      {u"0.51", 1},
      {u"abc", 0},
      {u"", 0},
      {u"-", 0},
      {u".", 0},
      {u"--3", 0},
      {u"+3", 3},
      {u" - 7", -7},
      {u" 1 2\t3\n4", 1234},
      {u"1,000", 1},
      {u"1.2.3", 1},
      {u"1e3", 1000},
      {u"1E+2x", 100},
      {u"15e-1", 2},
      {u"1D3", 1000},
      {u"7e", 7},
      {u"7e+", 7},
      {u"&HFF", 255},
      {u"&hff", 255},
      {u"&HFFFF", -1},
      {u"&H8000", -32768},
      {u"&HFFFF&", 65535},
      {u"&H10000", 65536},
      {u"&HFFFFFFFF", -1},
      {u"&H1FFFFFFFF", 0},  // more than 32 bits: overflow
      {u"&O17", 15},
      {u"&H", 0},
      {u"&X1", 0},
      {u"2147483647.6", 2147483647},
      {u"-2147483648.6", -2147483648},
      {u"2147483646.5", 2147483646},
      {thirty, 2147483647},
      {u"-" + thirty, -2147483648},
      {u"1e400", 0},  // too large for a double: the reading fails
      {four_hundred, 0},
      {u"1e-400", 0},
      {u"１２", 0},  // full-width digits are no number here
  };
  for (const Case& c : cases) EXPECT_EQ(ApiStrings::LVal(c.text), c.expected) << U8(c.text);
}

TEST(ApiStringsNumbers, LValBound) {
  // Text without a number reads as 0 and is then clamped, so abc within 5 to 10 gives 5. A reading
  // that fails, such as 1e400, returns 0 as it is, even below min. Rounding comes before the clamp
  // is seen: 7.5 gives 8.
  struct Case {
    std::u16string text;
    int32_t min, max, expected;
  } cases[] = {
      {u"500", 0, 255, 255},     {u"-3", 0, 255, 0},          {u"7.5", 0, 10, 8},
      {u"", 1, 100, 1},          {u"abc", 5, 10, 5},          {u"1e400", 5, 10, 0},
      {u"255.4", 0, 255, 255},   {u"255.6", 0, 255, 255},     {u"-0.4", 0, 255, 0},
      {u"99999999999", 1, 10000, 10000}, {u"-1e300", -10000, 10000, -10000},
      {u"2147483647.6", INT32_MIN, INT32_MAX, INT32_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApiStrings::LValBound(c.text, c.min, c.max), c.expected) << U8(c.text);
}

TEST(ApiStringsNumbers, SValAndBound) {
  EXPECT_EQ(ApiStrings::SVal(u"1.5"), 1.5f);
  EXPECT_EQ(ApiStrings::SVal(u"0.1"), 0.1f);
  EXPECT_EQ(ApiStrings::SVal(u"1e38"), 1e38f);
  // The largest 32-bit float is about 3.4e38, so 1e38 fits while 1e39 fails and gives 0 instead of
  // infinity.
  EXPECT_EQ(ApiStrings::SVal(u"1e39"), 0.0f);  // beyond a 32-bit float
  EXPECT_EQ(ApiStrings::SVal(u"-1e39"), 0.0f);
  EXPECT_EQ(ApiStrings::SVal(u"1e400"), 0.0f);
  EXPECT_EQ(ApiStrings::SVal(u"x"), 0.0f);
  EXPECT_EQ(ApiStrings::SVal(std::u16string(30, u'1')),
            static_cast<float>(111111111111111111111111111111.0));

  EXPECT_EQ(ApiStrings::SValBound(u"2", 0, 1), 1.0f);
  EXPECT_EQ(ApiStrings::SValBound(u"-1", 0, 1), 0.0f);
  EXPECT_EQ(ApiStrings::SValBound(u"0.25", 0, 1), 0.25f);
  EXPECT_EQ(ApiStrings::SValBound(u"1e39", 0.5f, 1), 0.0f);  // failed reading: 0, not clamped
  // Empty text is no failed reading: its 0 is raised to the lower bound.
  EXPECT_EQ(ApiStrings::SValBound(u"", 0.5f, 1), 0.5f);
}

// Random texts built from the characters a number can hold never make the
// parsers raise, and the bounded readers stay inside their bounds.
TEST(ApiStringsNumbers, ParsersNeverRaise) {
  const std::u16string alphabet = u"0123456789999.eEdD+-&HhOoF &x\t１－";
  std::mt19937 rng = test::TestRng(2);
  for (int n = 0; n < 20000; ++n) {
    std::u16string s(rng() % 40, u' ');
    for (char16_t& c : s) c = alphabet[rng() % alphabet.size()];
    // Every seventh text gets an exponent of one to five nines, such as e999, which often lies
    // beyond the range of a double.
    if (n % 7 == 0) s += u"e" + std::u16string(rng() % 5 + 1, u'9');
    SCOPED_TRACE(U8(s));
    ASSERT_NO_THROW(ApiStrings::LVal(s));
    ASSERT_NO_THROW(ApiStrings::UVal(s));
    ASSERT_NO_THROW(ApiStrings::SVal(s));
    const int32_t b = ApiStrings::LValBound(s, -100, 100);
    // Zero lies inside both ranges used here, so the 0 of a failed reading passes too. The float
    // test below would also catch NaN, because both of its comparisons would be false.
    ASSERT_TRUE(b == 0 || (b >= -100 && b <= 100));
    const float f = ApiStrings::SValBound(s, -1.0f, 1.0f);
    ASSERT_TRUE(f >= -1.0f && f <= 1.0f);
  }
}

TEST(ApiStringsNumbers, FullWidth) {
  EXPECT_EQ(ApiStrings::UStr(-120), u"－１２０");
  EXPECT_EQ(ApiStrings::UStr(0), u"０");
  EXPECT_EQ(ApiStrings::UStr(9876543), u"９８７６５４３");
  // INT32_MIN has no positive counterpart in 32 bits, so making the digits by negating the number
  // first would overflow.
  EXPECT_EQ(ApiStrings::UStr(INT32_MIN), u"－２１４７４８３６４８");

  EXPECT_EQ(ApiStrings::UVal(u"－１２３"), -123);
  EXPECT_EQ(ApiStrings::UVal(u"１２３abc"), 123);
  EXPECT_EQ(ApiStrings::UVal(u"１２．５"), 12);  // the full-width point is not converted
  EXPECT_EQ(ApiStrings::UVal(u"12.5"), 12);
  EXPECT_EQ(ApiStrings::UVal(ApiStrings::UStr(INT32_MIN)), INT32_MIN);
  EXPECT_EQ(ApiStrings::UVal(u"あ"), 0);
}

TEST(ApiStringsNumbers, LStrAndBHex) {
  EXPECT_EQ(ApiStrings::LStr(1234, u"00"), u"1234");
  EXPECT_EQ(ApiStrings::LStr(7, u"000"), u"007");
  EXPECT_EQ(ApiStrings::LStr(7, u""), u"7");
  // The pattern's own characters fill the places left of the number, whatever they are: ab from
  // abcd, then 42. A number longer than the pattern is not cut.
  EXPECT_EQ(ApiStrings::LStr(42, u"abcd"), u"ab42");
  EXPECT_EQ(ApiStrings::BHex(5), u"05");
  EXPECT_EQ(ApiStrings::BHex(10), u"0A");
  EXPECT_EQ(ApiStrings::BHex(255), u"FF");
  EXPECT_EQ(ApiStrings::BHex(0), u"00");
}

// ---- Text ----

TEST(ApiStringsText, TextLenCountsCodePageBytes) {
  EXPECT_EQ(ApiStrings::TextLen(u"abc"), 3);
  EXPECT_EQ(ApiStrings::TextLen(u"あいう"), 6);
  EXPECT_EQ(ApiStrings::TextLen(u"ｱｲ"), 2);  // half-width katakana: one byte each
  EXPECT_EQ(ApiStrings::TextLen(u"a漢字b"), 6);
  EXPECT_EQ(ApiStrings::TextLen(u""), 0);
}

TEST(ApiStringsText, TextChange) {
  // The key is matched without regard to case and every occurrence is replaced. An empty key
  // leaves the text alone, and an empty replacement deletes the matches.
  struct Case {
    std::u16string text, key, fore, expected;
  } cases[] = {
      {u"aXbxc", u"x", u"--", u"a--b--c"},
      {u"aa", u"a", u"aa", u"aaaa"},  // the inserted text is not searched again
      {u"abc", u"", u"z", u"abc"},
      {u"abab", u"AB", u"", u""},
      {u"画像.BMP", u".bmp", u".png", u"画像.png"},
      {u"xyz", u"q", u"r", u"xyz"},
  };
  for (const Case& c : cases) {
    std::u16string t = c.text;
    ApiStrings::TextChange(t, c.key, c.fore);
    EXPECT_EQ(t, c.expected) << U8(c.text);
  }
}

TEST(ApiStringsText, MidOtherAndTrimHead) {
  // Positions count from 1: three characters from the second, bcd, give way to XY. A start of 0
  // acts as 1, a start past the end appends, a length past the end stops there, and a negative
  // length only inserts.
  EXPECT_EQ(ApiStrings::MidOther(u"abcdef", 2, 3, u"XY"), u"aXYef");
  EXPECT_EQ(ApiStrings::MidOther(u"abcdef", 1, 0, u"<"), u"<abcdef");
  EXPECT_EQ(ApiStrings::MidOther(u"abcdef", 5, 10, u"!"), u"abcd!");
  EXPECT_EQ(ApiStrings::MidOther(u"abc", 9, 1, u"!"), u"abc!");
  EXPECT_EQ(ApiStrings::MidOther(u"abc", 0, 1, u"!"), u"!bc");
  EXPECT_EQ(ApiStrings::MidOther(u"abc", 2, -1, u"!"), u"a!bc");
  EXPECT_EQ(ApiStrings::MidOther(u"あいう", 2, 1, u"ー"), u"あーう");

  EXPECT_EQ(ApiStrings::TrimHead(u" \t \tword  "), u"word  ");
  EXPECT_EQ(ApiStrings::TrimHead(u"　x"), u"　x");  // the full-width blank stays
  EXPECT_EQ(ApiStrings::TrimHead(u" \t"), u"");
}

TEST(ApiStringsText, SearchByCodePageCode) {
  // The second text is a set of characters, not a word: the first character of hello found in it
  // is the l at position 3. Positions count from 1, and 0 means none was found.
  EXPECT_EQ(ApiStrings::Search(u"hello", u"ol"), u"l");
  EXPECT_EQ(ApiStrings::SearchInStr(u"hello", u"ol"), 3);
  EXPECT_EQ(ApiStrings::SearchInStr(u"あいう", u"うい"), 2);
  EXPECT_EQ(ApiStrings::SearchInStr(u"abc", u"A"), 0);  // codes, not letters
  EXPECT_EQ(ApiStrings::SearchInStr(u"", u"a"), 0);
  EXPECT_EQ(ApiStrings::SearchInStr(u"a", u""), 0);
  EXPECT_EQ(ApiStrings::Search(u"abc", u"xyz"), u"");
  // A character the code page lacks reads as "?".
  EXPECT_EQ(ApiStrings::SearchInStr(u"xé", u"?"), 2);
  EXPECT_EQ(ApiStrings::Search(u"x?yé", u"é"), u"?");
}

TEST(ApiStringsText, Divide) {
  // Divide returns the part before the first key and leaves the part after it in the base. Without
  // a key the whole text is returned and the base becomes empty. DivideHalf returns the same first
  // part but leaves its input alone.
  struct Case {
    std::u16string base, key, result, rest, half;
  } cases[] = {
      {u"a,b,c", u",", u"a", u"b,c", u"a"},
      {u"abc", u",", u"abc", u"", u"abc"},
      {u"aXbxc", u"x", u"a", u"bxc", u"a"},
      {u"[tile 1]", u"[", u"", u"tile 1]", u""},
      {u"", u",", u"", u"", u""},
      {u"名前/説明", u"/", u"名前", u"説明", u"名前"},
  };
  for (const Case& c : cases) {
    std::u16string s = c.base;
    EXPECT_EQ(ApiStrings::Divide(s, c.key), c.result) << U8(c.base);
    EXPECT_EQ(s, c.rest) << U8(c.base);
    EXPECT_EQ(ApiStrings::DivideHalf(c.base, c.key), c.half) << U8(c.base);
  }
}

TEST(ApiStringsText, SplitEx) {
  // The result has exactly count entries: missing ones are filled with empty texts and surplus
  // ones dropped, so a,b,c,d split in two ends with b and not b,c,d. An empty key leaves the whole
  // text in the first entry.
  struct Case {
    std::u16string base, key;
    int32_t count;
    Texts expected;
  } cases[] = {
      {u"a,b", u",", 3, {u"a", u"b", u""}},
      {u"a,b,c,d", u",", 2, {u"a", u"b"}},
      {u"", u",", 2, {u"", u""}},
      {u",", u",", 1, {u""}},
      {u"a,,b,", u",", 4, {u"a", u"", u"b", u""}},
      {u"aXbxc", u"x", 3, {u"a", u"b", u"c"}},
      {u"a::b", u"::", 2, {u"a", u"b"}},
      {u"a,b", u"", 2, {u"a,b", u""}},
      {u"a,b", u",", 0, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApiStrings::SplitEx(c.base, c.key, c.count), c.expected)
        << U8(c.base) << " " << c.count;
}

// ---- Desktop wrappers ----

class RecordingDesktop : public platform::DesktopServices {
 public:
  // Each call is logged in order, so a test sees both which requests reached the desktop and which
  // were held back.
  void TimerResolution(bool request) override { calls.push_back(request ? "begin" : "end"); }
  void CursorHide(bool hide) override { calls.push_back(hide ? "hide" : "show"); }
  uint32_t VersionNumber() override { return 0x0A06; }
  std::vector<std::string> calls;
};

class DesktopScope {
 public:
  explicit DesktopScope(platform::DesktopServices* d) { platform::SetDesktopServices(d); }
  ~DesktopScope() { platform::SetDesktopServices(nullptr); }
};

TEST(ApiStringsWrappers, TimerAndCursorRememberTheirState) {
  RecordingDesktop desk;
  DesktopScope scope(&desk);
  // The on and off states live in this object, and a request for the state already held is not
  // passed on. Eight calls therefore leave four entries, each begin or hide paired with its end or
  // show.
  ApiStrings api;
  api.timePeriod(false);  // already off
  api.timePeriod(true);
  api.timePeriod(true);
  api.MouseInvisible(false);  // already shown
  api.MouseInvisible(true);
  api.MouseInvisible(true);
  api.MouseInvisible(false);
  api.timePeriod(false);
  EXPECT_EQ(desk.calls, (std::vector<std::string>{"begin", "hide", "show", "end"}));
}

TEST(ApiStringsWrappers, VersionBytes) {
  RecordingDesktop desk;
  DesktopScope scope(&desk);
  // The version number 0x0A06 holds the major part in its low byte, 06, and the minor part in the
  // next one, 0A = 10.
  EXPECT_EQ(ApiStrings::GetWindowsVersion(), 6);
  EXPECT_EQ(ApiStrings::GetWindowsVersionMinor(), 10);
}

TEST(ApiStringsWrappers, HeadlessDefaults) {
  // No device contexts exist without a toolkit: the transfers report failure.
  EXPECT_FALSE(ApiStrings::BitBlt(1, 0, 0, 4, 4, 2, 0xCC0020));
  EXPECT_FALSE(ApiStrings::StretchBlt(1, 0, 0, 4, 4, 2, 0, 0, 2, 2, 0xCC0020));
  // No desktop object is installed in this test, so the calls go to the default services. These
  // two return nothing to compare; the test only needs them to come back.
  ApiStrings::ImmDisableIME();
  ApiStrings::SetWallPaper(u"/nonexistent.bmp");
  EXPECT_GT(ApiStrings::GetWindowsVersion(), 0);
}

}  // namespace
}  // namespace tw
