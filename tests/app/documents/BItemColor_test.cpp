// The colour windows: the bars (key 10) draw one ramp and marker per
// channel and set the channel by dragging, clamped to 0..255; the palette
// (key 11) draws its 14-pixel grid, picks, stores and clears cells by
// modifier, and its toolbox strip adds, opens, saves, restores and clears.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/documents/bitem_fixture.h"
#include "documents/AppConfig.h"
#include "documents/BItem.h"
#include "documents/DefaultPalette.h"
#include "documents/MainWindowPort.h"
#include "documents/PaletteFile.h"
#include "engine/ImageServices.h"
#include "platform/dialogs.h"
#include "platform/program_end.h"
#include "support/scripted_dialogs.h"
#include "util/fs_path.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using platform::MessageAnswer;

constexpr int16_t kLeft = 1, kRight = 2;
constexpr int16_t kShift = 1, kCtrl = 2, kAlt = 4;
constexpr uint32_t kMarker = 0x404040;

class ColorWindows : public test::BItemFixture {
 protected:
  ColorWindows() { spLibDraw::InstallImageServices(); }

  // Opens the key with a saved client size (the old window, closed
  // first, writes its own size into the record).
  BItem& OpenSized(int32_t key, int32_t w, int32_t h) {
    item.reset();
    AppConfig.Items[key].Width = w;
    AppConfig.Items[key].Height = h;
    return Open(key);
  }
  static std::u16string& Cell(int row, int column) {
    return *AppConfig.Items[kItemColorPalette].Data.At(row * 100 + column);
  }
  // A left click (press and release) at a client point.
  void LeftClick(float x, float y, int16_t shift = 0) {
    Down(kLeft, x, y, shift);
    Up(kLeft, x, y, shift);
  }
  void RightClick(float x, float y) {
    Down(kRight, x, y);
    Up(kRight, x, y);
  }
  // The centre of a palette cell on the client.
  static int At(int index) { return index * 14 + 7; }
};

// ---- Colour channels ----

TEST_F(ColorWindows, ChannelsOfTheForegroundColour) {
  struct Case {
    int32_t color, r, g, b;
  } cases[] = {
      {0x123456, 0x12, 0x34, 0x56},
      {0xFFFFFF, 255, 255, 255},
      {0, 0, 0, 0},
      {0x7FABCDEF, 0xAB, 0xCD, 0xEF},
      {-1, 0, 0, 255},  // \ truncates toward zero
  };
  BItem& w = Open(kItemColor);
  for (const Case& c : cases) {
    AppConfig.Color = c.color;
    int32_t r = -9, g = -9, b = -9;
    w.GetRed(r);
    w.GetGreen(g);
    w.GetBlue(b);
    EXPECT_EQ(r, c.r) << std::hex << c.color;
    EXPECT_EQ(g, c.g) << std::hex << c.color;
    EXPECT_EQ(b, c.b) << std::hex << c.color;
  }
}

// ---- Key 10: colour bars ----

TEST_F(ColorWindows, BarsDrawRampsAndMarkers) {
  // 140 x 70: ramps 121 wide from x 4, bars 18 high from y 5, 27 and 49.
  AppConfig.Color = 0x336699;
  BItem& w = Open(kItemColor);
  w.Paint();
  const uint32_t face = static_cast<uint32_t>(w.FaceColor) & 0xFFFFFF;
  struct Ramp {
    int32_t top;
    uint32_t left, right;
    int32_t marker;  // CLng(v / 255 * 121 + 4)
  } ramps[] = {
      {5, 0x006699, 0xFF6699, 28},
      {27, 0x330099, 0x33FF99, 52},
      {49, 0x336600, 0x3366FF, 77},
  };
  for (const Ramp& r : ramps) {
    for (int32_t y : {r.top, r.top + 17}) {
      EXPECT_EQ(ClientAt(4, y), r.left) << r.top;
      EXPECT_EQ(ClientAt(125, y), r.right) << r.top;
      EXPECT_EQ(ClientAt(3, y), face) << r.top;
      EXPECT_EQ(ClientAt(126, y), face) << r.top;
    }
    // The marker stands 2 pixels above and below its ramp.
    EXPECT_EQ(ClientAt(r.marker, r.top - 2), kMarker) << r.top;
    EXPECT_EQ(ClientAt(r.marker, r.top + 19), kMarker) << r.top;
    EXPECT_NE(ClientAt(r.marker + 1, r.top + 5), kMarker) << r.top;
  }
  EXPECT_EQ(ClientAt(77, 69), face);  // below the blue marker
  EXPECT_EQ(ClientAt(1, 1), face);
  EXPECT_EQ(w.g.Width(), 140);
  EXPECT_EQ(w.g.Height(), 70);
}

