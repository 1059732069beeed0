// Local-memory handles: blocks of bytes named by 32-bit handles from one
// process-wide table (slot index and a generation, so a freed handle never
// names a later block). The plug-ins receive these functions through the
// loader; the plug-in classes lock, size and free what plug-ins hand back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugins/spi_plugin.h"

namespace tw::local {

inline constexpr uint32_t kZeroInit = 0x40;
// LocalFlags of a handle the table does not know.
inline constexpr uint32_t kInvalidHandle = 0x8000;
// The largest block the table hands out.
inline constexpr uint32_t kMaxBlock = 0x7FFFFFFFu;

// A new block of bytes (zeroed with kZeroInit); 0 on failure.
SpiHandle Alloc(uint32_t flags, size_t bytes);
// The block's address (lock count + 1), nullptr for an unknown handle.
void* Lock(SpiHandle h);
// Lock count - 1; non-zero while still locked, 0 when now unlocked or the
// handle is unknown.
int32_t Unlock(SpiHandle h);
// 0 when freed, the handle when unknown.
SpiHandle Free(SpiHandle h);
// The lock count in the low byte; kInvalidHandle for an unknown handle.
uint32_t Flags(SpiHandle h);
// Bytes of the block, 0 for an unknown handle.
size_t Size(SpiHandle h);
// The handle whose block starts at the address, 0 when none.
SpiHandle HandleOf(const void* address);
// Blocks in use (for tests).
size_t Count();

// Where blocks of at least kSharedMin bytes come from when set (the helper
// process: shared memory it can pass on); nullptr: the heap.
inline constexpr size_t kSharedMin = 1u << 20;
struct LargeAllocator {
  void* (*alloc)(size_t bytes);  // zero-filled, nullptr on failure
  void (*release)(void* data, size_t bytes);
};
void SetLargeAllocator(const LargeAllocator* allocator);
// Memory of another owner as a new block, given back through release
// when the block is freed; 0 (memory not taken) on failure.
SpiHandle Adopt(void* data, size_t bytes, void (*release)(void*, size_t));

// The table as the plug-in interface passes it.
const SpiHostServices* HostServices();

}  // namespace tw::local
