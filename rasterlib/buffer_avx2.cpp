// AVX2 rows of the whole-buffer operations: fills eight pixels and
// mirrors sixteen pixels per step. Built with -mavx2 and used only after the CPU check. The middle
// that is left over goes to the SSE2 rows; this file calls no inline
// helper of a shared header (see cpu_p.h for why).
#include "buffer_p.h"
#include "cpu_p.h"

#if TOLVO_X86_64
#include <immintrin.h>

namespace tolvo {
namespace {

inline __m256i Load(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Store(uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Runs of 8 MB and more go to the SSE2 fill: beyond the caches its
// string store and cache-bypassing stores write whole lines without
// reading them first; below, these stores are faster.
constexpr size_t kLongFill = (size_t{8} << 20) / 4;

// Eight-pixel stores: one unaligned at each end, aligned ones between
// (the ends overlap them, which a fill may do).
void FillRow(uint32_t* d, size_t n, uint32_t c) {
  if (n < 8) {
    for (size_t i = 0; i < n; ++i) d[i] = c;
    return;
  }
  if (n >= kLongFill) {
    kBufferSse2Rows.fill(d, n, c);
    return;
  }
  const __m256i v = _mm256_set1_epi32(static_cast<int>(c));
  Store(d, v);
  Store(d + n - 8, v);
  // Pixels up to the next 32-byte boundary (none when the row is not
  // 4-byte aligned: the stores just stay unaligned).
  const uintptr_t addr = reinterpret_cast<uintptr_t>(d);
  size_t i = (addr & 3) == 0 ? ((32 - (addr & 31)) & 31) / 4 : 8;
  for (; i + 32 <= n; i += 32) {
    Store(d + i, v);
    Store(d + i + 8, v);
    Store(d + i + 16, v);
    Store(d + i + 24, v);
  }
  for (; i + 8 <= n; i += 8) Store(d + i, v);
}

// Every pixel P becomes (c AND NOT mask) OR (P AND mask).
void FillRowMasked(uint32_t* d, size_t n, uint32_t c, uint32_t mask) {
  const uint32_t keep = c & ~mask;
  const __m256i vc = _mm256_set1_epi32(static_cast<int>(keep));
  const __m256i vm = _mm256_set1_epi32(static_cast<int>(mask));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    Store(d + i, _mm256_or_si256(vc, _mm256_and_si256(Load(d + i), vm)));
    Store(d + i + 8, _mm256_or_si256(vc, _mm256_and_si256(Load(d + i + 8), vm)));
  }
  for (; i + 8 <= n; i += 8) Store(d + i, _mm256_or_si256(vc, _mm256_and_si256(Load(d + i), vm)));
  for (; i < n; ++i) d[i] = keep | (d[i] & mask);
}

void ReverseRow(uint32_t* d, size_t n) {
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  size_t i = 0, j = n;  // d[i..] and d[..j) still to exchange
  while (j - i >= 32) {
    const __m256i lo0 = Load(d + i), lo1 = Load(d + i + 8);
    const __m256i hi0 = Load(d + j - 8), hi1 = Load(d + j - 16);
    Store(d + i, _mm256_permutevar8x32_epi32(hi0, reverse));
    Store(d + i + 8, _mm256_permutevar8x32_epi32(hi1, reverse));
    Store(d + j - 8, _mm256_permutevar8x32_epi32(lo0, reverse));
    Store(d + j - 16, _mm256_permutevar8x32_epi32(lo1, reverse));
    i += 16;
    j -= 16;
  }
  kBufferSse2Rows.reverse(d + i, j - i);
}

void SwapRows(uint32_t* a, uint32_t* b, size_t n) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i a0 = Load(a + i), a1 = Load(a + i + 8);
    const __m256i a2 = Load(a + i + 16), a3 = Load(a + i + 24);
    const __m256i b0 = Load(b + i), b1 = Load(b + i + 8);
    const __m256i b2 = Load(b + i + 16), b3 = Load(b + i + 24);
    Store(a + i, b0);
    Store(a + i + 8, b1);
    Store(a + i + 16, b2);
    Store(a + i + 24, b3);
    Store(b + i, a0);
    Store(b + i + 8, a1);
    Store(b + i + 16, a2);
    Store(b + i + 24, a3);
  }
  kBufferSse2Rows.swap(a + i, b + i, n - i);
}

}  // namespace

const BufferRowTable kBufferAvx2Rows = {
    "avx2", nullptr, FillRow, FillRowMasked, ReverseRow, SwapRows, nullptr,
};

}  // namespace tolvo

#endif  // TOLVO_X86_64
