// The undo list: the events it raises to its owner for recording,
// evicting, dropping the redo tail, merging, undoing and flipping, and its
// invariants over a seeded random run.
#include "documents/CHistory.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/test_seed.h"

namespace tw {
namespace {

struct Event {
  int32_t slot, op;
  bool dirt;
  bool operator==(const Event&) const = default;
};

// GoogleTest finds this by argument lookup and uses it to show a mismatching event list in
// readable form instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{slot " << e.slot << ", op " << e.op << (e.dirt ? ", dirt}" : "}");
}

// A list with a recording owner.
struct Recorder {
  CHistory h;
  std::vector<Event> events;
  // Take() leaves this list alone, so a test that wants the counts of one call must clear it
  // first.
  std::vector<int32_t> countDuring;  // ItemCount seen by each event
  // The callback captures this, so a Recorder must stay where it was built; a copy's list would
  // still report into the original.
  Recorder() {
    h.HistoryOperate = [this](int32_t slot, int32_t op, const CRect* dirt) {
      events.push_back({slot, op, dirt != nullptr});
      countDuring.push_back(h.ItemCount());
    };
  }
  // Hands over the events gathered so far and leaves the list empty, so each expectation covers
  // just the calls made since the previous Take().
  std::vector<Event> Take() { return std::exchange(events, {}); }
};

// Adds one character to "step", so Cap(3) is "step3"; i must stay within 0 to 9 to give a digit.
std::u16string Cap(int i) { return u"step" + std::u16string(1, static_cast<char16_t>(u'0' + i)); }

TEST(CHistory, CapacityClearsTheListAndIsAtLeastOne) {
  Recorder r;
  EXPECT_EQ(r.h.HistoryMaxCount(), 20);
  r.h.SetHistoryMaxCount(10);
  // An empty list still raises cleared and cursor; there is just no slot to free before them.
  EXPECT_EQ(r.Take(), (std::vector<Event>{{0, kHistoryCleared, false}, {0, kHistoryCursor, false}}));
  r.h.SetUndo(u"a");
  r.h.SetUndo(u"b");
  r.Take();
  r.h.SetHistoryMaxCount(0);
  EXPECT_EQ(r.h.HistoryMaxCount(), 1);
  // Each step in use freed, oldest first, then cleared and cursor.
  EXPECT_EQ(r.Take(), (std::vector<Event>{{0, kHistoryFree, false},
                                          {1, kHistoryFree, false},
                                          {0, kHistoryCleared, false},
                                          {0, kHistoryCursor, false}}));
  EXPECT_EQ(r.h.ItemCount(), 0);
  EXPECT_EQ(r.h.Cursor(), 0);
}

TEST(CHistory, ClearUndoRecordsABaseStepInSlotZero) {
  Recorder r;
  r.h.SetHistoryMaxCount(10);
  r.h.SetUndo(u"x");
  r.Take();
  r.h.ClearUndo(u"新規作成");
  EXPECT_EQ(r.Take(), (std::vector<Event>{{0, kHistoryFree, false},
                                          {0, kHistoryCleared, false},
                                          {0, kHistoryStore, false},
                                          {0, kHistoryCursor, false}}));
  ASSERT_EQ(r.h.ItemCount(), 1);
  EXPECT_EQ(r.h.Item(0).Serial, 1);
  EXPECT_EQ(r.h.Item(0).Slot, 0);
  EXPECT_EQ(r.h.ItemCaption(0), u"新規作成");
}

TEST(CHistory, EleventhStepFoldsTheOldestAndReusesItsSlot) {
  Recorder r;
  r.h.SetHistoryMaxCount(10);
  for (int i = 0; i < 10; ++i) r.h.SetUndo(Cap(i));
  r.Take();
  r.countDuring.clear();
  // Read before the next step is added, because afterwards Item(0) is a different step.
  const int32_t oldest = r.h.Item(0).Slot;
  r.h.SetUndo(u"eleven");
  EXPECT_EQ(r.Take(), (std::vector<Event>{{oldest, kHistoryFold, false},
                                          {oldest, kHistoryStore, false},
                                          {9, kHistoryCursor, false}}));
  // While the new step's events run, ItemCount counts the steps before it.
  EXPECT_EQ(r.countDuring, (std::vector<int32_t>{10, 9, 9}));
  EXPECT_EQ(r.h.ItemCount(), 10);
  EXPECT_EQ(r.h.Item(9).Slot, oldest);
  EXPECT_EQ(r.h.ItemCaption(0), Cap(1));
  EXPECT_EQ(r.h.ItemCaption(9), u"eleven");
}

TEST(CHistory, NewStepAfterUndoDropsTheRedoTailNewestFirst) {
  Recorder r;
  r.h.SetHistoryMaxCount(10);
  for (int i = 0; i < 6; ++i) r.h.SetUndo(Cap(i));
  r.Take();
  // The argument is the index to go to, not a number of steps back: with steps 0 to 5 the cursor
  // lands on 3.
  r.h.Undo(3);
  EXPECT_EQ(r.Take(), (std::vector<Event>{{r.h.Item(3).Slot, kHistoryRestore, false},
                                          {3, kHistoryCursor, false}}));
  // Both slots must be noted now, since the next SetUndo removes items 4 and 5.
  const int32_t slot4 = r.h.Item(4).Slot, slot5 = r.h.Item(5).Slot;
  const int64_t serial3 = r.h.Item(3).Serial;
  r.h.SetUndo(u"new");
  const auto ev = r.Take();
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0], (Event{slot5, kHistoryFree, false}));
  EXPECT_EQ(ev[1], (Event{slot4, kHistoryFree, false}));
  EXPECT_EQ(ev[2].op, kHistoryStore);
  EXPECT_EQ(ev[3], (Event{4, kHistoryCursor, false}));
  ASSERT_EQ(r.h.ItemCount(), 5);
  EXPECT_EQ(r.h.Cursor(), 4);
  // Numbering continues from the surviving step 3, not from the dropped step 5, so a dropped
  // serial can appear again.
  EXPECT_EQ(r.h.Item(4).Serial, serial3 + 1);
  EXPECT_EQ(r.h.ItemCaption(4), u"new");
  // The freed slot with the lowest number is taken.
  EXPECT_EQ(r.h.Item(4).Slot, std::min(slot4, slot5));
}

