// AVX2 rows of the blurs: the vertical step and the division of 16-bit
// sums, thirty-two bytes a step, and the horizontal full-window run. Helpers stay in this file (see cpu_p.h);
// the last bytes of a row go to the SSE2 rows.
#include "blur_p.h"

#include "cpu_p.h"

#if TOLVO_X86_64
#include <immintrin.h>

namespace tolvo {
namespace {

// Sixteen 16-bit sums divided exactly (see ExactDivisor).
struct Divide16 {
  __m128i shift, post;
  __m256i add, mul;
  explicit Divide16(uint32_t c) {
    const ExactDivisor d = DivisorFor(c);
    shift = _mm_cvtsi32_si128(d.shift);
    post = _mm_cvtsi32_si128(d.post);
    add = _mm256_set1_epi16(static_cast<int16_t>(d.add));
    mul = _mm256_set1_epi16(static_cast<int16_t>(d.mul));
  }
  __m256i operator()(__m256i s) const {
    return _mm256_srl_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(_mm256_srl_epi16(s, shift), add), mul), post);
  }
};

// Thirty-two bytes widened to words, in the order the packs take them
// back: the unpacks work per 128-bit lane, so the bytes are first put in
// lane order 0-7, 16-23 | 8-15, 24-31.
__m256i WidenLo(__m256i v) {
  return _mm256_unpacklo_epi8(_mm256_permute4x64_epi64(v, 0xD8), _mm256_setzero_si256());
}
__m256i WidenHi(__m256i v) {
  return _mm256_unpackhi_epi8(_mm256_permute4x64_epi64(v, 0xD8), _mm256_setzero_si256());
}

// Words back to thirty-two bytes in their first order.
__m256i Narrow(__m256i lo, __m256i hi) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
}

void DivideBytesAvx2(uint32_t* row, const uint16_t* acc, int32_t n, uint32_t c) {
  uint8_t* b = reinterpret_cast<uint8_t*>(row);
  const int32_t bytes = 4 * n;
  const Divide16 div(c);
  int32_t k = 0;
  for (; k + 32 <= bytes; k += 32) {
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + k));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + k + 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + k), Narrow(div(a0), div(a1)));
  }
  if (k < bytes) kBlurSse2Rows.divide_bytes(row + k / 4, acc + k, n - k / 4, c);
}

void VStepAvx2(uint32_t* out, uint16_t* acc, const uint32_t* add, const uint32_t* sub, int32_t n,
               uint32_t c) {
  const uint8_t* ab = reinterpret_cast<const uint8_t*>(add);
  const uint8_t* sb = reinterpret_cast<const uint8_t*>(sub);
  uint8_t* ob = reinterpret_cast<uint8_t*>(out);
  const int32_t bytes = 4 * n;
  const Divide16 div(c);
  int32_t k = 0;
  for (; k + 32 <= bytes; k += 32) {
    __m256i* a = reinterpret_cast<__m256i*>(acc + k);
    __m256i lo = _mm256_loadu_si256(a), hi = _mm256_loadu_si256(a + 1);
    if (ab != nullptr) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ab + k));
      lo = _mm256_add_epi16(lo, WidenLo(v));
      hi = _mm256_add_epi16(hi, WidenHi(v));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ob + k), Narrow(div(lo), div(hi)));
    if (sb != nullptr) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sb + k));
      lo = _mm256_sub_epi16(lo, WidenLo(v));
      hi = _mm256_sub_epi16(hi, WidenHi(v));
    }
    _mm256_storeu_si256(a, lo);
    _mm256_storeu_si256(a + 1, hi);
  }
  if (k < bytes) {
    const int32_t p = k / 4;
    kBlurSse2Rows.v_step(out + p, acc + k, add != nullptr ? add + p : nullptr,
                         sub != nullptr ? sub + p : nullptr, n - p, c);
  }
}

// Eight pixels a step: each pixel's 16-bit sums take 64 bits, pixels 0-3
// of the step in one register and 4-7 in another. The differences are
// summed prefix-wise (the second register takes the first one's total
// too) before the running total is added, so the loop carries only one
// add and one broadcast. 16-bit wrap-around is harmless: every total is
// at most 255 (2 r + 1) < 65536.
uint64_t BoxRunAvx2(uint32_t* out, const uint32_t* in, int32_t x0, int32_t x1, int32_t r,
                    uint64_t sum) {
  const Divide16 div(static_cast<uint32_t>(2 * r + 1));
  const __m256i zero = _mm256_setzero_si256();
  __m256i s = _mm256_set1_epi64x(static_cast<long long>(sum));
  int32_t x = x0;
  for (; x + 8 <= x1; x += 8) {
    const __m256i add = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x + r));
    const __m256i sub = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x - r - 1));
    __m256i d0 = _mm256_sub_epi16(WidenLo(add), WidenLo(sub));
    __m256i d1 = _mm256_sub_epi16(WidenHi(add), WidenHi(sub));
    d0 = _mm256_add_epi16(d0, _mm256_slli_si256(d0, 8));
    d1 = _mm256_add_epi16(d1, _mm256_slli_si256(d1, 8));
    d0 = _mm256_add_epi16(d0, _mm256_blend_epi32(zero, _mm256_permute4x64_epi64(d0, 0x55), 0xF0));
    d1 = _mm256_add_epi16(d1, _mm256_blend_epi32(zero, _mm256_permute4x64_epi64(d1, 0x55), 0xF0));
    d1 = _mm256_add_epi16(d1, _mm256_permute4x64_epi64(d0, 0xFF));
    const __m256i s0 = _mm256_add_epi16(s, d0), s1 = _mm256_add_epi16(s, d1);
    s = _mm256_permute4x64_epi64(s1, 0xFF);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), Narrow(div(s0), div(s1)));
  }
  const uint64_t total = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(s)));
  if (x < x1) return kBlurSse2Rows.box_run(out, in, x, x1, r, total);
  return total;
}

}  // namespace

const BlurRowTable kBlurAvx2Rows = {"avx2", nullptr, nullptr, DivideBytesAvx2, nullptr, BoxRunAvx2, VStepAvx2};

}  // namespace tolvo
#endif  // TOLVO_X86_64
