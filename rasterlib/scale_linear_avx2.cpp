// AVX2 rows of the cubic resize plan: eight pixels a step, the same
// merges as the SSE2 rows, gathers for the source samples. Helpers stay
// in this file (see cpu_p.h); the last pixels of a row go to the SSE2
// rows.
#include "scale_p.h"

#if TOLVO_X86_64
#include <immintrin.h>

namespace tolvo {
namespace {

// Per pixel (P x (256 - e) + Q x e) >> 8 of eight pixels, e per pixel in
// 0..256. The unpacks work per 128-bit lane, the weights follow them.
__m256i Mix8(__m256i p, __m256i q, __m256i e) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i e16 = _mm256_packs_epi32(e, e);
  const __m256i e2 = _mm256_unpacklo_epi16(e16, e16);
  const __m256i elo = _mm256_unpacklo_epi32(e2, e2);
  const __m256i ehi = _mm256_unpackhi_epi32(e2, e2);
  const __m256i k256 = _mm256_set1_epi16(256);
  const __m256i lo = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), _mm256_sub_epi16(k256, elo)),
                       _mm256_mullo_epi16(_mm256_unpacklo_epi8(q, zero), elo)),
      8);
  const __m256i hi = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), _mm256_sub_epi16(k256, ehi)),
                       _mm256_mullo_epi16(_mm256_unpackhi_epi8(q, zero), ehi)),
      8);
  return _mm256_packus_epi16(lo, hi);
}

// MergeTap on eight pixels with weights at least 0 (see the SSE2 rows).
void Merge8(__m256& wa, __m256i& ca, __m256 wb, __m256i cb) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 sum = _mm256_add_ps(wa, wb);
  const __m256 e = _mm256_min_ps(_mm256_max_ps(_mm256_div_ps(wb, sum), zero), _mm256_set1_ps(1.0f));
  ca = Mix8(ca, cb, _mm256_cvttps_epi32(_mm256_mul_ps(e, _mm256_set1_ps(256.0f))));
  wa = sum;
}

}  // namespace

void LinearMergeRowAvx2(uint32_t* d, const uint32_t* s, const int32_t* i1, const int32_t* i2,
                        const int32_t* t, int32_t n) {
  const int* base = reinterpret_cast<const int*>(s);
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i j1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(i1 + x));
    const __m256i j2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(i2 + x));
    const __m256i p = _mm256_i32gather_epi32(base, j1, 4);
    const __m256i q = _mm256_i32gather_epi32(base, j2, 4);
    const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), Mix8(p, q, e));
  }
  if (x < n) LinearMergeRowSse2(d + x, s, i1 + x, i2 + x, t + x, n - x);
}

void LinearBlendRowAvx2(uint32_t* d, const LinearBlendArgs& g, int32_t n) {
  const __m256 zero = _mm256_setzero_ps();
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    __m256 w[4];
    __m256i c[4];
    for (int k = 0; k < 4; ++k) {
      const __m256 r = _mm256_set1_ps(g.r[k]);
      w[k] = _mm256_add_ps(_mm256_mul_ps(r, _mm256_loadu_ps(g.a[k] + x)),
                           _mm256_mul_ps(r, _mm256_loadu_ps(g.b[k] + x)));
      c[k] = _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(w[k], zero, _CMP_GT_OQ)),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.c[k] + x)));
    }
    Merge8(w[0], c[0], w[1], c[1]);
    Merge8(w[2], c[2], w[3], c[3]);
    Merge8(w[0], c[0], w[2], c[2]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), c[0]);
  }
  if (x < n) {
    LinearBlendArgs rest;
    for (int k = 0; k < 4; ++k) {
      rest.c[k] = g.c[k] + x;
      rest.r[k] = g.r[k];
      rest.a[k] = g.a[k] + x;
      rest.b[k] = g.b[k] + x;
    }
    LinearBlendRowSse2(d + x, rest, n - x);
  }
}

}  // namespace tolvo
#endif  // TOLVO_X86_64
