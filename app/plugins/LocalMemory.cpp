/*
 * Hands out memory blocks behind numeric handles, each a table slot number plus a generation, so a
 * stale handle is told from the slot's next one. One mutex guards the table. Blocks come from the
 * C heap, from a large-block allocator when one is set, or from a caller through Adopt, and each
 * remembers how to release itself. HostServices offers the same calls as a table of function
 * pointers.
 */
#include "plugins/LocalMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace tw::local {
namespace {

constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

struct Block {
  uint8_t* data = nullptr;
  void (*release)(void*, size_t) = nullptr;
  size_t size = 0;
  uint32_t generation = 0;
  uint32_t locks = 0;
  bool used = false;
};

struct Table {
  std::mutex lock;
  const LargeAllocator* large = nullptr;
  std::vector<Block> blocks;
  std::vector<uint32_t> free_slots;
};

Table& T() {
  static Table* table = new Table;  // outlives every static user
  return *table;
}

// Call with the lock held and drop the pointer before releasing it: a growing blocks vector moves
// its elements.
Block* Find(Table& t, SpiHandle h) {
  const uint32_t index = (h & kIndexMask);
  if (index == 0 || index > t.blocks.size()) return nullptr;
  Block& b = t.blocks[index - 1];
  if (!b.used || b.generation != (h >> kIndexBits)) return nullptr;
  return &b;
}

SpiHandle CAlloc(uint32_t flags, uint32_t bytes) { return Alloc(flags, bytes); }
void* CLock(SpiHandle h) { return Lock(h); }
int32_t CUnlock(SpiHandle h) { return Unlock(h); }
SpiHandle CFree(SpiHandle h) { return Free(h); }
// The result has 32 bits; larger blocks report 0xFFFFFFFF.
uint32_t CSize(SpiHandle h) {
  const size_t n = Size(h);
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
}

}  // namespace

namespace {

SpiHandle Insert(uint8_t* data, size_t bytes, void (*release)(void*, size_t)) {
  Table& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  uint32_t index;
  if (!t.free_slots.empty()) {
    index = t.free_slots.back();
    t.free_slots.pop_back();
  } else {
    if (t.blocks.size() >= kIndexMask) return 0;
    t.blocks.emplace_back();
    index = static_cast<uint32_t>(t.blocks.size());
  }
  Block& b = t.blocks[index - 1];
  // The 12-bit generation steps on each use of a slot: slot 1 gives 0x100001 first and 0x200001
  // after a Free. It wraps to 0 after 4095, but the index, from 1 up, keeps the handle non-zero.
  b.generation = (b.generation + 1) & ((1u << (32 - kIndexBits)) - 1);
  b.data = data;
  b.release = release;
  b.size = bytes;
  b.locks = 0;
  b.used = true;
  return (b.generation << kIndexBits) | index;
}

void Release(uint8_t* data, size_t size, void (*release)(void*, size_t)) {
  if (release)
    release(data, size);
  else
    std::free(data);
}

}  // namespace

SpiHandle Alloc(uint32_t flags, size_t bytes) {
  if (bytes > kMaxBlock) return 0;
  // The pointer is copied under the lock but the allocator is called outside it, since Insert
  // takes the same lock.
  const LargeAllocator* large;
  {
    std::lock_guard<std::mutex> g(T().lock);
    large = T().large;
  }
  if (large != nullptr && bytes >= kSharedMin) {
    void* data = large->alloc(bytes);
    if (data == nullptr) return 0;
    const SpiHandle h = Insert(static_cast<uint8_t*>(data), bytes, large->release);
    if (h == 0) large->release(data, bytes);
    return h;
  }
  // A block of 0 bytes still has an address.
  uint8_t* data = static_cast<uint8_t*>(
      (flags & kZeroInit) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1));
  if (data == nullptr) return 0;
  const SpiHandle h = Insert(data, bytes, nullptr);
  if (h == 0) std::free(data);
  return h;
}

// On 0 the caller still owns the data. A null release means Free will use std::free.
SpiHandle Adopt(void* data, size_t bytes, void (*release)(void*, size_t)) {
  if (data == nullptr || bytes > kMaxBlock) return 0;
  return Insert(static_cast<uint8_t*>(data), bytes, release);
}

void SetLargeAllocator(const LargeAllocator* allocator) {
  Table& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  t.large = allocator;
}

void* Lock(SpiHandle h) {
  Table& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = Find(t, h);
  if (b == nullptr) return nullptr;
  if (b->locks < 255) ++b->locks;
  return b->data;
}

// After two locks the first Unlock gives 1 and the second 0; an unknown handle or an unlocked
// block also gives 0.
int32_t Unlock(SpiHandle h) {
  Table& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = Find(t, h);
  if (b == nullptr || b->locks == 0) return 0;
  --b->locks;
  return b->locks > 0 ? 1 : 0;
}

// Gives 0 when the block is freed, and the handle itself when it isn't live. Outstanding locks
// don't hold it back. The release function runs under the table lock, so it must not call back
// into these functions.
SpiHandle Free(SpiHandle h) {
  Table& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = Find(t, h);
  if (b == nullptr) return h;
  Release(b->data, b->size, b->release);
  b->data = nullptr;
  b->release = nullptr;
  b->size = 0;
  b->locks = 0;
  b->used = false;
  t.free_slots.push_back(h & kIndexMask);
  return 0;
}

uint32_t Flags(SpiHandle h) {
  Table& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = Find(t, h);
  return b == nullptr ? kInvalidHandle : b->locks;
}

size_t Size(SpiHandle h) {
  Table& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = Find(t, h);
  return b == nullptr ? 0 : b->size;
}

// Matches the start address only, not one inside a block.
SpiHandle HandleOf(const void* address) {
  if (address == nullptr) return 0;
  Table& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  for (size_t i = 0; i < t.blocks.size(); ++i) {
    const Block& b = t.blocks[i];
    if (b.used && b.data == address) return (b.generation << kIndexBits) | static_cast<uint32_t>(i + 1);
  }
  return 0;
}

size_t Count() {
  Table& t = T();
  std::lock_guard<std::mutex> g(t.lock);
  size_t n = 0;
  for (const Block& b : t.blocks) n += b.used ? 1 : 0;
  return n;
}

const SpiHostServices* HostServices() {
  static const SpiHostServices services{sizeof(SpiHostServices), CAlloc, CLock, CUnlock, CFree,
                                        CSize};
  return &services;
}

}  // namespace tw::local
