// AVX2 form of the cubic resize run: eight destination pixels a step,
// the same merge tree and mixes as the SSE2 row. Helpers stay in this
// file (see cpu_p.h); the last pixels of a run go to the SSE2 row.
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

// Column indices and weights come from the separate arrays: one load
// each for eight pixels, and gathers for the samples.
void LinearRunAvx2(uint32_t* d, const uint32_t* const rows[4], const float rw[4], const LinearTaps* cols,
                   const LinearColumns& soa, int32_t n, int32_t src_w) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), k256 = _mm256_set1_ps(256.0f);
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(soa.i + x));
    __m256 w[16];
    __m256i c[16];
    for (int m = 0; m < 4; ++m) {
      const __m256 cw = _mm256_loadu_ps(soa.w[m] + x);
      for (int k = 0; k < 4; ++k) {
        // Negative weights and not-a-number become 0; taps without weight
        // count as colour 0.
        w[4 * k + m] = _mm256_max_ps(_mm256_mul_ps(_mm256_set1_ps(rw[k]), cw), zero);
        const int* r = reinterpret_cast<const int*>(rows[k] + m - 1);
        c[4 * k + m] = _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(w[4 * k + m], zero, _CMP_GT_OQ)),
                                        _mm256_i32gather_epi32(r, idx, 4));
      }
    }
    for (int step = 1; step < 16; step *= 2)
      for (int a = 0; a < 16; a += 2 * step) {
        const int b = a + step;
        const __m256 sum = _mm256_add_ps(w[a], w[b]);
        // A zero sum gives 0 / 0: the max turns it into 0, so nothing moves.
        const __m256 e = _mm256_min_ps(_mm256_max_ps(_mm256_div_ps(w[b], sum), zero), one);
        c[a] = Mix8(c[a], c[b], _mm256_cvttps_epi32(_mm256_mul_ps(e, k256)));
        w[a] = sum;
      }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), c[0]);
  }
  if (x < n) {
    const LinearColumns rest{soa.i + x, {soa.w[0] + x, soa.w[1] + x, soa.w[2] + x, soa.w[3] + x}};
    kScaleSse2Rows.linear(d + x, rows, rw, cols + x, rest, n - x, src_w);
  }
}

// Eight samples: one load when their columns follow each other, else
// eight.
__m256i Samples8(const uint32_t* s, const int32_t* cols) {
  const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols));
  const __m256i run = _mm256_add_epi32(_mm256_set1_epi32(cols[0]), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(c, run)) == -1)
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + cols[0]));
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(s), c, 4);
}

void MaskedMixRowAvx2(uint32_t* d, const uint32_t* s, const int32_t* cols, int32_t n,
                      const MaskedMix& a) {
  const __m256i sm = _mm256_set1_epi32(static_cast<int32_t>(a.src_mask));
  const __m256i colour = _mm256_set1_epi32(static_cast<int32_t>(a.color));
  const __m256i ex = _mm256_set1_epi32(static_cast<int32_t>(a.exclusive));
  const __m256i dm = _mm256_set1_epi32(static_cast<int32_t>(a.dst_mask));
  const __m256i w0 = _mm256_set1_epi32(static_cast<int32_t>(a.w0));
  int32_t q = 0;
  for (; q + 8 <= n; q += 8) {
    __m256i sv = Samples8(s, cols + q);
    sv = _mm256_or_si256(_mm256_and_si256(sv, sm),
                         _mm256_andnot_si256(sm, _mm256_or_si256(colour, _mm256_andnot_si256(sv, ex))));
    const __m256i wv =
        a.src_alpha ? _mm256_i32gather_epi32(a.table, _mm256_srli_epi32(sv, 24), 4) : w0;
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + q));
    const __m256i mixed = Mix8(dv, sv, wv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + q),
                        _mm256_or_si256(_mm256_and_si256(dv, dm), _mm256_andnot_si256(dm, mixed)));
  }
  if (q < n) kScaleSse2Rows.masked_mix(d + q, s, cols + q, n - q, a);
}

}  // namespace

const ScaleRowTable kScaleAvx2Rows = {"avx2", nullptr, LinearRunAvx2, MaskedMixRowAvx2,
                                      LinearMergeRowAvx2, LinearBlendRowAvx2};

}  // namespace tolvo
#endif  // TOLVO_X86_64
