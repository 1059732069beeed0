// SSE2 row kernels of the whole-buffer operations. Heads and tails use the
// same per-pixel rules as the scalar rows.
#include "buffer_p.h"
#include "cpu_p.h"

#if TOLVO_X86_64
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace tolvo {
namespace {

inline __m128i Load(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint32_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline __m128i Reverse(__m128i v) { return _mm_shuffle_epi32(v, 0x1B); }

// Lanes that hit are nonzero; the others are zero.
template <int kMode>
inline __m128i HitLanes(__m128i p, __m128i s) {
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  if constexpr (kMode == 0) {
    return _mm_xor_si128(p, s);
  } else if constexpr (kMode == 1) {
    return _mm_and_si128(_mm_xor_si128(p, s), rgb);
  } else if constexpr (kMode == 2) {
    return _mm_and_si128(_mm_xor_si128(p, s), alpha);
  } else if constexpr (kMode == 4) {
    return _mm_and_si128(p, alpha);
  } else if constexpr (kMode == 5) {
    return _mm_andnot_si128(p, alpha);
  } else if constexpr (kMode == 6) {
    const __m128i c = _mm_and_si128(p, rgb);
    const __m128i ok = _mm_or_si128(_mm_cmpeq_epi32(c, _mm_setzero_si128()), _mm_cmpeq_epi32(c, rgb));
    return _mm_andnot_si128(ok, _mm_set1_epi32(-1));
  } else {
    static_assert(kMode == 7);
    const __m128i c = _mm_and_si128(p, rgb);
    const __m128i b = _mm_and_si128(p, _mm_set1_epi32(0xFF));
    const __m128i grey = _mm_or_si128(b, _mm_or_si128(_mm_slli_epi32(b, 8), _mm_slli_epi32(b, 16)));
    return _mm_xor_si128(c, grey);
  }
}

inline bool AnyLane(__m128i v) {
  return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) != 0xFFFF;
}

template <int kMode>
bool RowHitT(const uint32_t* p, const uint32_t* s, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i acc = HitLanes<kMode>(Load(p + i), Load(s + i));
    acc = _mm_or_si128(acc, HitLanes<kMode>(Load(p + i + 4), Load(s + i + 4)));
    acc = _mm_or_si128(acc, HitLanes<kMode>(Load(p + i + 8), Load(s + i + 8)));
    acc = _mm_or_si128(acc, HitLanes<kMode>(Load(p + i + 12), Load(s + i + 12)));
    if (AnyLane(acc)) return true;
  }
  for (; i + 4 <= n; i += 4) {
    if (AnyLane(HitLanes<kMode>(Load(p + i), Load(s + i)))) return true;
  }
  for (; i < n; ++i) {
    if (CompareHit(kMode, p[i], s[i])) return true;
  }
  return false;
}

// From this many bytes on, a fill bypasses the caches: the block cannot
// stay in them anyway.
constexpr size_t kStreamBytes = size_t{24} << 20;

void FillStream(uint32_t* d, size_t n, uint32_t c) {
  // Align to 16 bytes (d is 4-byte aligned in every real block).
  while (n > 0 && (reinterpret_cast<uintptr_t>(d) & 15) != 0) {
    *d++ = c;
    --n;
  }
  const __m128i v = _mm_set1_epi32(static_cast<int>(c));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), v);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 4), v);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 8), v);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 12), v);
  }
  _mm_sfence();
  for (; i < n; ++i) d[i] = c;
}

bool RowHit(int32_t mode, const uint32_t* p, const uint32_t* s, size_t n) {
  switch (mode) {
    case 0: return std::memcmp(p, s, n * 4) != 0;
    case 1: return RowHitT<1>(p, s, n);
    case 2: return RowHitT<2>(p, s, n);
    case 4: return RowHitT<4>(p, s, n);
    case 5: return RowHitT<5>(p, s, n);
    case 6: return RowHitT<6>(p, s, n);
    case 7: return RowHitT<7>(p, s, n);
    default: return false;
  }
}

