// SSE2 rows of the cubic resize plan: merged source rows and destination
// pixels four at a time.
#include "scale_p.h"

#if TOLVO_X86_64
#include <emmintrin.h>

namespace tolvo {
namespace {

// Per pixel (P x (256 - e) + Q x e) >> 8 of four pixels, e per pixel in
// 0..256.
__m128i Mix4(__m128i p, __m128i q, __m128i e) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i e16 = _mm_packs_epi32(e, e);
  const __m128i e2 = _mm_unpacklo_epi16(e16, e16);
  const __m128i elo = _mm_unpacklo_epi32(e2, e2);
  const __m128i ehi = _mm_unpackhi_epi32(e2, e2);
  const __m128i k256 = _mm_set1_epi16(256);
  const __m128i lo = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), _mm_sub_epi16(k256, elo)),
                    _mm_mullo_epi16(_mm_unpacklo_epi8(q, zero), elo)),
      8);
  const __m128i hi = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), _mm_sub_epi16(k256, ehi)),
                    _mm_mullo_epi16(_mm_unpackhi_epi8(q, zero), ehi)),
      8);
  return _mm_packus_epi16(lo, hi);
}

// MergeTap on four pixels whose weights are at least 0: a zero sum gives
// 0 / 0, which the max turns into 0, so nothing moves; a zero wa gives
// e = 1, so b is taken whole.
void Merge4(__m128& wa, __m128i& ca, __m128 wb, __m128i cb) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 sum = _mm_add_ps(wa, wb);
  const __m128 e = _mm_min_ps(_mm_max_ps(_mm_div_ps(wb, sum), zero), _mm_set1_ps(1.0f));
  ca = Mix4(ca, cb, _mm_cvttps_epi32(_mm_mul_ps(e, _mm_set1_ps(256.0f))));
  wa = sum;
}

}  // namespace

void LinearMergeRowSse2(uint32_t* d, const uint32_t* s, const int32_t* i1, const int32_t* i2,
                        const int32_t* t, int32_t n) {
  int32_t x = 0;
  for (; x + 4 <= n; x += 4) {
    const __m128i p = _mm_setr_epi32(static_cast<int32_t>(s[i1[x]]), static_cast<int32_t>(s[i1[x + 1]]),
                                     static_cast<int32_t>(s[i1[x + 2]]), static_cast<int32_t>(s[i1[x + 3]]));
    const __m128i q = _mm_setr_epi32(static_cast<int32_t>(s[i2[x]]), static_cast<int32_t>(s[i2[x + 1]]),
                                     static_cast<int32_t>(s[i2[x + 2]]), static_cast<int32_t>(s[i2[x + 3]]));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), Mix4(p, q, e));
  }
  for (; x < n; ++x) d[x] = MixPixel(s[i2[x]], s[i1[x]], static_cast<uint32_t>(t[x]));
}

void LinearBlendRowSse2(uint32_t* d, const LinearBlendArgs& g, int32_t n) {
  const __m128 zero = _mm_setzero_ps();
  int32_t x = 0;
  for (; x + 4 <= n; x += 4) {
    __m128 w[4];
    __m128i c[4];
    for (int k = 0; k < 4; ++k) {
      const __m128 r = _mm_set1_ps(g.r[k]);
      w[k] = _mm_add_ps(_mm_mul_ps(r, _mm_loadu_ps(g.a[k] + x)), _mm_mul_ps(r, _mm_loadu_ps(g.b[k] + x)));
      c[k] = _mm_and_si128(_mm_castps_si128(_mm_cmpgt_ps(w[k], zero)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.c[k] + x)));
    }
    Merge4(w[0], c[0], w[1], c[1]);
    Merge4(w[2], c[2], w[3], c[3]);
    Merge4(w[0], c[0], w[2], c[2]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), c[0]);
  }
  for (; x < n; ++x) d[x] = PxLinearBlend(g, x);
}

}  // namespace tolvo
#endif  // TOLVO_X86_64
