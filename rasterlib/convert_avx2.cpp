// AVX2 rows of the surface conversions: the 16-bit formats sixteen pixels
// a step, 888 to and from 32-bit pixels by byte shuffles. Helpers stay in this file (see
// cpu_p.h); entries left null come from the SSE2 table.
#include "convert_p.h"

#include "cpu_p.h"

#if TOLVO_X86_64
#include <immintrin.h>

namespace tolvo {
namespace {

// The 16-bit formats: the same shifts and masks as the per-pixel rules
// of convert_p.h, written out again here (see cpu_p.h).
__m256i Field(__m256i p, int shift, int32_t mask) {
  return _mm256_and_si256(_mm256_srl_epi32(p, _mm_cvtsi32_si128(shift)), _mm256_set1_epi32(mask));
}

struct A565 {
  static uint32_t Px(uint32_t p) { return ((p >> 8) & 0xF800u) | ((p >> 5) & 0x07E0u) | ((p >> 3) & 0x001Fu); }
  static __m256i Vec(__m256i p) {
    return _mm256_or_si256(_mm256_or_si256(Field(p, 8, 0xF800), Field(p, 5, 0x07E0)), Field(p, 3, 0x001F));
  }
};
struct A555 {
  static uint32_t Px(uint32_t p) { return ((p >> 9) & 0x7C00u) | ((p >> 6) & 0x03E0u) | ((p >> 3) & 0x001Fu); }
  static __m256i Vec(__m256i p) {
    return _mm256_or_si256(_mm256_or_si256(Field(p, 9, 0x7C00), Field(p, 6, 0x03E0)), Field(p, 3, 0x001F));
  }
};
struct A1555 {
  static uint32_t Px(uint32_t p) { return A555::Px(p) | ((p >> 16) & 0x8000u); }
  static __m256i Vec(__m256i p) { return _mm256_or_si256(A555::Vec(p), Field(p, 16, 0x8000)); }
};
struct A4444 {
  static uint32_t Px(uint32_t p) {
    return ((p >> 16) & 0xF000u) | ((p >> 12) & 0x0F00u) | ((p >> 8) & 0x00F0u) | ((p >> 4) & 0x000Fu);
  }
  static __m256i Vec(__m256i p) {
    return _mm256_or_si256(_mm256_or_si256(Field(p, 16, 0xF000), Field(p, 12, 0x0F00)),
                           _mm256_or_si256(Field(p, 8, 0x00F0), Field(p, 4, 0x000F)));
  }
};

// Sixteen pixels a step: results fit 16 bits, so the unsigned pack keeps
// them; the pack works per lane and the 64-bit permute puts them in order.
template <class K>
void Row16Avx2(uint8_t* out, const uint8_t* src, int32_t n) {
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i a = K::Vec(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i)));
    const __m256i b = K::Vec(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i + 32)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i),
                        _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8));
  }
  for (; i < n; ++i) {
    const uint32_t p = uint32_t{src[4 * i]} | uint32_t{src[4 * i + 1]} << 8 |
                       uint32_t{src[4 * i + 2]} << 16 | uint32_t{src[4 * i + 3]} << 24;
    const uint32_t v = K::Px(p);
    out[2 * i] = static_cast<uint8_t>(v);
    out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
}

void Tail888(uint8_t* out, const uint8_t* src, int32_t i, int32_t n) {
  for (; i < n; ++i) {
    out[3 * i] = src[4 * i];
    out[3 * i + 1] = src[4 * i + 1];
    out[3 * i + 2] = src[4 * i + 2];
  }
}

// 888 packing in blocks of 32 pixels: the 96 output bytes are six 16-byte
// parts, and part j takes its bytes from two neighbouring 16-byte parts of
// the source (four pixels each), so each is two in-lane shuffles joined by
// an OR. Parts repeat every three with phase r = j mod 3: its first source
// part starts at pixel 4r of the group of sixteen.
struct PackMask {
  alignas(32) int8_t b[32];
};