void FillRow(uint32_t* d, size_t n, uint32_t c) {
  if (n * 4 >= kStreamBytes) {
    FillStream(d, n, c);
    return;
  }
  if (n < 32) {
    for (size_t i = 0; i < n; ++i) d[i] = c;
    return;
  }
  // The string store writes whole lines without reading them first.
  asm volatile("rep stosl" : "+D"(d), "+c"(n) : "a"(c) : "memory");
}

void FillRowMasked(uint32_t* d, size_t n, uint32_t c, uint32_t mask) {
  const __m128i vc = _mm_set1_epi32(static_cast<int>(c & ~mask));
  const __m128i vm = _mm_set1_epi32(static_cast<int>(mask));
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    Store(d + i, _mm_or_si128(vc, _mm_and_si128(Load(d + i), vm)));
    Store(d + i + 4, _mm_or_si128(vc, _mm_and_si128(Load(d + i + 4), vm)));
  }
  for (; i < n; ++i) d[i] = MaskedWrite(c, d[i], mask);
}

void ReverseRow(uint32_t* d, size_t n) {
  size_t i = 0, j = n;  // d[i..] and d[..j) still to exchange
  while (j - i >= 16) {
    const __m128i lo0 = Load(d + i), lo1 = Load(d + i + 4);
    const __m128i hi0 = Load(d + j - 4), hi1 = Load(d + j - 8);
    Store(d + i, Reverse(hi0));
    Store(d + i + 4, Reverse(hi1));
    Store(d + j - 4, Reverse(lo0));
    Store(d + j - 8, Reverse(lo1));
    i += 8;
    j -= 8;
  }
  while (j - i >= 8) {
    const __m128i lo = Load(d + i);
    const __m128i hi = Load(d + j - 4);
    Store(d + i, Reverse(hi));
    Store(d + j - 4, Reverse(lo));
    i += 4;
    j -= 4;
  }
  while (j - i >= 2) {
    std::swap(d[i], d[j - 1]);
    ++i;
    --j;
  }
}

void SwapRows(uint32_t* a, uint32_t* b, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a0 = Load(a + i), a1 = Load(a + i + 4), a2 = Load(a + i + 8), a3 = Load(a + i + 12);
    const __m128i b0 = Load(b + i), b1 = Load(b + i + 4), b2 = Load(b + i + 8), b3 = Load(b + i + 12);
    Store(a + i, b0);
    Store(a + i + 4, b1);
    Store(a + i + 8, b2);
    Store(a + i + 12, b3);
    Store(b + i, a0);
    Store(b + i + 4, a1);
    Store(b + i + 8, a2);
    Store(b + i + 12, a3);
  }
  for (; i + 4 <= n; i += 4) {
    const __m128i a0 = Load(a + i);
    Store(a + i, Load(b + i));
    Store(b + i, a0);
  }
  for (; i < n; ++i) std::swap(a[i], b[i]);
}

// Reversed copy of n pixels: d[i] = s[n - 1 - i].
void ReverseCopy(uint32_t* d, const uint32_t* s, size_t n) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) Store(d + i, Reverse(Load(s + n - 4 - i)));
  for (; i < n; ++i) d[i] = s[n - 1 - i];
}

// 4 x 4 transpose: lane k of r_j becomes lane j of c_k.
inline void Transpose4(__m128i r0, __m128i r1, __m128i r2, __m128i r3, __m128i& c0,
                       __m128i& c1, __m128i& c2, __m128i& c3) {
  const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
  const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
  const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
  const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
  c0 = _mm_unpacklo_epi64(t0, t1);
  c1 = _mm_unpackhi_epi64(t0, t1);
  c2 = _mm_unpacklo_epi64(t2, t3);
  c3 = _mm_unpackhi_epi64(t2, t3);
}

// Tile edge in pixels. A tile is turned into a small buffer first and then
// written out in whole rows: rows of power-of-two length would otherwise
// fall on the same cache sets and evict each other.
constexpr int32_t kTile = 64;
// Tiles are visited in blocks so the pages of both images stay in the
// address cache.
constexpr int32_t kBlock = 512;