TEST(CHistory, UndoFlipAlternatesTheLastTwoSteps) {
  Recorder r;
  r.h.SetHistoryMaxCount(10);
  r.h.SetUndo(u"only");
  r.Take();
  // With one step, the older of the "last two" would be index 0 - 1 = -1. Nothing is raised, yet
  // the flip still changes sides, which is why the next one goes to the newest step.
  r.h.UndoFlip();  // index -1: nothing
  EXPECT_TRUE(r.Take().empty());
  r.h.UndoFlip();  // back to the newest
  EXPECT_EQ(r.Take(), (std::vector<Event>{{0, kHistoryRestore, false}, {0, kHistoryCursor, false}}));

  // The list now holds four steps, "only" and these three, so the flips alternate between indices
  // 2 and 3.
  for (int i = 0; i < 3; ++i) r.h.SetUndo(Cap(i));
  r.Take();
  r.h.UndoFlip();
  EXPECT_EQ(r.h.Cursor(), 2);
  r.h.UndoFlip();
  EXPECT_EQ(r.h.Cursor(), 3);
  r.h.Undo(0);  // whatever the cursor, the flip uses the last two
  r.h.UndoFlip();
  EXPECT_EQ(r.h.Cursor(), 2);
}

TEST(CHistory, RegionStepsPassTheirRectangleOnlyDuringTheCall) {
  Recorder r;
  r.h.SetHistoryMaxCount(10);
  r.Take();
  CRect empty;
  empty.Create(3, 3, 0, 5);
  r.h.SetUndoRgn(u"ペン", empty);
  EXPECT_TRUE(r.Take().empty());
  EXPECT_EQ(r.h.ItemCount(), 0);

  CRect dirt;
  dirt.Create(1, 2, 3, 4);
  const CRect* seen = nullptr;
  // Replaces the recorder's own callback but still fills r.events, so Take() keeps working;
  // countDuring no longer grows.
  r.h.HistoryOperate = [&](int32_t, int32_t op, const CRect* d) {
    if (op == kHistoryStore) seen = d;
    r.events.push_back({0, op, d != nullptr});
  };
  r.h.SetUndoRgn(u"ペン", dirt);
  // Compares addresses: the owner is handed the caller's own rectangle, so the pointer must not be
  // kept beyond the call.
  EXPECT_EQ(seen, &dirt);
  EXPECT_EQ(r.Take(), (std::vector<Event>{{0, kHistoryStore, true}, {0, kHistoryCursor, true}}));
  // Going back to the step passes null, so an owner that needs the area later has to record it
  // while handling the store event.
  r.h.Undo(0);
  EXPECT_EQ(r.Take(), (std::vector<Event>{{0, kHistoryRestore, false}, {0, kHistoryCursor, false}}));
}

