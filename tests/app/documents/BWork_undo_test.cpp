// The document's undo storage: full and region slots, the base image that
// evicted steps fold into, the walk back to the nearest full copy and
// forward through the regions, storage order, and a seeded random run
// against snapshots of every step.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "documents/BWork.h"
#include "platform/dialogs.h"
#include "support/fake_main_window.h"
#include "support/test_seed.h"

namespace tw {
namespace {

std::vector<int32_t> Pixels(const CtwBBI& im) {
  std::vector<int32_t> v;
  v.push_back(im.Width());
  v.push_back(im.Height());
  for (int32_t y = 0; y < im.Height(); ++y)
    for (int32_t x = 0; x < im.Width(); ++x) v.push_back(im.dwGetPixel(x, y));
  return v;
}

void Fill(CtwBBI& im, const CRect& r, int32_t color) {
  for (int32_t y = r.Top; y < r.Top + r.Height; ++y)
    for (int32_t x = r.Left; x < r.Left + r.Width; ++x) im.dwSetPixel(x, y, color);
}

CRect Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
  CRect r;
  r.Create(x, y, w, h);
  return r;
}

// Counts "historyerror" boxes.
struct CountingDialogs : platform::Dialogs {
  int errors = 0;
  CountingDialogs() { platform::SetDialogs(this); }
  ~CountingDialogs() override { platform::SetDialogs(nullptr); }
  platform::MessageAnswer Message(const std::u16string& text, const std::u16string&,
                                  platform::MessageButtons, platform::MessageKind) override {
    if (text == u"historyerror") ++errors;
    return platform::MessageAnswer::Ok;
  }
};

class BWorkUndo : public ::testing::Test {
 protected:
  void NewDocument(int32_t w, int32_t h) {
    doc.b.CreateBBI(w, h, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) doc.b.dwSetPixel(x, y, y * 1000 + x);
    doc.History.ClearUndo(u"新規作成");
  }
  // A pen-like stroke: paint the rectangle, record it.
  void Stroke(const CRect& r, int32_t color) {
    Fill(doc.b, r, color);
    doc.History.SetUndoRgn(u"ペン", r);
  }

