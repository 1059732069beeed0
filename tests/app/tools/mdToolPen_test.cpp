// The pens and the line tool driven through a document's mouse events:
// what a stroke draws, its undo step and region, the smoothing lag, the
// pencil family's width, the combined pens' choice and right-button pan,
// the line's Shift rule and its XOR preview.
#include "tools/mdToolPen.h"

#include <gtest/gtest.h>

#include "engine/spLibInput.h"
#include "tool_doc.h"
#include "tool_grid.h"

namespace tw {
namespace {

constexpr int32_t kWhite = static_cast<int32_t>(0xFFFFFFFFu);
constexpr int32_t kInk = 0x204060;

class Pens : public test::ToolDocTest {
 protected:
  void SetUp() override {
    ToolDocTest::SetUp();
    AppConfig.Color = kInk;
    spLibInput::MouseX = spLibInput::MouseY = 0;
  }
  void TearDown() override {
    spLibInput::MouseX = spLibInput::MouseY = 0;
    ToolDocTest::TearDown();
  }
};

TEST_F(Pens, PenClickStampsTheShapeOnceAndRecordsItsBox) {
  Open(64, 64, kWhite);
  const int32_t plus[5][2] = {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}};
  mdTool::BrushShape.Count = 5;
  for (int32_t k = 0; k < 5; ++k) {
    mdTool::BrushShape.dx[k] = plus[k][0];
    mdTool::BrushShape.dy[k] = plus[k][1];
  }
  AppConfig.Tool = 10;
  Down(30, 30);
  Up(30, 30);
  EXPECT_EQ(test::Window(doc.b, 28, 28, 5, 5, kInk),
            (std::vector<std::string>{".....", "..#..", ".###.", "..#..", "....."}));
  EXPECT_EQ(Count(kInk), 5);
  ASSERT_EQ(doc.History.ItemCount(), 2);
  EXPECT_EQ(LastCaption(), u"ペン");
  const CRect& r = LastSlot().Region;
  EXPECT_EQ(r.Left, 14);
  EXPECT_EQ(r.Top, 14);
  EXPECT_EQ(r.Width, 32);
  EXPECT_EQ(r.Height, 32);

