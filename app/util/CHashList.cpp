/*
 * Keeps keys in hash buckets and their items in a separate store, joined by the slot number in
 * each entry. Lookups go through Find; both ways of adding end in Insert and removal ends in
 * Delete, which use AllocItem and FreeItem to claim and release slots. An entry and its slot's
 * flag must change together, or a slot would leak or be handed out twice.
 */
#include "util/CHashList.h"

#include <new>
#include <utility>

#include "util/text_codec.h"

namespace tw {

int32_t CHashList::HashKey(std::u16string_view key) {
  const size_t len = key.size();
  const size_t m = len < 32 ? len : 32;
  uint32_t sum = static_cast<uint32_t>(len);
  uint32_t weight = 0;
  for (size_t t = 1; t <= m; ++t) {
    const uint32_t n = static_cast<uint32_t>(m - t);
    // The weight grows with each character, so the order of characters matters. For "AB" with
    // codes 65 and 66, sum starts at 2, gains 2 * 65 and then 3 * 66, and 330 & 255 gives bucket
    // 74.
    weight += n * n + 1;
    sum += weight * Cp932Code(key[len - m + t - 1]);
  }
  return static_cast<int32_t>(sum & 0xFF);
}

// The pointer holds only until the bucket's entries next change.
const CHashList::Entry* CHashList::Find(const std::u16string& key) const {
  const Bucket& b = buckets_[HashKey(key)];
  for (int32_t i = 0; i < b.count; ++i) {
    if (b.entries[i].key == key) return &b.entries[i];
  }
  return nullptr;
}

int32_t CHashList::StringTest(const std::u16string& key) const {
  const Entry* e = Find(key);
  return e ? e->slot : -1;
}

int32_t CHashList::Add(const std::u16string& key, std::any ItemData) {
  int32_t unused = 0;
  return Insert(key, unused, std::move(ItemData));
}

int32_t CHashList::AddIndex(const std::u16string& key, int32_t& ResultDimSize, std::any ItemData) {
  return Insert(key, ResultDimSize, std::move(ItemData));
}

int32_t CHashList::Remove(const std::u16string& key) { return Delete(key); }

std::vector<std::u16string> CHashList::List() const {
  std::vector<std::u16string> keys;
  keys.reserve(static_cast<size_t>(key_count_));
  for (const Bucket& b : buckets_) {
    for (int32_t i = 0; i < b.count; ++i) keys.push_back(b.entries[i].key);
  }
  return keys;
}

std::any CHashList::Item(const std::u16string& key) const {
  const Entry* e = Find(key);
  return e ? items_[e->slot] : std::any();
}

void CHashList::Item(const std::u16string& key, std::any value) {
  const Entry* e = Find(key);
  if (e) items_[e->slot] = std::move(value);
}

int32_t CHashList::Insert(const std::u16string& key, int32_t& ResultDimSize,
                          std::any&& ItemData) {
  ResultDimSize = 0;
  if (key.empty()) return -1;
  Bucket& b = buckets_[HashKey(key)];
  for (int32_t i = 0; i < b.count; ++i) {
    if (b.entries[i].key == key) return -1;
  }
  if (b.entries.empty()) {
    b.entries.resize(4);
  } else if (static_cast<size_t>(b.count) == b.entries.size()) {
    b.entries.resize(static_cast<size_t>(b.count) * 2 + 1);
  }
  bool grown = false;
  const int32_t slot = AllocItem(std::move(ItemData), grown);
  b.entries[b.count] = Entry{key, slot};
  ++b.count;
  ++key_count_;
  if (grown) ResultDimSize = item_room_;
  return slot;
}

int32_t CHashList::Delete(const std::u16string& key) {
  if (key.empty()) return -1;
  Bucket& b = buckets_[HashKey(key)];
  for (int32_t i = 0; i < b.count; ++i) {
    if (b.entries[i].key != key) continue;
    const int32_t slot = b.entries[i].slot;
    FreeItem(slot);
    // Closing the gap in order preserves the order of addition that List promises.
    for (int32_t j = i + 1; j < b.count; ++j) b.entries[j - 1] = std::move(b.entries[j]);
    --b.count;
    b.entries[b.count] = Entry{};
    --key_count_;
    return slot;
  }
  return -1;
}

// No slot below free_hint_ is free, so a scan from there finds the lowest free one. Room grows 0,
// 4, 9, 19.
int32_t CHashList::AllocItem(std::any&& ItemData, bool& grown) {
  int32_t r = free_hint_;
  while (r < item_room_ && item_flags_[r] != 0) ++r;
  if (r >= item_room_) {
    // Keeps the doubling below within int32_t.
    if (item_room_ > (INT32_MAX - 1) / 2) throw std::bad_alloc();
    const int32_t room = item_room_ == 0 ? 4 : item_room_ * 2 + 1;
    item_flags_.resize(static_cast<size_t>(room), 0);
    items_.resize(static_cast<size_t>(room));
    r = item_room_;
    item_room_ = room;
    grown = true;
  }
  item_flags_[r] = 1;
  items_[r] = std::move(ItemData);
  free_hint_ = r + 1;
  return r;
}

// With slots 0 to 2 taken the hint is 3; freeing slot 1 lowers it to 1, so the next key added gets
// 1.
void CHashList::FreeItem(int32_t slot) {
  item_flags_[slot] = 0;
  items_[slot].reset();
  if (slot < free_hint_) free_hint_ = slot;
}

}  // namespace tw
