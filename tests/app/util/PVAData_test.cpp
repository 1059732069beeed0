/*
 * Checks how a PVAData tree is written as lines of text and read back, and how its counts and
 * accessors behave at their limits. A \t, \n or \c line gives a count of strings, numbers or
 * children, and \e ends a node. A string starts with @ and goes on after a line break with $,
 * while a number starts with a colon. The tests either build a tree and compare its text, or join
 * lines with Text, feed them to strData and look at the accessors. Calls to strDataProg test the
 * line index that it moves along.
 */
#include "util/PVAData.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "util/error.h"

namespace tw {
namespace {

using Lines = std::vector<std::u16string>;

// Joins lines, each followed by CR LF.
std::u16string Text(const Lines& lines) {
  std::u16string t;
  for (const auto& l : lines) t += l + u"\r\n";
  return t;
}

// Gives 0 when the text was accepted, so a table can list 0 or an error number alike. An exception
// of another type passes through and fails the test.
int ErrorOf(PVAData& node, const std::u16string& text) {
  try {
    node.strData(text);
  } catch (const Error& e) {
    return e.Number();
  }
  return 0;
}

// The string b CR LF c takes two lines, @b and $c. The first \e ends the empty child, the second
// ends the root.
const Lines kExample = {u"\\t 2", u"@a", u"@b", u"$c", u"\\n 1", u":1.5", u"\\c 1", u"\\e", u"\\e"};

TEST(PVADataTest, ExampleWritesExactText) {
  PVAData node;
  node.DataCount(2);
  node.Data(0, u"a");
  node.Data(1, u"b\r\nc");
  node.NumberCount(1);
  node.Number(0, 1.5);
  node.ChildCount(1);  // slot left empty: written as an empty node
  EXPECT_EQ(node.strData(), Text(kExample));
}

// The final write must give the same text again, so the empty child survives the whole way round
// and is not dropped as being without content.
TEST(PVADataTest, ExampleReadsBackSameTree) {
  PVAData node;
  node.strData(Text(kExample));
  ASSERT_EQ(node.DataCount(), 2);
  EXPECT_EQ(node.Data(0), u"a");
  EXPECT_EQ(node.Data(1), u"b\r\nc");
  ASSERT_EQ(node.NumberCount(), 1);
  EXPECT_EQ(node.Number(0), 1.5);
  ASSERT_EQ(node.ChildCount(), 1);
  PVAData* child = node.Child(0);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->DataCount() + child->NumberCount() + child->ChildCount(), 0);
  EXPECT_EQ(node.strData(), Text(kExample));
}

TEST(PVADataTest, NestedTreeRoundTrip) {
  PVAData root;
  root.ChildCount(3);
  PVAData* a = root.Child(0);
  a->DataCount(3);
  a->Data(0, u"");
  // A string that is just a line break becomes an empty @ line and an empty $ line, which keeps it
  // apart from the empty string before it.
  a->Data(1, u"\r\n");
  // The first unit of a line alone decides its kind, so marks and even \e inside a string need no
  // escaping.
  a->Data(2, u"日本語 @$:\\e");
  a->ChildCount(1);
  PVAData* deep = a->Child(0);
  deep->NumberCount(4);
  deep->Number(0, -2);
  deep->Number(1, 0.1);
  deep->Number(2, 123456789012345.0);
  deep->Number(3, 1e-5);
  root.Child(2)->NumberCount(1);
  const std::u16string text = root.strData();
  // The \e lines close, in order, the deep node, child 0, the untouched child 1, child 2 with its
  // single unset number, and the root.
  EXPECT_EQ(text, Text({u"\\c 3", u"\\t 3", u"@", u"@", u"$", u"@日本語 @$:\\e", u"\\c 1",
                        u"\\n 4", u":-2", u":0.1", u":123456789012345", u":1E-05", u"\\e",
                        u"\\e", u"\\e", u"\\n 1", u":0", u"\\e", u"\\e"}));
  PVAData back;
  back.strData(text);
  EXPECT_EQ(back.Child(0)->Data(1), u"\r\n");
  EXPECT_EQ(back.Child(0)->Data(2), u"日本語 @$:\\e");
  EXPECT_EQ(back.Child(0)->Child(0)->Number(2), 123456789012345.0);
  EXPECT_EQ(back.strData(), text);
}

// Numbers are written with at most 15 significant digits, so 0.1 + 0.2 comes out as 0.3. 1e15
// already takes the exponent form, while the 15-digit 123456789012345 in the test above stays
// plain. Negative zero loses its sign, infinity comes out as the largest double and NaN as 0.
TEST(PVADataTest, NumberTextForm) {
  struct Case {
    double v;
    std::u16string text;
  };
  const Case cases[] = {
      {1.5, u"1.5"},          {-3, u"-3"},
      {0.1 + 0.2, u"0.3"},    {1e15, u"1E+15"},
      {1.0 / 3, u"0.333333333333333"},
      {-0.0, u"0"},           {DBL_MAX, u"1.79769313486232E+308"},
      {INFINITY, u"1.79769313486232E+308"},
      {NAN, u"0"},
  };
  for (const Case& c : cases) {
    PVAData n;
    n.NumberCount(1);
    n.Number(0, c.v);
    EXPECT_EQ(n.strData(), Text({u"\\n 1", u":" + c.text, u"\\e"})) << c.v;
  }
}

// The longest start of the line that forms a number counts, after leading spaces, and the rest is
// ignored: -2.5e2x gives -250. An exponent mark without digits is dropped, so 1e+ gives 1, and a
// line without digits gives 0.
TEST(PVADataTest, NumericReading) {
  struct Case {
    std::u16string line;
    double v;
  };
  // Values too large stop at DBL_MAX with their sign, and values too small become 0. The written
  // form of DBL_MAX is rounded up to 15 digits and so lies just above it; stopping at the limit is
  // what makes it read back exactly.
  const Case cases[] = {
      {u":  12abc", 12},     {u":-2.5e2x", -250},   {u":+.5", 0.5},
      {u":7.", 7},           {u":1e", 1},           {u":1e+", 1},
      {u":3E-2", 0.03},      {u":abc", 0},          {u":", 0},
      {u":-", 0},            {u":.", 0},
      {u":1 2", 1},          {u":1e999", DBL_MAX},  {u":-1e999", -DBL_MAX},
      {u":1e-999", 0},       {u":1.79769313486232E+308", DBL_MAX},
      {u":0e99999999999999999999", 0},
      {u":" + std::u16string(400, u'9'), DBL_MAX},
      {u":0." + std::u16string(400, u'0') + u"1", 0},
  };
  for (const Case& c : cases) {
    PVAData n;
    n.strData(Text({u"\\n 1", c.line, u"\\e"}));
    ASSERT_EQ(n.NumberCount(), 1);
    // The label is cut to 20 units because two of the lines hold more than 400.
    EXPECT_EQ(n.Number(0), c.v) << std::string(c.line.begin(), c.line.begin() + std::min<size_t>(c.line.size(), 20));
  }
}

// Reading replaces the old content, so the two strings set beforehand must be gone even though the
// text holds no line at all.
TEST(PVADataTest, EmptyTextGivesEmptyNode) {
  PVAData n;
  n.DataCount(2);
  n.strData(u"");
  EXPECT_EQ(n.DataCount(), 0);
  EXPECT_EQ(n.NumberCount(), 0);
  EXPECT_EQ(n.ChildCount(), 0);
  EXPECT_EQ(n.strData(), u"\\e\r\n");
}

TEST(PVADataTest, MissingStringsStayEmptyAndIndexStopsAfterEnd) {
  const Lines lines = {u"\\t 2", u"@x", u"\\e", u"\\t 1", u"@next"};
  PVAData n;
  int32_t i = 0;
  n.strDataProg(lines, i);
  EXPECT_EQ(i, 3);
  ASSERT_EQ(n.DataCount(), 2);
  EXPECT_EQ(n.Data(0), u"x");
  EXPECT_EQ(n.Data(1), u"");
  // Reading on from there takes the next node.
  PVAData m;
  m.strDataProg(lines, i);
  EXPECT_EQ(i, 5);
  EXPECT_EQ(m.Data(0), u"next");
}

// With no line at the index, the node is still emptied, but the index stays as the caller passed
// it.
TEST(PVADataTest, StrDataProgNegativeOrPastEndIndex) {
  const Lines lines = {u"\\t 1", u"@x", u"\\e"};
  PVAData n;
  n.NumberCount(3);
  int32_t i = -4;
  n.strDataProg(lines, i);
  EXPECT_EQ(i, -4);
  EXPECT_EQ(n.NumberCount(), 0);
  i = 7;
  n.strDataProg(lines, i);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(n.DataCount(), 0);
}

TEST(PVADataTest, SkipsStrayAndUnknownLines) {
  PVAData n;
  // The first five lines start no block, \T among them because the letter's case matters, and are
  // passed over. The late @ line then stands outside a string block and is dropped too.
  n.strData(Text({u"junk", u"", u"\\", u"\\q 9", u"\\T 3", u"\\t 1", u"garbage", u"@late", u"\\e"}));
  // The string block meets a line that is no start line: string 0 stays
  // empty and the main walk goes on from that line.
  ASSERT_EQ(n.DataCount(), 1);
  EXPECT_EQ(n.Data(0), u"");
}

TEST(PVADataTest, ShortNumberBlockKeepsZeros) {
  PVAData n;
  n.strData(Text({u"\\n 3", u":4", u":5", u"\\e"}));
  ASSERT_EQ(n.NumberCount(), 3);
  EXPECT_EQ(n.Number(0), 4);
  EXPECT_EQ(n.Number(1), 5);
  EXPECT_EQ(n.Number(2), 0);
}

// 2.5 goes to 2 and 3.5 to 4, the even neighbour in both cases. A negative count gives no entries,
// and extra spaces before the count do no harm.
TEST(PVADataTest, CountsAreRoundedHalfToEven) {
  PVAData n;
  n.strData(Text({u"\\t 2.5", u"\\n   3.5", u"\\c -1", u"\\e"}));
  EXPECT_EQ(n.DataCount(), 2);
  EXPECT_EQ(n.NumberCount(), 4);
  EXPECT_EQ(n.ChildCount(), 0);
  n.strData(Text({u"\\t", u"@a", u"\\e"}));  // no count: 0
  EXPECT_EQ(n.DataCount(), 0);
}

TEST(PVADataTest, RepeatedBlockKeepsEarlierEntries) {
  PVAData n;
  // The second string block raises the count from 2 to 3 but is followed at once by \n, so it
  // fills nothing and just the new third entry is empty.
  n.strData(Text({u"\\t 2", u"@a", u"@b", u"\\t 3", u"\\n 1", u":9", u"\\e"}));
  ASSERT_EQ(n.DataCount(), 3);
  EXPECT_EQ(n.Data(0), u"a");
  EXPECT_EQ(n.Data(1), u"b");
  EXPECT_EQ(n.Data(2), u"");
  EXPECT_EQ(n.Number(0), 9);
}

TEST(PVADataTest, RepeatedChildBlockReparsesChildren) {
  // The second child block keeps the slot but the child reads itself again.
  PVAData n;
  // Child 0 first takes @x up to its \e. The \c 2 block then lets it read \n 1 and :3 up to the
  // next \e, which drops x, and child 1 finds no lines left.
  n.strData(Text({u"\\c 1", u"\\t 1", u"@x", u"\\e", u"\\c 2", u"\\n 1", u":3", u"\\e"}));
  ASSERT_EQ(n.ChildCount(), 2);
  EXPECT_EQ(n.Child(0)->DataCount(), 0);
  EXPECT_EQ(n.Child(0)->Number(0), 3);
  EXPECT_EQ(n.Child(1)->NumberCount(), 0);
  // A child block at the very end empties the children it declares.
  n.strData(Text({u"\\c 1", u"\\t 1", u"@x", u"\\e", u"\\c 1"}));
  ASSERT_EQ(n.ChildCount(), 1);
  EXPECT_EQ(n.Child(0)->DataCount(), 0);
}

// Without an \e, child 0 goes on through both of its blocks to the end of the text, and child 1
// stays empty.
TEST(PVADataTest, MissingChildEndTagsFirstChildTakesTheRest) {
  PVAData n;
  n.strData(Text({u"\\c 2", u"\\t 1", u"@x", u"\\n 1", u":2"}));
  ASSERT_EQ(n.ChildCount(), 2);
  EXPECT_EQ(n.Child(0)->Data(0), u"x");
  EXPECT_EQ(n.Child(0)->Number(0), 2);
  EXPECT_EQ(n.Child(1)->DataCount() + n.Child(1)->NumberCount() + n.Child(1)->ChildCount(), 0);
}

TEST(PVADataTest, TextEndingInsideStringKeepsWhatWasRead) {
  PVAData n;
  // The last line has no CR LF and still counts as the second string.
  n.strData(u"\\t 3\r\n@one\r\n$two\r\n@thr");
  ASSERT_EQ(n.DataCount(), 3);
  EXPECT_EQ(n.Data(0), u"one\r\ntwo");
  EXPECT_EQ(n.Data(1), u"thr");
  EXPECT_EQ(n.Data(2), u"");
  // A lone CR or LF is part of the line.
  n.strData(u"\\t 1\r\n@a\rb\nc\r\n\\e");
  EXPECT_EQ(n.Data(0), u"a\rb\nc");
}

TEST(PVADataTest, AbsurdCountsFailAndLeaveNodeUnchanged) {
  struct Case {
    std::u16string text;
    int error;
  };
  // A count that does not fit 32 bits is an overflow, while one that fits but is too large gives
  // error 7. In the nested case 4000 and 4000 fail together, though 4000 alone is accepted further
  // down.
  const Case cases[] = {
      {Text({u"\\t 3000000000"}), kErrOverflow},
      {Text({u"\\n -1e300"}), kErrOverflow},
      {Text({u"\\c 1e999"}), kErrOverflow},
      {Text({u"\\t 2147483647"}), 7},
      {Text({u"\\n 100000"}), 7},
      // Counts add up over the whole text, nested ones included.
      {Text({u"\\c 1", u"\\t 4000", u"\\n 4000"}), 7},
  };
  for (const Case& c : cases) {
    PVAData n;
    // The node is filled first, so a refusal that came after a partial read would show in the text
    // compared below.
    n.strData(Text(kExample));
    EXPECT_EQ(ErrorOf(n, c.text), c.error) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(n.strData(), Text(kExample));
  }
  // A cut-off text may still declare a few more entries than it holds.
  PVAData n;
  EXPECT_EQ(ErrorOf(n, Text({u"\\n 4000", u":1"})), 0);
  EXPECT_EQ(n.NumberCount(), 4000);
  EXPECT_EQ(n.Number(0), 1);
}

TEST(PVADataTest, NestingDepthIsCapped) {
  // 300 nested single children, each with one string naming its level.
  std::u16string text;
  const int levels = 300;
  for (int d = 0; d < levels; ++d) {
    text += u"\\t 1\r\n@";
    for (char c : std::to_string(d)) text += char16_t(c);
    text += u"\r\n\\c 1\r\n";
  }
  for (int d = 0; d < levels; ++d) text += u"\\e\r\n";
  // These lines are a probe: if reading went on past the depth limit, a shallower node could take
  // @after as its string.
  text += u"\\t 1\r\n@after\r\n";
  PVAData root;
  root.strData(text);
  // Levels 0..256 are read; the deeper text ends the reading.
  PVAData* p = &root;
  // Going down kMaxDepth times from the root ends at the deepest level that was read. Its child is
  // still declared but holds nothing.
  for (int d = 0; d < PVAData::kMaxDepth; ++d) {
    ASSERT_EQ(p->ChildCount(), 1) << d;
    p = p->Child(0);
  }
  EXPECT_EQ(p->Data(0), u"256");
  ASSERT_EQ(p->ChildCount(), 1);
  EXPECT_EQ(p->Child(0)->DataCount(), 0);
  EXPECT_EQ(root.Data(0), u"0");  // nothing after the cut was read
  // What was read writes and reads back the same.
  const std::u16string once = root.strData();
  PVAData again;
  again.strData(once);
  EXPECT_EQ(again.strData(), once);
}

// Reads out of range give an empty string, 0 or null. Writes out of range are dropped and do not
// make the lists grow.
TEST(PVADataTest, AccessorsOutOfRange) {
  PVAData n;
  EXPECT_EQ(n.Data(0), u"");
  EXPECT_EQ(n.Number(-1), 0);
  EXPECT_EQ(n.Child(0), nullptr);
  n.Data(0, u"x");
  n.Number(0, 1);
  EXPECT_EQ(n.DataCount(), 0);
  EXPECT_EQ(n.NumberCount(), 0);
  n.ChildCount(2);
  EXPECT_EQ(n.Child(2), nullptr);
  EXPECT_EQ(n.Child(-1), nullptr);
  PVAData* c = n.Child(1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(n.Child(1), c);  // created once
}

TEST(PVADataTest, CountSetters) {
  PVAData n;
  n.DataCount(5);
  for (int i = 0; i < 5; ++i) n.Data(i, std::u16string(1, char16_t(u'a' + i)));
  // Shrinking from 5 to 3 keeps a, b and c. Growing to 4 then adds an empty entry, not the old d.
  n.DataCount(3);
  EXPECT_EQ(n.DataCount(), 3);
  EXPECT_EQ(n.Data(2), u"c");
  n.DataCount(4);
  EXPECT_EQ(n.Data(3), u"");
  n.DataCount(0);
  EXPECT_EQ(n.DataCount(), 0);
  n.NumberCount(2);
  n.Number(1, 7);
  n.NumberCount(-3);
  EXPECT_EQ(n.NumberCount(), 0);
  n.ChildCount(3);
  n.Child(2)->DataCount(1);
  n.ChildCount(2);
  n.ChildCount(3);
  EXPECT_EQ(n.Child(2)->DataCount(), 0);  // released, then a new empty one
  try {
    // One above the limit raises error 7 before the count changes, so the list is still empty
    // afterwards.
    n.NumberCount(PVAData::kMaxCount + 1);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 7);
  }
  EXPECT_EQ(n.NumberCount(), 0);
}

TEST(PVADataTest, StrInport) {
  PVAData n;
  // A line break inside an entry does not split it, and a later import replaces the whole list.
  n.strInport({u"x", u"y\r\nz"});
  ASSERT_EQ(n.DataCount(), 2);
  EXPECT_EQ(n.Data(1), u"y\r\nz");
  n.strInport({});
  EXPECT_EQ(n.DataCount(), 0);
}

}  // namespace
}  // namespace tw
