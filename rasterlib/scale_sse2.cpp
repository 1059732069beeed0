// SSE2 rows of the scaled blits: the cubic resize and the nearest
// constant-weight blend four pixels at a time.
#include "scale_p.h"

#if TOLVO_X86_64
#include <emmintrin.h>
#endif

namespace tolvo {

#if TOLVO_X86_64

namespace {

// Per pixel (P x (256 - e) + Q x e) >> 8 of four pixels, e per pixel in
// 0..256.
inline __m128i Mix4(__m128i p, __m128i q, __m128i e) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i e16 = _mm_packs_epi32(e, e);          // e0 e1 e2 e3 e0 e1 e2 e3
  const __m128i e2 = _mm_unpacklo_epi16(e16, e16);    // e0 e0 e1 e1 e2 e2 e3 e3
  const __m128i elo = _mm_unpacklo_epi32(e2, e2);     // e0 x4, e1 x4
  const __m128i ehi = _mm_unpackhi_epi32(e2, e2);     // e2 x4, e3 x4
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

}  // namespace

void LinearRowSse2(uint32_t* d, const uint32_t* const rows[4], const float rw[4], const LinearTaps* cols,
                   int32_t n) {
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), k256 = _mm_set1_ps(256.0f);
  int32_t x = 0;
  for (; x + 4 <= n; x += 4) {
    const LinearTaps* t = cols + x;
    __m128 w[16];
    __m128i c[16];
    for (int m = 0; m < 4; ++m) {
      const __m128 cw = _mm_set_ps(t[3].w[m], t[2].w[m], t[1].w[m], t[0].w[m]);
      for (int k = 0; k < 4; ++k) {
        // Negative weights and not-a-number become 0 (max returns its
        // second operand then).
        w[4 * k + m] = _mm_max_ps(_mm_mul_ps(_mm_set1_ps(rw[k]), cw), zero);
        const uint32_t* r = rows[k] + m - 1;
        // A tap without weight counts as colour 0, as in the pixel rule:
        // it shows when no tap has weight.
        c[4 * k + m] = _mm_and_si128(
            _mm_castps_si128(_mm_cmpgt_ps(w[4 * k + m], zero)),
            _mm_set_epi32(static_cast<int32_t>(r[t[3].i]), static_cast<int32_t>(r[t[2].i]),
                          static_cast<int32_t>(r[t[1].i]), static_cast<int32_t>(r[t[0].i])));
      }
    }
    for (int step = 1; step < 16; step *= 2)
      for (int a = 0; a < 16; a += 2 * step) {
        const int b = a + step;
        const __m128 sum = _mm_add_ps(w[a], w[b]);
        // A zero sum gives 0 / 0: the max turns it into 0, so nothing moves.
        const __m128 e = _mm_min_ps(_mm_max_ps(_mm_div_ps(w[b], sum), zero), one);
        c[a] = Mix4(c[a], c[b], _mm_cvttps_epi32(_mm_mul_ps(e, k256)));
        w[a] = sum;
      }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), c[0]);
  }
  for (; x < n; ++x) d[x] = LinearPixel(rows, rw, cols[x], 0x7FFFFFFF);
}

#endif

#if TOLVO_X86_64

namespace {

// The eight low bytes of p and q widened to words, mixed with the
// constant weight w and 256 - w: (P x (256 - w) + Q x w) >> 8. The sum
// stays within 255 x 256, so it never leaves an unsigned word.
inline __m128i MixHalf(__m128i p, __m128i q, __m128i w, __m128i iw) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(p, iw), _mm_mullo_epi16(q, w)), 8);
}

// Four samples: one load when their columns follow each other, else four.
inline __m128i Samples(const uint32_t* s, const int32_t* cols) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cols));
  const __m128i run = _mm_add_epi32(_mm_set1_epi32(cols[0]), _mm_setr_epi32(0, 1, 2, 3));
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(c, run)) == 0xFFFF)
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + cols[0]));
  return _mm_setr_epi32(static_cast<int32_t>(s[cols[0]]), static_cast<int32_t>(s[cols[1]]),
                        static_cast<int32_t>(s[cols[2]]), static_cast<int32_t>(s[cols[3]]));
}

