/*
 * Checks a rectangle type with 32-bit fields: building, union, intersection, aspect fitting,
 * scaling and point tests. Expected values sit in tables of R rows; Make turns a row into a CRect
 * through Create, and ExpectRect compares the fields afterwards. Expand, Trim and Zoom are run
 * beside their Rect variants on the same row, so the two forms must agree. A zero width or height
 * counts as empty and has its own rules, while negative sizes are kept. Some operations wrap on
 * overflow; Zoom and ScaleSize raise an Error instead and leave the fields as they were.
 */
#include "util/CRect.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "util/error.h"

namespace tw {
namespace {

// Left comes first here, as in the arguments of Create, while a braced CRect takes top first. The
// row {7, -3, -5, 9} therefore means left 7 and top -3.
struct R {
  int32_t left, top, width, height;
};

CRect Make(R r) {
  CRect c;
  c.Create(r.left, r.top, r.width, r.height);
  return c;
}

void ExpectRect(const CRect& c, R r) {
  EXPECT_EQ(c.Left, r.left);
  EXPECT_EQ(c.Top, r.top);
  EXPECT_EQ(c.Width, r.width);
  EXPECT_EQ(c.Height, r.height);
}

TEST(CRectTest, NewRectangleIsZeroAndFieldsAreDeclaredTopFirst) {
  CRect c;
  ExpectRect(c, {0, 0, 0, 0});
  EXPECT_TRUE(c.IsZero());
  // The field order is Top, Left, Width, Height.
  CRect d{1, 2, 3, 4};
  // Braces fill the fields in declaration order, so the first value lands in Top. Reordering the
  // fields would silently swap the coordinates of code that builds rectangles this way.
  EXPECT_EQ(d.Top, 1);
  EXPECT_EQ(d.Left, 2);
  EXPECT_EQ(d.Width, 3);
  EXPECT_EQ(d.Height, 4);
}

TEST(CRectTest, CreateTakesLeftTopWidthHeight) {
  CRect c;
  c.Create(7, -3, -5, 9);  // no checks, negative sizes kept
  ExpectRect(c, {7, -3, -5, 9});
  EXPECT_FALSE(c.IsZero());
  c.Delete();
  ExpectRect(c, {0, 0, 0, 0});
}

// The corners may come in any order. The smaller coordinate becomes the position, and the size
// counts both end points: x from 10 to 2 gives left 2 and width 10 - 2 + 1 = 9.
TEST(CRectTest, CreateLineIncludesBothCorners) {
  struct Case {
    int32_t x1, y1, x2, y2;
    R want;
  } cases[] = {
      {10, 3, 2, 7, {2, 3, 9, 5}},
      {2, 7, 10, 3, {2, 3, 9, 5}},
      {5, 5, 5, 5, {5, 5, 1, 1}},
      {-4, -1, -6, 2, {-6, -1, 3, 4}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x1 << "," << k.y1 << " " << k.x2 << "," << k.y2);
    CRect c;
    // Start from other values, so that a field CreateLine failed to set would show up as 99.
    c.Create(99, 99, 99, 99);
    c.CreateLine(k.x1, k.y1, k.x2, k.y2);
    ExpectRect(c, k.want);
  }
}

TEST(CRectTest, CreateLineAcrossTheWholeRangeWraps) {
  CRect c;
  c.CreateLine(INT32_MIN, 0, INT32_MAX, 0);
  EXPECT_EQ(c.Left, INT32_MIN);
  EXPECT_EQ(c.Width, 0);  // 2^32 wraps to 0
  EXPECT_EQ(c.Height, 1);
}

// The union takes the smaller left and top and the larger right and bottom. For {0, 0, 10, 10} and
// {20, -5, 5, 5} the right edge is max(10, 25) = 25 and the bottom is max(10, 0) = 10, so the
// height is 10 - (-5) = 15.
TEST(CRectTest, ExpandIsUnionWithEmptyRules) {
  struct Case {
    R start, by, want;
  } cases[] = {
      {{0, 0, 0, 0}, {3, 4, 5, 6}, {3, 4, 5, 6}},          // empty takes the other
      {{9, 9, 0, 4}, {3, 4, 5, 6}, {3, 4, 5, 6}},          // zero width is empty
      {{1, 2, 3, 4}, {50, 50, 0, 7}, {1, 2, 3, 4}},        // zero-width argument adds nothing
      {{1, 2, 3, 4}, {50, 50, 7, 0}, {1, 2, 3, 4}},        // zero-height argument too
      {{0, 0, 10, 10}, {20, -5, 5, 5}, {0, -5, 25, 15}},
      {{0, 0, 10, 10}, {2, 2, 3, 3}, {0, 0, 10, 10}},      // inside
      {{5, 5, 2, 2}, {0, 0, 1, 1}, {0, 0, 7, 7}},
  };
  for (const Case& k : cases) {
    CRect c = Make(k.start);
    c.Expand(k.by.left, k.by.top, k.by.width, k.by.height);
    ExpectRect(c, k.want);
    CRect d = Make(k.start);
    d.ExpandRect(Make(k.by));
    ExpectRect(d, k.want);
  }
}

TEST(CRectTest, ExpandEdgeSumsWrapInsteadOfOverflowing) {
  CRect c = Make({INT32_MAX - 1, 0, 1, 1});
  c.Expand(INT32_MAX, 0, 2, 1);  // right edge INT32_MAX + 2 wraps to a negative
  EXPECT_EQ(c.Left, INT32_MAX - 1);
  EXPECT_EQ(c.Width, 1);  // the larger right edge is INT32_MAX; INT32_MAX - (INT32_MAX - 1)
}

// The intersection takes the larger left and top and the smaller right and bottom, then cuts a
// negative size to 0. For {20, 0, 5, 5} the width is 10 - 20 = -10, cut to 0, while the height
// stays min(10, 5) = 5.
TEST(CRectTest, TrimIsIntersectionWithEmptyRules) {
  struct Case {
    R start, by, want;
  } cases[] = {
      {{4, 5, 0, 3}, {0, 0, 100, 100}, {4, 5, 0, 3}},      // empty stays exactly
      {{4, 5, 6, 0}, {0, 0, 0, 0}, {4, 5, 6, 0}},
      {{0, 0, 10, 10}, {3, 3, 5, 0}, {0, 0, 0, 0}},        // zero-height argument clears
      {{0, 0, 10, 10}, {20, 0, 5, 5}, {20, 0, 0, 5}},      // disjoint: only width cut to 0
      {{0, 0, 10, 10}, {0, 20, 5, 5}, {0, 20, 5, 0}},      // disjoint below: only height
      {{0, 0, 10, 10}, {20, 20, 5, 5}, {20, 20, 0, 0}},
      {{0, 0, 10, 10}, {5, -5, 10, 10}, {5, 0, 5, 5}},
      {{2, 2, 4, 4}, {0, 0, 100, 100}, {2, 2, 4, 4}},      // inside stays
  };
  for (const Case& k : cases) {
    CRect c = Make(k.start);
    c.Trim(k.by.left, k.by.top, k.by.width, k.by.height);
    ExpectRect(c, k.want);
    CRect d = Make(k.start);
    d.TrimRect(Make(k.by));
    ExpectRect(d, k.want);
  }
  CRect disjoint = Make({0, 0, 10, 10});
  disjoint.Trim(20, 0, 5, 5);
  // A zero width is enough for IsZero, even with left at 20 and height at 5.
  EXPECT_TRUE(disjoint.IsZero());
}

// The largest area of aspect w:h is centred in the old size. For 100 x 100 and 4:3 the height is
// 100 * 3 / 4 = 75 and the top is 25 / 2 = 12.5, where a tie goes to the even number.
TEST(CRectTest, ZoomCentresTheAspectInsideItsOwnSize) {
  struct Case {
    R start;
    int32_t w, h;
    R want;
  } cases[] = {
      {{7, 8, 200, 100}, 1, 1, {50, 0, 100, 100}},   // old position discarded
      {{7, 8, 100, 200}, 1, 1, {0, 50, 100, 100}},
      {{0, 0, 103, 100}, 1, 1, {2, 0, 100, 100}},    // 1.5 rounds to 2
      {{0, 0, 101, 100}, 1, 1, {0, 0, 100, 100}},    // 0.5 rounds to 0
      {{0, 0, 100, 100}, 1, 1, {0, 0, 100, 100}},    // equal aspect: second branch
      {{0, 0, 100, 100}, 4, 3, {0, 12, 100, 75}},    // 12.5 rounds to 12
      {{0, 0, 100, 100}, 3, 4, {12, 0, 75, 100}},
      {{3, 3, 0, 50}, 1, 1, {3, 3, 0, 50}},          // empty: unchanged
      {{3, 3, 40, 50}, 0, 1, {0, 0, 0, 0}},          // zero aspect: cleared
      {{3, 3, 40, 50}, 1, 0, {0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    CRect c = Make(k.start);
    // The position arguments have no effect: 1000 here and -5 below must give the same result.
    c.Zoom(1000, 1000, k.w, k.h);
    ExpectRect(c, k.want);
    CRect d = Make(k.start);
    d.ZoomRect(Make({-5, -5, k.w, k.h}));
    ExpectRect(d, k.want);
  }
}

TEST(CRectTest, ZoomOverflowRaisesAndLeavesTheRectangle) {
  CRect c = Make({1, 2, INT32_MAX, -1});
  try {
    c.Zoom(0, 0, 1, INT32_MAX);
    FAIL() << "no overflow";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), kErrOverflow);
  }
  ExpectRect(c, {1, 2, INT32_MAX, -1});
}

// Position and size are both scaled. Halving {1, 3, 5, 7} gives 0.5, 1.5, 2.5 and 3.5, which round
// to 0, 2, 2 and 4.
TEST(CRectTest, ScaleSizeRoundsHalfToEven) {
  struct Case {
    R start;
    double s;
    R want;
  } cases[] = {
      {{1, 3, 5, 7}, 0.5, {0, 2, 2, 4}},
      {{-1, -3, 5, 7}, 0.5, {0, -2, 2, 4}},          // -0.5 gives 0, -1.5 gives -2
      {{10, 20, 30, 40}, 1.5, {15, 30, 45, 60}},
      {{3, 4, 5, 6}, 0.0, {0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    CRect c = Make(k.start);
    c.ScaleSize(k.s);
    ExpectRect(c, k.want);
  }
}

TEST(CRectTest, ScaleSizeOverflowLeavesRectUnchanged) {
  // One field at a time overflows; the others would scale fine.
  const R starts[] = {
      {2000000000, 20, 30, 4},
      {10, 2000000000, 30, 4},
      {10, 20, 2000000000, 4},
      {10, 20, 30, 2000000000},
  };
  for (const R& start : starts) {
    CRect c = Make(start);
    try {
      c.ScaleSize(2.0);
      // ADD_FAILURE lets the loop go on to the remaining rows, where FAIL would leave the test.
      ADD_FAILURE() << "no overflow";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), kErrOverflow);
    }
    // All four results must be known to fit before one is stored, or the fields ahead of the
    // overflowing one would already be doubled.
    ExpectRect(c, start);
  }
  CRect n = Make({1, 2, 3, 4});
  // NaN compares false with everything, so a range check written only as "too small or too large"
  // would let it through.
  EXPECT_THROW(n.ScaleSize(std::numeric_limits<double>::quiet_NaN()), Error);
  ExpectRect(n, {1, 2, 3, 4});
}

// A margin of n moves left and top by -n and adds 2n to both sizes: 3 turns left 10 and width 30
// into 7 and 36. A negative margin shrinks.
TEST(CRectTest, ScaleExpandGrowsEverySideAndWraps) {
  CRect c = Make({10, 20, 30, 40});
  c.ScaleExpand(3);
  ExpectRect(c, {7, 17, 36, 46});
  c.ScaleExpand(-5);
  ExpectRect(c, {12, 22, 26, 36});
  CRect w = Make({INT32_MIN, 0, INT32_MAX, 0});
  w.ScaleExpand(1);
  EXPECT_EQ(w.Left, INT32_MAX);      // wrapped below the smallest value
  EXPECT_EQ(w.Width, INT32_MIN + 1); // INT32_MAX + 2 wraps
  EXPECT_EQ(w.Height, 2);
}

TEST(CRectTest, PointInExcludesRightAndBottomEdges) {
  const CRect c = Make({10, 20, 3, 2});
  struct Case {
    int32_t x, y;
    bool in;
  } cases[] = {
      {10, 20, true}, {12, 21, true}, {13, 20, false}, {10, 22, false},
      {9, 20, false}, {10, 19, false},
  };
  for (const Case& k : cases) EXPECT_EQ(c.PointIn(k.x, k.y), k.in) << k.x << "," << k.y;

  // With width -3 no x can be at least 10 and also below 7, so the rectangle holds no point
  // although it is not zero.
  const CRect negative = Make({10, 20, -3, 2});
  EXPECT_FALSE(negative.IsZero());
  for (int x = 5; x <= 15; ++x) EXPECT_FALSE(negative.PointIn(x, 20)) << x;
  EXPECT_FALSE(CRect().PointIn(0, 0));
}

TEST(CRectTest, RectCompareChecksAllFourFields) {
  const CRect a = Make({1, 2, 3, 4});
  EXPECT_TRUE(a.RectCompare(Make({1, 2, 3, 4})));
  // The false cases change one field at a time, so leaving a field out of the comparison makes one
  // of them fail.
  EXPECT_FALSE(a.RectCompare(Make({1, 2, 3, 5})));
  EXPECT_FALSE(a.RectCompare(Make({1, 2, 4, 4})));
  EXPECT_FALSE(a.RectCompare(Make({1, 3, 3, 4})));
  EXPECT_FALSE(a.RectCompare(Make({0, 2, 3, 4})));
}

TEST(CRectTest, CreateCopyTakesTheOtherFieldsAndDebugPrintChangesNothing) {
  const CRect src = Make({-1, 2, -3, 4});
  CRect c;
  c.CreateCopy(src);
  EXPECT_TRUE(c.RectCompare(src));
  EXPECT_EQ(c.DebugText(), "Left=-1 Top=2 Width=-3 Height=4");
  c.DebugPrint();
  EXPECT_TRUE(c.RectCompare(src));
}

}  // namespace
}  // namespace tw