TEST_F(ColorWindows, BarDragsSetTheirChannelClampedToByteRange) {
  // Bars of 140 x 70: red 4..22, green 26..44, blue 48..66 (ends
  // included); (x - 4) * 255 / 121 gives the value.
  struct Case {
    float pressY;
    std::vector<float> dragX;
    std::vector<int32_t> colors;  // one per press and drag event
  } cases[] = {
      {10, {1000, -50, 64}, {0x7E6699, 0xFF6699, 0x006699, 0x7E6699}},
      {4, {125}, {0x7E6699, 0xFF6699}},
      {22, {3}, {0x7E6699, 0x006699}},
      {26, {1000}, {0x337E99, 0x33FF99}},
      {44, {-7}, {0x337E99, 0x330099}},
      {48, {1e6f}, {0x33667E, 0x3366FF}},
      {66, {-1e6f}, {0x33667E, 0x336600}},
      // Between bars and below the last: nothing until the release.
      {3, {1000}, {}},
      {23, {1000}, {}},
      {25, {-50}, {}},
      {45, {1000}, {}},
      {67, {1000}, {}},
  };
  for (const Case& c : cases) {
    AppConfig.Color = 0x336699;
    Open(kItemColor);
    app.colors.clear();
    Down(kLeft, 64, c.pressY);
    // The drag stays on the pressed bar wherever the pointer goes.
    for (float x : c.dragX) Move(kLeft, x, 200);
    Up(kLeft, 500, 200);
    Move(0, 500, 200);
    EXPECT_EQ(app.colors, c.colors) << "press at y " << c.pressY;
    EXPECT_EQ(item->ColorBar, 0);
  }
}

TEST_F(ColorWindows, BarsFollowTheColourOnTheNextFrame) {
  // The drag only sets the colour; the colour message of the next frame
  // moves the marker.
  AppConfig.Color = 0;
  Open(kItemColor);
  item->Poll(kItemMessageColor);
  EXPECT_EQ(ClientAt(4, 3), kMarker);
  app.itemBits = 0;
  Down(kLeft, 500, 10);
  EXPECT_EQ(ClientAt(4, 3), kMarker);
  EXPECT_NE(ClientAt(125, 3), kMarker);
  item->Poll(app.itemBits);
  EXPECT_EQ(ClientAt(125, 3), kMarker);
  EXPECT_NE(ClientAt(4, 3), kMarker);
  Up(kLeft, 500, 10);
}

TEST_F(ColorWindows, BarsTooNarrowForARampSetNothing) {
  AppConfig.Color = 0x336699;
  for (int32_t width : {1, 18, 19}) {
    OpenSized(kItemColor, width, 70);
    item->Paint();
    app.colors.clear();
    Down(kLeft, 2, 10);
    Move(kLeft, 300, 10);
    Up(kLeft, 300, 10);
    EXPECT_TRUE(app.colors.empty()) << width;
  }
}

// ---- Key 11: colour palette ----

TEST_F(ColorWindows, PaletteDrawsCellsOnTheGrid) {
  BItem& w = OpenSized(kItemColorPalette, 165, 165);
  Cell(0, 0) = u"16711680";
  Cell(1, 0) = u"abc";  // not a number: black
  Cell(1, 1) = u"65280";
  w.Paint();
  const uint32_t face = static_cast<uint32_t>(w.FaceColor) & 0xFFFFFF;
  EXPECT_EQ(ClientAt(7, 7), 0xFF0000u);
  EXPECT_EQ(ClientAt(0, 0), 0x404040u);
  EXPECT_EQ(ClientAt(21, 7), 0x808080u);  // empty (0, 1)
  EXPECT_EQ(ClientAt(14, 7), 0x909090u);  // the later cell's outline wins
  EXPECT_EQ(ClientAt(7, 21), 0x000000u);
  EXPECT_EQ(ClientAt(21, 21), 0x00FF00u);
  EXPECT_EQ(ClientAt(14, 21), 0x404040u);
  EXPECT_EQ(ClientAt(160, 160), 0x808080u);  // cell (11, 11), cut by the edge

  // Below 10000 entries nothing but the face is drawn.
  AppConfig.Items[kItemColorPalette].DataCount = 9999;
  w.Paint();
  EXPECT_EQ(ClientAt(7, 7), face);
  EXPECT_EQ(ClientAt(160, 160), face);
}

