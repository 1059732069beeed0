/*
 * Checks a tree whose nodes hold a list of strings and numbered child slots. The first tests
 * change and compare trees in memory; the next ones fix the byte form made by FileBytes and read
 * by ReadBytes, including cut and malformed input. The last group goes through DataSave and
 * DataLoad on real files, with prog_ and api_ coming from the fixture. Mode 1 writes scrambled
 * UTF-16 with check sums, and the other modes tried write plain CP932. BuildSample supplies the
 * usual tree, and DataTest returns 0 when two trees match.
 */
#include "util/PSSData.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/CApi.h"
#include "util/error.h"
#include "util_fixture.h"

namespace tw {
namespace {

using testing_util::BuildPak;
using testing_util::ReadBytes;
using testing_util::TempProgram;
using testing_util::ToBytes;
using testing_util::WriteBytes;
using Strings = std::vector<std::u16string>;

// Comparing the exported list checks the number of strings and their text in one step.
Strings StringsOf(const PSSData& node) {
  Strings s;
  node.DataExport(s);
  return s;
}

// root "a", "b"; child 0 "c"; child 1 (left empty); child 2 "画像", "" with
// a child of its own holding "深い".
void BuildSample(PSSData& root) {
  // Child 1 is given a slot but never touched, so saving and copying also have to deal with a
  // child that was never used.
  root.DataRedim(2);
  root.Data(0, u"a");
  root.Data(1, u"b");
  root.ChildRedim(3);
  root.Child(0)->Data(0, u"c");
  PSSData* two = root.Child(2);
  // A new node already holds one empty string, so DataAdd creates index 1 and the next line fills
  // index 0.
  two->DataAdd(u"");
  two->Data(0, u"画像");
  two->ChildRedim(1);
  two->Child(0)->Data(0, u"深い");
}

// Returns the number of the Error that f raises, or 0 if it raises none, in which case the
// description is left as it was. Other exception types pass through and fail the test.
int ErrorNumber(const std::function<void()>& f, std::u16string* description = nullptr) {
  try {
    f();
  } catch (const Error& e) {
    if (description != nullptr) *description = e.Description();
    return e.Number();
  }
  return 0;
}

TEST(PSSDataTest, NewNodeHasOneEmptyStringAndNoChildren) {
  PSSData node;
  EXPECT_EQ(node.GetDataCount(), 1);
  EXPECT_EQ(node.Data(0), u"");
  EXPECT_EQ(node.GetChildCount(), 0);
  EXPECT_EQ(node.Child(0), nullptr);
}

TEST(PSSDataTest, IndexesOutsideTheStringsAreIgnored) {
  PSSData node;
  node.DataRedim(2);
  // Besides the nearest bad indexes, the extreme values catch range checks that overflow while
  // adding to the index.
  for (int32_t i : {-1, 2, INT32_MAX, INT32_MIN}) {
    node.Data(i, u"x");
    node.asLong(i, 5);
    node.Bool(i, true);
    EXPECT_EQ(node.Data(i), u"");
    EXPECT_EQ(node.asLong(i), 0);
    EXPECT_FALSE(node.Bool(i));
  }
  // The reads above would look the same if a write had landed in a valid slot; the full list shows
  // that none did.
  EXPECT_EQ(StringsOf(node), (Strings{u"", u""}));
}

// DataRedim clears the strings, while DataRedimPreserve keeps those that still fit. A size below 1
// gives one empty string in both, so even the preserving form loses its content then.
TEST(PSSDataTest, ResizingKeepsAtLeastOneString) {
  PSSData node;
  node.DataAdd(u"x");
  node.DataAdd(u"y");
  EXPECT_EQ(StringsOf(node), (Strings{u"", u"x", u"y"}));
  node.DataRedimPreserve(2);
  EXPECT_EQ(StringsOf(node), (Strings{u"", u"x"}));
  node.DataRedimPreserve(4);
  EXPECT_EQ(StringsOf(node), (Strings{u"", u"x", u"", u""}));
  for (int32_t size : {0, -5}) {
    node.DataRedimPreserve(3);
    node.Data(0, u"kept?");
    node.DataRedim(size);
    EXPECT_EQ(StringsOf(node), Strings{u""}) << size;
    node.DataAdd(u"z");
    node.DataRedimPreserve(size);
    EXPECT_EQ(StringsOf(node), Strings{u""}) << size;
  }
  node.DataRedim(2);
  node.Data(0, u"first");
  node.Data(1, u"last");
  EXPECT_EQ(node.DataRemove(), u"last");
  EXPECT_EQ(node.GetDataCount(), 1);
  // The last remaining string is returned but not removed, so a loop that removes until the count
  // is 0 would never end.
  EXPECT_EQ(node.DataRemove(), u"first");
  EXPECT_EQ(node.GetDataCount(), 1);
  EXPECT_EQ(node.Data(0), u"first");
}

// Strings double as 32-bit hexadecimal numbers. Reading takes at most eight digits and stops at
// the first character that is not one, so "12345678AB" gives 0x12345678 = 305419896 and "1g2"
// gives 1. A leading space or a full-width digit therefore gives 0.
TEST(PSSDataTest, HexadecimalViews) {
  struct Case {
    std::u16string text;
    int32_t value;
  };
  const Case cases[] = {
      {u"ff", 255},      {u"12345678AB", 305419896},
      {u"xyz", 0},       {u"", 0},
      {u"FFFFFFFF", -1}, {u"7FFFFFFF", 2147483647},
      {u"1g2", 1},       {u"0010", 16},
      {u" 1", 0},        {u"aBc", 0xABC},
      {u"８", 0},        {u"80000000", INT32_MIN},
  };
  PSSData node;
  for (const Case& c : cases) {
    node.Data(0, c.text);
    EXPECT_EQ(node.asLong(0), c.value) << ToUtf8(c.text);
    EXPECT_EQ(node.Bool(0), c.value != 0) << ToUtf8(c.text);
  }
  // Writing uses capitals without leading zeros, and a negative number appears as its two's
  // complement, so -1 becomes FFFFFFFF.
  const std::pair<int32_t, std::u16string> written[] = {
      {255, u"FF"}, {-1, u"FFFFFFFF"}, {0, u"0"}, {INT32_MIN, u"80000000"}, {0x1000, u"1000"}};
  for (const auto& [value, text] : written) {
    node.asLong(0, value);
    EXPECT_EQ(node.Data(0), text);
    EXPECT_EQ(node.asLong(0), value);
  }
  node.Bool(0, true);
  EXPECT_EQ(node.Data(0), u"1");
  node.Bool(0, false);
  EXPECT_EQ(node.Data(0), u"0");
  // "10" reads as 16. Bool is true for a nonzero number, not just for the text "1" that it writes
  // itself.
  node.Data(0, u"10");
  EXPECT_TRUE(node.Bool(0));
}

TEST(PSSDataTest, ChildSlotsAreCreatedOnFirstUse) {
  PSSData node;
  node.ChildRedim(3);
  EXPECT_EQ(node.GetChildCount(), 3);
  EXPECT_EQ(node.Child(3), nullptr);
  EXPECT_EQ(node.Child(-1), nullptr);
  PSSData* first = node.Child(0);
  ASSERT_NE(first, nullptr);
  // Asking again must return the same node, or text set through the first pointer would be lost.
  EXPECT_EQ(node.Child(0), first);
  first->Data(0, u"kept");
  node.Child(2)->Data(0, u"dropped");
  // Shrinking to 2 drops slot 2 and leaves slot 0 with its text. ChildRedim, used further down,
  // empties the kept slots as well.
  node.ChildRedimPreserve(2);
  EXPECT_EQ(node.Child(0)->Data(0), u"kept");
  node.ChildRedimPreserve(4);
  EXPECT_EQ(node.Child(0)->Data(0), u"kept");
  EXPECT_EQ(node.Child(3)->Data(0), u"");
  node.ChildRedim(2);
  EXPECT_EQ(node.Child(0)->Data(0), u"");
  for (int32_t size : {0, -3}) {
    node.ChildRedim(2);
    node.ChildRedim(size);
    EXPECT_EQ(node.GetChildCount(), 0);
    node.ChildRedim(2);
    node.ChildRedimPreserve(size);
    EXPECT_EQ(node.GetChildCount(), 0);
  }
  node.ChildRedim(2);
  node.ChildErase();
  EXPECT_EQ(node.GetChildCount(), 0);
}

TEST(PSSDataTest, ReportListsEveryStringInPreOrder) {
  PSSData root;
  root.DataRedim(2);
  root.Data(0, u"a");
  root.Data(1, u"b");
  root.ChildRedim(1);
  root.Child(0)->Data(0, u"c");
  EXPECT_EQ(root.DataReport(), u"a\r\nb\r\nc\r\n");

  PSSData sample;
  BuildSample(sample);
  // The blank line after "c" is the unused child 1, which counts as a node with one empty string.
  // The blank after 画像 is the second string of that node.
  EXPECT_EQ(sample.DataReport(), u"a\r\nb\r\nc\r\n\r\n画像\r\n\r\n深い\r\n");
}

TEST(PSSDataTest, ImportOfAnArrayNeverGiven) {
  PSSData node;
  EXPECT_EQ(node.DataInport(std::nullopt, false), 1);
  EXPECT_EQ(StringsOf(node), Strings{u""});
  EXPECT_EQ(node.GetDataCount(), 1);

  std::u16string description;
  EXPECT_EQ(ErrorNumber([&] { node.DataInport(std::nullopt, true); }, &description), 3173);
  EXPECT_EQ(description, u"初期化されてない文字列が渡されました");
  // The raising form leaves a mark behind: the count is -1, reads give empty text and writes are
  // ignored until a later import succeeds. Callers that catch the error must not expect a usable
  // list.
  EXPECT_EQ(node.GetDataCount(), -1);
  EXPECT_EQ(node.Data(0), u"");
  node.Data(0, u"ignored");
  EXPECT_EQ(StringsOf(node), Strings{});

  EXPECT_EQ(node.DataInport(Strings{}, true), 0);
  // An empty list is valid input, unlike a missing one, and becomes one empty string.
  EXPECT_EQ(StringsOf(node), Strings{u""});
  EXPECT_EQ(node.DataInport(Strings{u"p", u"q"}, true), 0);
  EXPECT_EQ(StringsOf(node), (Strings{u"p", u"q"}));
  EXPECT_EQ(node.GetDataCount(), 2);
}

TEST(PSSDataTest, CopyIsDeepAndComparesEqual) {
  PSSData a, b, any;
  BuildSample(a);
  // Give the target more strings and children than the source has, so that leftovers would make
  // the comparison fail.
  b.ChildRedim(7);
  b.DataRedim(4);
  // The target comes first and the source second; the node the call is made on is neither here.
  any.DataCopy(b, a);
  EXPECT_EQ(any.DataTest(a, b), 0);
  EXPECT_EQ(b.DataReport(), a.DataReport());
  b.Child(2)->Child(0)->Data(0, u"changed");
  EXPECT_EQ(a.Child(2)->Child(0)->Data(0), u"深い");
  EXPECT_EQ(any.DataTest(a, b), 1);

  // Into a node of its own tree, and from one.
  PSSData c;
  BuildSample(c);
  // The target lies inside the source. The source has to be captured before the target changes, or
  // child 2 would be copied while already holding part of the copy.
  any.DataCopy(*c.Child(2), c);
  EXPECT_EQ(c.Child(2)->Data(1), u"b");
  EXPECT_EQ(c.Child(2)->Child(2)->Child(0)->Data(0), u"深い");
  EXPECT_EQ(c.Child(2)->Child(2)->GetChildCount(), 1);
  PSSData d;
  BuildSample(d);
  // Here the source lies inside the target, so clearing the target first would destroy what is to
  // be copied.
  any.DataCopy(d, *d.Child(2));
  EXPECT_EQ(StringsOf(d), (Strings{u"画像", u""}));
  EXPECT_EQ(d.Child(0)->Data(0), u"深い");
}

TEST(PSSDataTest, TestFindsEachKindOfDifference) {
  struct Case {
    const char* what;
    void (*change)(PSSData&);
  };
  const Case cases[] = {
      {"string text", [](PSSData& t) { t.Child(2)->Child(0)->Data(0, u"深く"); }},
      {"letter case", [](PSSData& t) { t.Data(0, u"A"); }},
      {"string count", [](PSSData& t) { t.Child(0)->DataAdd(u""); }},
      {"child count", [](PSSData& t) { t.Child(1)->ChildRedim(1); }},
      {"fewer children", [](PSSData& t) { t.ChildRedimPreserve(2); }},
  };
  PSSData any;
  for (const Case& c : cases) {
    PSSData a, b;
    BuildSample(a);
    BuildSample(b);
    EXPECT_EQ(any.DataTest(a, b), 0) << c.what;
    c.change(b);
    EXPECT_EQ(any.DataTest(a, b), 1) << c.what;
    // Both argument orders are tried because a comparison that walks only the first tree would
    // miss extra strings or children in the second.
    EXPECT_EQ(any.DataTest(b, a), 1) << c.what;
  }
}

// The layout of a small plain file, byte for byte.
TEST(PSSDataTest, PlainFileLayout) {
  PSSData root;
  root.DataRedim(2);
  root.Data(0, u"a");
  root.Data(1, u"画");
  root.ChildRedim(1);
  // Numbers are stored low byte first. A string is preceded by its length in bytes, not
  // characters, so 画 has length 2. The unused child still takes a full 16-byte record: one string
  // of length 0 and no children.
  const std::vector<uint8_t> expected = {
      0, 0, 0,   0,                                             // mode
      1, 0, 2,   0, 0, 0,    0,    0, 0, 0,                     // dims, n, lower bound
      1, 0, 'a', 2, 0, 0x89, 0xE6,                              // "a", "画" in CP932
      1, 0, 0,   0,                                             // child count
      1, 0, 1,   0, 0, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0};  // the empty child
  EXPECT_EQ(root.FileBytes(0), expected);
  std::vector<uint8_t> other = expected;
  other[0] = 7;  // any mode but 1 is plain
  // The mode is stored as given, so only the first byte differs between modes 0 and 7.
  EXPECT_EQ(root.FileBytes(7), other);
}

TEST(PSSDataTest, ScrambledFileHoldsNoPlainTextAndChecksItsSums) {
  PSSData root;
  root.DataRedim(2);
  root.Data(0, u"secret");
  root.Data(1, u"secret");
  const std::vector<uint8_t> file = root.FileBytes(1);
  // mode, 10-byte descriptor, two items of 10 + 12 + 4 bytes, child count, check
  ASSERT_EQ(file.size(), 4u + 10 + 2 * 26 + 4 + 4);
  const std::string bytes = ToBytes(file);
  // The length 5 is given explicitly because the pattern contains zero bytes, at which a plain C
  // string would end.
  EXPECT_EQ(bytes.find(std::string("s\0e\0c", 5)), std::string::npos);
  // The items' sums XOR to the stored check value: two equal sums give 0.
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
  PSSData back;
  ASSERT_EQ(back.ReadBytes(file), 0);
  EXPECT_EQ(StringsOf(back), (Strings{u"secret", u"secret"}));
}

TEST(PSSDataTest, EveryCutOfAFileFailsWithoutHarm) {
  for (int32_t encode : {0, 1}) {
    PSSData tree;
    BuildSample(tree);
    const std::vector<uint8_t> file = tree.FileBytes(encode);
    // The cuts run from no bytes to all but the last one. Each must be refused, so no field at the
    // end of a file is optional, and the node still has at least one string after the failure.
    for (size_t cut = 0; cut < file.size(); ++cut) {
      PSSData back;
      back.ChildRedim(2);
      const int32_t r = back.ReadBytes(std::span<const uint8_t>(file.data(), cut));
      EXPECT_EQ(r, 1) << "encode " << encode << " cut " << cut;
      EXPECT_GE(back.GetDataCount(), 1);
    }
    PSSData back;
    // The whole file reads back, which shows that the failures above come from the cut alone.
    EXPECT_EQ(back.ReadBytes(file), 0);
    EXPECT_EQ(back.DataTest(back, tree), 0);
  }
}

// Packs the words low byte first, with the number of bytes for a word at the same place in sizes:
// {1, 0} with {2, 4} gives 01 00 00 00 00 00. The lists must be equally long, because sizes is
// stepped without a check for its end.
std::vector<uint8_t> Le(std::initializer_list<int64_t> words, std::initializer_list<int> sizes) {
  std::vector<uint8_t> out;
  auto s = sizes.begin();
  for (int64_t w : words) {
    // The conversion to unsigned gives -1 the bytes FF, as a negative count has in a file.
    for (int i = 0; i < *s; ++i)
      out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(w) >> (8 * i)));
    ++s;
  }
  return out;
}