// Clockwise: Dst(h - 1 - y, x) := Src(x, y). Counter-clockwise:
// Dst(y, w - 1 - x) := Src(x, y). One tile: Src columns x0 .. x0 + bx - 1
// of rows y0 .. y0 + by - 1.
template <bool kClockwise>
void RotateTile(const Bbi& dst, const Bbi& src, int32_t x0, int32_t y0, int32_t bx, int32_t by) {
  alignas(64) uint32_t tile[kTile][kTile];
  // tile[k] is the piece of the Dst row that Src column x0 + k goes to;
  // Src row y0 + r lands at entry by - 1 - r (clockwise) or r.
  auto put = [&](int32_t k, int32_t r) {
    tile[k][kClockwise ? by - 1 - r : r] = src.At(x0 + k, y0 + r);
  };
  const int32_t bx4 = bx & ~3, by4 = by & ~3;
  int32_t r = 0;
  for (; r < by4; r += 4) {
    const uint32_t* s0 = src.Row(y0 + r) + x0;
    const uint32_t* s1 = src.Row(y0 + r + 1) + x0;
    const uint32_t* s2 = src.Row(y0 + r + 2) + x0;
    const uint32_t* s3 = src.Row(y0 + r + 3) + x0;
    const int32_t j = kClockwise ? by - 4 - r : r;
    int32_t k = 0;
    for (; k < bx4; k += 4) {
      __m128i c0, c1, c2, c3;
      if constexpr (kClockwise) {
        // Rows fed bottom first give each column bottom to top.
        Transpose4(Load(s3 + k), Load(s2 + k), Load(s1 + k), Load(s0 + k), c0, c1, c2, c3);
      } else {
        Transpose4(Load(s0 + k), Load(s1 + k), Load(s2 + k), Load(s3 + k), c0, c1, c2, c3);
      }
      Store(&tile[k][j], c0);
      Store(&tile[k + 1][j], c1);
      Store(&tile[k + 2][j], c2);
      Store(&tile[k + 3][j], c3);
    }
    for (; k < bx; ++k) {
      for (int32_t q = 0; q < 4; ++q) put(k, r + q);
    }
  }
  for (; r < by; ++r) {
    for (int32_t k = 0; k < bx; ++k) put(k, r);
  }
  for (int32_t k = 0; k < bx; ++k) {
    uint32_t* d = kClockwise ? dst.Row(x0 + k) + (src.height - y0 - by)
                             : dst.Row(src.width - 1 - x0 - k) + y0;
    int32_t j = 0;
    for (; j + 4 <= by; j += 4) Store(d + j, Load(&tile[k][j]));
    for (; j < by; ++j) d[j] = tile[k][j];
  }
}

template <bool kClockwise>
void RotateQuarter(const Bbi& dst, const Bbi& src) {
  const int32_t w = src.width, h = src.height;
  for (int32_t yb = 0; yb < h; yb += kBlock) {
    const int32_t ye = std::min(yb + kBlock, h);
    for (int32_t xb = 0; xb < w; xb += kBlock) {
      const int32_t xe = std::min(xb + kBlock, w);
      for (int32_t y0 = yb; y0 < ye; y0 += kTile) {
        for (int32_t x0 = xb; x0 < xe; x0 += kTile) {
          RotateTile<kClockwise>(dst, src, x0, y0, std::min(kTile, xe - x0), std::min(kTile, ye - y0));
        }
      }
    }
  }
}

void RotatePixels(const Bbi& dst, const Bbi& src, int32_t mode) {
  switch (mode) {
    case 0: RotateQuarter<true>(dst, src); break;
    case 2: RotateQuarter<false>(dst, src); break;
    case 1:
      for (int32_t y = 0; y < src.height; ++y) {
        ReverseCopy(dst.Row(src.height - 1 - y), src.Row(y), static_cast<size_t>(src.width));
      }
      break;
    default: break;
  }
}

}  // namespace

const BufferRowTable kBufferSse2Rows = {
    "sse2", RowHit, FillRow, FillRowMasked, ReverseRow, SwapRows, RotatePixels,
};

}  // namespace tolvo

#endif  // TOLVO_X86_64