  test::FakeMainWindow app;
  CountingDialogs dialogs;
  BWork doc;
};

TEST_F(BWorkUndo, ConstructionLeavesTenEmptySlots) {
  ASSERT_EQ(doc.HistorySlots().size(), 10u);
  for (const HistorySlot& s : doc.HistorySlots()) {
    EXPECT_EQ(s.Image, nullptr);
    EXPECT_FALSE(s.Full);
    EXPECT_EQ(s.Serial, 0);
  }
  EXPECT_EQ(doc.History.HistoryMaxCount(), 10);
  EXPECT_EQ(doc.SlotSerial(), 0);
}

TEST_F(BWorkUndo, BaseStepIsAFullCopyInSlotZeroWithSerialZero) {
  NewDocument(20, 12);
  const HistorySlot& s = doc.HistorySlots()[0];
  ASSERT_NE(s.Image, nullptr);
  EXPECT_TRUE(s.Full);
  EXPECT_EQ(s.Serial, 0);
  EXPECT_EQ(Pixels(*s.Image), Pixels(doc.b));
  EXPECT_EQ(doc.SlotSerial(), 1);
  // The cursor's move asked the history window to redraw.
  EXPECT_TRUE(app.itemBits & kItemMessageHistory);
}

TEST_F(BWorkUndo, ThreeStrokesUndoneToTheSecond) {
  NewDocument(24, 16);
  std::vector<std::vector<int32_t>> after;
  after.push_back(Pixels(doc.b));
  Stroke(Rect(2, 2, 5, 3), 0x111111);
  after.push_back(Pixels(doc.b));
  Stroke(Rect(4, 3, 6, 6), 0x222222);
  after.push_back(Pixels(doc.b));
  Stroke(Rect(1, 1, 20, 2), 0x333333);
  doc.History.Undo(2);
  EXPECT_EQ(Pixels(doc.b), after[2]);
  // The third stroke's slot stays stored, so it can be reached again.
  const HistorySlot& third = doc.HistorySlots()[static_cast<size_t>(doc.History.Item(3).Slot)];
  ASSERT_NE(third.Image, nullptr);
  EXPECT_EQ(third.Region.Left, 1);
  EXPECT_EQ(third.Region.Width, 20);
  doc.History.Undo(0);
  EXPECT_EQ(Pixels(doc.b), after[0]);
  doc.History.Undo(1);
  EXPECT_EQ(Pixels(doc.b), after[1]);
  EXPECT_EQ(dialogs.errors, 0);
}

TEST_F(BWorkUndo, ElevenStrokesFoldTheBaseAndRestoreThroughIt) {
  NewDocument(30, 20);
  std::vector<std::vector<int32_t>> after;
  for (int i = 0; i < 11; ++i) {
    Stroke(Rect(i * 2, i, 4, 5), 0x010101 * (i + 1));
    after.push_back(Pixels(doc.b));
  }
  // The base step and the first stroke were folded into the base image.
  ASSERT_EQ(doc.History.ItemCount(), 10);
  EXPECT_EQ(doc.History.ItemCaption(0), u"ペン");
  EXPECT_EQ(Pixels(doc.BaseImage()), after[0]);
  // No full slot is left: the oldest kept step starts from the base.
  for (const HistorySlot& s : doc.HistorySlots()) EXPECT_FALSE(s.Full);
  doc.History.Undo(0);
  EXPECT_EQ(Pixels(doc.b), after[1]);
  doc.History.Undo(9);
  EXPECT_EQ(Pixels(doc.b), after[10]);
  EXPECT_EQ(dialogs.errors, 0);
}

TEST_F(BWorkUndo, AWholeImageStepStartsLaterRestores) {
  NewDocument(16, 16);
  Stroke(Rect(0, 0, 4, 4), 0xAA);
  // A whole-image step that also changes the size.
  doc.b.CreateBBI(10, 8, 0);
  Fill(doc.b, Rect(0, 0, 10, 8), 0xBB);
  doc.History.SetUndo(u"サイズ変更");
  Stroke(Rect(2, 2, 3, 3), 0xCC);
  const auto last = Pixels(doc.b);
  doc.History.Undo(1);
  EXPECT_EQ(doc.b.Width(), 16);
  doc.History.Undo(3);
  EXPECT_EQ(Pixels(doc.b), last);
  EXPECT_EQ(doc.b.dwGetPixel(0, 0), 0xBB);  // the first stroke is not re-applied
}

TEST_F(BWorkUndo, ClearingRestartsStorageSerials) {
  NewDocument(8, 8);
  Stroke(Rect(0, 0, 2, 2), 1);
  Stroke(Rect(0, 0, 2, 2), 2);
  EXPECT_EQ(doc.SlotSerial(), 3);
  doc.History.ClearUndo(u"画像を読み込み");
  EXPECT_EQ(doc.HistorySlots()[0].Serial, 0);
  EXPECT_TRUE(doc.HistorySlots()[0].Full);
  EXPECT_EQ(doc.HistorySlots()[1].Serial, -1);
  EXPECT_EQ(doc.HistorySlots()[5].Serial, 0);  // never used
  EXPECT_EQ(doc.SlotSerial(), 1);
}

TEST_F(BWorkUndo, StorageOrderWalks) {
  NewDocument(8, 8);
  Stroke(Rect(0, 0, 2, 2), 1);  // slot 1, serial 1
  Stroke(Rect(1, 1, 2, 2), 2);  // slot 2, serial 2
  // From -1 the oldest stored step above serial 0: never-used slots and
  // the base step (serial 0) are skipped.
  EXPECT_EQ(doc.NextHistory(-1), 1);
  EXPECT_EQ(doc.NextHistory(1), 2);
  EXPECT_EQ(doc.NextHistory(2), -1);
  EXPECT_EQ(doc.BackHistory(2), 1);
  // Serial 0 ties: the lowest index, the base step, wins.
  EXPECT_EQ(doc.BackHistory(1), 0);
  EXPECT_EQ(doc.BackHistory(0), -1);
  EXPECT_EQ(doc.BackHistory(-1), 2);
  for (int32_t bad : {10, 11, INT32_MAX}) {
    EXPECT_EQ(doc.NextHistory(bad), -1);
    EXPECT_EQ(doc.BackHistory(bad), -1);
  }
}

TEST_F(BWorkUndo, RegionsAreTrimmedToTheImage) {
  NewDocument(40, 30);
  const auto before = Pixels(doc.b);
  // A seamless stroke's rectangle reaches far past the image.
  Fill(doc.b, Rect(0, 0, 16, 16), 0x5555);
  doc.History.SetUndoRgn(u"ペン", Rect(-16, -16, 32, 32));
  const HistorySlot& s = doc.HistorySlots()[1];
  EXPECT_EQ(s.Region.Left, 0);
  EXPECT_EQ(s.Region.Top, 0);
  EXPECT_EQ(s.Region.Width, 16);
  EXPECT_EQ(s.Region.Height, 16);
  const auto stroke = Pixels(doc.b);
  Fill(doc.b, Rect(0, 0, 40, 30), 0x7777);
  doc.History.SetUndoRgn(u"ペン", Rect(-40 * 300, 0, 40 * 600, 30));
  const auto all = Pixels(doc.b);
  doc.History.Undo(1);
  EXPECT_EQ(Pixels(doc.b), stroke);
  doc.History.Undo(0);
  EXPECT_EQ(Pixels(doc.b), before);
  doc.History.Undo(2);
  EXPECT_EQ(Pixels(doc.b), all);
  // Wholly outside: a step with nothing to restore.
  doc.History.SetUndoRgn(u"ペン", Rect(500, 500, 8, 8));
  doc.History.Undo(3);
  EXPECT_EQ(Pixels(doc.b), all);
}

TEST_F(BWorkUndo, TheSlotTableFollowsTheCapacity) {
  doc.History.SetHistoryMaxCount(12);
  EXPECT_EQ(doc.HistorySlots().size(), 12u);
  NewDocument(12, 12);
  std::vector<std::vector<int32_t>> after{Pixels(doc.b)};
  for (int i = 0; i < 11; ++i) {
    Stroke(Rect(i, i, 1, 1), 0x100 + i);
    after.push_back(Pixels(doc.b));
  }
  EXPECT_EQ(doc.History.Item(11).Slot, 11);
  doc.History.Undo(4);
  EXPECT_EQ(Pixels(doc.b), after[4]);
  doc.History.Undo(11);
  EXPECT_EQ(Pixels(doc.b), after[11]);
}

// Strokes partly outside the image, whole-image steps (some resizing),
// undos and clears in random order; undoing to any step gives the image
// exactly as it was after that step.
TEST_F(BWorkUndo, RandomRunRestoresEveryStepExactly) {
  auto rng = test::TestRng(2);
  NewDocument(23, 17);
  std::vector<std::vector<int32_t>> snaps{Pixels(doc.b)};
  for (int n = 0; n < 300; ++n) {
    const uint32_t pick = rng() % 20;
    const int32_t kept = doc.History.ItemCount() == 0 ? 0 : doc.History.Cursor() + 1;
    if (pick < 13) {
      const int32_t w = doc.b.Width(), h = doc.b.Height();
      const CRect r = Rect(static_cast<int32_t>(rng() % (w + 8)) - 4,
                           static_cast<int32_t>(rng() % (h + 8)) - 4,
                           static_cast<int32_t>(rng() % 12) + 1,
                           static_cast<int32_t>(rng() % 12) + 1);
      CRect in = r;
      in.TrimRect(Rect(0, 0, w, h));
      if (in.Width > 0 && in.Height > 0) Fill(doc.b, in, static_cast<int32_t>(rng()));
      doc.History.SetUndoRgn(u"ペン", r);
    } else if (pick < 15) {
      if (rng() & 1) doc.b.CreateBBI(static_cast<int32_t>(rng() % 30) + 1,
                                     static_cast<int32_t>(rng() % 30) + 1, 0);
      Fill(doc.b, Rect(0, 0, doc.b.Width(), doc.b.Height() / 2 + 1), static_cast<int32_t>(rng()));
      doc.History.SetUndo(u"全体");
    } else if (pick < 19) {
      const int32_t i = static_cast<int32_t>(rng() % doc.History.ItemCount());
      doc.History.Undo(i);
      ASSERT_EQ(Pixels(doc.b), snaps[static_cast<size_t>(i)]) << "undo to " << i << " at " << n;
      continue;
    } else {
      doc.History.ClearUndo(u"画像を読み込み");
      snaps.clear();
      snaps.push_back(Pixels(doc.b));
      continue;
    }
    // A step was recorded: the redo tail went, the oldest may have too.
    snaps.resize(static_cast<size_t>(kept));
    if (snaps.size() == 10) snaps.erase(snaps.begin());
    snaps.push_back(Pixels(doc.b));
    ASSERT_EQ(snaps.size(), static_cast<size_t>(doc.History.ItemCount()));
  }
  for (int32_t i = 0; i < doc.History.ItemCount(); ++i) {
    doc.History.Undo(i);
    ASSERT_EQ(Pixels(doc.b), snaps[static_cast<size_t>(i)]) << "final undo to " << i;
  }
  EXPECT_EQ(dialogs.errors, 0);
}

}  // namespace
}  // namespace tw
