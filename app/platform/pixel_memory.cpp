/*
 * Takes pixel buffers from one of two sources, chosen by size alone: the aligned heap below
 * kPixelMapFrom, an anonymous mapping from there on. Either way the buffer begins Pad(lead) bytes
 * after an aligned start. Nothing is recorded about it, so FreePixelMemory works out source, start
 * and length again and must be given the same bytes and lead.
 */
#include "platform/pixel_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tw::platform {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// Bytes to skip after a 64-byte line so that the address plus lead lands on one again: lead 16
// gives 48, lead 0 gives 0.
size_t Pad(size_t lead) { return (kPixelAlign - lead % kPixelAlign) % kPixelAlign; }

size_t PageSize() {
  static const size_t page = [] {
    const long v = sysconf(_SC_PAGESIZE);
    return v > 0 ? static_cast<size_t>(v) : size_t{4096};
  }();
  return page;
}

size_t RoundUp(size_t v, size_t to) { return (v + to - 1) / to * to; }

// The mapping of a large buffer: [base, base + MappedLength) with base on a
// huge-page line and the buffer at base + Pad(lead).
size_t MappedLength(size_t bytes, size_t lead) { return RoundUp(Pad(lead) + bytes, PageSize()); }

}  // namespace

void* AllocatePixelMemory(size_t bytes, size_t lead) {
  if (bytes == 0) bytes = 1;
  const size_t pad = Pad(lead);
  // Tested before any sum is formed, so that adding the pad, the page rounding and the huge page
  // below cannot wrap.
  if (bytes > std::numeric_limits<size_t>::max() / 2) throw std::bad_alloc();
  if (bytes < kPixelMapFrom) {
    void* raw = nullptr;
    if (posix_memalign(&raw, kPixelAlign, pad + bytes) != 0 || raw == nullptr) throw std::bad_alloc();
    return static_cast<uint8_t*>(raw) + pad;
  }
  const size_t length = MappedLength(bytes, lead);
  // One huge page more than needed: wherever the kernel places the span, a 2 MiB line with length
  // bytes after it lies inside.
  const size_t span = length + kHugePage;
  void* got = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (got == MAP_FAILED) throw std::bad_alloc();
  const auto raw = reinterpret_cast<uintptr_t>(got);
  const uintptr_t base = (raw + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  // Give back what lies before the line and after the buffer's pages.
  if (base > raw) munmap(got, base - raw);
  const uintptr_t end = base + length;
  if (raw + span > end) munmap(reinterpret_cast<void*>(end), raw + span - end);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(base), length, MADV_HUGEPAGE);  // advice only
#endif
  return reinterpret_cast<uint8_t*>(base) + pad;
}

void* AllocateZeroedPixelMemory(size_t bytes, size_t lead) {
  void* p = AllocatePixelMemory(bytes, lead);
  if (bytes < kPixelMapFrom) std::memset(p, 0, bytes);
  return p;
}

void FreePixelMemory(void* p, size_t bytes, size_t lead) noexcept {
  if (p == nullptr) return;
  if (bytes == 0) bytes = 1;
  uint8_t* const raw = static_cast<uint8_t*>(p) - Pad(lead);
  if (bytes < kPixelMapFrom) {
    std::free(raw);
    return;
  }
  munmap(raw, MappedLength(bytes, lead));
}

}  // namespace tw::platform
