// SSE2 span writers: eight pixels per step into 16-bit formats; the tails
// go through the same per-pixel rules as the scalar rows.
#include "convert_p.h"

#include "cpu_p.h"

#if TOLVO_X86_64
#include <emmintrin.h>

namespace tolvo {
namespace {

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Four 16-bit results in the low halves of 32-bit lanes -> sign-extended,
// so the signed pack keeps every bit.
inline __m128i Pack2(__m128i a, __m128i b) {
  a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
  b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
  return _mm_packs_epi32(a, b);
}

struct K565 {
  static uint16_t Px(uint32_t p) { return Pack565(p); }
  static __m128i Vec(__m128i p) {
    const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0xF800));
    const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 5), _mm_set1_epi32(0x07E0));
    const __m128i b = _mm_and_si128(_mm_srli_epi32(p, 3), _mm_set1_epi32(0x001F));
    return _mm_or_si128(_mm_or_si128(r, g), b);
  }
};
struct K555 {
  static uint16_t Px(uint32_t p) { return Pack555(p); }
  static __m128i Vec(__m128i p) {
    const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 9), _mm_set1_epi32(0x7C00));
    const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 6), _mm_set1_epi32(0x03E0));
    const __m128i b = _mm_and_si128(_mm_srli_epi32(p, 3), _mm_set1_epi32(0x001F));
    return _mm_or_si128(_mm_or_si128(r, g), b);
  }
};
struct K1555 {
  static uint16_t Px(uint32_t p) { return Pack1555(p); }
  static __m128i Vec(__m128i p) {
    const __m128i a = _mm_and_si128(_mm_srli_epi32(p, 16), _mm_set1_epi32(0x8000));
    return _mm_or_si128(K555::Vec(p), a);
  }
};
struct K4444 {
  static uint16_t Px(uint32_t p) { return Pack4444(p); }
  static __m128i Vec(__m128i p) {
    const __m128i a = _mm_and_si128(_mm_srli_epi32(p, 16), _mm_set1_epi32(0xF000));
    const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 12), _mm_set1_epi32(0x0F00));
    const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0x00F0));
    const __m128i b = _mm_and_si128(_mm_srli_epi32(p, 4), _mm_set1_epi32(0x000F));
    return _mm_or_si128(_mm_or_si128(a, r), _mm_or_si128(g, b));
  }
};

template <class K>
void Row16(uint8_t* out, const uint8_t* src, int32_t n) {
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = K::Vec(Load(src + 4 * i)), b = K::Vec(Load(src + 4 * i + 16));
    const __m128i c = K::Vec(Load(src + 4 * i + 32)), d = K::Vec(Load(src + 4 * i + 48));
    Store(out + 2 * i, Pack2(a, b));
    Store(out + 2 * i + 16, Pack2(c, d));
  }
  for (; i + 8 <= n; i += 8) {
    Store(out + 2 * i, Pack2(K::Vec(Load(src + 4 * i)), K::Vec(Load(src + 4 * i + 16))));
  }
  for (; i < n; ++i) StoreU16(out + 2 * i, K::Px(LoadU32(src + 4 * i)));
}

// B, G, R of four pixels: each pair joined into 48 bits of a 64-bit lane,
// then stored 6 bytes at a time.
void Row888(uint8_t* out, const uint8_t* src, int32_t n) {
  int32_t i = 0;
  const __m128i lo24 = _mm_set1_epi64x(0x0000000000FFFFFFll);
  const __m128i hi24 = _mm_set1_epi64x(0x00FFFFFF00000000ll);
  for (; i + 4 <= n; i += 4) {
    // Pixels p0 p1 | p2 p3 in 64-bit lanes: (p0 & 0xFFFFFF) | (p1 & 0xFFFFFF) << 24.
    const __m128i v = Load(src + 4 * i);
    const __m128i joined = _mm_or_si128(_mm_and_si128(v, lo24), _mm_srli_epi64(_mm_and_si128(v, hi24), 8));
    uint64_t q[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), joined);
    if (i + 5 <= n) {
      // The 2 bytes written past the 6 of each lane belong to later pixels.
      std::memcpy(out + 3 * i, &q[0], 8);
      std::memcpy(out + 3 * i + 6, &q[1], 8);
    } else {
      std::memcpy(out + 3 * i, &q[0], 6);
      std::memcpy(out + 3 * i + 6, &q[1], 6);
    }
  }
  for (; i < n; ++i) {
    const uint32_t p = LoadU32(src + 4 * i);
    out[3 * i] = static_cast<uint8_t>(p);
    out[3 * i + 1] = static_cast<uint8_t>(p >> 8);
    out[3 * i + 2] = static_cast<uint8_t>(p >> 16);
  }
}

// Four pixels from 12 bytes, alpha 0.
void RowFrom24(uint32_t* out, const uint8_t* src, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const uint32_t w0 = LoadU32(src + 3 * i), w1 = LoadU32(src + 3 * i + 4), w2 = LoadU32(src + 3 * i + 8);
    out[i] = w0 & 0x00FFFFFFu;
    out[i + 1] = (w0 >> 24) | ((w1 & 0xFFFFu) << 8);
    out[i + 2] = (w1 >> 16) | ((w2 & 0xFFu) << 16);
    out[i + 3] = w2 >> 8;
  }
  for (; i < n; ++i) {
    out[i] = uint32_t{src[3 * i]} | uint32_t{src[3 * i + 1]} << 8 | uint32_t{src[3 * i + 2]} << 16;
  }
}

}  // namespace

const ConvertRows kConvertSse2Rows = {Row16<K565>, Row16<K555>, Row16<K1555>, Row16<K4444>,
                                      Row888, RowFrom24, "sse2"};

}  // namespace tolvo
#endif