// Shuffle for output parts of phases r0 (low lane) and r1 (high lane),
// from their first source part (second = false) or the next one.
constexpr PackMask PackPart(int r0, int r1, bool second) {
  PackMask m{};
  for (int lane = 0; lane < 2; ++lane) {
    const int r = lane == 0 ? r0 : r1;
    const int from = 16 * (r + (second ? 1 : 0));
    for (int k = 0; k < 16; ++k) {
      const int o = 16 * r + k;
      const int x = 4 * (o / 3) + o % 3;
      m.b[16 * lane + k] = static_cast<int8_t>(x >= from && x < from + 16 ? x - from : -128);
    }
  }
  return m;
}

constexpr PackMask kPack01a = PackPart(0, 1, false), kPack01b = PackPart(0, 1, true);
constexpr PackMask kPack20a = PackPart(2, 0, false), kPack20b = PackPart(2, 0, true);
constexpr PackMask kPack12a = PackPart(1, 2, false), kPack12b = PackPart(1, 2, true);

__m256i MaskOf(const PackMask& m) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(m.b)); }

__m256i Load2(const uint8_t* lo, const uint8_t* hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}

__m256i Join(__m256i first, __m256i next, __m256i ma, __m256i mb) {
  return _mm256_or_si256(_mm256_shuffle_epi8(first, ma), _mm256_shuffle_epi8(next, mb));
}

// Each 16-byte lane packs its four pixels into 12 bytes; for the last
// blocks of eight the dword permute joins both lanes' 12 into 24.
void Row888Avx2(uint8_t* out, const uint8_t* src, int32_t n) {
  const __m256i a01 = MaskOf(kPack01a), b01 = MaskOf(kPack01b);
  const __m256i a20 = MaskOf(kPack20a), b20 = MaskOf(kPack20b);
  const __m256i a12 = MaskOf(kPack12a), b12 = MaskOf(kPack12b);
  int32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    // Source part k is at p + 16k; all of them are read before the block
    // is written, so a call in place reads each pixel first.
    const uint8_t* p = src + 4 * i;
    const __m256i f0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));       // parts 0, 1
    const __m256i n0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));  // 1, 2
    const __m256i f1 = Load2(p + 32, p + 64);                                          // 2, 4
    const __m256i n1 = Load2(p + 48, p + 80);                                          // 3, 5
    const __m256i f2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 80));  // 5, 6
    const __m256i n2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 96));  // 6, 7
    uint8_t* o = out + 3 * i;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), Join(f0, n0, a01, b01));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), Join(f1, n1, a20, b20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 64), Join(f2, n2, a12, b12));
  }
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                        0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  for (; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
    const __m256i v = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(p, pack), join);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), _mm256_castsi256_si128(v));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * i + 16), _mm256_extracti128_si256(v, 1));
  }
  Tail888(out, src, i, n);
}

// Lane k takes the 12 bytes of pixels 4k .. 4k + 3; loads read 16 bytes,
// so the loop stops where one would pass the row's end.
void RowFrom24Avx2(uint32_t* out, const uint8_t* src, int32_t n) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int32_t i = 0;
  for (; i + 10 <= n; i += 8) {
    const uint8_t* p = src + 3 * i;
    const __m256i v = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_shuffle_epi8(v, spread));
  }
  for (; i < n; ++i)
    out[i] = uint32_t{src[3 * i]} | uint32_t{src[3 * i + 1]} << 8 | uint32_t{src[3 * i + 2]} << 16;
}

}  // namespace

const ConvertRows kConvertAvx2Rows = {Row16Avx2<A565>,  Row16Avx2<A555>, Row16Avx2<A1555>,
                                      Row16Avx2<A4444>, Row888Avx2,      RowFrom24Avx2,
                                      "avx2"};

}  // namespace tolvo
#endif  // TOLVO_X86_64