TEST(PSSDataTest, HostileCountsAndLengthsAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<uint8_t> deep = Le({0}, {4});
  // This makes kMaxDepth + 2 records that claim one child apiece, so the chain runs from the root
  // at level 0 to level kMaxDepth + 1, one below the deepest level allowed.
  for (int i = 0; i <= PSSData::kMaxDepth + 1; ++i) {
    const std::vector<uint8_t> rec = Le({1, 0, 0, 1}, {2, 4, 4, 4});
    deep.insert(deep.end(), rec.begin(), rec.end());
  }
  const Case cases[] = {
      {"huge string count", Le({0, 1, 0x7FFFFFFF, 0, 0}, {4, 2, 4, 4, 4})},
      {"negative string count", Le({0, 1, -1, 0, 0}, {4, 2, 4, 4, 4})},
      {"two dimensions", Le({0, 2, 0, 0, 0}, {4, 2, 4, 4, 4})},
      {"lower bound 1", Le({0, 1, 0, 1, 0}, {4, 2, 4, 4, 4})},
      {"string past the end", Le({0, 1, 1, 0, 40, 0}, {4, 2, 4, 4, 2, 4})},
      {"length FFFF", Le({0, 1, 1, 0, 0xFFFF, 0}, {4, 2, 4, 4, 2, 4})},
      {"huge child count", Le({0, 1, 0, 0, 0x7FFFFFFF}, {4, 2, 4, 4, 4})},
      {"huge item count", Le({1, 1, 0x10000000, 0, 0, 0}, {4, 2, 4, 4, 4, 4})},
      {"item past the end", Le({1, 1, 1, 0, 1, 1000, 0, 0, 0, 0}, {4, 2, 4, 4, 2, 4, 4, 4, 4, 4})},
      {"odd item", Le({1, 1, 1, 0, 1, 1, 0, 0x41, 0, 0, 0}, {4, 2, 4, 4, 2, 4, 4, 1, 4, 4, 4})},
      {"too deep", deep},
  };
  for (const Case& c : cases) {
    PSSData node;
    node.Data(0, u"before");
    // Counts and lengths have to be compared with the bytes that remain: 0x7FFFFFFF strings cannot
    // fit into the four bytes after the descriptor.
    EXPECT_EQ(node.ReadBytes(c.file), 1) << c.what;
  }
}

