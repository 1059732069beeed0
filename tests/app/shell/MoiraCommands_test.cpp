// The Moira menu: one undo step for every row, busy captions with middle
// dots, the automatic levels' thresholds (through a recording library
// table) and the 4-bit cut.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "app/image/raster_recorder.h"
#include "app/shell/edit_fixture.h"

namespace tw {
namespace {

using test::Pixels;
using test::PixelsOf;
using MoiraCommandsTest = test::EditDocumentTest;


TEST_F(MoiraCommandsTest, AutoLevelsPassOneThirtiethAndOneTwelveHundredth) {
  test::RasterRecorder rec;
  // Builds the image functions on the recorder's table, so the library calls made by the command
  // can be read back with their arguments.
  CtwBBIFunction f(&rec.hooks);
  EditCommands edit{app, clipboard, hooks, f};
  NewImage(30, 40, 3);
  // Leaves only the calls of the command itself in the record.
  rec.Clear();
  edit.zモイラ_Click(12);
  std::vector<std::pair<std::string, int32_t>> levels;
  for (const test::RasterCall& c : rec.calls)
    if (c.name.rfind("BBIAutoLevel", 0) == 0) levels.emplace_back(c.name, std::get<int32_t>(c.args[1]));
  // The image has 30 x 40 = 1200 pixels: a thirtieth is 40 and a twelve-hundredth is 1. The order
  // of the two calls is checked as well.
  EXPECT_EQ(levels, (std::vector<std::pair<std::string, int32_t>>{{"BBIAutoLevelWB", 40},
                                                                  {"BBIAutoLevelRGB", 1}}));
  EXPECT_EQ(Steps(), (std::vector<std::u16string>{u"自動レベル補正"}));
  ASSERT_EQ(app.busy.size(), 2u);
  EXPECT_EQ(app.busy[0], (std::pair<std::u16string, bool>{u"[自動レベル補正を実行中・・・]", false}));
  EXPECT_TRUE(app.busy[1].second);
}

TEST_F(MoiraCommandsTest, FourBitCutClearsLowColourBitsOnceAndRecordsEveryTime) {
  EditCommands edit{app, clipboard, hooks, BBIFunction()};
  NewImage(7, 5, 3);
  Editing().OverlayState = kOverlaySelection;  // ignored
  Editing().SelectionRect.Create(1, 1, 2, 2);
  const Pixels before = PixelsOf(doc.b);
  edit.zモイラ_Click(15);
  Pixels want = before;
  // Masks from the third entry on, as the first two must stay unchanged. The mask keeps the top
  // byte and clears the low four bits of each colour, so 0xFF123456 becomes 0xFF103050.
  for (size_t i = 2; i < want.size(); ++i) want[i] = static_cast<int32_t>(static_cast<uint32_t>(want[i]) & 0xFFF0F0F0u);
  EXPECT_EQ(PixelsOf(doc.b), want);
  edit.zモイラ_Click(15);
  // Masking again changes nothing, yet the second run still adds its own undo step.
  EXPECT_EQ(PixelsOf(doc.b), want);
  EXPECT_EQ(Steps(), (std::vector<std::u16string>(2, u"ビットを減少444")));
  EXPECT_TRUE(app.busy.empty());
}

TEST_F(MoiraCommandsTest, IndicesWithoutARowDoNothing) {
  EditCommands edit{app, clipboard, hooks, BBIFunction()};
  NewImage(4, 4, 3);
  for (int32_t index : {5, 9, 18, -1}) edit.zモイラ_Click(index);
  EXPECT_TRUE(Steps().empty());
  // Index 15 does have a row, so here the missing document alone must stop it.
  app.active = nullptr;
  edit.zモイラ_Click(15);
  EXPECT_TRUE(Steps().empty());
}

}  // namespace
}  // namespace tw
