/*
 * Checks a numbered list of slots, where a slot may be free or hold a rectangle with an enabled
 * flag and a caption. Text lines of the form slot, left, top, width, height, enabled, caption go
 * in through Setting or SetSettingStr and come out through GetSettingStr; Load and SaveToText
 * carry the same text through files. The searches by point, by index order and by direction then
 * work on the slots that exist. Removing a slot leaves a gap and does not renumber the others.
 */
#include "util/CRects.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw {
namespace {

// Slots with the given top-left corners, all existing and enabled.
CRects Grid(std::initializer_list<std::pair<int32_t, int32_t>> corners) {
  CRects r;
  for (const auto& [x, y] : corners) {
    // Adding at count() appends, so the slot numbers follow the order of the corners. New slots
    // start disabled and have to be enabled for searches that check the flag.
    const int32_t i = r.Add(r.count(), false);
    r.Item(i)->Create(x, y, 10, 10);
    r.ItemEnabled(i, true);
  }
  return r;
}

TEST(CRects, SettingLineMakesTheSlotAndFreeSlotsBelow) {
  CRects r;
  EXPECT_EQ(r.Setting(u"5,1,2,3,4"), 0);
  EXPECT_EQ(r.count(), 6);
  for (int32_t i = 0; i < 5; ++i) EXPECT_FALSE(r.ItemExist(i)) << i;
  ASSERT_TRUE(r.ItemExist(5));
  EXPECT_FALSE(r.ItemEnabled(5));
  EXPECT_EQ(r.ItemCaption(5), u"");
  const CRect* c = r.Item(5);
  EXPECT_EQ(c->Left, 1);
  EXPECT_EQ(c->Top, 2);
  EXPECT_EQ(c->Width, 3);
  EXPECT_EQ(c->Height, 4);
  // These have too few numbers, a negative slot, a huge slot and no text. They must be refused
  // before the list grows, so the count stays 6.
  for (const char16_t* ignored : {u"1,2,3,4", u"-1,2,3,4,5", u"99999999,1,2,3,4", u""}) {
    EXPECT_EQ(r.Setting(ignored), -1) << ToUtf8(ignored);
    EXPECT_EQ(r.count(), 6);
  }
}

TEST(CRects, SettingsTextRoundTrips) {
  CRects r;
  r.SetSettingStr(u"3,10,20,32,16,1,OK\r\n1,-5,0,7,8,0,a,b\r\n3,10,20,32,16,1,OK2\r\njunk\r\n");
  EXPECT_EQ(r.count(), 4);
  EXPECT_EQ(r.ItemCaption(1), u"a");  // text after the seventh comma is dropped
  EXPECT_EQ(r.ItemCaption(3), u"OK2");  // the later line wins
  // A caption set directly keeps its comma and is written out unescaped, so it does not survive
  // reading back.
  r.ItemCaption(1, u"x,y");
  const std::u16string text = r.GetSettingStr();
  // Lines come out in slot order, not input order, and the free slots 0 and 2 produce none.
  EXPECT_EQ(text, u"1,-5,0,7,8,0,x,y\r\n3,10,20,32,16,1,OK2\r\n");
  CRects back;
  back.SetSettingStr(text);
  EXPECT_EQ(back.count(), 4);
  EXPECT_FALSE(back.ItemExist(0));
  EXPECT_FALSE(back.ItemExist(2));
  EXPECT_EQ(back.ItemCaption(1), u"x");  // a comma in a caption cuts it
  EXPECT_TRUE(back.Item(3)->RectCompare(*r.Item(3)));
  EXPECT_TRUE(back.ItemEnabled(3));
  EXPECT_EQ(CRects().GetSettingStr(), u"");
}

TEST(CRects, PointIndexTakesTheLowestSlotWithEdgesOutside) {
  CRects r;
  r.SetSettingStr(u"0,0,0,10,10,1,\r\n1,5,5,10,10,1,\r\n2,100,100,0,0,1,");
  r.Add(3, false);  // a rectangle never set
  // Slots 0 and 1 overlap from 5 to 9, and the lower number wins. At x = 10 slot 0 has ended, and
  // at 15 slot 1 has too.
  EXPECT_EQ(r.PointIndex(6, 6, false), 0);
  EXPECT_EQ(r.PointIndex(10, 6, false), 1);
  EXPECT_EQ(r.PointIndex(15, 6, false), -1);
  EXPECT_EQ(r.PointIndex(0, 0, false), 0);
  EXPECT_EQ(r.PointIndex(100, 100, false), -1);
  r.ItemEnabled(0, false);
  // With the check on, the disabled slot 0 is passed over and slot 1 beneath it answers.
  EXPECT_EQ(r.PointIndex(6, 6, true), 1);
  EXPECT_EQ(r.PointIndex(6, 6, false), 0);
}

TEST(CRects, LinearIndexWraps) {
  CRects r = Grid({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  r.ItemEnabled(1, false);
  const struct {
    int32_t index, vec;
    bool enabledCheck;
    int32_t result;
  } cases[] = {
      {3, 1, true, 0}, {0, 1, true, 2}, {0, 1, false, 1}, {0, -1, true, 3},
      {2, -1, true, 0}, {-1, 1, true, 0}, {9, -1, false, 0},
  };
  // Disabled slots are skipped only when the check is on: from 0 forward the answer is 2 with it
  // and 1 without. A start past the end lands on slot 0 even when stepping back, so 9 with -1
  // gives 0 and not 3.
  for (const auto& c : cases)
    EXPECT_EQ(r.LinearIndex(c.index, c.vec, c.enabledCheck), c.result) << c.index << "," << c.vec;
  CRects one = Grid({{0, 0}, {5, 5}});
  one.Remove(1);
  // A removed slot is skipped even without the enabled check, so the search comes round to its own
  // start.
  EXPECT_EQ(one.LinearIndex(0, 1, false), 0);
  EXPECT_EQ(CRects().LinearIndex(0, 1, false), -1);
}

TEST(CRects, NextIndexFindsTheNearestSlotInTheDirection) {
  const CRects row = Grid({{0, 0}, {40, 0}, {80, 0}});
  EXPECT_EQ(row.NextIndex(0, 1, 0, true), 1);
  EXPECT_EQ(row.NextIndex(2, 1, 0, true), 0);   // wraps to the far left
  EXPECT_EQ(row.NextIndex(0, -1, 0, true), 2);  // wraps to the far right
  EXPECT_EQ(row.NextIndex(1, 0, 1, true), 1);   // nothing below: itself, from 1000 above
  EXPECT_EQ(row.NextIndex(1, 0, 0, true), 2);   // no direction: index order
  // Cross-axis offsets weigh 1.3 times: going right from (0, 0), (30, 0)
  // wins over (25, 16), though the plain distance says otherwise.
  const CRects grid = Grid({{0, 0}, {30, 0}, {25, 16}, {0, 40}});
  // To (25, 16) the weighted distance is the root of 25² + (1.3 * 16)², about 32.5, which loses to
  // 30. Unweighted it would be about 29.7 and would win.
  EXPECT_EQ(grid.NextIndex(0, 1, 0, true), 1);
  EXPECT_EQ(grid.NextIndex(0, 0, 1, true), 2);  // 1.3 x 25 across beats 40 straight down
  EXPECT_EQ(grid.NextIndex(3, 1, -1, true), 2);  // both signs: plain distance
  EXPECT_EQ(CRects().NextIndex(0, 1, 0, true), -1);
}

TEST(CRects, AddRemoveAndResize) {
  CRects r;
  EXPECT_EQ(r.Add(-1, true), -1);
  EXPECT_EQ(r.Add(2, false), 2);
  EXPECT_EQ(r.count(), 3);
  EXPECT_EQ(r.Add(2, false), -1);
  // With true, a taken slot sends the search upward to the next free one: 2 is in use, so 3 is
  // given. With false the same call fails.
  EXPECT_EQ(r.Add(2, true), 3);
  EXPECT_EQ(r.Add(0, true), 0);
  EXPECT_EQ(r.Add(0, true), 1);
  EXPECT_EQ(r.Add(CRects::kMaxSlots, false), -1);
  EXPECT_EQ(r.Remove(1), 0);
  EXPECT_EQ(r.Remove(1), -1);
  EXPECT_EQ(r.Remove(7), -1);
  // Resize also fills gaps: slot 1, removed above, exists again.
  r.Resize(6);
  EXPECT_EQ(r.count(), 6);
  for (int32_t i = 0; i < 6; ++i) EXPECT_TRUE(r.ItemExist(i));
  EXPECT_FALSE(r.ItemEnabled(5));
  r.ItemCaption(4, u"gone");
  r.ItemEnabled(4, true);
  r.Item(4)->Create(1, 2, 3, 4);
  r.Resize(2);
  // The slot was cut off by Resize(2), and its old caption, flag and rectangle must not return
  // with it.
  EXPECT_EQ(r.Add(4, false), 4);
  EXPECT_EQ(r.ItemCaption(4), u"");
  EXPECT_FALSE(r.ItemEnabled(4));
  EXPECT_TRUE(r.Item(4)->RectCompare(CRect()));
  r.Resize(0);
  EXPECT_EQ(r.count(), 0);
}

TEST(CRects, LoadAndSaveThroughFiles) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "twrectsXXXXXX").string();
  // mkdtemp writes the final name over the X characters in place, so it needs a writable buffer,
  // and the path may be taken from it only afterwards.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  const std::u16string file = FromNativePath((dir / "rects.txt").string());
  CRects r;
  r.Setting(u"0,1,2,3,4,1,はい");
  EXPECT_EQ(r.Load(file), 1);  // missing: unchanged
  EXPECT_EQ(r.count(), 1);
  std::ofstream(dir / "empty.txt").close();
  EXPECT_EQ(r.Load(FromNativePath((dir / "empty.txt").string())), 1);
  EXPECT_EQ(r.count(), 1);
  r.SaveToText(file);
  CRects back;
  EXPECT_EQ(back.Load(file), 0);
  EXPECT_EQ(back.GetSettingStr(), r.GetSettingStr());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tw