TEST_F(ColorWindows, PaletteDrawsAtMostThirtyTwoCellsEachWay) {
  // Columns and rows stop after 31 however large the client.
  struct Case {
    int32_t w, h;
  } cases[] = {{600, 500}, {500, 600}};
  for (const Case& c : cases) {
    BItem& w = OpenSized(kItemColorPalette, c.w, c.h);
    w.Paint();
    const uint32_t face = static_cast<uint32_t>(w.FaceColor) & 0xFFFFFF;
    ASSERT_EQ(w.g.Width(), c.w);
    ASSERT_EQ(w.g.Height(), c.h);
    auto at = [&](int32_t x, int32_t y) { return static_cast<uint32_t>(w.g.dwGetPixel(x, y)) & 0xFFFFFF; };
    EXPECT_EQ(at(At(31), 7), 0x808080u) << c.w;
    EXPECT_EQ(at(448, 7), 0x909090u) << c.w;  // the last cell's right outline
    EXPECT_EQ(at(449, 7), face) << c.w;
    EXPECT_EQ(at(7, At(31)), 0x808080u) << c.h;
    EXPECT_EQ(at(7, 448), 0x909090u) << c.h;
    EXPECT_EQ(at(7, 449), face) << c.h;
    EXPECT_EQ(ClientAt(At(31), At(31)), 0x808080u);
  }
}

TEST_F(ColorWindows, PaletteClicksByModifier) {
  // Cell (1, 2) holds 0x102030 or nothing; the foreground is 0xABCDEF.
  struct Case {
    const char* name;
    bool filled;
    int16_t button, shift;
    std::u16string cell;
    std::vector<int32_t> colors, bkColors;
  } cases[] = {
      {"left picks", true, kLeft, 0, u"1056816", {0x102030}, {}},
      {"left on empty", false, kLeft, 0, u"", {}, {}},
      {"right picks the back colour", true, kRight, 0, u"1056816", {}, {0x102030}},
      {"shift stores", false, kLeft, kShift, u"11259375", {}, {}},
      {"ctrl overwrites", true, kLeft, kCtrl, u"11259375", {}, {}},
      {"shift and ctrl empty", true, kLeft, kShift | kCtrl, u"", {}, {}},
      {"alt does nothing", true, kLeft, kAlt, u"1056816", {}, {}},
      {"alt with shift does nothing", false, kLeft, kAlt | kShift, u"", {}, {}},
      // A right press sees the modifiers of the last left press.
      {"right after shift-left stores", false, kRight, kShift, u"11259375", {}, {}},
      {"right after shift+ctrl-left empties", true, kRight, kShift | kCtrl, u"", {}, {}},
  };
  for (const Case& c : cases) {
    OpenSized(kItemColorPalette, 165, 165);
    AppConfig.Color = 0xABCDEF;
    Cell(1, 2) = c.filled ? u"1056816" : u"";
    item->Paint();
    if (c.button == kRight) {
      // The left press far outside the grid only sets the modifiers.
      LeftClick(-100, -100, c.shift);
      RightClick(At(2), At(1));
    } else {
      LeftClick(At(2), At(1), c.shift);
    }
    EXPECT_EQ(Cell(1, 2), c.cell) << c.name;
    EXPECT_EQ(app.colors, c.colors) << c.name;
    EXPECT_EQ(app.bkColors, c.bkColors) << c.name;
    // The client shows the cell as it now is.
    const uint32_t shown = ClientAt(At(2), At(1));
    EXPECT_EQ(shown, c.cell.empty() ? 0x808080u : static_cast<uint32_t>(PaletteCellColor(c.cell)))
        << c.name;
    app.colors.clear();
    app.bkColors.clear();
  }
}

TEST_F(ColorWindows, PaletteClicksReachEveryCellUpToNinetyNine) {
  // In a wide client a click maps to cells that are never drawn; past
  // column 99 nothing happens.
  OpenSized(kItemColorPalette, 1500, 200);
  AppConfig.Color = 0x010203;
  LeftClick(99 * 14 + 1, 3, kCtrl);
  EXPECT_EQ(Cell(0, 99), u"66051");
  LeftClick(100 * 14 + 1, 3, kCtrl);
  EXPECT_EQ(Cell(1, 0), u"");
  EXPECT_EQ(*AppConfig.Items[kItemColorPalette].Data.At(100), u"");
}

