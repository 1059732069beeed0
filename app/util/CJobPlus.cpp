#include "util/CJobPlus.h"

#include <utility>

namespace tw {

int CJobPlus::ComingEvent::Connect(ComingHandler handler) {
  const int id = next_id_++;
  listeners_.push_back(Listener{id, std::move(handler)});
  return id;
}

void CJobPlus::ComingEvent::Disconnect(int id) {
  // Only the handler is dropped, so a walk in progress keeps its positions.
  for (Listener& l : listeners_) {
    if (l.id == id) {
      l.id = 0;
      l.fn = nullptr;
    }
  }
}

void CJobPlus::ComingEvent::Raise(int32_t Index, int32_t param, int32_t msg) {
  for (size_t i = 0; i < listeners_.size(); ++i) {
    // A copy, so a handler that disconnects itself does not destroy the
    // function it is running in.
    const ComingHandler fn = listeners_[i].fn;
    if (fn) fn(Index, param, msg);
  }
}

CJobPlus::CJobPlus() : slots_(1) {
  slots_[0].state = kActive;  // head of the active list, never a job
  for (Queue& q : queues_) q.items.resize(1);
}

bool CJobPlus::Add(int32_t key) {
  if (key < 1 || key > kMaxKey) return false;
  if (static_cast<size_t>(key) >= slots_.size()) slots_.resize(static_cast<size_t>(key) + 1);
  Slot& s = slots_[key];
  if (s.state != kFree) return false;
  s.state = kPendingAdd;
  s.requester = current_key_;
  s.next_pending = add_head_;
  add_head_ = key;
  return true;
}

int32_t CJobPlus::Entry() {
  while (!Add(hint_)) {
    if (hint_ > kMaxKey) return 0;  // every key is taken
    ++hint_;
  }
  return hint_;
}

void CJobPlus::Remove(int32_t key) {
  if (key <= 0 || static_cast<size_t>(key) >= slots_.size()) return;
  Slot& s = slots_[key];
  if (s.state != kActive) return;
  s.state = kPendingRemove;
  s.requester = current_key_;
  s.next_pending = remove_head_;
  remove_head_ = key;
}

void CJobPlus::Destroy() {
  int32_t k = 0;
  for (int32_t n = active_count_; n > 0; --n) {
    k = slots_[k].next_active;
    Remove(k);
  }
}

bool CJobPlus::Iterator(int32_t& IterateKey) const {
  if (IterateKey < 0 || static_cast<size_t>(IterateKey) >= slots_.size()) {
    IterateKey = 0;
    return false;
  }
  IterateKey = slots_[IterateKey].next_active;
  return IterateKey != 0;
}

void CJobPlus::SendMessage(int32_t key, int32_t param, int32_t msg) {
  Queue& q = queues_[write_queue_];
  if (static_cast<size_t>(q.count) == q.items.size()) q.items.resize(q.items.size() * 2 + 2);
  q.items[q.count] = Message{key, param, msg};
  ++q.count;
}

int32_t CJobPlus::Poll() {
  struct ResetCurrent {
    int32_t& key;
    ~ResetCurrent() { key = 0; }
  } reset{current_key_};

  while (add_head_ != 0) {
    const int32_t k = add_head_;
    SendMessage(k, 1, slots_[k].requester);
    Link(k);
    add_head_ = slots_[k].next_pending;
  }
  while (remove_head_ != 0) {
    const int32_t k = remove_head_;
    SendMessage(k, 2, slots_[k].requester);
    Unlink(k);
    remove_head_ = slots_[k].next_pending;
  }

  const int a = write_queue_;
  write_queue_ = 1 - a;
  queues_[write_queue_].count = 0;
  // Messages sent from the handlers go to the other queue; the count is
  // read again each time so nothing here can run past the queue.
  for (int32_t i = 0; i < queues_[a].count; ++i) {
    const Message m = queues_[a].items[i];
    current_key_ = m.key;
    Coming.Raise(m.key, m.param, m.msg);
  }

  int32_t k = 0;
  for (int32_t n = active_count_; n > 0; --n) {
    k = slots_[k].next_active;
    if (k == 0) break;
    current_key_ = k;
    Coming.Raise(k, 0, 0);
  }
  return active_count_;
}

int32_t CJobPlus::QueueRoom(int which) const {
  if (which < 0 || which > 1) return 0;
  return static_cast<int32_t>(queues_[which].items.size());
}

int32_t CJobPlus::PrevListed(int32_t key) const {
  int32_t p = key - 1;
  while (p > 0 && slots_[p].state != kPendingRemove && slots_[p].state != kActive) --p;
  return p;
}

void CJobPlus::Link(int32_t key) {
  // The nearest listed slot below key is its predecessor in the sorted
  // list; walking the list finds it quickly when keys are committed in
  // descending order, as a batch of additions is.
  int32_t p = 0;
  while (slots_[p].next_active != 0 && slots_[p].next_active < key) p = slots_[p].next_active;
  Slot& prev = slots_[p];
  slots_[key].next_active = prev.next_active;
  prev.next_active = key;
  slots_[key].state = kActive;
  ++active_count_;
}

void CJobPlus::Unlink(int32_t key) {
  Slot& prev = slots_[PrevListed(key)];
  prev.next_active = slots_[key].next_active;
  slots_[key].next_active = 0;
  slots_[key].state = kFree;
  --active_count_;
  if (key < hint_) hint_ = key;
}

}  // namespace tw
