// AVX2 form of the cubic resize run: eight destination pixels a step,
// the same merge tree and mixes as the SSE2 row. Helpers stay in this
// file (see cpu_p.h); the last pixels of a run go to the SSE2 row.
// The nearest scaled blends follow: constant weight, masked and general.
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

// Eight samples. When their columns lie within eight words ending at the
// last one, one load of those words and a permute; else a gather. The
// load starts no lower than column 0 and ends at a column the row reads,
// so it stays inside the source row.
__m256i Samples8(const uint32_t* s, const int32_t* cols) {
  const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols));
  const int32_t base = cols[7] - 7;
  if (base >= 0) {
    const __m256i idx = _mm256_sub_epi32(c, _mm256_set1_epi32(base));
    if (_mm256_testz_si256(idx, _mm256_set1_epi32(~7)))
      return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + base)), idx);
  }
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(s), c, 4);
}

void ExpandMixRowAvx2(uint32_t* d, const uint32_t* s, const int32_t* cols, int32_t n, uint32_t w) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wv = _mm256_set1_epi16(static_cast<int16_t>(w));
  const __m256i iw = _mm256_set1_epi16(static_cast<int16_t>(256 - w));
  int32_t q = 0;
  for (; q + 8 <= n; q += 8) {
    const __m256i sv = Samples8(s, cols + q);
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + q));
    // (D x (256 - w) + S x w) >> 8 stays within an unsigned word.
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), iw),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), wv)),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), iw),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), wv)),
        8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + q), _mm256_packus_epi16(lo, hi));
  }
  if (q < n) kScaleSse2Rows.expand_mix(d + q, s, cols + q, n - q, w);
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

// Eight pixels from their channels as 32-bit lanes, colours clamped to
// 0..255 (alpha is already a byte). Every step stays in its 128-bit lane.
__m256i PackChannels8(__m256i b, __m256i g, __m256i r, __m256i alpha) {
  const __m256i x = _mm256_packus_epi16(_mm256_packs_epi32(b, g), _mm256_packs_epi32(r, alpha));
  const __m256i bg = _mm256_unpacklo_epi8(x, _mm256_srli_si256(x, 4));
  const __m256i ra = _mm256_unpacklo_epi8(_mm256_srli_si256(x, 8), _mm256_srli_si256(x, 12));
  return _mm256_unpacklo_epi16(bg, ra);
}

// The saturation step of the general path on eight pixels.
__m256i Saturate8(__m256i s, __m256i kv, __m256i kg) {
  const __m256i m = _mm256_set1_epi32(0xFF);
  const __m256i b = _mm256_and_si256(s, m);
  const __m256i g = _mm256_and_si256(_mm256_srli_epi32(s, 8), m);
  const __m256i r = _mm256_and_si256(_mm256_srli_epi32(s, 16), m);
  const __m256i grey =
      _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_add_epi32(_mm256_add_epi32(b, g), r), kg), 10);
  return PackChannels8(_mm256_add_epi32(grey, _mm256_srai_epi32(_mm256_mullo_epi32(b, kv), 10)),
                       _mm256_add_epi32(grey, _mm256_srai_epi32(_mm256_mullo_epi32(g, kv), 10)),
                       _mm256_add_epi32(grey, _mm256_srai_epi32(_mm256_mullo_epi32(r, kv), 10)),
                       _mm256_srli_epi32(s, 24));
}

// The level step: each colour byte through its table.
__m256i Levels8(__m256i s, const ChooseMix& a) {
  const __m256i m = _mm256_set1_epi32(0xFF);
  const __m256i b = _mm256_i32gather_epi32(a.level[0], _mm256_and_si256(s, m), 4);
  const __m256i g = _mm256_i32gather_epi32(a.level[1], _mm256_and_si256(_mm256_srli_epi32(s, 8), m), 4);
  const __m256i r = _mm256_i32gather_epi32(a.level[2], _mm256_and_si256(_mm256_srli_epi32(s, 16), m), 4);
  return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(s, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u))),
                                         _mm256_slli_epi32(r, 16)),
                         _mm256_or_si256(_mm256_slli_epi32(g, 8), b));
}

void ChooseMixRowAvx2(uint32_t* d, const uint32_t* s, const int32_t* cols, int32_t n,
                      const ChooseMix& a) {
  const __m256i sm = _mm256_set1_epi32(static_cast<int32_t>(a.src_mask));
  const __m256i colour = _mm256_set1_epi32(static_cast<int32_t>(a.color));
  const __m256i ex = _mm256_set1_epi32(static_cast<int32_t>(a.exclusive));
  const __m256i dm = _mm256_set1_epi32(static_cast<int32_t>(a.dst_mask));
  const __m256i w0 = _mm256_set1_epi32(static_cast<int32_t>(a.w0));
  const __m256i kv = _mm256_set1_epi32(a.kv), kg = _mm256_set1_epi32(a.kg);
  // The bytes of u the mix takes (the adds scale the others by w alone)
  // and the bytes of u added afterwards.
  const uint32_t take = (a.color_add ? 0xFF000000u : 0xFFFFFFFFu) & (a.alpha_add ? 0x00FFFFFFu : 0xFFFFFFFFu);
  const uint32_t add = (a.color_add ? 0x00FFFFFFu : 0u) | (a.alpha_add ? 0xFF000000u : 0u);
  const __m256i takev = _mm256_set1_epi32(static_cast<int32_t>(take));
  const __m256i addv = _mm256_set1_epi32(static_cast<int32_t>(add));
  int32_t q = 0;
  for (; q + 8 <= n; q += 8) {
    __m256i sv = Samples8(s, cols + q);
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + q));
    const __m256i u = a.dst_as_src ? sv : dv;
    sv = _mm256_or_si256(_mm256_and_si256(sv, sm),
                         _mm256_andnot_si256(sm, _mm256_or_si256(colour, _mm256_andnot_si256(sv, ex))));
    if (a.saturate) sv = Saturate8(sv, kv, kg);
    if (a.levels) sv = Levels8(sv, a);
    const __m256i wv = a.src_alpha ? _mm256_i32gather_epi32(a.table, _mm256_srli_epi32(sv, 24), 4) : w0;
    // A weight of 256 gives the sample itself, as the pixel rule's skip.
    sv = Mix8(_mm256_and_si256(u, takev), sv, wv);
    sv = _mm256_adds_epu8(sv, _mm256_and_si256(u, addv));
    sv = _mm256_or_si256(_mm256_and_si256(u, dm), _mm256_andnot_si256(dm, sv));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + q), sv);
  }
  if (q < n) kScaleSse2Rows.choose_mix(d + q, s, cols + q, n - q, a);
}

}  // namespace

const ScaleRowTable kScaleAvx2Rows = {"avx2", ExpandMixRowAvx2, LinearRunAvx2, MaskedMixRowAvx2,
                                      LinearMergeRowAvx2, LinearBlendRowAvx2, ChooseMixRowAvx2};

}  // namespace tolvo
#endif  // TOLVO_X86_64
