/*
 * Drives CJobPlus and compares the exact sequence of Coming notifications sent by each Poll. Add,
 * Entry, Remove, Destroy and SendMessage just queue a request; the next Poll delivers messages,
 * commits additions, then removals, and finally ticks the active jobs in ascending key order and
 * returns their number. A notification carries a key, a kind and a value: kind 0 is a tick, 1 an
 * addition, 2 a removal, and the message tests use other numbers. For additions and removals the
 * value is the key whose notification made the request, or 0 when it came from outside. Requests
 * made inside a notification wait for the following Poll.
 */
#include "util/CJobPlus.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace tw {
namespace {

using Call = std::tuple<int32_t, int32_t, int32_t>;
using Calls = std::vector<Call>;

// Records every Coming call; per-key actions run inside the notification.
struct Recorder {
  CJobPlus jobs;
  Calls calls;
  std::map<Call, std::function<void()>> actions;

  Recorder() {
    // The handler captures this, so a Recorder must stay where it was constructed and not be
    // copied or moved.
    jobs.Coming.Connect([this](int32_t i, int32_t p, int32_t m) {
      calls.emplace_back(i, p, m);
      auto it = actions.find(Call{i, p, m});
      if (it != actions.end()) it->second();
    });
  }
  // Clears the record first, so the result holds the notifications of this one pass.
  Calls Poll(int32_t expect_count) {
    calls.clear();
    EXPECT_EQ(jobs.Poll(), expect_count);
    return calls;
  }
  // Iterator moves k to the next active key, starting from 0. At the end it returns false and sets
  // k back to 0, which the check after the loop confirms.
  std::vector<int32_t> Active() const {
    std::vector<int32_t> keys;
    int32_t k = 0;
    while (jobs.Iterator(k)) keys.push_back(k);
    EXPECT_EQ(k, 0);
    return keys;
  }
};

TEST(CJobPlusTest, AddThenPollAnnouncesAndTicks) {
  Recorder r;
  EXPECT_TRUE(r.jobs.Add(1));
  EXPECT_EQ(r.jobs.count(), 0);  // not before the next Poll
  EXPECT_EQ(r.Poll(1), (Calls{{1, 1, 0}, {1, 0, 0}}));
  EXPECT_EQ(r.Poll(1), (Calls{{1, 0, 0}}));
}

TEST(CJobPlusTest, AdditionsCommitNewestFirstTicksAscending) {
  Recorder r;
  EXPECT_TRUE(r.jobs.Add(3));
  EXPECT_TRUE(r.jobs.Add(2));
  EXPECT_FALSE(r.jobs.Add(3));  // already pending: added once
  // Additions commit last in, first out, so 2 is announced before 3, while ticks follow the keys.
  EXPECT_EQ(r.Poll(2), (Calls{{2, 1, 0}, {3, 1, 0}, {2, 0, 0}, {3, 0, 0}}));
  EXPECT_EQ(r.Active(), (std::vector<int32_t>{2, 3}));
}

TEST(CJobPlusTest, AddFromTickIsCommittedNextPollWithRequester) {
  Recorder r;
  r.jobs.Add(5);
  r.Poll(1);
  r.actions[Call{5, 0, 0}] = [&] {
    r.jobs.Add(7);
    r.actions.erase(Call{5, 0, 0});
  };
  EXPECT_EQ(r.Poll(1), (Calls{{5, 0, 0}}));  // 7 not ticked in the Poll that added it
  // The value 5 records that job 7 was requested during a notification for job 5.
  EXPECT_EQ(r.Poll(2), (Calls{{7, 1, 5}, {5, 0, 0}, {7, 0, 0}}));
}

TEST(CJobPlusTest, DestroyRemovesNewestFirstWithoutTicks) {
  Recorder r;
  for (int32_t k : {1, 2, 4}) r.jobs.Add(k);
  r.Poll(3);
  r.jobs.Destroy();
  EXPECT_EQ(r.jobs.count(), 3);  // marks only
  // Destroy marks the jobs in ascending order and the commit runs backwards. Removals come before
  // ticks, so nothing is left to tick and Poll returns 0.
  EXPECT_EQ(r.Poll(0), (Calls{{4, 2, 0}, {2, 2, 0}, {1, 2, 0}}));
  EXPECT_TRUE(r.Active().empty());
}

TEST(CJobPlusTest, DestroyFromInsideNotificationRecordsRequester) {
  Recorder r;
  for (int32_t k : {1, 2, 4}) r.jobs.Add(k);
  r.Poll(3);
  r.actions[Call{2, 0, 0}] = [&] { r.jobs.Destroy(); };
  // Jobs marked during this Poll still get their tick.
  EXPECT_EQ(r.Poll(3), (Calls{{1, 0, 0}, {2, 0, 0}, {4, 0, 0}}));
  EXPECT_EQ(r.Poll(0), (Calls{{4, 2, 2}, {2, 2, 2}, {1, 2, 2}}));
}

TEST(CJobPlusTest, RemovalDuringPollKeepsWalkAndUnlinksNext) {
  Recorder r;
  for (int32_t k : {1, 2, 3}) r.jobs.Add(k);
  r.Poll(3);
  // Job 1 removes 2 and itself; job 2 still ticks in this pass.
  r.actions[Call{1, 0, 0}] = [&] {
    r.jobs.Remove(2);
    r.jobs.Remove(1);
    r.jobs.Remove(2);  // already pending: ignored
  };
  EXPECT_EQ(r.Poll(3), (Calls{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  r.actions.clear();
  // The removals were requested as 2, then 1, and commit in reverse; the repeated request for 2
  // causes no second notification.
  EXPECT_EQ(r.Poll(1), (Calls{{1, 2, 1}, {2, 2, 1}, {3, 0, 0}}));
  EXPECT_EQ(r.Active(), (std::vector<int32_t>{3}));
}

TEST(CJobPlusTest, MessagesOrderAndDeliveryFromHandlers) {
  Recorder r;
  r.jobs.Add(1);
  r.Poll(1);
  r.jobs.SendMessage(1, 10, 100);
  r.jobs.SendMessage(9, 11, 101);  // no such job: delivered all the same
  r.jobs.Add(2);
  // A message sent while handling one is delivered next Poll, not this one.
  r.actions[Call{1, 10, 100}] = [&] { r.jobs.SendMessage(2, 20, 200); };
  r.actions[Call{2, 0, 0}] = [&] { r.jobs.SendMessage(1, 30, 300); };
  EXPECT_EQ(r.Poll(2), (Calls{{1, 10, 100}, {9, 11, 101}, {2, 1, 0}, {1, 0, 0}, {2, 0, 0}}));
  r.actions.clear();
  // Both messages were queued during the previous Poll, the first by a message handler and the
  // second by a tick, and they arrive in the order sent.
  EXPECT_EQ(r.Poll(2), (Calls{{2, 20, 200}, {1, 30, 300}, {1, 0, 0}, {2, 0, 0}}));
  EXPECT_EQ(r.Poll(2), (Calls{{1, 0, 0}, {2, 0, 0}}));
}

TEST(CJobPlusTest, AddAndRemoveFromAnnouncementTakeEffectNextPoll) {
  Recorder r;
  r.jobs.Add(4);
  r.actions[Call{4, 1, 0}] = [&] {
    r.jobs.Add(6);
    r.jobs.Remove(4);  // active by now: marked, committed next Poll
  };
  EXPECT_EQ(r.Poll(1), (Calls{{4, 1, 0}, {4, 0, 0}}));
  r.actions.clear();
  // The addition commits before the removal although both came from the same handler. Job 6 alone
  // remains, hence the count 1.
  EXPECT_EQ(r.Poll(1), (Calls{{6, 1, 4}, {4, 2, 4}, {6, 0, 0}}));
}

TEST(CJobPlusTest, RemoveOfPendingAddAndInvalidKeysIgnored) {
  Recorder r;
  r.jobs.Add(3);
  // A job still waiting to be added cannot be removed, so the addition below goes through.
  r.jobs.Remove(3);
  for (int32_t k : {0, -1, 4, 40000}) r.jobs.Remove(k);
  EXPECT_EQ(r.Poll(1), (Calls{{3, 1, 0}, {3, 0, 0}}));
  // A job pending remove cannot be added again before it is committed.
  r.jobs.Remove(3);
  EXPECT_FALSE(r.jobs.Add(3));
  EXPECT_EQ(r.Poll(0), (Calls{{3, 2, 0}}));
  EXPECT_TRUE(r.jobs.Add(3));
}

TEST(CJobPlusTest, KeyLimits) {
  Recorder r;
  for (int32_t k : {0, -1, 32768, INT32_MIN, INT32_MAX}) EXPECT_FALSE(r.jobs.Add(k)) << k;
  EXPECT_TRUE(r.jobs.Add(32767));
  EXPECT_TRUE(r.jobs.Add(1));
  // 1 and 32767 are the lowest and highest keys accepted; their neighbours 0 and 32768 were
  // refused above.
  EXPECT_EQ(r.Poll(2), (Calls{{1, 1, 0}, {32767, 1, 0}, {1, 0, 0}, {32767, 0, 0}}));
  int32_t k = 32767;
  EXPECT_FALSE(r.jobs.Iterator(k));
  EXPECT_EQ(k, 0);
  k = 40000;  // outside the slot array
  EXPECT_FALSE(r.jobs.Iterator(k));
  EXPECT_EQ(k, 0);
  k = 5;  // a free slot has no next key
  EXPECT_FALSE(r.jobs.Iterator(k));
}

TEST(CJobPlusTest, EntryTakesLowestFreeKey) {
  Recorder r;
  EXPECT_EQ(r.jobs.Entry(), 1);
  EXPECT_EQ(r.jobs.Entry(), 2);
  r.Poll(2);
  EXPECT_EQ(r.jobs.Entry(), 3);
  r.jobs.Remove(1);
  EXPECT_EQ(r.jobs.Entry(), 4);  // 1 is not free until the removal is committed
  // Additions commit newest first (4, 3), then the removal of 1, which leaves 2, 3 and 4 to tick.
  EXPECT_EQ(r.Poll(3), (Calls{{4, 1, 0}, {3, 1, 0}, {1, 2, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
  EXPECT_EQ(r.jobs.Entry(), 1);
  EXPECT_EQ(r.jobs.Entry(), 5);
  // A key taken with Add is skipped.
  EXPECT_TRUE(r.jobs.Add(6));
  EXPECT_EQ(r.jobs.Entry(), 7);
}

TEST(CJobPlusTest, EntryEndsWhenEveryKeyIsTaken) {
  Recorder r;
  // No Poll runs in this loop, so a key must count as taken from the moment it is queued.
  for (int32_t k = 1; k <= CJobPlus::kMaxKey; ++k) ASSERT_EQ(r.jobs.Entry(), k);
  EXPECT_EQ(r.jobs.Entry(), 0);
  EXPECT_EQ(r.jobs.Entry(), 0);
  EXPECT_EQ(r.jobs.Poll(), CJobPlus::kMaxKey);
  r.jobs.Remove(300);
  // The removal has to be committed here before Entry can hand out 300 again.
  r.jobs.Poll();
  EXPECT_EQ(r.jobs.Entry(), 300);
  EXPECT_EQ(r.jobs.Entry(), 0);
}

TEST(CJobPlusTest, QueueGrowsFromOneToFourToTen) {
  Recorder r;
  EXPECT_EQ(r.jobs.QueueRoom(0), 1);
  for (int32_t i = 1; i <= 5; ++i) {
    r.jobs.SendMessage(i, i * 10, i * 100);
    if (i == 2) {
      EXPECT_EQ(r.jobs.QueueRoom(0), 4);
    }
  }
  // Room grows when a message no longer fits: the second raises it from 1 to 4, the fifth from 4
  // to 10. The other queue keeps its initial 1.
  EXPECT_EQ(r.jobs.QueueRoom(0), 10);
  EXPECT_EQ(r.jobs.QueueRoom(1), 1);
  EXPECT_EQ(r.Poll(0),
            (Calls{{1, 10, 100}, {2, 20, 200}, {3, 30, 300}, {4, 40, 400}, {5, 50, 500}}));
  EXPECT_EQ(r.Poll(0), Calls{});
}

TEST(CJobPlusTest, ActiveListStaysSortedThroughMixedChanges) {
  Recorder r;
  for (int32_t k : {9, 2, 30, 5}) r.jobs.Add(k);
  r.Poll(4);
  r.jobs.Remove(5);
  r.jobs.Add(7);
  r.jobs.Add(1);
  r.Poll(5);
  // From 2, 5, 9 and 30 the Poll took away 5 and inserted 1 and 7 at their sorted places.
  EXPECT_EQ(r.Active(), (std::vector<int32_t>{1, 2, 7, 9, 30}));
  r.jobs.Remove(30);
  r.jobs.Remove(1);
  r.Poll(3);
  EXPECT_EQ(r.Active(), (std::vector<int32_t>{2, 7, 9}));
  EXPECT_EQ(r.Poll(3), (Calls{{2, 0, 0}, {7, 0, 0}, {9, 0, 0}}));
}

TEST(CJobPlusTest, MainLoopEndsAfterDestroy) {
  Recorder r;
  r.jobs.Add(1);
  r.jobs.Add(2);
  int passes = 0;
  r.actions[Call{2, 0, 0}] = [&] {
    if (++passes == 3) r.jobs.Destroy();
  };
  int loops = 0;
  while (r.jobs.Poll() != 0) ++loops;
  // The third Poll still ticks and returns 2 although Destroy was called in it. The fourth commits
  // the removals and returns 0, which ends the loop before a fourth count.
  EXPECT_EQ(loops, 3);
}

TEST(CJobPlusTest, SeveralListenersAndDisconnect) {
  CJobPlus jobs;
  Calls a, b;
  const int ida = jobs.Coming.Connect([&](int32_t i, int32_t p, int32_t m) { a.emplace_back(i, p, m); });
  jobs.Coming.Connect([&](int32_t i, int32_t p, int32_t m) { b.emplace_back(i, p, m); });
  jobs.SendMessage(1, 2, 3);
  jobs.Poll();
  // The id from Connect detaches that one listener; the other still receives the second message.
  jobs.Coming.Disconnect(ida);
  jobs.SendMessage(4, 5, 6);
  jobs.Poll();
  EXPECT_EQ(a, (Calls{{1, 2, 3}}));
  EXPECT_EQ(b, (Calls{{1, 2, 3}, {4, 5, 6}}));
}

}  // namespace
}  // namespace tw
