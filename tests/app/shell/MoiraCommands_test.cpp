// The Moira menu: one undo step for every row, busy captions with middle
// dots, the automatic levels' thresholds (through a recording library
// table) and the 4-bit cut.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "app/image/raster_recorder.h"
#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "shell/EditCommands.h"
#include "support/fake_main_window.h"
#include "support/test_seed.h"

namespace tw {
namespace {

using Pixels = std::vector<int32_t>;

Pixels PixelsOf(const CtwBBI& im) {
  Pixels v{im.Width(), im.Height()};
  for (int32_t y = 0; y < im.Height(); ++y)
    for (int32_t x = 0; x < im.Width(); ++x) v.push_back(im.dwGetPixel(x, y));
  return v;
}

class MoiraCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig = AppConfigRecord{};
    Editing() = EditingState{};
    app.active = &doc;
  }
  void TearDown() override { Editing() = EditingState{}; }
  void NewImage(int32_t w, int32_t h) {
    doc.b.CreateBBI(w, h, 0);
    std::mt19937 rng = test::TestRng(3);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) doc.b.dwSetPixel(x, y, static_cast<int32_t>(rng()));
    doc.History.ClearUndo(u"新規作成");
  }
  std::vector<std::u16string> Steps() const {
    std::vector<std::u16string> v;
    for (int32_t i = 1; i < doc.History.ItemCount(); ++i) v.push_back(doc.History.ItemCaption(i));
    return v;
  }

  test::FakeMainWindow app;
  BWork doc;
  platform::MemoryClipboard clipboard;
  TheAppCore::Hooks hooks;
};

TEST_F(MoiraCommandsTest, AutoLevelsPassOneThirtiethAndOneTwelveHundredth) {
  test::RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  EditCommands edit{app, clipboard, hooks, f};
  NewImage(30, 40);
  rec.Clear();
  edit.zモイラ_Click(12);
  std::vector<std::pair<std::string, int32_t>> levels;
  for (const test::RasterCall& c : rec.calls)
    if (c.name.rfind("BBIAutoLevel", 0) == 0) levels.emplace_back(c.name, std::get<int32_t>(c.args[1]));
  EXPECT_EQ(levels, (std::vector<std::pair<std::string, int32_t>>{{"BBIAutoLevelWB", 40},
                                                                  {"BBIAutoLevelRGB", 1}}));
  EXPECT_EQ(Steps(), (std::vector<std::u16string>{u"自動レベル補正"}));
  ASSERT_EQ(app.busy.size(), 2u);
  EXPECT_EQ(app.busy[0], (std::pair<std::u16string, bool>{u"[自動レベル補正を実行中・・・]", false}));
  EXPECT_TRUE(app.busy[1].second);
}

TEST_F(MoiraCommandsTest, FourBitCutClearsLowColourBitsOnceAndRecordsEveryTime) {
  EditCommands edit{app, clipboard, hooks, BBIFunction()};
  NewImage(7, 5);
  Editing().OverlayState = kOverlaySelection;  // ignored
  Editing().SelectionRect.Create(1, 1, 2, 2);
  const Pixels before = PixelsOf(doc.b);
  edit.zモイラ_Click(15);
  Pixels want = before;
  for (size_t i = 2; i < want.size(); ++i) want[i] = static_cast<int32_t>(static_cast<uint32_t>(want[i]) & 0xFFF0F0F0u);
  EXPECT_EQ(PixelsOf(doc.b), want);
  edit.zモイラ_Click(15);
  EXPECT_EQ(PixelsOf(doc.b), want);
  EXPECT_EQ(Steps(), (std::vector<std::u16string>(2, u"ビットを減少444")));
  EXPECT_TRUE(app.busy.empty());
}

TEST_F(MoiraCommandsTest, IndicesWithoutARowDoNothing) {
  EditCommands edit{app, clipboard, hooks, BBIFunction()};
  NewImage(4, 4);
  for (int32_t index : {5, 9, 18, -1}) edit.zモイラ_Click(index);
  EXPECT_TRUE(Steps().empty());
  app.active = nullptr;
  edit.zモイラ_Click(15);
  EXPECT_TRUE(Steps().empty());
}

}  // namespace
}  // namespace tw
