// Fill, replace and the border tools on small grids, driven through a
// document's mouse events: what each paints, what the drag events and the
// release do, and the undo step each records.
#include "tools/mdToolFill.h"

#include <gtest/gtest.h>

#include <map>

#include "tool_doc.h"
#include "tool_grid.h"

namespace tw {
namespace {

constexpr int32_t kWhite = static_cast<int32_t>(0xFFFFFFFFu);
constexpr int32_t kBlack = static_cast<int32_t>(0xFF000000u);
constexpr int32_t kRed = static_cast<int32_t>(0xFFFF0000u);
constexpr int32_t kInk = 0x3366CC;  // alpha 0, as the foreground colour is written

const std::map<char, int32_t> kKey = {
    {'W', kWhite}, {'K', kBlack}, {'R', kRed}, {'F', kInk}, {'0', 0}};

class ColourTools : public test::ToolDocTest {
 protected:
  void SetUp() override {
    ToolDocTest::SetUp();
    AppConfig.Color = kInk;
  }
  void Load(const std::vector<std::string>& rows) {
    Open(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 0);
    test::FillGrid(doc.b, rows, kKey);
    doc.History.ClearUndo(u"新規作成");
  }
  std::vector<std::string> Grid() const { return test::ReadGrid(doc.b, kKey); }
};

TEST_F(ColourTools, FillDraggedAcrossALineFillsBothAreasInOneStep) {
  Load({"WWWKWWWW",
        "WWWKWWWW",
        "WWWKWWWW",
        "KKKKWWWW"});
  AppConfig.Tool = 20;
  Down(1, 1);
  EXPECT_EQ(Grid()[0], "FFFKWWWW");
  Move(3, 1);  // the line: another colour, left alone
  Move(5, 2);  // the second white area
  Move(1, 0);  // already filled: no longer the picked colour
  Up(6, 3);
  EXPECT_EQ(Grid(), (std::vector<std::string>{"FFFKFFFF", "FFFKFFFF", "FFFKFFFF", "KKKKFFFF"}));
  ASSERT_EQ(doc.History.ItemCount(), 2);
  EXPECT_EQ(LastCaption(), u"塗りつぶし");
  const CRect& r = LastSlot().Region;
  EXPECT_FALSE(LastSlot().Full);
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Top, 0);
  EXPECT_EQ(r.Width, 8);
  EXPECT_EQ(r.Height, 4);
}

TEST_F(ColourTools, FillOfOpaquePixelsWritesTheColourWithAlphaZero) {
  Load({"WWW",
        "WKW",
        "WWW"});
  AppConfig.Tool = 20;
  AppConfig.Color = 0xFFFFFF;  // white, but stored with top byte 0
  Down(0, 0);
  EXPECT_EQ(doc.b.dwGetPixel(0, 0), 0xFFFFFF);
  EXPECT_EQ(doc.b.dwGetPixel(1, 1), kBlack);
  AppConfig.Color = kInk;
  Move(2, 2);  // 0x00FFFFFF is not the picked 0xFFFFFFFF: nothing
  Up(2, 2);
  EXPECT_EQ(Count(0xFFFFFF), 8);
  EXPECT_EQ(doc.History.ItemCount(), 2);
}

TEST_F(ColourTools, FillPressedOutsidePicksZero) {
  Load({"00KWW",
        "00KWW"});
  AppConfig.Tool = 20;
  Down(-3, 1);
  Move(4, 1);  // white: not the picked 0
  Move(1, 1);
  Up(1, 1);
  EXPECT_EQ(Grid(), (std::vector<std::string>{"FFKWW", "FFKWW"}));
  // Pressed and released outside: nothing filled, nothing recorded.
  const int32_t steps = doc.History.ItemCount();
  Down(100, 100);
  Move(-100, 5);
  Up(-100, 5);
  EXPECT_EQ(doc.History.ItemCount(), steps);
}

TEST_F(ColourTools, ReplaceChangesEverySeparateArea) {
  Load({"RWWR",
        "WKKW",
        "RWWR"});
  AppConfig.Tool = 21;
  Down(0, 0);
  EXPECT_EQ(Grid(), (std::vector<std::string>{"FWWF", "WKKW", "FWWF"}));
  EXPECT_EQ(LastCaption(), u"置き換え");
  EXPECT_TRUE(LastSlot().Full);
  // Drag events and the release do nothing.
  Move(1, 0);
  Up(1, 1);
  EXPECT_EQ(Grid()[0], "FWWF");
  EXPECT_EQ(doc.History.ItemCount(), 2);
  // A press outside the image changes and records nothing.
  Down(4, 0);
  Up(4, 0);
  EXPECT_EQ(doc.History.ItemCount(), 2);
}

TEST_F(ColourTools, BordersOfAOnePixelWideArea) {
  const struct { int32_t tool; std::vector<std::string> after; const char16_t* caption; } cases[] = {
      {22, {"WWWWW", "WWWWW", "WFFFW", "WWWWW", "WWWWW"}, u"境界線(内)"},
      {23, {"WWWWW", "WFFFW", "FRRRF", "WFFFW", "WWWWW"}, u"境界線(外)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    Load({"WWWWW",
          "WWWWW",
          "WRRRW",
          "WWWWW",
          "WWWWW"});
    AppConfig.Tool = c.tool;
    Down(2, 2);
    Move(0, 0);
    Up(0, 0);
    EXPECT_EQ(Grid(), c.after);
    EXPECT_EQ(LastCaption(), c.caption);
    EXPECT_TRUE(LastSlot().Full);
    EXPECT_EQ(doc.History.ItemCount(), 2);
  }
}

TEST_F(ColourTools, BordersTreatTheImageEdgeAsNoColour) {
  const struct { int32_t tool; std::vector<std::string> after; } cases[] = {
      {22, {"RRFW", "RRFW", "FFFW", "WWWW"}},
      {23, {"RRRF", "RRRF", "RRRF", "FFFW"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    Load({"RRRW",
          "RRRW",
          "RRRW",
          "WWWW"});
    AppConfig.Tool = c.tool;
    Down(0, 0);
    Up(0, 0);
    EXPECT_EQ(Grid(), c.after);
  }
}

}  // namespace
}  // namespace tw