// ---- Key 11: the toolbox strip ----

class PaletteToolBox : public ColorWindows {
 protected:
  PaletteToolBox() {
    std::string tmpl = (fs::temp_directory_path() / "twpalboxXXXXXX").string();
    EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  ~PaletteToolBox() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::u16string Name(const std::string& leaf) const { return FromNativePath((dir / leaf).string()); }
  // Fills cells 0..9999 with "1", "2", ...
  static void Numbered() {
    for (int i = 0; i < kPaletteCells; ++i) *AppConfig.Items[kItemColorPalette].Data.At(i) = PaletteCellText(i + 1);
  }

  test::ScriptedDialogs ask;
  fs::path dir;
};

TEST_F(PaletteToolBox, StripDrawsItsLineInTheLabelFont) {
  BItem& w = OpenSized(kItemColorPalette, 250, 165);
  w.PaintToolBox();
  ASSERT_NE(w.ToolBox, nullptr);
  EXPECT_EQ(w.ToolBox->Pixel(0, 17) & 0xFFFFFF, 0xA0A0A0u);
  EXPECT_EQ(w.ToolBox->Pixel(w.ToolBox->Width() - 1, 17) & 0xFFFFFF, 0xA0A0A0u);
  EXPECT_NE(w.ToolBox->Pixel(0, 16) & 0xFFFFFF, 0xA0A0A0u);
  EXPECT_EQ(w.ToolBox->font.name, u"ＭＳ ゴシック");
  EXPECT_EQ(w.ToolBox->font.size, 9);
}

TEST_F(PaletteToolBox, ButtonsByPlace) {
  // Each press is cancelled where it asks; the question tells the button.
  struct Case {
    float x, y;
    int16_t button;
    std::u16string asked;  // empty: nothing asked
    bool added;
  } cases[] = {
      {1, 5, kLeft, u"", false},       {2, 5, kLeft, u"", true},
      {32, 15.9f, kLeft, u"", true},   {33, 5, kLeft, u"", false},
      {41, 5, kLeft, u"", false},      {42, 5, kLeft, u"open", false},
      {72, 5, kLeft, u"open", false},      {73, 5, kLeft, u"", false},
      {82, 5, kLeft, u"save", false},      {112, 5, kLeft, u"save", false},
      {122, 5, kLeft, u"message", false},  {162, 5, kLeft, u"message", false},
      {172, 5, kLeft, u"message", false},  {212, 5, kLeft, u"message", false},
      {213, 5, kLeft, u"", false},     {10, 16, kLeft, u"", false},
      {10, 5, kRight, u"", false},     {52, 5, 4, u"", false},
  };
  for (const Case& c : cases) {
    OpenSized(kItemColorPalette, 165, 165);
    AppConfig.Color = 0x0A0B0C;
    Cell(0, 0) = u"5";
    Cell(0, 1) = u"";
    const ConfigStringArray before = AppConfig.Items[kItemColorPalette].Data;
    ask.asked.clear();
    if (c.asked == u"open" || c.asked == u"save") {
      ask.files = {std::nullopt};
    } else if (!c.asked.empty()) {
      ask.messages = {MessageAnswer::Cancel};
    }
    ToolBoxClick(c.x, c.y, c.button);
    if (c.asked.empty()) {
      EXPECT_TRUE(ask.asked.empty()) << c.x << "," << c.y;
    } else {
      ASSERT_EQ(ask.asked.size(), 1u) << c.x;
      EXPECT_EQ(ask.asked[0].kind, c.asked) << c.x;
    }
    EXPECT_EQ(Cell(0, 1), c.added ? u"658188" : u"") << c.x;
    if (!c.added) {
      EXPECT_EQ(AppConfig.Items[kItemColorPalette].Data, before) << c.x;
    }
    EXPECT_TRUE(item->FilePath.empty()) << c.x;
    EXPECT_TRUE(ask.Spent()) << c.x;
  }
}

TEST_F(PaletteToolBox, AddScansTheColumnsTheWindowShows) {
  // n = width \ 14 - 1 held to 1..31: the first empty cell of columns
  // 0..n, row by row, takes the colour. Column 0 is full in every row,
  // row 0 in columns 0..31 but for one gap.
  struct Case {
    int32_t width;
    int gap;  // empty column of row 0 (-1: none)
    int row, column;
  } cases[] = {
      {30, 2, 1, 1},  {14, -1, 1, 1},  {1, -1, 1, 1},   {60, 3, 0, 3},
      {60, 4, 1, 1},  {448, 31, 0, 31}, {448, -1, 1, 1}, {2000, -1, 1, 1},
  };
  for (const Case& c : cases) {
    OpenSized(kItemColorPalette, c.width, 165);
    AppConfig.Color = 0x00FF00;
    for (int r = 0; r < 32; ++r) Cell(r, 0) = u"1";
    for (int col = 0; col < 32; ++col) Cell(0, col) = col == c.gap ? u"" : u"1";
    ToolBoxClick(10, 5);
    EXPECT_EQ(Cell(c.row, c.column), u"65280") << c.width << " gap " << c.gap;
    int added = 0;
    for (int i = 0; i < kPaletteCells; ++i) added += *AppConfig.Items[kItemColorPalette].Data.At(i) == u"65280";
    EXPECT_EQ(added, 1) << c.width;
    if (At(c.column) < c.width) {
      EXPECT_EQ(ClientAt(At(c.column), At(c.row)), 0x00FF00u) << c.width;
    }
    for (int i = 0; i < kPaletteCells; ++i) AppConfig.Items[kItemColorPalette].Data.At(i)->clear();
  }

  // Every scanned cell full: nothing changes.
  OpenSized(kItemColorPalette, 30, 165);
  for (int r = 0; r < 32; ++r)
    for (int col = 0; col < 2; ++col) Cell(r, col) = u"7";
  const ConfigStringArray before = AppConfig.Items[kItemColorPalette].Data;
  ToolBoxClick(10, 5);
  EXPECT_EQ(AppConfig.Items[kItemColorPalette].Data, before);
}

TEST_F(PaletteToolBox, OpenReadsTheBlockAndAsksWithThePatterns) {
  ConfigStringArray file;
  file.Resize(0, kPaletteCells);
  *file.At(0) = u"255";
  *file.At(31 * 100 + 31) = u"16777215";
  ASSERT_TRUE(WritePaletteFile(Name("p.pal"), file));

  BItem& w = OpenSized(kItemColorPalette, 165, 165);
  Numbered();
  app.susieExt = u"*.png;*.gif";
  ask.files = {Name("p.pal")};
  ToolBoxClick(50, 5);
  ASSERT_EQ(ask.asked.size(), 1u);
  const platform::FileDialogRequest& r = ask.asked[0].file;
  EXPECT_FALSE(r.save);
  ASSERT_FALSE(r.filters.empty());
  EXPECT_EQ(r.filters[0].description, u"パレット用の画像ファイル(*.pal)");
  EXPECT_EQ(r.filters[0].patterns,
            (std::vector<std::u16string>{u"*.pal", u"*.dib", u"*.bmp", u"*.png", u"*.gif"}));
  EXPECT_EQ(w.FilePath, Name("p.pal"));
  EXPECT_EQ(Cell(0, 0), u"255");
  EXPECT_EQ(Cell(0, 1), u"");
  EXPECT_EQ(Cell(31, 31), u"16777215");
  EXPECT_EQ(Cell(0, 32), PaletteCellText(33));  // outside the block: kept
  EXPECT_EQ(Cell(32, 0), PaletteCellText(3201));
  EXPECT_EQ(ClientAt(7, 7), 0x0000FFu);
  EXPECT_EQ(ClientAt(21, 7), 0x808080u);

  // Without plug-in patterns, the three of its own.
  app.susieExt.clear();
  ask.files = {std::nullopt};
  ask.asked.clear();
  ToolBoxClick(50, 5);
  ASSERT_EQ(ask.asked.size(), 1u);
  EXPECT_EQ(ask.asked[0].file.filters[0].patterns,
            (std::vector<std::u16string>{u"*.pal", u"*.dib", u"*.bmp"}));
  EXPECT_TRUE(w.FilePath.empty());
}

TEST_F(PaletteToolBox, OpenOfABadFileChangesNothingAndSaysNothing) {
  BItem& w = OpenSized(kItemColorPalette, 165, 165);
  Numbered();
  w.Paint();
  const uint32_t shown = ClientAt(7, 7);
  const ConfigStringArray before = AppConfig.Items[kItemColorPalette].Data;
  for (const char* leaf : {"missing.pal", "."}) {
    ask.files = {Name(leaf)};
    ToolBoxClick(50, 5);
    EXPECT_EQ(AppConfig.Items[kItemColorPalette].Data, before) << leaf;
    EXPECT_EQ(ClientAt(7, 7), shown);
  }
  EXPECT_TRUE(ask.Spent());  // no message was scripted, and none asked
}

TEST_F(PaletteToolBox, SaveThenOpenKeepsTheBlock) {
  BItem& w = OpenSized(kItemColorPalette, 165, 165);
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 32; ++c) Cell(r, c) = (r * 7 + c) % 5 == 0 ? u"" : PaletteCellText(r * 0x10000 + c * 0x101);
  const ConfigStringArray saved = AppConfig.Items[kItemColorPalette].Data;
  ask.files = {Name("s.pal")};
  ToolBoxClick(90, 5);
  ASSERT_EQ(ask.asked.size(), 1u);
  EXPECT_TRUE(ask.asked[0].file.save);
  EXPECT_EQ(ask.asked[0].file.filters[0].patterns, std::vector<std::u16string>{u"*.pal"});
  EXPECT_EQ(w.FilePath, Name("s.pal"));
  ASSERT_TRUE(fs::exists(dir / "s.pal"));

  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 32; ++c) Cell(r, c) = u"9";
  ask.files = {Name("s.pal")};
  ToolBoxClick(50, 5);
  EXPECT_EQ(AppConfig.Items[kItemColorPalette].Data, saved);
}