TEST(PSSDataTest, DeepestTreeThatIsWrittenReadsBack) {
  PSSData root;
  PSSData* n = &root;
  for (int i = 0; i < PSSData::kMaxDepth; ++i) {
    n->ChildRedim(1);
    n = n->Child(0);
  }
  n->Data(0, u"bottom");
  const std::vector<uint8_t> file = root.FileBytes(1);
  // FileBytes reports failure with an empty result, so this is checked before the bytes are used.
  ASSERT_FALSE(file.empty());
  PSSData back;
  ASSERT_EQ(back.ReadBytes(file), 0);
  EXPECT_EQ(back.DataTest(back, root), 0);
  n->ChildRedim(1);  // one level too many
  // Writer and reader share the depth limit. The writer refuses the extra level and does not
  // produce a file that could not be read back.
  EXPECT_TRUE(root.FileBytes(0).empty());
}

class PSSDataFileTest : public TempProgram {
 protected:
  // Gives the full name of a file in prog_. A name that starts with a backslash reaches the same
  // folder, as the error text for the missing file shows.
  std::u16string Name(const char* file) { return Sys(prog_ / file); }
  CApi api_;
};

TEST_F(PSSDataFileTest, PlainAndScrambledRoundTrips) {
  PSSData tree;
  BuildSample(tree);
  // These characters separate CP932 from similar encodings: strict Shift_JIS has no ①, and some of
  // its tables map the bytes of backslash and tilde to other characters.
  tree.Child(0)->DataAdd(u"ｶﾅ and ~\\ ①");
  for (int32_t encode : {0, 1, 2}) {
    SCOPED_TRACE(encode);
    ASSERT_EQ(tree.DataSave(u"\\tree.dat", false, encode, api_), 0);
    PSSData back;
    // Old strings and children must be replaced by the load, not merged with what the file holds.
    back.DataRedim(3);
    back.ChildRedim(9);
    ASSERT_EQ(back.DataLoad(u"\\tree.dat", false, api_), 0);
    EXPECT_EQ(back.DataTest(back, tree), 0);
    // The empty slot was written as an empty node.
    EXPECT_EQ(StringsOf(*back.Child(1)), Strings{u""});
  }
}