  // A drag joins the events with one segment each; still one step.
  Down(5, 50);
  Move(9, 50);
  Move(9, 53);
  Up(9, 53);
  EXPECT_EQ(doc.History.ItemCount(), 3);
  EXPECT_EQ(test::Window(doc.b, 3, 50, 8, 1, kInk)[0], ".#######");
  EXPECT_EQ(doc.b.dwGetPixel(9, 52), kInk);
}

TEST_F(Pens, SmoothPenLagsBehindThePointer) {
  Open(24, 4, kWhite);
  AppConfig.Tool = 10;  // reached through tool 60 with black below
  AppConfig.Tool = 60;
  AppConfig.Color = 0;
  Down(0, 0);
  Move(15, 0);  // smoothed point (5, 0): the line runs from (5, 0) to (0, 0)
  Up(23, 3);    // the release draws nothing
  // The 2 x 2 pen: the press stamps (0..1, 0..1), the drag covers x 0..6.
  EXPECT_EQ(test::Window(doc.b, 0, 0, 24, 3, 0),
            (std::vector<std::string>{"#######.................",
                                      "#######.................",
                                      "........................"}));
  EXPECT_EQ(LastCaption(), u"----p");
}

TEST_F(Pens, MarkWidthRoundsHalvesToEvenWithinTheLimit) {
  const struct { float length; int32_t limit, w; } cases[] = {
      {9.4f, mdTool::kPencilLimit, 6},  {9.4f, mdTool::kChopsticksLimit, 9},
      {9.4f, mdTool::kSoftPencilLimit, 3}, {2.5f, mdTool::kPencilLimit, 2},
      {3.5f, mdTool::kPencilLimit, 4},  {0.0f, 6, 0}, {0.49f, 6, 0}, {1e30f, 6, 6},
      {-4.0f, 6, 0}};
  for (const auto& c : cases) EXPECT_EQ(mdTool::MarkWidth(c.length, c.limit), c.w) << c.length;
}

TEST_F(Pens, StraightPencilDragsStayOnThePath) {
  // Whatever the smoothing does, a horizontal drag keeps P1, M and Q on
  // the row: the mark is as wide as the edge helper's line.
  const struct { int32_t tool; int32_t rows; } cases[] = {{11, 1}, {12, 3}, {61, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    Open(48, 21, kWhite);
    DotBrush();
    AppConfig.Tool = c.tool;
    AppConfig.Color = c.tool == 61 ? 0 : kInk;
    const int32_t ink = AppConfig.Color;
    Down(4, 10);
    for (int32_t x = 6; x <= 40; x += 2) Move(x, 10);
    Up(40, 10);
    int32_t top = 99, bottom = -1, left = 99, right = -1;
    for (int32_t y = 0; y < 21; ++y)
      for (int32_t x = 0; x < 48; ++x)
        if (doc.b.dwGetPixel(x, y) == ink) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
          left = std::min(left, x);
          right = std::max(right, x);
        }
    EXPECT_EQ(bottom - top + 1, c.rows);
    EXPECT_LE(left, 5);
    EXPECT_GE(right, 30);
    EXPECT_EQ(LastCaption(), mdTool::ToolName(c.tool));
  }
}

TEST_F(Pens, BentPencilPathsWidenTheMark) {
  // Down the straight leg the chopsticks' mark is its thick line, 3 wide;
  // at the bend P1 leaves the midpoint of its neighbours and the mark grows.
  Open(60, 60, kWhite);
  DotBrush();
  AppConfig.Tool = 12;
  Down(10, 30);
  for (int32_t x = 12; x <= 30; x += 2) Move(x, 30);
  for (int32_t y = 32; y <= 50; y += 2) Move(30, y);
  Up(30, 50);
  const auto width = [&](int32_t y) {
    int32_t n = 0;
    for (int32_t x = 20; x < 60; ++x) n += doc.b.dwGetPixel(x, y) == kInk;
    return n;
  };
  int32_t widest = 0;
  for (int32_t y = 32; y <= 36; ++y) widest = std::max(widest, width(y));
  EXPECT_GE(widest, 4);
  for (int32_t y = 40; y <= 45; ++y) EXPECT_EQ(width(y), 3) << y;
  EXPECT_EQ(doc.History.ItemCount(), 2);
  EXPECT_EQ(LastCaption(), u"割り箸");
}

TEST_F(Pens, CombinedPensChooseByColour) {
  // With an empty brush a click of the pencil marks only its triangle's
  // point, the smooth pen and soft pencil their 2 x 2 pen.
  const struct { int32_t tool, colour, marked; const char16_t* caption; } cases[] = {
      {60, 0x000000, 4, u"----p"}, {60, 0x000001, 1, u"----p"},
      {61, 0x000000, 4, u"----w"}, {61, 0x000001, 1, u"----w"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool * 100 + c.colour);
    Open(16, 16, kWhite);
    AppConfig.Tool = c.tool;
    AppConfig.Color = c.colour;
    Down(8, 8);
    Up(8, 8);
    EXPECT_EQ(16 * 16 - Count(kWhite), c.marked);
    EXPECT_EQ(doc.b.dwGetPixel(8, 8), c.colour);
    EXPECT_EQ(LastCaption(), c.caption);
  }
}

TEST_F(Pens, RightButtonPansOnlyFromPhase21) {
  Open(64, 64, kWhite);
  AppConfig.Tool = 60;
  AppConfig.RightButtonMode = 7;  // no right-button action of the document's own
  spLibInput::MouseX = 100;
  Down(10, 10, 2);
  EXPECT_EQ(doc.Client()->MousePointer(), platform::kPointerCustom);
  for (int32_t phase = 2; phase <= 20; ++phase) {
    Editing().PanFlag = 0;
    spLibInput::MouseX = 100 + phase;
    Move(10, 10, 2);
    ASSERT_EQ(doc.mL, phase);
    EXPECT_EQ(doc.CX(), 0.0f) << phase;
  }
  Editing().PanFlag = 0;
  spLibInput::MouseX = 116;
  Move(10, 10, 2);  // phase 21: the whole distance since the press
  EXPECT_FLOAT_EQ(doc.CX(), -0.5f);
  Up(10, 10, 2);
  EXPECT_EQ(doc.Client()->MousePointer(), platform::kPointerDefault);
  EXPECT_EQ(doc.History.ItemCount(), 1);
  EXPECT_EQ(Count(kWhite), 64 * 64);
}

TEST_F(Pens, ShiftKeepsTheLineOnAnAxis) {
  // End, the end kept on an axis, a pixel just before it.
  const struct { int32_t ex, ey, lx, ly, mx, my; } cases[] = {
      {13, 30, 10, 30, 10, 29}, {30, 13, 30, 10, 29, 10}, {20, 20, 20, 10, 19, 10},
      {4, 10, 4, 10, 5, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ex * 100 + c.ey);
    Open(40, 40, kWhite);
    DotBrush();
    AppConfig.Tool = 13;
    Down(10, 10);
    Move(c.ex, c.ey, 1, 1);
    EXPECT_EQ(Editing().OverlayState, kOverlayPreview);
    Up(c.ex, c.ey, 1, 1);
    EXPECT_EQ(Editing().OverlayState, kOverlayNone);
    // The brush line runs from the end to the press; the library's line
    // leaves out its first point, so the pixel next to the end is the test.
    EXPECT_EQ(doc.b.dwGetPixel(c.mx, c.my), kInk);
    EXPECT_EQ(doc.b.dwGetPixel(10, 10), kInk);
    EXPECT_EQ(doc.b.dwGetPixel((10 + c.lx) / 2, (10 + c.ly) / 2), kInk);
    EXPECT_EQ(doc.b.dwGetPixel(c.ex, c.ey == 10 ? 11 : c.ey), kWhite);
    EXPECT_EQ(LastCaption(), u"直線");
  }
  // Without Shift the end point is taken as it is.
  Open(40, 40, kWhite);
  DotBrush();
  Down(10, 10);
  Move(16, 30);
  Up(16, 30);
  EXPECT_EQ(doc.b.dwGetPixel(13, 20), kInk);
  EXPECT_EQ(doc.b.dwGetPixel(10, 20), kWhite);
}

TEST_F(Pens, LineUndoRegionIsTheUnionOfItsEndBoxes) {
  Open(100, 100, kWhite);
  DotBrush();
  AppConfig.Tool = 13;
  Down(10, 50);
  Move(300, 50);
  EXPECT_EQ(Editing().SelectionRect.Left, 10);
  EXPECT_EQ(Editing().SelectionRect.Width, 291);
  Up(300, 50);  // clipped at the edge
  EXPECT_EQ(doc.b.dwGetPixel(99, 50), kInk);
  EXPECT_EQ(doc.b.dwGetPixel(50, 50), kInk);
  const CRect& r = LastSlot().Region;  // trimmed to the image by the document
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Top, 34);
  EXPECT_EQ(r.Width, 100);
  EXPECT_EQ(r.Height, 32);
}

