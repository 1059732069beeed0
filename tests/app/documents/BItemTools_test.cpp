// The tools window (tool icons by the data list, the current tool's cell,
// clicks on named tools), the gradation palette (corner swatches, the
// gradient, corner clicks and picks with their marker) and the brush-size
// window (the 5 x 3 cell sheet, the current size's cell, clicks).
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "app/documents/bitem_fixture.h"
#include "documents/BItem.h"
#include "engine/ImageServices.h"
#include "image/CtwBBI.h"

namespace tw {
namespace {

// Fills the cells of unnamed tools and the surround of each size icon. It can't be mistaken for
// icon ink: every SizeGrey has equal channels, and the ToolColour values used here stay far below
// it.
constexpr uint32_t kKey = 0xFF00FF;

// Tools with a name in these tests; tool n's icon cell is filled with
// ToolColour(n).
bool NamedTool(int32_t n) { return n == 1 || n == 2 || n == 10 || n == 13 || n == 45; }
// Adds n to each channel, so every named tool gets its own colour: tool 10 is 0x102030 + 0x0A0A0A
// = 0x1A2A3A.
uint32_t ToolColour(int32_t n) { return 0x102030u + static_cast<uint32_t>(n) * 0x010101u; }
// Gives the top left pixel of tool n's 32 x 32 cell, ten cells to a row, so tool 45 is at (160,
// 128). The constructor fills the sheet by the same layout, and the two must change together. For
// an unnamed tool x and y are left as they were.
bool FakeToolIcon(int32_t n, int32_t& x, int32_t& y) {
  if (!NamedTool(n)) return false;
  x = (n % 10) * 32;
  y = (n / 10) * 32;
  return true;
}
// Size s's icon: key colour with a grey block of level 10 s in pixels
// 6..25 of its cell.
uint32_t SizeGrey(int32_t s) { return static_cast<uint32_t>(10 * s) * 0x010101u; }

// Shared by the tools, gradation and brush-size tests. It paints synthetic icon sheets whose
// colours tell which tool or size a pixel came from, hands them to the fake application, and
// leaves each test to open its window, set the configuration and compare single pixels.
class BItemTools : public test::BItemFixture {
 protected:
  BItemTools() {
    spLibDraw::InstallImageServices();
    SetToolIconSource(&FakeToolIcon);
    tools.CreateBBI(320, 320, 0);
    for (int32_t y = 0; y < 320; ++y)
      for (int32_t x = 0; x < 320; ++x) {
        // The inverse of FakeToolIcon: pixel (170, 130) is in row 4, column 5, so it belongs to
        // tool 45.
        const int32_t n = (y / 32) * 10 + x / 32;
        tools.dwSetPixel(x, y, static_cast<int32_t>(NamedTool(n) ? ToolColour(n) : kKey));
      }
    // Twenty cells of 32 pixels, more than the fifteen sizes the window offers, so sizes 16 and 20
    // do have an icon here and still must not be highlighted.
    sizes.CreateBBI(640, 32, 0);
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 640; ++x) {
        const int32_t cx = x % 32;
        const bool ink = cx >= 6 && cx <= 25 && y >= 6 && y <= 25;
        // Cells count from 0 and sizes from 1: cell 0 holds size 1 at grey level 10, cell 14 size
        // 15 at level 150.
        sizes.dwSetPixel(x, y, static_cast<int32_t>(ink ? SizeGrey(x / 32 + 1) : kKey));
      }
    // The application gets the addresses of the fixture's own images, so they have to stay in
    // place while a test paints.
    app.toolImage = &tools;
    app.toolSizeImage = &sizes;
  }
  // The icon source is set through a free function, not on the item, so it is taken back here to
  // keep the fake from reaching later tests.
  ~BItemTools() override { SetToolIconSource(nullptr); }

