// Row kernels of the whole-buffer operations. The exports in buffer.cpp
// read and check the blocks; these loops only see rows of pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame_p.h"

namespace tolvo {

// Per-pixel hit tests of BBICompare, by mode. p is the Dst pixel, s the
// Src pixel at the same place.
inline bool CompareHit(int32_t mode, uint32_t p, uint32_t s) {
  switch (mode) {
    case 0: return p != s;
    case 1: return ((p ^ s) & 0x00FFFFFFu) != 0;
    case 2: return ((p ^ s) & 0xFF000000u) != 0;
    case 4: return (p & 0xFF000000u) != 0;
    case 5: return (p & 0xFF000000u) != 0xFF000000u;
    case 6: {
      const uint32_t c = p & 0x00FFFFFFu;
      return c != 0 && c != 0x00FFFFFFu;
    }
    case 7: {
      const uint32_t b = p & 0xFFu;
      return b != ((p >> 8) & 0xFFu) || b != ((p >> 16) & 0xFFu);
    }
    default: return false;
  }
}

inline bool CompareModeKnown(int32_t mode) {
  return mode >= 0 && mode <= 7 && mode != 3;
}

// The row functions of the whole-buffer operations, one table per row set
// (the dispatch pattern of cpu_p.h).
struct BufferRowTable {
  const char* name;
  // True when some pixel of the n-pixel rows hits the mode's test (mode
  // must be known).
  bool (*hit)(int32_t mode, const uint32_t* p, const uint32_t* s, size_t n);
  // Writes c to n pixels.
  void (*fill)(uint32_t* d, size_t n, uint32_t c);
  // Every pixel P of n becomes (c AND NOT mask) OR (P AND mask).
  void (*fill_masked)(uint32_t* d, size_t n, uint32_t c, uint32_t mask);
  // Reverses the order of n pixels in place.
  void (*reverse)(uint32_t* d, size_t n);
  // Exchanges n pixels of two rows that do not overlap.
  void (*swap)(uint32_t* a, uint32_t* b, size_t n);
  // Quarter and half turns from src (w x h) into dst; mode as BBIRotation
  // (0 clockwise, 1 half, 2 counter-clockwise). The sizes must fit the
  // mode and the pixel areas must not overlap.
  void (*rotate)(const Bbi& dst, const Bbi& src, int32_t mode);
};

extern const BufferRowTable kBufferScalarRows;  // buffer.cpp
extern const BufferRowTable kBufferSse2Rows;    // buffer_sse2.cpp, x86-64 only
// buffer_avx2.cpp, x86-64 only: null where an operation has no AVX2 row.
// Only for CPUs with AVX2.
extern const BufferRowTable kBufferAvx2Rows;

// The AVX2 rows completed with the SSE2 ones, or null when the CPU has no
// AVX2.
const BufferRowTable* BufferAvx2Rows();

// The table the exports use: AVX2 when the CPU has it, else SSE2, else
// scalar.
const BufferRowTable& ActiveBufferRows();
// Replaces the active table (tests); nullptr goes back to the CPU's choice.
void SetActiveBufferRows(const BufferRowTable* table);

}  // namespace tolvo
