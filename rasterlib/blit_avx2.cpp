// AVX2 rows for the two-buffer blits, eight pixels per step. Built with
// -mavx2 and used only after the CPU check.
//
// Short rows go through the SSE2 rows (and so through the same per-pixel
// rules). This file calls none of the inline per-pixel helpers itself
// (see cpu_p.h for why).
#include "blit_p.h"
#include "cpu_p.h"

#if TOLVO_X86_64
#include <immintrin.h>

namespace tolvo {
namespace {

using V = __m256i;

inline V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
inline void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }

// Rows of 16 pixels or more: the first and the last eight pixels are
// computed first from the values before the call, the aligned body runs,
// then those two results are stored over the row's ends. Pixels they
// share with the body get the same value twice, since each result
// depends only on that pixel's own old values. Shorter rows, and
// operations a kernel cannot take, go to the SSE2 row.
// Kernels with much arithmetic per byte ask for the data ahead of time:
// measured here, it hides memory latency for them and slows the light ones.
template <class K>
constexpr bool Prefetches() {
  if constexpr (requires { K::kPrefetch; }) return K::kPrefetch;
  return false;
}

template <class K>
inline void Prefetch(uint8_t* dst, const uint8_t* src, int32_t i) {
  if constexpr (Prefetches<K>()) {
    constexpr int32_t kAhead = 1024;
    _mm_prefetch(reinterpret_cast<const char*>(dst + 4 * i + kAhead), _MM_HINT_T0);
    if constexpr (K::kSrc) _mm_prefetch(reinterpret_cast<const char*>(src + 4 * i + kAhead), _MM_HINT_T0);
  }
}

template <class K, BlitOp kOp>
void Row(uint8_t* dst, const uint8_t* src, int32_t n, const BlitArgs& a) {
  if (n < 16) return kBlitSse2Rows.row[kOp](dst, src, n, a);
  if constexpr (requires { K::Usable(a); }) {
    if (!K::Usable(a)) return kBlitSse2Rows.row[kOp](dst, src, n, a);
  }
  const K k(a);
  const auto src_at = [src](int32_t i) { return K::kSrc ? Load(src + 4 * i) : _mm256_setzero_si256(); };
  const int32_t last = n - 8;
  const V head = k.Vec(src_at(0), Load(dst));
  const V tail = k.Vec(src_at(last), Load(dst + 4 * last));
  const uintptr_t mis = reinterpret_cast<uintptr_t>(dst) & 31;
  int32_t i = (mis & 3) == 0 ? static_cast<int32_t>(((32 - mis) & 31) >> 2) : 0;
  if constexpr (K::kUnroll) {
    for (; i + 16 <= n; i += 16) {
      Prefetch<K>(dst, src, i);
      const V s0 = src_at(i), s1 = src_at(i + 8);
      const V d0 = Load(dst + 4 * i), d1 = Load(dst + 4 * i + 32);
      Store(dst + 4 * i, k.Vec(s0, d0));
      Store(dst + 4 * i + 32, k.Vec(s1, d1));
    }
  }
  for (; i + 8 <= n; i += 8) {
    if constexpr (!K::kUnroll) Prefetch<K>(dst, src, i);
    Store(dst + 4 * i, k.Vec(src_at(i), Load(dst + 4 * i)));
  }
  Store(dst, head);
  Store(dst + 4 * last, tail);
}

inline V Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int32_t>(v)); }

inline V AbsDiff(V x, V y) { return _mm256_or_si256(_mm256_subs_epu8(x, y), _mm256_subs_epu8(y, x)); }

inline V Select(V m, V x, V y) { return _mm256_blendv_epi8(y, x, m); }

// (s w + d (256 - w)) >> 8 on 16-bit lanes, as (d << 8) + (s - d) w.
inline V Mix16(V s, V d, V dhi, V w) {
  return _mm256_srli_epi16(_mm256_add_epi16(dhi, _mm256_mullo_epi16(_mm256_sub_epi16(s, d), w)), 8);
}