  // A reference into the live configuration: what a test writes through it is what the next Paint
  // reads.
  ItemSetting& Rec(int32_t key) { return AppConfig.Items[static_cast<size_t>(key)]; }
  void Click(float x, float y) {
    Down(1, x, y);
    Up(1, x, y);
  }
  uint32_t Face() const { return static_cast<uint32_t>(item->FaceColor); }
  // Reads the item's own image rather than the client, which lets a test tell what is drawn only
  // on the client. The top byte is dropped to compare with plain 0xRRGGBB values.
  uint32_t SheetAt(int32_t x, int32_t y) const {
    return static_cast<uint32_t>(item->g.dwGetPixel(x, y)) & 0xFFFFFF;
  }

  CtwBBI tools, sizes;
};

// ---------------------------------------------------------------- tools

TEST_F(BItemTools, ToolsWindowDrawsNamedIconsAndTheCurrentTool) {
  AppConfig.Tool = 10;
  Open(kItemTools);
  item->Paint();
  ASSERT_EQ(item->Client->Width(), 128);
  // Tool 10 (row 1, column 0): outlined highlight, its icon's inner 26 x 26.
  EXPECT_EQ(ClientAt(0, 32), 0x41553Eu);
  EXPECT_EQ(ClientAt(31, 63), 0x41553Eu);
  // Offset 2 in the cell is between the outline and the icon, which covers offsets 3 to 28, so the
  // highlight's fill shows.
  EXPECT_EQ(ClientAt(2, 34), 0x85A778u);
  EXPECT_EQ(ClientAt(3, 35), ToolColour(10));
  EXPECT_EQ(ClientAt(28, 60), ToolColour(10));
  EXPECT_EQ(ClientAt(29, 61), 0x85A778u);
  // Tool 2: icon on the face colour, no highlight.
  EXPECT_EQ(ClientAt(64, 0), Face());
  EXPECT_EQ(ClientAt(66, 2), Face());
  EXPECT_EQ(ClientAt(67, 3), ToolColour(2));
  EXPECT_EQ(ClientAt(92, 28), ToolColour(2));
  EXPECT_EQ(ClientAt(93, 29), Face());
  // Tool 3 has no name: an empty cell.
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 96; x < 128; ++x) ASSERT_EQ(ClientAt(x, y), Face()) << x << "," << y;
}

TEST_F(BItemTools, ToolsWindowReadsToolNumbersFromTheDataList) {
  const struct {
    const char16_t* text;
    int32_t current;
    bool icon;       // the icon of `shown` at cell 0
    int32_t shown;
    bool highlight;  // cell 0 highlighted
  } cases[] = {
      {u"13", 13, true, 13, true},
      {u" 45", 0, true, 45, false},
      {u"2.6", 3, false, 0, true},  // rounds to 3, which has no name
      {u"abc", 0, false, 0, false},
      {u"", 0, false, 0, false},
      {u"150", 150, false, 0, false},
      {u"-1", -1, false, 0, false},
      {u"1e300", 0, false, 0, false},
      {u"1e999", 0, false, 0, false},
      {u"&HFFFFFFFFFF", 0, false, 0, false},
  };
  for (const auto& c : cases) {
    // Names the failing case by its index in the table.
    SCOPED_TRACE(&c - cases);
    AppConfig = AppConfigRecord{};
    AppConfig.Tool = c.current;
    Open(kItemTools);
    *Rec(kItemTools).Data.At(0) = c.text;
    // Entry 0 was replaced after Open, so this passes only if Paint takes the number from the
    // list. The case "150" shows that a number past the tools gets no highlight even when it
    // equals the current tool, and "abc" that unreadable text does not count as tool 0.
    item->Paint();
    // (10, 10) is inside the icon area, so an icon hides the highlight there; only a highlighted
    // cell without an icon shows the fill.
    EXPECT_EQ(ClientAt(10, 10), c.icon ? ToolColour(c.shown) : (c.highlight ? 0x85A778u : Face()));
    EXPECT_EQ(ClientAt(0, 0), c.highlight ? 0x41553Eu : Face());
  }
}