TEST_F(PaletteToolBox, FailedSaveSaysSo) {
  OpenSized(kItemColorPalette, 165, 165);
  Cell(0, 0) = u"1";
  ask.files = {Name("no-such-folder/x.pal")};
  ask.messages = {MessageAnswer::Ok};
  ToolBoxClick(90, 5);
  ASSERT_EQ(ask.asked.size(), 2u);
  EXPECT_EQ(ask.asked[1].kind, u"message");
  EXPECT_EQ(ask.asked[1].text,
            u"保存できません、書込み禁止属性が設定されているか、ディスク容量が足りません。");
  EXPECT_EQ(ask.asked[1].title, platform::ProgramTitle());
  EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
}

TEST_F(PaletteToolBox, RestoreAndClearAllAskFirst) {
  ConfigStringArray defaults;
  defaults.Resize(0, kPaletteCells);
  ASSERT_TRUE(InitColorPalette(defaults));
  struct Case {
    float x;
    MessageAnswer answer;
    bool restored, cleared;
  } cases[] = {
      {130, MessageAnswer::Ok, true, false},
      {130, MessageAnswer::Cancel, false, false},
      {180, MessageAnswer::Ok, false, true},
      {180, MessageAnswer::Cancel, false, false},
  };
  for (const Case& c : cases) {
    BItem& w = OpenSized(kItemColorPalette, 165, 165);
    Numbered();
    *AppConfig.Items[kItemColorPalette].Data.At(10000) = u"tail";
    w.Paint();
    const ConfigStringArray before = AppConfig.Items[kItemColorPalette].Data;
    ask.asked.clear();
    ask.messages = {c.answer};
    ToolBoxClick(c.x, 5);
    ASSERT_EQ(ask.asked.size(), 1u);
    EXPECT_EQ(ask.asked[0].text, u"パレットの情報をすべて消去します");
    EXPECT_EQ(ask.asked[0].title, u"確認");
    EXPECT_EQ(ask.asked[0].buttons, platform::MessageButtons::OkCancel);
    const ConfigStringArray& now = AppConfig.Items[kItemColorPalette].Data;
    if (c.restored) {
      for (int i = 0; i < kPaletteCells; ++i) ASSERT_EQ(*now.At(i), *defaults.At(i)) << i;
      EXPECT_EQ(ClientAt(7, 7), static_cast<uint32_t>(PaletteCellColor(Cell(0, 0))));
    } else if (c.cleared) {
      for (int i = 0; i < kPaletteCells; ++i) ASSERT_EQ(*now.At(i), u"") << i;
      EXPECT_EQ(ClientAt(7, 7), 0x808080u);
    } else {
      EXPECT_EQ(now, before);
    }
    EXPECT_EQ(*now.At(10000), u"tail");
  }
}

}  // namespace
}  // namespace tw