void ExpandMixRowSse2(uint32_t* d, const uint32_t* s, const int32_t* cols, int32_t n, uint32_t w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i wv = _mm_set1_epi16(static_cast<int16_t>(w));
  const __m128i iw = _mm_set1_epi16(static_cast<int16_t>(256 - w));
  int32_t q = 0;
  for (; q + 4 <= n; q += 4) {
    const __m128i sv = Samples(s, cols + q);
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + q));
    const __m128i lo = MixHalf(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero), wv, iw);
    const __m128i hi = MixHalf(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero), wv, iw);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + q), _mm_packus_epi16(lo, hi));
  }
  for (; q < n; ++q) d[q] = PxExpandMix(d[q], s[cols[q]], w);
}

void MaskedMixRowSse2(uint32_t* d, const uint32_t* s, const int32_t* cols, int32_t n,
                      const MaskedMix& a) {
  const __m128i sm = _mm_set1_epi32(static_cast<int32_t>(a.src_mask));
  const __m128i colour = _mm_set1_epi32(static_cast<int32_t>(a.color));
  const __m128i ex = _mm_set1_epi32(static_cast<int32_t>(a.exclusive));
  const __m128i dm = _mm_set1_epi32(static_cast<int32_t>(a.dst_mask));
  const __m128i w0 = _mm_set1_epi32(static_cast<int32_t>(a.w0));
  int32_t q = 0;
  for (; q + 4 <= n; q += 4) {
    __m128i sv = Samples(s, cols + q);
    sv = _mm_or_si128(_mm_and_si128(sv, sm), _mm_andnot_si128(sm, _mm_or_si128(colour, _mm_andnot_si128(sv, ex))));
    __m128i wv = w0;
    if (a.src_alpha) {
      alignas(16) uint32_t alpha[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(alpha), _mm_srli_epi32(sv, 24));
      wv = _mm_setr_epi32(a.table[alpha[0]], a.table[alpha[1]], a.table[alpha[2]], a.table[alpha[3]]);
    }
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + q));
    const __m128i mixed = Mix4(dv, sv, wv);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + q), _mm_or_si128(_mm_and_si128(dv, dm), _mm_andnot_si128(dm, mixed)));
  }
  for (; q < n; ++q) d[q] = PxMaskedMix(d[q], s[cols[q]], a);
}

