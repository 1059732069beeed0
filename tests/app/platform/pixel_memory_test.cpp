/*
 * Exercises the pixel buffer allocator by writing through the memory it returns, checking
 * addresses, and asking the kernel which pages are mapped. Sizes on both sides of kPixelMapFrom
 * are used because larger buffers get a mapping of their own. Each block is freed with the byte
 * count and lead it was allocated with. The last test reaches the same memory through PixelVector,
 * which has to move its elements between the two kinds.
 */
#include "platform/pixel_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace tw::platform {
namespace {

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The process's mapped address space, in kB.
long VmSizeKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmSize:") {
      long kb = -1;
      status >> kb;
      return kb;
    }
    // Drops the rest of the line, so that the next word read is a key again and not part of a
    // value.
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

TEST(PixelMemory, AlignsAfterTheLeadAndHoldsEveryByte) {
  // The sizes step over the mapping threshold one byte at a time, and some are no multiple of a
  // page or of the alignment.
  const size_t sizes[] = {1, 24, 63, 64, 65, 4096 * 4 + 24, kPixelMapFrom - 1, kPixelMapFrom,
                          kPixelMapFrom + 1, (size_t{4096} * 4096 * 4) + 24, (size_t{65} << 20) + 7};
  for (const size_t lead : {size_t{0}, size_t{8}, size_t{24}, size_t{60}}) {
    for (const size_t bytes : sizes) {
      SCOPED_TRACE(testing::Message() << "lead " << lead << ", " << bytes << " bytes");
      auto* p = static_cast<uint8_t*>(AllocatePixelMemory(bytes, lead));
      ASSERT_NE(p, nullptr);
      // The address after the lead is the aligned one, not the block's start: with a lead of 24
      // the block begins 24 bytes before an aligned address.
      EXPECT_EQ((Address(p) + lead) % kPixelAlign, 0u);
      // Every byte is there and keeps what was written.
      for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(i * 7 + lead);
      size_t wrong = 0;
      for (size_t i = 0; i < bytes; ++i) wrong += p[i] != static_cast<uint8_t>(i * 7 + lead);
      EXPECT_EQ(wrong, 0u);
      FreePixelMemory(p, bytes, lead);
    }
  }
}

TEST(PixelMemory, LargeBuffersGiveBackTheirWholeMapping) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t bytes = kPixelMapFrom + 40;
  auto* p = static_cast<uint8_t*>(AllocatePixelMemory(bytes, 24));
  std::memset(p, 1, bytes);
  // msync accepts only page-aligned addresses, so the first and last byte are rounded down to
  // their pages.
  uint8_t* const first = reinterpret_cast<uint8_t*>(Address(p) / page * page);
  uint8_t* const last = reinterpret_cast<uint8_t*>((Address(p) + bytes - 1) / page * page);
  EXPECT_EQ(msync(first, page, MS_ASYNC), 0);
  EXPECT_EQ(msync(last, page, MS_ASYNC), 0);
  // Nothing may be allocated between this call and the two checks below, since a new mapping could
  // take over the same addresses.
  FreePixelMemory(p, bytes, 24);
  // Unmapped pages refuse msync.
  EXPECT_NE(msync(first, page, MS_ASYNC), 0);
  EXPECT_NE(msync(last, page, MS_ASYNC), 0);

  // Nor does anything stay mapped around it: the space used holds still
  // over many rounds (each round maps 2 MiB more than it keeps).
  for (int i = 0; i < 2; ++i) FreePixelMemory(AllocatePixelMemory(bytes, 24), bytes, 24);
  // Measured after two warm-up rounds, so one-time growth does not count as a leak.
  const long before = VmSizeKb();
  ASSERT_GT(before, 0);
  for (int i = 0; i < 64; ++i) {
    // The size grows by a page each round and the lead alternates, which varies how much surplus
    // lies around the block.
    void* q = AllocatePixelMemory(bytes + static_cast<size_t>(i) * 4096, i % 2 == 0 ? 0 : 24);
    FreePixelMemory(q, bytes + static_cast<size_t>(i) * 4096, i % 2 == 0 ? 0 : 24);
  }
  // Keeping 2 MiB in each of the 64 rounds would add 128 MiB, far above this limit of 16 MiB.
  EXPECT_LT(VmSizeKb() - before, 16 * 1024);
}

TEST(PixelMemory, ZeroedMemoryIsZeroEvenWhereTheHeapWasWritten) {
  for (const size_t bytes : {size_t{100}, size_t{3} << 20, kPixelMapFrom + 5}) {
    SCOPED_TRACE(bytes);
    // Dirty blocks of the size first, so a reused one would show.
    for (int i = 0; i < 3; ++i) {
      void* dirty = AllocatePixelMemory(bytes, 0);
      std::memset(dirty, 0xFF, bytes);
      FreePixelMemory(dirty, bytes, 0);
    }
    auto* p = static_cast<uint8_t*>(AllocateZeroedPixelMemory(bytes, 0));
    EXPECT_EQ(Address(p) % kPixelAlign, 0u);
    EXPECT_EQ(std::count(p, p + bytes, 0), static_cast<ptrdiff_t>(bytes));
    FreePixelMemory(p, bytes, 0);
  }
}

TEST(PixelMemory, AbsurdSizesThrowBadAlloc) {
  // Adding any padding to this size would wrap round to a small number, and a tiny block would be
  // returned as if it were huge.
  EXPECT_THROW(AllocatePixelMemory(SIZE_MAX, 0), std::bad_alloc);
  EXPECT_THROW(AllocatePixelMemory(SIZE_MAX / 2 + 1, 24), std::bad_alloc);
  EXPECT_THROW(AllocatePixelMemory(size_t{1} << 60, 24), std::bad_alloc);
  EXPECT_THROW(AllocateZeroedPixelMemory(size_t{1} << 60, 0), std::bad_alloc);
  PixelVector<uint32_t> v;
  // The base class is expected because a vector may refuse the length itself or pass on the
  // allocator's failure.
  EXPECT_THROW(v.resize(SIZE_MAX / 8), std::exception);
  EXPECT_TRUE(v.empty());
}

TEST(PixelMemory, VectorsKeepTheirContentsAcrossBothKinds) {
  // Growing from a small buffer into a mapped one and back keeps every
  // element, and the first one stays on a line.
  PixelVector<uint32_t> v(1000);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint32_t>(i * 2654435761u);
  const std::vector<uint32_t> want(v.begin(), v.end());
  // Sixteen elements of four bytes put the buffer 64 bytes over the threshold.
  v.resize(kPixelMapFrom / sizeof(uint32_t) + 16);
  EXPECT_EQ(Address(v.data()) % kPixelAlign, 0u);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), v.begin()));
  EXPECT_EQ(v[1000], 0u);
  EXPECT_EQ(v.back(), 0u);
  v.resize(1000);
  // Shrinking the size alone keeps the large buffer; this call asks for the move back to a small
  // one.
  v.shrink_to_fit();
  EXPECT_EQ(Address(v.data()) % kPixelAlign, 0u);
  EXPECT_EQ(v, want);
  PixelVector<uint32_t> copy = v;
  EXPECT_EQ(copy, want);
}

}  // namespace
}  // namespace tw::platform