TEST_F(BItemTools, ToolsWindowWithoutItsDataListDrawsNothing) {
  AppConfig.Tool = 1;
  Open(kItemTools);
  // One short of the 100 entries the window needs. Tool 1 is current and named, so it would show
  // at once if the list were still used.
  Rec(kItemTools).DataCount = 99;
  item->Paint();
  for (int32_t y = 0; y < 224; ++y)
    for (int32_t x = 0; x < 128; ++x) ASSERT_EQ(ClientAt(x, y), Face()) << x << "," << y;
  // A list shorter than its count draws what it has.
  Rec(kItemTools).DataCount = 100;
  // Leaves entries 0 and 1 while the count still says 100. Tool 1 is drawn in the second cell, and
  // tool 2's cell at x = 64 stays empty.
  Rec(kItemTools).Data.Resize(0, 1);
  item->Paint();
  EXPECT_EQ(ClientAt(32, 0), 0x41553Eu);
  EXPECT_EQ(ClientAt(67 - 32, 3), ToolColour(1));
  EXPECT_EQ(ClientAt(67, 3), Face());
}

TEST_F(BItemTools, ClickingANamedToolSelectsItAndRepaintsAtOnce) {
  const struct {
    float x, y;
    int32_t tool;  // -1: nothing selected
  } cases[] = {
      {70, 5, 2}, {5, 40, 10}, {120, 40, 13}, {40, 5, 1},
      {100, 5, -1},  // tool 3 has no name
      {40, 40, -1},  // tool 11
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x * 1000 + c.y);
    AppConfig = AppConfigRecord{};
    Open(kItemTools);
    item->Paint();
    app.tools.clear();
    // Only the press is sent: selection happens on the press, and the release further down must
    // not add a second one.
    Down(1, c.x, c.y);
    if (c.tool < 0) {
      EXPECT_TRUE(app.tools.empty());
      EXPECT_EQ(AppConfig.Tool, 0);
      continue;
    }
    ASSERT_EQ(app.tools, std::vector<int32_t>{c.tool});
    const int32_t cx = (c.tool % 10) * 32, cy = (c.tool / 10) * 32;
    if (cx < 128) {
      // No Paint call comes between the press and this check, so the highlight must have been
      // drawn while the press was handled.
      EXPECT_EQ(ClientAt(cx, cy), 0x41553Eu);
    }
    Up(1, c.x, c.y);
    EXPECT_EQ(app.tools.size(), 1u);
  }
}

TEST_F(BItemTools, ToolMessageRepaintsTheToolsWindow) {
  Open(kItemTools);
  // Without this the next Poll would repaint for the pending first paint, and the check that the
  // size message is ignored would fail.
  item->Poll(0);  // the first paint the frame asks for
  AppConfig.Tool = 13;
  item->Poll(kItemMessageToolSize);
  EXPECT_EQ(ClientAt(96, 32), Face());
  item->Poll(kItemMessageTool);
  EXPECT_EQ(ClientAt(96, 32), 0x41553Eu);
}

// ---------------------------------------------------------------- gradation

class GradationPalette : public BItemTools {
 protected:
  // The 160 x 160 client: A = 159, B = 147.
  static constexpr int32_t A = 159, B = 147;
  // Paints once up front, so the tests can press, drag and read pixels straight away. The asserted
  // size is what A and B rest on.
  void SetUp() override {
    Open(kItemGradation);
    ASSERT_EQ(item->Client->Width(), 160);
    ASSERT_EQ(item->Client->Height(), 160);
    item->Paint();
  }
};

