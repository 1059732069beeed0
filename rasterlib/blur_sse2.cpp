// SSE2 rows of the blurs and area scales: 16-bit sums of whole rows of
// bytes, and their division by a count.
#include "blur_p.h"

#include "cpu_p.h"

#if TOLVO_X86_64
#include <emmintrin.h>

namespace tolvo {
namespace {


// Works on rows of pixels as plain bytes, widening each byte to a 16-bit lane so that sums over
// many pixels or rows fit. Box averages are built by adding bytes to running sums, dividing, and
// subtracting what leaves the window; the sums live in the caller's array or, for the horizontal
// run, in one register. Vector loops take whole registers with unaligned loads and scalar loops
// finish the row with the same results. The functions are reached through the table at the end,
// which the AVX2 rows also call for their leftovers.
void AddBytesSse2(uint16_t* acc, const uint32_t* row, int32_t n, uint16_t mul) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(row);
  const int32_t bytes = 4 * n;
  const __m128i zero = _mm_setzero_si128();
  const __m128i m = _mm_set1_epi16(static_cast<int16_t>(mul));
  int32_t k = 0;
  for (; k + 16 <= bytes; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
    __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
    // The low 16 bits of the product are kept, which matches the truncating cast in the tail loop.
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
  // Wraps modulo 65536 like the vector subtraction, so both loops leave the same sums.
  for (; k < bytes; ++k) acc[k] = static_cast<uint16_t>(acc[k] - b[k]);
}

// Eight 16-bit sums divided exactly (see ExactDivisor).
struct Divide8 {
  // The two shift counts sit in the low 64 bits, where the shift instruction reads them; add and
  // mul are repeated in all eight lanes.
  __m128i shift, add, mul, post;
  explicit Divide8(uint32_t c) {
    const ExactDivisor d = DivisorFor(c);
    shift = _mm_cvtsi32_si128(d.shift);
    add = _mm_set1_epi16(static_cast<int16_t>(d.add));
    mul = _mm_set1_epi16(static_cast<int16_t>(d.mul));
    post = _mm_cvtsi32_si128(d.post);
  }
  // The addition cannot wrap: sums reach at most 255 x 256 = 65280 and add is 0 or 1. The multiply
  // must be the unsigned one, since mul may have its top bit set.
  __m128i operator()(__m128i s) const {
    return _mm_srl_epi16(_mm_mulhi_epu16(_mm_add_epi16(_mm_srl_epi16(s, shift), add), mul), post);
  }
};

void DivideBytesSse2(uint32_t* row, const uint16_t* acc, int32_t n, uint32_t c) {
  uint8_t* b = reinterpret_cast<uint8_t*>(row);
  const int32_t bytes = 4 * n;
  const Divide8 div(c);
  int32_t k = 0;
  for (; k + 16 <= bytes; k += 16) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + k));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + k + 8));
    // The pack saturates, but quotients are at most 255 while acc[k] <= 255 c holds, so bytes pass
    // unchanged.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + k), _mm_packus_epi16(div(a0), div(a1)));
  }
  for (; k < bytes; ++k) b[k] = static_cast<uint8_t>(acc[k] / c);
}

void HalfRowSse2(uint32_t* d, const uint32_t* a, const uint32_t* b, int32_t n) {
  const __m128i zero = _mm_setzero_si128();
  int32_t x = 0;
  // Two outputs consume four pixels of each source row, exactly one register from a and one from
  // b.
  for (; x + 2 <= n; x += 2) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x));
    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
    // Pixel sums: low half of lo + its high half, the same for hi.
    const __m128i s = _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
    const __m128i q = _mm_srli_epi16(s, 2);
    // Stores only the low eight bytes, two pixels, so the write never runs past d + n.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(q, zero));
  }
  for (; x < n; ++x) {
    const uint32_t p = a[2 * x], q = a[2 * x + 1], r = b[2 * x], t = b[2 * x + 1];
    uint32_t v = 0;
    // An odd n leaves one output, done channel by channel: 10, 11, 11, 11 sum to 43 and give 10,
    // the same floor as the vector shift.
    for (int k = 0; k < 32; k += 8)
      v |= ((((p >> k) & 0xFF) + ((q >> k) & 0xFF) + ((r >> k) & 0xFF) + ((t >> k) & 0xFF)) >> 2) << k;
    d[x] = v;
  }
}

