// Cooperative job registry that drives the main loop. Jobs are small
// integer keys 1..32767; adding and removing are recorded and committed at
// the start of the next Poll, which then delivers the queued messages and
// gives every active job its tick, all through the Coming notification.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace tw {

class CJobPlus {
 public:
  using ComingHandler = std::function<void(int32_t Index, int32_t param, int32_t msg)>;

  // The Coming notification: every connected handler is called in the
  // order connected. Handlers may connect further handlers while running.
  class ComingEvent {
   public:
    // Returns an id for Disconnect.
    int Connect(ComingHandler handler);
    void Disconnect(int id);

   private:
    friend class CJobPlus;
    void Raise(int32_t Index, int32_t param, int32_t msg);
    struct Listener {
      int id;
      ComingHandler fn;
    };
    std::deque<Listener> listeners_;  // references stay valid on push_back
    int next_id_ = 1;
  };

  static constexpr int32_t kMaxKey = 32767;

  CJobPlus();

  // Records key as pending add; false when key is outside 1..32767 or its
  // slot is not free.
  bool Add(int32_t key);
  // Registers the lowest free key at or above the hint and returns it;
  // 0 when every key is taken.
  int32_t Entry();
  // Marks an active job as pending remove; anything else is ignored.
  void Remove(int32_t key);
  // Marks every active job as pending remove.
  void Destroy();
  int32_t count() const { return active_count_; }
  // Moves IterateKey to the next key of the active list (start with 0);
  // false and IterateKey 0 when the list has ended.
  bool Iterator(int32_t& IterateKey) const;
  void SendMessage(int32_t key, int32_t param, int32_t msg);
  // One pass: commit additions, then removals, deliver the queued
  // messages, tick every active job. Returns the active count.
  int32_t Poll();

  ComingEvent Coming;

  // Room of message queue 0 or 1 (diagnostics and tests).
  int32_t QueueRoom(int which) const;

 private:
  enum : int32_t { kFree = 0, kPendingAdd = 1, kPendingRemove = 2, kActive = 3 };

  struct Slot {
    int32_t requester = 0;
    int32_t state = kFree;
    int32_t next_pending = 0;
    int32_t next_active = 0;
  };
  struct Message {
    int32_t key;
    int32_t param;
    int32_t msg;
  };
  struct Queue {
    std::vector<Message> items;  // size() is the room
    int32_t count = 0;
  };

  int32_t PrevListed(int32_t key) const;
  void Link(int32_t key);
  void Unlink(int32_t key);

  int32_t current_key_ = 0;
  int32_t hint_ = 1;
  int32_t add_head_ = 0;
  int32_t remove_head_ = 0;
  std::vector<Slot> slots_;
  int32_t active_count_ = 0;
  Queue queues_[2];
  int write_queue_ = 0;
};

}  // namespace tw
