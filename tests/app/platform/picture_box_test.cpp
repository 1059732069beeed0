// The headless picture box: pens (copy and XOR, solid and dashed, wide),
// lines with both ends, box outlines that touch each pixel once, clipping
// of far coordinates, resizing, listeners, stacking and screen positions,
// and the form's naming.
#include "platform/picture_box.h"

#include <gtest/gtest.h>

#include "support/test_seed.h"

#include <array>
#include <string>
#include <vector>

namespace tw::platform {
namespace {

// The box's pixels as a grid of '#' (the given colour) and '.' (other).
std::vector<std::string> Grid(const PictureBox& b, uint32_t rgb) {
  // Colours here are 0xRRGGBB, while the drawing calls take red in the low byte: a fill with
  // 0x0000FF is looked for as 0xFF0000. The mask drops the top byte, so it never affects a match.
  std::vector<std::string> rows;
  for (int32_t y = 0; y < b.Height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < b.Width(); ++x) row += (b.Pixel(x, y) & 0xFFFFFF) == rgb ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

struct Form1 {
  // The box belongs to the form, and the pointer next to it is only filled in by AddPictureBox.
  PictureBoxForm form;
  PictureBox* box = nullptr;
  explicit Form1(int32_t w = 8, int32_t h = 6) {
    form.AddPictureBox(u"Picture1", nullptr, box);
    box->Move(0, 0, w, h);
    box->SetBackColor(0);  // black
  }
};

TEST(PictureBox, ColoursAreToolkitOrder) {
  EXPECT_EQ(ResolveColor(0x0000FF), 0xFF0000u);
  // The low byte is red and moves to the top: 0x56 red, 0x34 green, 0x12 blue become 0x563412.
  EXPECT_EQ(ResolveColor(0x123456), 0x563412u);
  EXPECT_EQ(ResolveColor(kSysButtonFace), 0xF0F0F0u);
  EXPECT_EQ(ResolveColor(kSysAppWorkspace), 0xABABABu);
}

TEST(PictureBox, LinesBoxesAndFills) {
  Form1 f;
  PictureBox& b = *f.box;
  b.Line(1, 1, 5, 1, 0xFFFFFF);
  // The last two coordinates are an offset, not an end point: from (0,5) up by two to (0,3), which
  // lights three pixels because both ends are drawn.
  b.LineRel(0, 5, 0, -2, 0xFFFFFF);
  // Passes through (7,0), (6,1) and (5,2). The middle point extends the first line's columns 1 to
  // 5, hence six lit pixels in row 1.
  b.Line(7, 0, 5, 2, 0xFFFFFF);  // slanted
  EXPECT_EQ(Grid(b, 0xFFFFFF), (std::vector<std::string>{".......#",
                                                          ".######.",
                                                          ".....#..",
                                                          "#.......",
                                                          "#.......",
                                                          "#......."}));
  // The current point is left at the end of the last line drawn, even though that end was given in
  // absolute coordinates.
  EXPECT_EQ(b.CurrentX, 5);
  EXPECT_EQ(b.CurrentY, 2);
  b.Cls();
  b.Box(6, 4, 1, 1, 0xFFFFFF);  // corners in either order
  // Both corners are included, so this covers columns 3 to 4 and rows 2 to 3.
  b.FillBox(3, 2, 4, 3, 0x00FF00);
  // Only the corner (0,0) of this rectangle lies inside the box, which is the single green pixel
  // at the top left below.
  b.FillBox(-5, -5, 0, 0, 0x00FF00);  // clipped
  EXPECT_EQ(Grid(b, 0xFFFFFF), (std::vector<std::string>{"........",
                                                          ".######.",
                                                          ".#....#.",
                                                          ".#....#.",
                                                          ".######.",
                                                          "........"}));
  EXPECT_EQ(Grid(b, 0x00FF00), (std::vector<std::string>{"#.......",
                                                          "........",
                                                          "...##...",
                                                          "...##...",
                                                          "........",
                                                          "........"}));
}

TEST(PictureBox, XorBoxTouchesEachPixelOnceAndUndoesItself) {
  Form1 f(12, 12);
  PictureBox& b = *f.box;
  b.DrawMode = kDrawXorPen;
  // An ordinary rectangle, then the degenerate ones: one column, one row and a single point, where
  // opposite sides coincide and could be drawn twice.
  for (auto [x1, y1, x2, y2] : {std::array{2, 2, 9, 7}, std::array{4, 4, 4, 9},
                                std::array{3, 5, 8, 5}, std::array{6, 6, 6, 6}}) {
    b.Cls();
    // With XOR on black, a pixel touched twice turns black again, so a doubled corner or side
    // shows up as a count that is too low.
    b.Box(x1, y1, x2, y2, 0xFFFFFF);
    int32_t lit = 0;
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 12; ++x) lit += (b.Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
    // The four corners each belong to two sides, hence the minus 4: the 8 by 6 rectangle gives 2 *
    // 14 - 4 = 24. For the 1 by 6 column that formula would give 10, so its plain area of 6 is
    // used.
    const int32_t outline = (w == 1 || h == 1) ? w * h : 2 * (w + h) - 4;
    EXPECT_EQ(lit, outline) << x1 << "," << y1 << " " << x2 << "," << y2;
    b.Box(x1, y1, x2, y2, 0xFFFFFF);
    EXPECT_EQ(Grid(b, 0), std::vector<std::string>(12, std::string(12, '#')));
  }
}

TEST(PictureBox, DashedAndWidePens) {
  Form1 f(60, 5);
  PictureBox& b = *f.box;
  b.DrawStyle = kStyleDash;
  b.Line(0, 0, 59, 0, 0xFFFFFF);
  const std::string row = Grid(b, 0xFFFFFF)[0];
  // Dashes are 18 pixels on and 6 off. Two full periods take 48 of the 60 pixels, and the third
  // dash is cut to 12 by the end of the line.
  EXPECT_EQ(row, std::string(18, '#') + std::string(6, '.') + std::string(18, '#') +
                     std::string(6, '.') + std::string(12, '#'));
  // The pattern counts the points clipped off the box too.
  b.Cls();
  // The 24 points left of the box are exactly one period, so the visible part starts on a fresh
  // dash and must equal the first row.
  b.Line(-24, 1, 59, 1, 0xFFFFFF);
  EXPECT_EQ(Grid(b, 0xFFFFFF)[1], row);
  b.Cls();
  b.DrawStyle = kStyleSolid;
  b.DrawWidth = 3;
  // A pen of width 3 reaches one pixel beyond the line on every side: columns 2 to 4 become 1 to
  // 5, and row 2 becomes rows 1 to 3.
  b.Line(2, 2, 4, 2, 0xFFFFFF);
  EXPECT_EQ(Grid(b, 0xFFFFFF)[1].substr(0, 7), ".#####.");
  EXPECT_EQ(Grid(b, 0xFFFFFF)[3].substr(0, 7), ".#####.");
}

TEST(PictureBox, FarCoordinatesAreClippedWithoutWalkingThem) {
  Form1 f(10, 10);
  PictureBox& b = *f.box;
  // The distance between these ends does not fit in 32 bits, so the clipping has to work in a
  // wider type.
  b.Line(INT32_MIN, 3, INT32_MAX, 3, 0xFFFFFF);
  // The end is INT32_MAX + INT32_MIN = -1, just above the box, so the line crosses all of column
  // 5.
  b.LineRel(5, INT32_MAX, 0, INT32_MIN, 0xFFFFFF);
  b.Box(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0xFFFFFF);  // outline outside: nothing
  // Drawn, this line would pass through (0,0); the dot at the start of row 0 below shows that it
  // left nothing.
  b.Line(-2000000000, -1999999999, 2000000000, 1999999999, 0xFFFFFF);  // too long: skipped
  b.FillBox(INT32_MIN, 8, INT32_MAX, INT32_MAX, 0x0000FF);
  const auto g = Grid(b, 0xFFFFFF);
  EXPECT_EQ(g[3], "##########");
  EXPECT_EQ(g[0], ".....#....");
  EXPECT_EQ(Grid(b, 0xFF0000)[9], "##########");
}

TEST(PictureBox, ResizeKeepsWhatFitsAndRaisesResize) {
  Form1 f(4, 4);
  PictureBox& b = *f.box;
  int resized = 0;
  PictureBoxEvents e;
  e.Resize = [&] { ++resized; };
  b.AddListener(e);
  b.FillBox(0, 0, 3, 3, 0xFFFFFF);
  // Arguments are left, top, width, height. The two rows and four columns that still fit keep
  // their white, and the two new columns are not white.
  b.Move(2, 3, 6, 2);
  EXPECT_EQ(resized, 1);
  EXPECT_EQ(Grid(b, 0xFFFFFF), (std::vector<std::string>{"####..", "####.."}));
  b.Move(5, 5, 6, 2);  // same size: no event
  EXPECT_EQ(resized, 1);
  // Sides below 1 are raised to 1, and the call after the next checks adds the upper limit,
  // kMaxBoxSide.
  b.Move(0, 0, 0, -3);
  EXPECT_EQ(b.Width(), 1);
  EXPECT_EQ(b.Height(), 1);
  b.Move(0, 0, INT32_MAX, 2);
  EXPECT_EQ(b.Width(), kMaxBoxSide);
  // The device context follows the buffer.
  EXPECT_EQ(b.hDC().Width(), kMaxBoxSide);
  // Writing through the device context changes the box's own pixels, all 32 bits of them, with no
  // copying back.
  b.hDC().Row(1)[7] = 0xFF00FF00u;
  EXPECT_EQ(b.Pixel(7, 1), 0xFF00FF00u);
}

TEST(PictureBox, ListenersInOrderAndRemovable) {
  Form1 f;
  PictureBox& b = *f.box;
  std::vector<std::string> seen;
  int32_t second = 0;
  PictureBoxEvents first, later;
  // The id is captured by reference because it is assigned only after this handler has been
  // registered.
  first.MouseDown = [&](int16_t bt, int16_t s, float x, float y) {
    seen.push_back("a" + std::to_string(bt) + std::to_string(s) +
                   std::to_string(static_cast<int>(x + y)));
    b.RemoveListener(second);  // a later listener dropped mid-event
  };
  later.MouseDown = [&](int16_t, int16_t, float, float) { seen.push_back("b"); };
  later.Click = [&] { seen.push_back("click"); };
  b.AddListener(first);
  second = b.AddListener(later);
  b.FireMouseDown(2, 1, 1.5f, 2.5f);
  // The second listener's handlers all went with its one id, so neither its mouse handler nor this
  // click is recorded.
  b.FireClick();
  b.FireMouseMove(1, 0, 0, 0);  // no handler: nothing
  // Button 2, shift 1 and 1.5 + 2.5 = 4 make up the digits.
  EXPECT_EQ(seen, (std::vector<std::string>{"a214"}));
}

TEST(PictureBox, StackingPlacementAndScreenPositions) {
  PictureBoxForm form;
  form.ScreenX = 100;
  form.ScreenY = 40;
  PictureBox *a = nullptr, *b = nullptr, *child = nullptr, *dup = nullptr;
  ASSERT_EQ(form.AddPictureBox(u"A", nullptr, a), AddStatus::Added);
  ASSERT_EQ(form.AddPictureBox(u"B", nullptr, b), AddStatus::Added);
  ASSERT_EQ(form.AddPictureBox(u"C", a, child), AddStatus::Added);
  EXPECT_EQ(form.AddPictureBox(u"A", nullptr, dup), AddStatus::NameExists);
  // A refused add leaves the caller's pointer as it was, here null.
  EXPECT_EQ(dup, nullptr);
  EXPECT_EQ(a->StackIndex(), 0);
  EXPECT_EQ(b->StackIndex(), 1);
  // Zero moves the box to the end of the top-level list, which is the highest stack index; one
  // moves it to the start.
  a->ZOrder(0);
  EXPECT_EQ(form.TopLevel(), (std::vector<PictureBox*>{b, a}));
  a->ZOrder(1);
  EXPECT_EQ(form.TopLevel(), (std::vector<PictureBox*>{a, b}));

  a->Move(10, 20, 50, 50);
  child->Move(3, 4, 5, 5);
  int32_t x = 1, y = 2;
  // Converts in place, adding the offsets of the child, its parent and the form to the point
  // passed in.
  child->ClientToScreen(x, y);
  EXPECT_EQ(x, 100 + 10 + 3 + 1);
  EXPECT_EQ(y, 40 + 20 + 4 + 2);
  const ScreenRect r = child->WindowRect();
  EXPECT_EQ(r.left, 113);
  // The bottom edge is exclusive: 40 + 20 + 4 is the top, plus the height of 5.
  EXPECT_EQ(r.bottom, 69);
  // Moved the way the window drag moves it: no size, no stacking change.
  a->SetWindowPos(kInsertTop, 30, 35, 0, 0, kPosNoSize | kPosNoZOrder);
  EXPECT_EQ(a->Left(), 30);
  // The zero width and height passed above are ignored because of the no-size flag.
  EXPECT_EQ(a->Width(), 50);
  EXPECT_EQ(a->StackIndex(), 0);

  // Removing a box removes what is inside it.
  form.RemovePictureBox(u"A");
  EXPECT_EQ(form.Find(u"C"), nullptr);
  EXPECT_EQ(form.TopLevel(), (std::vector<PictureBox*>{b}));
  // Removing an unknown name does nothing.
  form.RemovePictureBox(u"nothing");
  EXPECT_EQ(form.Count(), 1u);
  form.failAdd = true;
  EXPECT_EQ(form.AddPictureBox(u"D", nullptr, dup), AddStatus::Failed);
  // The name is checked before the forced failure, so a duplicate is still reported as one.
  EXPECT_EQ(form.AddPictureBox(u"B", nullptr, dup), AddStatus::NameExists);
}

TEST(PictureBox, Pointers) {
  Form1 f;
  PictureBox& b = *f.box;
  const GdiBitmapRef icon = CreateBitmap(32, 32);
  b.SetCustomPointer(icon);
  EXPECT_EQ(b.MousePointer(), kPointerCustom);
  EXPECT_EQ(b.MouseIcon(), icon);
  b.SetDefaultPointer();
  EXPECT_EQ(b.MousePointer(), kPointerDefault);
  // Going back to the default pointer also drops the icon.
  EXPECT_EQ(b.MouseIcon(), nullptr);
}

// The table-driven stretch against the platform's own stretch transfer:
// random rectangles, scales both ways, rectangles hanging off either side.
TEST(PictureBox, StretchGivesTheStretchTransfersPixels) {
  auto rng = tw::test::TestRng(3);
  // Both ends of the range are included: pick(-20, 40) chooses among 61 values.
  const auto pick = [&](int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(rng() % static_cast<uint32_t>(hi - lo + 1));
  };
  for (int n = 0; n < 400; ++n) {
    // The extra columns make the row pitch differ from the source width, so mixing the two up
    // shows.
    const int32_t sw = pick(1, 40), sh = pick(1, 30), extra = pick(0, 3);
    const int32_t pitch = sw + extra;
    std::vector<uint32_t> src(static_cast<size_t>(pitch) * sh);
    for (uint32_t& p : src) p = static_cast<uint32_t>(rng());
    BitmapInfoHeader hd;
    hd.biWidth = pitch;
    // A negative height marks the rows as stored top down.
    hd.biHeight = -sh;
    const int32_t cw = pick(1, 50), ch = pick(1, 40);
    DeviceContext a, b;
    a.SelectObject(CreateBitmap(cw, ch));
    b.SelectObject(CreateBitmap(cw, ch));
    // Sizes may come out zero or negative, and positions may lie wholly outside the target; both
    // functions must agree on those cases too.
    const int32_t xd = pick(-20, 40), yd = pick(-20, 30), wd = pick(-2, 90), hd2 = pick(-2, 70);
    const int32_t xs = pick(-10, sw), ys = pick(-10, sh), ws = pick(-2, 50), hs = pick(-2, 40);
    // This call counts the source row from the bottom, the other from the top: with sh 30, ys 5
    // and hs 10 it gets 15.
    const int32_t ra = StretchDIBits(a, xd, yd, wd, hd2, xs, sh - ys - hs, ws, hs, src.data(), hd);
    const int32_t rb = StretchPixels(b, xd, yd, wd, hd2, xs, ys, ws, hs, src.data(), pitch, sh);
    ASSERT_EQ(ra, rb);
    for (int32_t y = 0; y < ch; ++y)
      for (int32_t x = 0; x < cw; ++x)
        ASSERT_EQ(a.Row(y)[x], b.Row(y)[x])
            << "case " << n << " at " << x << "," << y << ": dest " << xd << "," << yd << " "
            << wd << "x" << hd2 << " src " << xs << "," << ys << " " << ws << "x" << hs
            << " of " << sw << "x" << sh;
  }
}

}  // namespace
}  // namespace tw::platform