// Four pixels a step: each pixel's 16-bit sums take 64 bits; the step's
// differences are summed prefix-wise onto the last total, then all
// sixteen sums are divided at once. 16-bit wrap-around is harmless: every
// total is at most 255 (2 r + 1) < 65536.
uint64_t BoxRunSse2(uint32_t* out, const uint32_t* in, int32_t x0, int32_t x1, int32_t r,
                    uint64_t sum) {
  const Divide8 div(static_cast<uint32_t>(2 * r + 1));
  const __m128i zero = _mm_setzero_si128();
  __m128i s = _mm_set1_epi64x(static_cast<long long>(sum));  // the total in both halves
  int32_t x = x0;
  for (; x + 4 <= x1; x += 4) {
    // Reads span in[x0 - r - 1] to in[x1 - 1 + r], so the caller must keep both ends inside the
    // row.
    const __m128i add = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x + r));
    const __m128i sub = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x - r - 1));
    __m128i d01 = _mm_sub_epi16(_mm_unpacklo_epi8(add, zero), _mm_unpacklo_epi8(sub, zero));
    __m128i d23 = _mm_sub_epi16(_mm_unpackhi_epi8(add, zero), _mm_unpackhi_epi8(sub, zero));
    // Moves the first pixel's difference onto the second. For one channel with total 30 and
    // differences 2, -1, 3, 0, d01 becomes 2, 1 and d23 becomes 3, 3.
    d01 = _mm_add_epi16(d01, _mm_slli_si128(d01, 8));
    d23 = _mm_add_epi16(d23, _mm_slli_si128(d23, 8));
    const __m128i s01 = _mm_add_epi16(s, d01);
    // The second pair starts from the total after the second pixel: s01 is 32, 31, so s23 is 31 +
    // 3, 31 + 3 = 34, 34.
    const __m128i s23 = _mm_add_epi16(_mm_unpackhi_epi64(s01, s01), d23);
    // Puts the fourth pixel's total back in both halves, as the next step expects.
    s = _mm_unpackhi_epi64(s23, s23);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(div(s01), div(s23)));
  }
  // From here only the low half of s is kept current; the pixel written and the returned total
  // both come from it.
  for (; x < x1; ++x) {
    const __m128i add = _mm_cvtsi32_si128(static_cast<int>(in[x + r]));
    const __m128i sub = _mm_cvtsi32_si128(static_cast<int>(in[x - r - 1]));
    s = _mm_add_epi16(s, _mm_sub_epi16(_mm_unpacklo_epi8(add, zero), _mm_unpacklo_epi8(sub, zero)));
    out[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(div(s), zero)));
  }
  return static_cast<uint64_t>(_mm_cvtsi128_si64(s));
}

// The step in one pass over the sums, sixteen bytes at a time.
void VStepSse2(uint32_t* out, uint16_t* acc, const uint32_t* add, const uint32_t* sub, int32_t n,
               uint32_t c) {
  const uint8_t* ab = reinterpret_cast<const uint8_t*>(add);
  const uint8_t* sb = reinterpret_cast<const uint8_t*>(sub);
  uint8_t* ob = reinterpret_cast<uint8_t*>(out);
  const int32_t bytes = 4 * n;
  const Divide8 div(c);
  const __m128i zero = _mm_setzero_si128();
  int32_t k = 0;
  for (; k + 16 <= bytes; k += 16) {
    __m128i* a = reinterpret_cast<__m128i*>(acc + k);
    __m128i lo = _mm_loadu_si128(a), hi = _mm_loadu_si128(a + 1);
    if (ab != nullptr) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ab + k));
      lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
      hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
    }
    // Division comes before the subtraction because the row in sub still belongs to this output.
    // With acc 20, add 10, sub 4 and c 3, the output is 10 and 26 stays for the next row. As out
    // is written before sub is read, the two must not overlap.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ob + k), _mm_packus_epi16(div(lo), div(hi)));
    if (sb != nullptr) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sb + k));
      lo = _mm_sub_epi16(lo, _mm_unpacklo_epi8(v, zero));
      hi = _mm_sub_epi16(hi, _mm_unpackhi_epi8(v, zero));
    }
    _mm_storeu_si128(a, lo);
    _mm_storeu_si128(a + 1, hi);
  }
  // Handles the last one to three pixels in the same add, divide, subtract order.
  for (; k < bytes; ++k) {
    uint16_t s = acc[k];
    if (ab != nullptr) s = static_cast<uint16_t>(s + ab[k]);
    ob[k] = static_cast<uint8_t>(s / c);
    if (sb != nullptr) s = static_cast<uint16_t>(s - sb[k]);
    acc[k] = s;
  }
}

}  // namespace

// Entries are positional and must follow the field order of BlurRowTable. None is null here, so
// this table can fill the entries the AVX2 table leaves null.
const BlurRowTable kBlurSse2Rows = {"sse2", AddBytesSse2, SubBytesSse2, DivideBytesSse2,
                                    HalfRowSse2, BoxRunSse2, VStepSse2};

}  // namespace tolvo
#endif  // TOLVO_X86_64