TEST_F(Pens, LinePreviewPen) {
  const struct { int32_t zoom, size, width, half; } cases[] = {
      {100, 1, 1, 0}, {400, 3, 11, 2}, {200, 1, 1, 1}, {300, 1, 2, 2},
      {500, 1, 4, 2}, {800, 1, 7, 4},  {25, 20, 4, 0}, {100, 20, 19, 0}};
  for (const auto& c : cases) {
    int32_t w = 0, h = 0;
    mdTool::LinePreviewPen(c.zoom, c.size, w, h);
    EXPECT_EQ(w, c.width) << c.zoom << " " << c.size;
    EXPECT_EQ(h, c.half) << c.zoom << " " << c.size;
  }
}

TEST_F(Pens, LinePreviewIsAnXorLineOverTheImage) {
  Open(20, 10, kWhite);
  AppConfig.Tool = 13;
  AppConfig.ToolSize = 1;
  Down(2, 3);
  Move(9, 3);
  platform::PictureBox& c = *doc.Client();
  EXPECT_EQ(c.DrawMode, platform::kDrawXorPen);
  EXPECT_EQ(c.DrawWidth, 1);
  for (int32_t x = 0; x < 20; ++x)
    EXPECT_EQ(c.Pixel(x, 3), x >= 2 && x <= 9 ? 0xFF000000u : 0xFFFFFFFFu) << x;
  EXPECT_EQ(c.Pixel(5, 4), 0xFFFFFFFFu);
  Up(9, 3);
  EXPECT_EQ(Editing().OverlayState, kOverlayNone);
  // Phase 4 with nothing shown draws nothing.
  const uint32_t before = c.Pixel(5, 3);
  int32_t tool = 13;
  mdTool::ApplyLine(doc, tool, 4);
  EXPECT_EQ(c.Pixel(5, 3), before);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A preview repaint (phase 4) must not run a pen step: the step's own
// repaint would come back through the preview without end.
TEST_F(Pens, PreviewRepaintsRunNoStrokeStep) {
  Open(16, 16, kWhite);
  DotBrush();
  AppConfig.Tool = 10;
  Editing().OverlayState = kOverlayPreview;
  Down(3, 3);
  Move(6, 3);
  EXPECT_EQ(test::Window(doc.b, 0, 3, 8, 1, kInk)[0], "...###..");
  const int32_t inked = 16 * 16 - Count(kWhite);
  doc.mL = 3;
  mdTool::ApplyTool(doc, kOverlayPreview);
  EXPECT_EQ(16 * 16 - Count(kWhite), inked);
  Up(6, 3);
  EXPECT_EQ(LastCaption(), u"ペン");
}

}  // namespace
}  // namespace tw
