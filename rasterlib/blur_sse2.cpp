// SSE2 rows of the blurs and area scales: 16-bit sums of whole rows of
// bytes, and their division by a count.
#include "blur_p.h"

#include "cpu_p.h"

#if TOLVO_X86_64
#include <emmintrin.h>

#include <cmath>

namespace tolvo {
namespace {


void AddBytesSse2(uint16_t* acc, const uint32_t* row, int32_t n, uint16_t mul) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(row);
  const int32_t bytes = 4 * n;
  const __m128i zero = _mm_setzero_si128();
  const __m128i m = _mm_set1_epi16(static_cast<int16_t>(mul));
  int32_t k = 0;
  for (; k + 16 <= bytes; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
    __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
    if (mul != 1) lo = _mm_mullo_epi16(lo, m), hi = _mm_mullo_epi16(hi, m);
    __m128i* a = reinterpret_cast<__m128i*>(acc + k);
    _mm_storeu_si128(a, _mm_add_epi16(_mm_loadu_si128(a), lo));
    _mm_storeu_si128(a + 1, _mm_add_epi16(_mm_loadu_si128(a + 1), hi));
  }
  for (; k < bytes; ++k) acc[k] = static_cast<uint16_t>(acc[k] + b[k] * mul);
}

void SubBytesSse2(uint16_t* acc, const uint32_t* row, int32_t n) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(row);
  const int32_t bytes = 4 * n;
  const __m128i zero = _mm_setzero_si128();
  int32_t k = 0;
  for (; k + 16 <= bytes; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
    __m128i* a = reinterpret_cast<__m128i*>(acc + k);
    _mm_storeu_si128(a, _mm_sub_epi16(_mm_loadu_si128(a), _mm_unpacklo_epi8(v, zero)));
    _mm_storeu_si128(a + 1, _mm_sub_epi16(_mm_loadu_si128(a + 1), _mm_unpackhi_epi8(v, zero)));
  }
  for (; k < bytes; ++k) acc[k] = static_cast<uint16_t>(acc[k] - b[k]);
}

// The float just at or above 1 / c: s x r truncates to floor(s / c) for
// every s <= 255 c (the error stays below 1 / c).
float ReciprocalUp(uint32_t c) {
  float r = static_cast<float>(1.0 / c);
  if (static_cast<double>(r) * c < 1.0) r = std::nextafter(r, 2.0f);
  return r;
}

inline __m128i Divide4(__m128i v32, __m128 r) {
  return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(v32), r));
}

void DivideBytesSse2(uint32_t* row, const uint16_t* acc, int32_t n, uint32_t c) {
  uint8_t* b = reinterpret_cast<uint8_t*>(row);
  const int32_t bytes = 4 * n;
  const __m128 r = _mm_set1_ps(ReciprocalUp(c));
  const __m128i zero = _mm_setzero_si128();
  int32_t k = 0;
  for (; k + 16 <= bytes; k += 16) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + k));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + k + 8));
    const __m128i q0 = _mm_packs_epi32(Divide4(_mm_unpacklo_epi16(a0, zero), r), Divide4(_mm_unpackhi_epi16(a0, zero), r));
    const __m128i q1 = _mm_packs_epi32(Divide4(_mm_unpacklo_epi16(a1, zero), r), Divide4(_mm_unpackhi_epi16(a1, zero), r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + k), _mm_packus_epi16(q0, q1));
  }
  for (; k < bytes; ++k) b[k] = static_cast<uint8_t>(acc[k] / c);
}

void HalfRowSse2(uint32_t* d, const uint32_t* a, const uint32_t* b, int32_t n) {
  const __m128i zero = _mm_setzero_si128();
  int32_t x = 0;
  for (; x + 2 <= n; x += 2) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x));
    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
    // Pixel sums: low half of lo + its high half, the same for hi.
    const __m128i s = _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
    const __m128i q = _mm_srli_epi16(s, 2);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(q, zero));
  }
  for (; x < n; ++x) {
    const uint32_t p = a[2 * x], q = a[2 * x + 1], r = b[2 * x], t = b[2 * x + 1];
    uint32_t v = 0;
    for (int k = 0; k < 32; k += 8)
      v |= ((((p >> k) & 0xFF) + ((q >> k) & 0xFF) + ((r >> k) & 0xFF) + ((t >> k) & 0xFF)) >> 2) << k;
    d[x] = v;
  }
}

}  // namespace

const BlurRowTable kBlurSse2Rows = {"sse2", AddBytesSse2, SubBytesSse2, DivideBytesSse2,
                                    HalfRowSse2};

}  // namespace tolvo
#endif  // TOLVO_X86_64