// Weights per 16-bit lane: wl for pixels 0, 1 of each 128-bit lane, wh
// for pixels 2, 3 (the unpack order).
inline V MixPixels(V s, V d, V wl, V wh) {
  const V z = _mm256_setzero_si256();
  const V lo = Mix16(_mm256_unpacklo_epi8(s, z), _mm256_unpacklo_epi8(d, z),
                     _mm256_unpacklo_epi8(z, d), wl);
  const V hi = Mix16(_mm256_unpackhi_epi8(s, z), _mm256_unpackhi_epi8(d, z),
                     _mm256_unpackhi_epi8(z, d), wh);
  return _mm256_packus_epi16(lo, hi);
}

inline V BroadcastAlpha16(V x) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, 0xFF), 0xFF); }

// Per-pixel 32-bit weights (at most 256) spread to the 16-bit lanes.
inline V MixByWeights(V s, V d, V w) {
  const V w2 = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
  return MixPixels(s, d, _mm256_unpacklo_epi32(w2, w2), _mm256_unpackhi_epi32(w2, w2));
}

struct KColor {
  static constexpr bool kSrc = false, kUnroll = true;
  V c, m, x;
  explicit KColor(const BlitArgs& a) : c(Set32(a.color)), m(Set32(a.mask)), x(Set32(a.xmask)) {}
  V Vec(V, V d) const {
    return _mm256_or_si256(_mm256_andnot_si256(m, c), _mm256_and_si256(m, _mm256_xor_si256(x, d)));
  }
};

struct KAlpha {
  static constexpr bool kSrc = true, kUnroll = false;
  uint32_t flags;
  explicit KAlpha(const BlitArgs& a) : flags(a.flags) {}
  V Vec(V s, V d) const {
    V v = s;
    if (flags & kAlphaXor) v = AbsDiff(v, d);
    if (flags & kAlphaNot) v = _mm256_xor_si256(v, _mm256_set1_epi32(-1));
    if (flags & kAlphaMin) v = _mm256_min_epu8(v, d);
    if (flags & kAlphaMax) v = _mm256_max_epu8(v, d);
    return Select(Set32(0xFF000000u), v, d);
  }
};

#define TOLVO_BYTE_KERNEL(Name, expr)                \
  struct Name {                                      \
    static constexpr bool kSrc = true, kUnroll = true; \
    explicit Name(const BlitArgs&) {}                \
    V Vec(V s, V d) const { return expr; }           \
  };

TOLVO_BYTE_KERNEL(KAdd, _mm256_adds_epu8(d, s))
TOLVO_BYTE_KERNEL(KSub, _mm256_subs_epu8(d, s))
TOLVO_BYTE_KERNEL(KAbsDiff, AbsDiff(d, s))
TOLVO_BYTE_KERNEL(KNot, ((void)d, _mm256_xor_si256(s, _mm256_set1_epi32(-1))))
TOLVO_BYTE_KERNEL(KMin, _mm256_min_epu8(d, s))
TOLVO_BYTE_KERNEL(KMax, _mm256_max_epu8(d, s))
TOLVO_BYTE_KERNEL(KHalf,
                  _mm256_add_epi8(_mm256_and_si256(_mm256_srli_epi32(s, 1), _mm256_set1_epi8(0x7F)),
                                  _mm256_and_si256(_mm256_srli_epi32(d, 1), _mm256_set1_epi8(0x7F))))
TOLVO_BYTE_KERNEL(KDepth, Select(_mm256_cmpgt_epi32(_mm256_srli_epi32(s, 24), _mm256_srli_epi32(d, 24)), s, d))
TOLVO_BYTE_KERNEL(KShiftAlpha,
                  ((void)d, _mm256_shuffle_epi8(s, _mm256_setr_epi32(0x03030303, 0x07070707, 0x0B0B0B0B,
                                                                     0x0F0F0F0F, 0x03030303, 0x07070707,
                                                                     0x0B0B0B0B, 0x0F0F0F0F))))

#undef TOLVO_BYTE_KERNEL