// Low 32 bits of each product of four lanes (the products here fit in 32
// signed bits, so the unsigned multiply gives the signed result).
inline __m128i MulLo32(__m128i a, __m128i k) {
  const __m128i even = _mm_mul_epu32(a, k);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(k, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Four pixels from their channels as 32-bit lanes, colours clamped to
// 0..255 (alpha is already a byte).
inline __m128i PackChannels(__m128i b, __m128i g, __m128i r, __m128i alpha) {
  // b0-3 g0-3 r0-3 a0-3, then interleaved into pixels.
  const __m128i x = _mm_packus_epi16(_mm_packs_epi32(b, g), _mm_packs_epi32(r, alpha));
  const __m128i bg = _mm_unpacklo_epi8(x, _mm_srli_si128(x, 4));
  const __m128i ra = _mm_unpacklo_epi8(_mm_srli_si128(x, 8), _mm_srli_si128(x, 12));
  return _mm_unpacklo_epi16(bg, ra);
}

// The saturation step of PxChooseMix on four pixels.
inline __m128i Saturate4(__m128i s, __m128i kv, __m128i kg) {
  const __m128i m = _mm_set1_epi32(0xFF);
  const __m128i b = _mm_and_si128(s, m);
  const __m128i g = _mm_and_si128(_mm_srli_epi32(s, 8), m);
  const __m128i r = _mm_and_si128(_mm_srli_epi32(s, 16), m);
  const __m128i grey = _mm_srai_epi32(MulLo32(_mm_add_epi32(_mm_add_epi32(b, g), r), kg), 10);
  return PackChannels(_mm_add_epi32(grey, _mm_srai_epi32(MulLo32(b, kv), 10)),
                      _mm_add_epi32(grey, _mm_srai_epi32(MulLo32(g, kv), 10)),
                      _mm_add_epi32(grey, _mm_srai_epi32(MulLo32(r, kv), 10)),
                      _mm_srli_epi32(s, 24));
}

void ChooseMixRowSse2(uint32_t* d, const uint32_t* s, const int32_t* cols, int32_t n,
                      const ChooseMix& a) {
  const __m128i sm = _mm_set1_epi32(static_cast<int32_t>(a.src_mask));
  const __m128i colour = _mm_set1_epi32(static_cast<int32_t>(a.color));
  const __m128i ex = _mm_set1_epi32(static_cast<int32_t>(a.exclusive));
  const __m128i dm = _mm_set1_epi32(static_cast<int32_t>(a.dst_mask));
  const __m128i w0 = _mm_set1_epi32(static_cast<int32_t>(a.w0));
  const __m128i kv = _mm_set1_epi32(a.kv), kg = _mm_set1_epi32(a.kg);
  // The bytes of u the mix takes (the adds scale the others by w alone)
  // and the bytes of u added afterwards.
  const uint32_t take = (a.color_add ? 0xFF000000u : 0xFFFFFFFFu) & (a.alpha_add ? 0x00FFFFFFu : 0xFFFFFFFFu);
  const uint32_t add = (a.color_add ? 0x00FFFFFFu : 0u) | (a.alpha_add ? 0xFF000000u : 0u);
  const __m128i takev = _mm_set1_epi32(static_cast<int32_t>(take));
  const __m128i addv = _mm_set1_epi32(static_cast<int32_t>(add));
  int32_t q = 0;
  for (; q + 4 <= n; q += 4) {
    __m128i sv = Samples(s, cols + q);
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + q));
    const __m128i u = a.dst_as_src ? sv : dv;
    sv = _mm_or_si128(_mm_and_si128(sv, sm), _mm_andnot_si128(sm, _mm_or_si128(colour, _mm_andnot_si128(sv, ex))));
    if (a.saturate) sv = Saturate4(sv, kv, kg);
    alignas(16) uint32_t p[4];
    if (a.levels) {
      _mm_store_si128(reinterpret_cast<__m128i*>(p), sv);
      for (uint32_t& v : p) {
        v = (v & 0xFF000000u) | (static_cast<uint32_t>(a.level[2][(v >> 16) & 0xFF]) << 16) |
            (static_cast<uint32_t>(a.level[1][(v >> 8) & 0xFF]) << 8) |
            static_cast<uint32_t>(a.level[0][v & 0xFF]);
      }
      sv = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    }
    __m128i wv = w0;
    if (a.src_alpha) {
      _mm_store_si128(reinterpret_cast<__m128i*>(p), _mm_srli_epi32(sv, 24));
      wv = _mm_setr_epi32(a.table[p[0]], a.table[p[1]], a.table[p[2]], a.table[p[3]]);
    }
    // A weight of 256 gives the sample itself, as the pixel rule's skip.
    sv = Mix4(_mm_and_si128(u, takev), sv, wv);
    sv = _mm_adds_epu8(sv, _mm_and_si128(u, addv));
    sv = _mm_or_si128(_mm_and_si128(u, dm), _mm_andnot_si128(dm, sv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + q), sv);
  }
  for (; q < n; ++q) d[q] = PxChooseMix(d[q], s[cols[q]], a);
}

}  // namespace

void LinearRunSse2(uint32_t* d, const uint32_t* const rows[4], const float rw[4], const LinearTaps* cols,
                   const LinearColumns& /*soa*/, int32_t n, int32_t /*src_w*/) {
  LinearRowSse2(d, rows, rw, cols, n);
}

const ScaleRowTable kScaleSse2Rows = {"sse2", ExpandMixRowSse2, LinearRunSse2, MaskedMixRowSse2,
                                      LinearMergeRowSse2, LinearBlendRowSse2, ChooseMixRowSse2};

#endif  // TOLVO_X86_64

}  // namespace tolvo