TEST_F(GradationPalette, DrawsSwatchesGradientAndOutline) {
  const struct {
    int32_t x, y;
    uint32_t colour;
  } cases[] = {
      // Swatches: 14 x 14 inside a 15 x 15 outline.
      {0, 0, 0x404040}, {14, 5, 0x404040}, {1, 1, 0xFFFFFF}, {13, 13, 0xFFFFFF},
      {A - 13, 1, 0xFF0000}, {A - 14, 5, 0x404040}, {1, B - 13, 0x808080}, {A - 13, B - 13, 0},
      // The gradient's corners and its outline from (14, 14) to (A - 14, B - 14).
      {15, 15, 0xFFFFFF}, {A - 15, 15, 0xFF0000}, {15, B - 15, 0x808080}, {A - 15, B - 15, 0},
      {14, 80, 0x404040}, {A - 14, 80, 0x404040}, {80, 14, 0x404040}, {80, B - 14, 0x404040},
      // Below the gradient and between the swatches.
      {80, 155, Face()}, {80, 5, Face()},
  };
  // With A = 159 and B = 147 the gradient fills columns 15 to 144 and rows 15 to 132, and the
  // right-hand swatches start at outline column 145.
  for (const auto& c : cases) EXPECT_EQ(ClientAt(c.x, c.y), c.colour) << c.x << "," << c.y;
  // Along the top edge red grows from white to red.
  EXPECT_EQ(ClientAt(80, 15) >> 16, 0xFFu);
  // Column 80 is 65 of 129 steps along the edge, about halfway, so blue must be strictly between
  // its two ends.
  EXPECT_LT(ClientAt(80, 15) & 0xFF, 0xFFu);
  EXPECT_GT(ClientAt(80, 15) & 0xFF, 0u);
}

TEST_F(GradationPalette, CornerPressStoresTheCurrentColour) {
  const struct {
    float x, y;
    int32_t corner;  // -1: nothing stored
  } cases[] = {
      {5, 5, 0},      {1, 13, 0},     {A - 5, 5, 1},  {5, B - 5, 2},  {A - 1, B - 1, 3},
      {0, 5, -1},     {14, 5, -1},    {5, 0, -1},     {5, 14, -1},    {A - 14, 5, -1},
      {80, 5, -1},    {5, 155, -1},   {A, 5, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x * 1000 + c.y);
    AppConfig = AppConfigRecord{};
    Open(kItemGradation);
    AppConfig.Color = 0x123456;
    // A copy, not a reference, so it keeps the state from before the click.
    const ConfigStringArray before = Rec(kItemGradation).Data;
    Click(c.x, c.y);
    // A corner press writes the current colour into the palette; it neither picks a colour nor
    // starts a drag.
    EXPECT_TRUE(app.colors.empty());
    EXPECT_EQ(item->Picking, 0);
    ConfigStringArray want = before;
    if (c.corner >= 0) {
      *want.At(c.corner) = u"1193046";
      // A point 5 pixels into the swatch: corner 3 gives (150, 138).
      const int32_t sx = (c.corner % 2) * (A - 14) + 5, sy = (c.corner / 2) * (B - 14) + 5;
      EXPECT_EQ(ClientAt(sx, sy), 0x123456u);
    }
    // Compares the whole list, which also proves the other corners untouched. The colour is kept
    // as decimal text, 0x123456 being 1193046.
    EXPECT_EQ(Rec(kItemGradation).Data, want);
  }
}

TEST_F(GradationPalette, PressOnTheOutlinePicksNothing) {
  for (const float x : {14.0f, static_cast<float>(A - 14)}) {
    Click(x, 60);
    // The left side is paired with the top edge and the right side with the bottom, so two passes
    // cover all four.
    Click(60, x == 14 ? 14 : B - 14);
  }
  EXPECT_TRUE(app.colors.empty());
  EXPECT_EQ(Rec(kItemGradation).Data, (ConfigStringArray{true, 0, {u"16777215", u"16711680",
                                                                    u"8421504", u"0", u""}}));
}