struct KShiftBlock {
  static constexpr bool kSrc = true, kUnroll = true;
  explicit KShiftBlock(const BlitArgs&) {}
  V Vec(V s, V d) const {
    const V m = _mm256_cmpgt_epi32(_mm256_xor_si256(s, Set32(0x80000000u)), Set32(0x80000080u));
    const V hit = _mm256_or_si256(_mm256_andnot_si256(d, Set32(0x007FC0C0u)), Set32(0x00800000u));
    return Select(m, hit, d);
  }
};

struct KKey {
  static constexpr bool kSrc = true, kUnroll = true;
  V key;
  explicit KKey(const BlitArgs& a) : key(Set32(a.key)) {}
  V Vec(V s, V d) const { return Select(_mm256_cmpeq_epi32(s, key), d, s); }
};

struct KMix {
  static constexpr bool kSrc = true, kUnroll = true;
  static constexpr bool kPrefetch = true;
  V w, key;
  bool use_key;
  explicit KMix(const BlitArgs& a)
      : w(_mm256_set1_epi16(static_cast<int16_t>(a.weight))), key(Set32(a.key)), use_key(a.use_key) {}
  V Vec(V s, V d) const {
    const V r = MixPixels(s, d, w, w);
    return use_key ? Select(_mm256_cmpeq_epi32(s, key), d, r) : r;
  }
};

struct KDepthMask {
  static constexpr bool kSrc = true, kUnroll = true;
  V mask;
  explicit KDepthMask(const BlitArgs& a) : mask(Set32(a.mask)) {}
  V Vec(V s, V d) const {
    const V m = _mm256_cmpgt_epi32(_mm256_srli_epi32(s, 24), _mm256_srli_epi32(d, 24));
    const V w = _mm256_or_si256(_mm256_andnot_si256(mask, s), _mm256_and_si256(mask, d));
    return Select(m, w, d);
  }
};

// Weights adding to 255: per byte (s a + d (255 - a)) >> 8, alpha 0 keeps
// D and alpha 255 copies S. The bytes stay where they are: the even bytes
// of S and D are paired as (s, d) in each 16-bit lane, the odd bytes too,
// and one multiply-add by (a, 255 - a) gives each sum. The bytes are moved
// to signed by -128, which takes 128 x 255 off the sum (it stays within a
// signed word); that comes back before the shift, plus 255 where a is 0
// or 255: (x 255 + 255) >> 8 = x for every byte x, so both ends need no
// select. No prefetch: measured here, it only slows this row.
struct KBlend255 {
  static constexpr bool kSrc = true, kUnroll = true;
  explicit KBlend255(const BlitArgs&) {}
  V Vec(V s, V d) const {
    const V low = _mm256_set1_epi16(0x00FF);
    const V high = _mm256_set1_epi16(static_cast<int16_t>(0xFF00));
    const V bias = _mm256_set1_epi8(static_cast<char>(0x80));
    const V alpha = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15,
                                     3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    const V sb = _mm256_xor_si256(s, bias), db = _mm256_xor_si256(d, bias);
    const V even = _mm256_blendv_epi8(sb, _mm256_slli_epi16(db, 8), high);
    const V odd = _mm256_blendv_epi8(_mm256_srli_epi16(sb, 8), db, high);
    // (a, 255 - a) in each 16-bit lane; one of them is 0 at either end.
    const V w = _mm256_xor_si256(_mm256_shuffle_epi8(s, alpha), high);
    const V end = _mm256_min_epu16(_mm256_cmpeq_epi8(w, _mm256_setzero_si256()), low);
    const V back = _mm256_add_epi16(end, _mm256_set1_epi16(128 * 255));
    const V e = _mm256_add_epi16(_mm256_maddubs_epi16(w, even), back);
    const V o = _mm256_add_epi16(_mm256_maddubs_epi16(w, odd), back);
    return _mm256_blendv_epi8(_mm256_srli_epi16(e, 8), o, high);
  }
};

