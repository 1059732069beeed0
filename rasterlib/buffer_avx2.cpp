// AVX2 mirror rows of the whole-buffer operations, sixteen pixels per
// step. Built with -mavx2 and used only after the CPU check. The middle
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
    "avx2", nullptr, nullptr, nullptr, ReverseRow, SwapRows, nullptr,
};

}  // namespace tolvo

#endif  // TOLVO_X86_64