TEST_F(GradationPalette, PickFollowsTheDragClampedToTheGradient) {
  Down(1, 15, 15);
  ASSERT_EQ(item->Picking, 1);
  ASSERT_EQ(app.colors.size(), 1u);
  EXPECT_EQ(app.colors.back(), 0xFFFFFF);
  // (199, -30) is held to (144, 15), the red corner; the next move, (-5, 500), to (15, 132), the
  // grey one.
  Move(1, A + 40, -30);
  EXPECT_EQ(app.colors.back(), 0xFF0000);
  Move(1, -5, 500);
  EXPECT_EQ(app.colors.back(), 0x808080);
  Move(1, 80, 70);
  EXPECT_EQ(app.colors.back(), static_cast<int32_t>(item->g.dwGetPixel(80, 70) & 0xFFFFFF));
  EXPECT_EQ(app.colors.size(), 4u);
  Up(1, 80, 70);
  EXPECT_EQ(item->Picking, 0);
  EXPECT_EQ(app.colors.size(), 4u);
  // With the button up, moving over the gradient adds no colour.
  Move(0, 90, 90);
  EXPECT_EQ(app.colors.size(), 4u);
}

TEST_F(GradationPalette, MarkerShowsOnTheClientOnly) {
  Down(1, 60, 70);
  const uint32_t under = SheetAt(60, 70);
  // If the gradient had the marker's colour here, the checks below could not tell them apart.
  ASSERT_NE(under, 0x404040u);
  for (int32_t d = -4; d <= 4; ++d) {
    EXPECT_EQ(ClientAt(60 + d, 70), 0x404040u) << d;
    EXPECT_EQ(ClientAt(60, 70 + d), 0x404040u) << d;
  }
  // The marker is a plus with arms of 4 pixels: the fifth pixel out and the diagonal neighbour
  // stay free of it.
  EXPECT_NE(ClientAt(55, 70), 0x404040u);
  EXPECT_NE(ClientAt(60, 75), 0x404040u);
  EXPECT_NE(ClientAt(61, 71), 0x404040u);
  EXPECT_EQ(SheetAt(60, 70), under);
  Up(1, 60, 70);
  // A repaint from the sheet is enough to remove the marker, since it was never drawn there.
  item->Paint();
  EXPECT_EQ(ClientAt(60, 70), under);
}

TEST_F(GradationPalette, CornerTextsThatAreNotNumbersReadAsBlack) {
  *Rec(kItemGradation).Data.At(0) = u"white";
  *Rec(kItemGradation).Data.At(1) = u"99999999999999999999";
  item->Paint();
  EXPECT_EQ(ClientAt(5, 5), 0u);
  // The gradient starts from the same corner text as the swatch, so it turns black with it.
  EXPECT_EQ(ClientAt(15, 15), 0u);
  EXPECT_EQ(ClientAt(A - 5, 5), 0xFFFFFFu);  // held at the largest number
  // Fewer than four entries: no swatches, a black gradient, no corner clicks.
  Rec(kItemGradation).DataCount = 3;
  item->Paint();
  EXPECT_EQ(ClientAt(5, 5), Face());
  EXPECT_EQ(ClientAt(80, 80), 0u);
  const ConfigStringArray before = Rec(kItemGradation).Data;
  // The list still holds its entries; the count of 3 alone turns the corner clicks off.
  Click(5, 5);
  EXPECT_EQ(Rec(kItemGradation).Data, before);
}

// ---------------------------------------------------------------- brush size

TEST_F(BItemTools, BrushSheetHoldsFifteenKeyedSizeCells) {
  Open(kItemBrushSize);
  ASSERT_EQ(item->g.Width(), 120);
  ASSERT_EQ(item->g.Height(), 72);
  std::set<uint32_t> centres;
  for (int32_t i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    const int32_t x = (i % 5) * 24, y = (i / 5) * 24;
    // Outline and keyed pixels keep the face colour; the icon's centre
    // shows at 0.65 over it (icon pixels 6..25 land on 2..21).
    EXPECT_EQ(SheetAt(x, y + 10), Face());
    EXPECT_EQ(SheetAt(x + 1, y + 1), Face());
    EXPECT_EQ(SheetAt(x + 22, y + 22), Face());
    // The 24-pixel cell shows the middle of the 32-pixel icon, so the grey block moves up and left
    // by 4 and has one even colour from corner to corner.
    const uint32_t centre = SheetAt(x + 12, y + 12);
    EXPECT_EQ(SheetAt(x + 2, y + 2), centre);
    EXPECT_EQ(SheetAt(x + 21, y + 21), centre);
    EXPECT_NE(centre, Face());
    EXPECT_NE(centre, SizeGrey(i + 1));
    centres.insert(centre);
  }
  // Neighbouring sizes differ by 10 levels, still about 6.5 after blending, so fifteen distinct
  // centres mean that each cell got its own icon.
  EXPECT_EQ(centres.size(), 15u);
}