TEST_F(PSSDataFileTest, OnlyTheScrambledFormKeepsEveryUtf16Text) {
  PSSData tree;
  tree.DataRedim(3);
  tree.Data(0, u"emoji \U0001F600");
  // A lone surrogate cannot be written as an escape in a literal, so it is built from its code
  // unit.
  tree.Data(1, std::u16string(1, char16_t(0xD800)) + u"lone");
  tree.Data(2, u"한국어");
  ASSERT_EQ(tree.DataSave(Name("s.dat"), false, 1, api_), 0);
  PSSData back;
  ASSERT_EQ(back.DataLoad(Name("s.dat"), false, api_), 0);
  EXPECT_EQ(back.DataTest(back, tree), 0);

  ASSERT_EQ(tree.DataSave(Name("p.dat"), false, 0, api_), 0);
  // Saving and loading both report success although text was lost. Only the comparison shows it.
  ASSERT_EQ(back.DataLoad(Name("p.dat"), false, api_), 0);
  EXPECT_EQ(back.DataTest(back, tree), 1);
  EXPECT_EQ(back.Data(0), u"emoji ??");  // one per UTF-16 unit
  EXPECT_EQ(back.Data(2), u"???");
}

TEST_F(PSSDataFileTest, TamperedScrambledFileGivesTheCheckError) {
  PSSData tree;
  BuildSample(tree);
  const std::vector<uint8_t> good = tree.FileBytes(1);
  // Root record: mode 4, descriptor 10, item "a" (10 + 2 + 4), item "b".
  const size_t rootSum = 4 + 10 + 10 + 2;
  // The check value follows the two 16-byte items and the child count, at offset 4 + 10 + 32 + 4 =
  // 50.
  const size_t rootCheck = 4 + 10 + 2 * 16 + 4;
  // Child 0 starts behind the 4-byte check at 54. Its descriptor and item header take 20 bytes, so
  // offset 74 is the first scrambled byte of "c".
  const size_t child0Byte = rootCheck + 4 + 10 + 10;
  struct Case {
    const char* what;
    size_t at;
    bool rootFilled;
  };
  const Case cases[] = {
      {"an item's sum", rootSum, false},
      {"the check value", rootCheck, false},
      {"a scrambled byte", child0Byte, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    // XOR with a nonzero value is certain to change the byte, whatever it held.
    bad[c.at] ^= 0x10;
    WriteBytes(prog_ / "bad.dat", ToBytes(bad));
    PSSData back;
    back.Data(0, u"previous");
    back.ChildRedim(5);
    // A failed check gives 2, which callers can tell from the 1 given for a missing or malformed
    // file.
    EXPECT_EQ(back.DataLoad(Name("bad.dat"), false, api_), 2);
    // Nodes are filled one after another, and loading stops at the first that fails. An error in
    // child 0 comes after the root has its strings and three slots, so the root stays filled.
    if (c.rootFilled) {
      EXPECT_EQ(StringsOf(back), (Strings{u"a", u"b"}));
      ASSERT_EQ(back.GetChildCount(), 3);
      EXPECT_EQ(StringsOf(*back.Child(0)), Strings{u""});  // failed: kept as created
      EXPECT_EQ(StringsOf(*back.Child(2)), Strings{u""});  // skipped
      EXPECT_EQ(back.Child(2)->GetChildCount(), 0);
    } else {
      // A failure in the root itself comes before its strings are replaced but after its children
      // are dropped, so the old text remains with no children.
      EXPECT_EQ(StringsOf(back), Strings{u"previous"});
      EXPECT_EQ(back.GetChildCount(), 0);
    }
    std::u16string description;
    EXPECT_EQ(ErrorNumber([&] { back.DataLoad(Name("bad.dat"), true, api_); }, &description), 3174);
    EXPECT_EQ(description, Name("bad.dat") + u"\r\n読み込みに失敗しました");
  }
}

TEST_F(PSSDataFileTest, MissingFileLeavesTheTreeAlone) {
  PSSData tree;
  BuildSample(tree);
  PSSData before;
  // The copy is deep, so it can serve as a snapshot that later changes to tree do not reach.
  before.DataCopy(before, tree);
  EXPECT_EQ(tree.DataLoad(u"\\nothing.dat", false, api_), 1);
  EXPECT_EQ(tree.DataTest(tree, before), 0);
  std::u16string description;
  EXPECT_EQ(ErrorNumber([&] { tree.DataLoad(u"\\nothing.dat", true, api_); }, &description), 3174);
  EXPECT_EQ(description.rfind(Name("nothing.dat") + u"\r\n", 0), 0u);
  EXPECT_EQ(tree.DataTest(tree, before), 0);
}

TEST_F(PSSDataFileTest, ReadsFromAPackStandingInForItsFolder) {
  PSSData tree;
  BuildSample(tree);
  WriteBytes(prog_ / "data.pak", BuildPak({{u"sub\\tree.dat", ToBytes(tree.FileBytes(1))}}));
  PSSData back;
  // There is no folder named data; data.pak takes its place, and the rest of the path names the
  // entry. SUB finds sub, so letter case does not matter.
  ASSERT_EQ(back.DataLoad(u"\\data\\SUB\\tree.dat", false, api_), 0);
  EXPECT_EQ(back.DataTest(back, tree), 0);
}

TEST_F(PSSDataFileTest, FailedSavesKeepTheOldFile) {
  PSSData good;
  good.Data(0, u"old");
  ASSERT_EQ(good.DataSave(Name("keep.dat"), false, 0, api_), 0);
  const std::string old = ReadBytes(prog_ / "keep.dat");

  PSSData longest;
  // The limit counts encoded bytes. 字 takes two in CP932, so half as many characters just reach
  // it, while the ASCII text below goes one byte over.
  longest.Data(0, std::u16string(PSSData::kMaxPlainBytes / 2, u'字'));
  EXPECT_EQ(longest.DataSave(Name("long.dat"), false, 0, api_), 0);
  PSSData back;
  ASSERT_EQ(back.DataLoad(Name("long.dat"), false, api_), 0);
  EXPECT_EQ(back.DataTest(back, longest), 0);

  PSSData tooLong;
  tooLong.Data(0, std::u16string(PSSData::kMaxPlainBytes + 1, u'x'));
  EXPECT_EQ(tooLong.DataSave(Name("keep.dat"), false, 0, api_), 1);
  // The text has to be encoded and measured before the file is opened for writing, or the refused
  // save would already have emptied it.
  EXPECT_EQ(ReadBytes(prog_ / "keep.dat"), old);
  // The scrambled form has no such limit.
  EXPECT_EQ(tooLong.DataSave(Name("keep.dat"), false, 1, api_), 0);
  ASSERT_EQ(back.DataLoad(Name("keep.dat"), false, api_), 0);
  EXPECT_EQ(back.DataTest(back, tooLong), 0);

  EXPECT_EQ(good.DataSave(u"", false, 0, api_), 1);
  EXPECT_EQ(good.DataSave(Name("no\\such\\folder.dat"), false, 0, api_), 1);
  std::u16string description;
  EXPECT_EQ(ErrorNumber([&] { good.DataSave(Name("no\\f.dat"), true, 0, api_); }, &description),
            3174);
  EXPECT_EQ(description, Name("no\\f.dat") + u"\r\n保存に失敗しました");
  // A folder already has the target's name, so the save cannot put a file there and must report 1.
  std::filesystem::create_directory(prog_ / "dir.dat");
  EXPECT_EQ(good.DataSave(Name("dir.dat"), false, 0, api_), 1);
}

}  // namespace
}  // namespace tw