// Weight a, 256 at a = 255.
struct KBlend256 {
  static constexpr bool kSrc = true, kUnroll = true;
  static constexpr bool kPrefetch = true;
  explicit KBlend256(const BlitArgs&) {}
  static V Half(V s, V d, V dhi) {
    const V a = BroadcastAlpha16(s);
    return Mix16(s, d, dhi, _mm256_sub_epi16(a, _mm256_cmpeq_epi16(a, _mm256_set1_epi16(255))));
  }
  V Vec(V s, V d) const {
    const V z = _mm256_setzero_si256();
    const V lo = Half(_mm256_unpacklo_epi8(s, z), _mm256_unpacklo_epi8(d, z), _mm256_unpacklo_epi8(z, d));
    const V hi = Half(_mm256_unpackhi_epi8(s, z), _mm256_unpackhi_epi8(d, z), _mm256_unpackhi_epi8(z, d));
    return _mm256_packus_epi16(lo, hi);
  }
};

// Weights of the alpha-scaled table as (a x M) >> 23; tables without such
// an M go to the SSE2 row.
struct KAlphaMix {
  static constexpr bool kSrc = true, kUnroll = true;
  static constexpr bool kPrefetch = true;
  V mul;
  explicit KAlphaMix(const BlitArgs& a) : mul(Set32(a.alpha_mul)) {}
  static bool Usable(const BlitArgs& a) { return a.has_alpha_mul; }
  V Vec(V s, V d) const {
    const V a = _mm256_srli_epi32(s, 24);
    return MixByWeights(s, d, _mm256_srli_epi32(_mm256_mullo_epi32(a, mul), 23));
  }
};

// BBIBltTrueBlend with the weights as in KAlphaMix; alpha da + (255 - da)
// sa / 255 on 32-bit lanes, the division as (x x 0x8081) >> 23, exact
// below 65536.
struct KTrueBlend {
  static constexpr bool kSrc = true, kUnroll = true;
  static constexpr bool kPrefetch = true;
  V mul;
  explicit KTrueBlend(const BlitArgs& a) : mul(Set32(a.alpha_mul)) {}
  static bool Usable(const BlitArgs& a) { return a.has_alpha_mul; }
  V Vec(V s, V d) const {
    const V sa = _mm256_srli_epi32(s, 24), da = _mm256_srli_epi32(d, 24);
    const V rgb = MixByWeights(s, d, _mm256_srli_epi32(_mm256_mullo_epi32(sa, mul), 23));
    const V x = _mm256_mullo_epi16(_mm256_sub_epi32(Set32(255), da), sa);
    const V q = _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<int16_t>(0x8081))), 7);
    const V r = Select(Set32(0xFF000000u), _mm256_slli_epi32(_mm256_add_epi32(da, q), 24), rgb);
    const V z = _mm256_setzero_si256();
    const V copy = _mm256_or_si256(_mm256_cmpeq_epi32(sa, Set32(255)), _mm256_cmpeq_epi32(da, z));
    return Select(_mm256_cmpeq_epi32(sa, z), d, Select(copy, s, r));
  }
};


}  // namespace

const BlitRowTable kBlitAvx2Rows = {
    "avx2",
    {
        nullptr,  // copy: the SSE2 row
        Row<KColor, kBlitColor>,
        Row<KAlpha, kBlitAlpha>,
        Row<KAdd, kBlitAdd>,
        Row<KSub, kBlitSub>,
        Row<KAbsDiff, kBlitAbsDiff>,
        Row<KNot, kBlitNot>,
        Row<KMin, kBlitMin>,
        Row<KMax, kBlitMax>,
        Row<KKey, kBlitKey>,
        Row<KMix, kBlitMix>,
        Row<KHalf, kBlitHalf>,
        Row<KShiftAlpha, kBlitShiftAlpha>,
        Row<KShiftBlock, kBlitShiftBlock>,
        nullptr,  // tone
        nullptr,  // tone by likeness
        Row<KBlend255, kBlitBlend255>,
        Row<KBlend256, kBlitBlend256>,
        Row<KTrueBlend, kBlitTrueBlend>,
        Row<KAlphaMix, kBlitAlphaMix>,
        Row<KDepth, kBlitDepth>,
        Row<KDepthMask, kBlitDepthMask>,
    },
};

}  // namespace tolvo

#endif  // TOLVO_X86_64
