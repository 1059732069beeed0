// Memory for pixel buffers. Row data starts on a 64-byte line (after a
// header of `Lead` bytes where the buffer has one), so row copies between
// two buffers run on matching alignment. Buffers of 32 MiB and more (the
// size from which malloc maps every block anew anyway) are mapped on their
// own and marked for transparent huge pages: a fresh picture then faults
// in a few 2 MiB pages instead of thousands of small ones. Smaller buffers
// come from the heap, so freed ones are reused as malloc would.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace tw::platform {

inline constexpr size_t kPixelAlign = 64;
// From this size a buffer gets its own mapping.
inline constexpr size_t kPixelMapFrom = size_t{32} << 20;

// Memory for `bytes` (at least 1) whose address plus `lead` is a multiple
// of kPixelAlign; throws std::bad_alloc when there is none.
void* AllocatePixelMemory(size_t bytes, size_t lead);
// The same, zero-filled (a mapping comes zeroed and is left untouched).
void* AllocateZeroedPixelMemory(size_t bytes, size_t lead);
// Releases what either returned for the same bytes and lead.
void FreePixelMemory(void* p, size_t bytes, size_t lead) noexcept;

template <class T, size_t Lead = 0>
struct PixelAllocator {
  static_assert(Lead % alignof(T) == 0 && Lead < kPixelAlign);
  using value_type = T;
  template <class U>
  struct rebind {
    using other = PixelAllocator<U, Lead>;
  };

  PixelAllocator() noexcept = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U, Lead>&) noexcept {}

  T* allocate(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / 2 / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocatePixelMemory(n * sizeof(T), Lead));
  }
  void deallocate(T* p, size_t n) noexcept { FreePixelMemory(p, n * sizeof(T), Lead); }

  template <class U>
  bool operator==(const PixelAllocator<U, Lead>&) const noexcept {
    return true;
  }
};

// Pixel buffers compare equal to plain vectors holding the same elements.
template <class T, size_t Lead>
bool operator==(const std::vector<T, PixelAllocator<T, Lead>>& a, const std::vector<T>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// A buffer of pixels whose first element sits on a 64-byte line.
template <class T>
using PixelVector = std::vector<T, PixelAllocator<T>>;

}  // namespace tw::platform