TEST(CHistory, CommitMergesIntoTheLastStepOfTheSameCaption) {
  Recorder r;
  r.h.SetHistoryMaxCount(10);
  r.h.SetUndo(u"a");
  r.h.SetUndo(u"b");
  r.Take();
  const int64_t serial = r.h.Item(1).Serial;
  // With true and a matching caption, the last step is replaced in place: slot 1 is freed and
  // stored again, while the count and serial stay as they were.
  r.h.SetUndo(u"b", true);
  EXPECT_EQ(r.Take(), (std::vector<Event>{{1, kHistoryFree, false},
                                          {1, kHistoryStore, false},
                                          {1, kHistoryCursor, false}}));
  EXPECT_EQ(r.h.ItemCount(), 2);
  EXPECT_EQ(r.h.Item(1).Serial, serial);
  r.h.SetUndo(u"B", true);  // captions compare exactly
  EXPECT_EQ(r.h.ItemCount(), 3);
}

TEST(CHistory, OutOfRangeIndicesAreIgnored) {
  Recorder r;
  r.h.SetHistoryMaxCount(10);
  r.h.SetUndo(u"a");
  r.Take();
  // Only index 0 is valid here. 1 is the first index past the end, and the two extremes would
  // expose bounds arithmetic that overflows.
  for (int32_t i : {-1, 1, 5, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(r.h.ItemCaption(i), u"") << i;
    r.h.Undo(i);
  }
  EXPECT_TRUE(r.Take().empty());
  EXPECT_EQ(r.h.ItemCaption(r.h.ItemCount()), u"");
}

// Random steps, undos, flips and merges: serials grow along the list, each
// step holds a distinct slot marked in use and no other slot is marked, and
// the slots the owner was told to store and free agree with the list.
TEST(CHistory, InvariantsHoldOverARandomRun) {
  auto rng = test::TestRng(1);
  Recorder r;
  r.h.SetHistoryMaxCount(7);
  std::set<int32_t> stored;  // slots the owner holds
  // A failed ASSERT inside this lambda returns from the lambda only, so the loop goes on until the
  // comparison of stored with slots stops the test. Cleared events are not handled, which means a
  // clear must free each slot itself to keep the two sets equal.
  r.h.HistoryOperate = [&](int32_t slot, int32_t op, const CRect*) {
    if (op == kHistoryStore) stored.insert(slot);
    if (op == kHistoryFree || op == kHistoryFold) {
      ASSERT_EQ(stored.count(slot), 1u) << "freeing a slot not stored: " << slot;
      stored.erase(slot);
    }
    if (op == kHistoryRestore) {
      ASSERT_EQ(stored.count(slot), 1u);
    }
  };
  for (int n = 0; n < 2000; ++n) {
    // Out of ten picks, five add a step, three undo, one flips and one clears.
    const uint32_t pick = rng() % 10;
    if (pick < 5) {
      // Just three captions are used, so a step often repeats the last one and the merge path is
      // taken regularly.
      r.h.SetUndo(Cap(static_cast<int>(rng() % 3)), (rng() & 1) != 0);
    } else if (pick < 8) {
      // Gives -1 to 7. With at most seven steps both ends are out of range, so ignored calls are
      // mixed in too.
      r.h.Undo(static_cast<int32_t>(rng() % 9) - 1);
    } else if (pick < 9) {
      r.h.UndoFlip();
    } else {
      r.h.ClearUndo(u"base");
    }
    ASSERT_LE(r.h.ItemCount(), 7);
    std::set<int32_t> slots;
    for (int32_t i = 0; i < r.h.ItemCount(); ++i) {
      if (i > 0) {
        ASSERT_LT(r.h.Item(i - 1).Serial, r.h.Item(i).Serial);
      }
      ASSERT_TRUE(r.h.SlotInUse(r.h.Item(i).Slot));
      slots.insert(r.h.Item(i).Slot);
    }
    // A set drops duplicates, so equal sizes prove that no two steps share a slot.
    ASSERT_EQ(slots.size(), static_cast<size_t>(r.h.ItemCount()));
    // Checks both directions over the whole capacity: a slot left marked after its step has gone
    // fails as well as a missing mark.
    for (int32_t s = 0; s < 7; ++s) ASSERT_EQ(r.h.SlotInUse(s), slots.count(s) == 1);
    ASSERT_EQ(stored, slots) << "after operation " << n;
  }
}

}  // namespace
}  // namespace tw