TEST_F(BItemTools, BrushSizeWindowHighlightsSizesOneToFifteen) {
  Open(kItemBrushSize);
  for (const int32_t s : {1, 7, 15}) {
    SCOPED_TRACE(s);
    AppConfig.ToolSize = s;
    // The same window is painted for each size in turn, so the sheet comparison below also proves
    // that the previous highlight is gone.
    item->Paint();
    // Size 7 is in column 1, row 1, at (24, 24).
    const int32_t x = ((s - 1) % 5) * 24, y = ((s - 1) / 5) * 24;
    EXPECT_EQ(ClientAt(x, y), 0x41553Eu);
    EXPECT_EQ(ClientAt(x + 23, y + 23), 0x41553Eu);
    EXPECT_EQ(ClientAt(x + 1, y + 1), 0xA7AFBBu);
    // In the highlighted cell the icon is at full strength, not blended as on the sheet.
    EXPECT_EQ(ClientAt(x + 12, y + 12), SizeGrey(s));
    // Every other cell shows the sheet.
    for (int32_t py = 0; py < 72; ++py)
      for (int32_t px = 0; px < 120; ++px)
        if (px < x || px >= x + 24 || py < y || py >= y + 24) {
          ASSERT_EQ(ClientAt(px, py), SheetAt(px, py)) << px << "," << py;
        }
  }
}

TEST_F(BItemTools, BrushSizesOutsideTheSheetHighlightNothing) {
  Open(kItemBrushSize);
  // Each value breaks the cell formula differently: 16 gives row 3, below the sheet; 0 gives
  // column -1, as C++ division truncates toward zero; -4 gives column 0 but row -1; and 1 can't be
  // subtracted from INT_MIN without overflow.
  for (const int32_t s : {16, 20, 0, -4, -5, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(s);
    AppConfig.ToolSize = s;
    item->Paint();
    for (int32_t py = 0; py < 72; ++py)
      for (int32_t px = 0; px < 120; ++px)
        ASSERT_EQ(ClientAt(px, py), SheetAt(px, py)) << px << "," << py;
  }
}

TEST_F(BItemTools, ClickingACellSetsItsSize) {
  Open(kItemBrushSize);
  const struct {
    float x, y;
    int32_t size;  // 0: none
  } cases[] = {{5, 5, 1}, {30, 5, 2}, {119, 23, 5}, {0, 24, 6}, {50, 50, 13}, {119, 71, 15},
               {120, 5, 0}};
  // The size is row * 5 + column + 1: (50, 50) is in row 2, column 2, so 13. x = 120 is the first
  // column past the sheet.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x * 1000 + c.y);
    app.toolSizes.clear();
    Click(c.x, c.y);
    if (c.size == 0) {
      EXPECT_TRUE(app.toolSizes.empty());
    } else {
      EXPECT_EQ(app.toolSizes, std::vector<int32_t>{c.size});
    }
  }
  // The size message repaints the window with the new highlight.
  item->Poll(0);
  // The cell of size 15, set by the last click that hit a cell; the click at x = 120 left it
  // alone.
  EXPECT_EQ(ClientAt(96, 48), 0x41553Eu);
  AppConfig.ToolSize = 13;
  // The tool message must leave this window as it is, the counterpart of the tools window ignoring
  // the size message.
  item->Poll(kItemMessageTool);
  EXPECT_NE(ClientAt(48, 48), 0x41553Eu);
  item->Poll(kItemMessageToolSize);
  EXPECT_EQ(ClientAt(48, 48), 0x41553Eu);
}

}  // namespace
}  // namespace tw
