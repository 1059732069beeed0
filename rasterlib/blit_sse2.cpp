// SSE2 rows for the two-buffer blits: four pixels per step, heads and
// tails through the same per-pixel rules as the scalar rows.
#include "blit_p.h"
#include "cpu_p.h"

#if TOLVO_X86_64
#include <emmintrin.h>

#include <algorithm>

namespace tolvo {
namespace {

// Blends, fills, compares and copies rows of 32-bit pixels with SSE2, ending in one table of row
// functions. A kernel type is built once per row from the call's BlitArgs and holds its constants
// spread over a register; the Row template then feeds it blocks through Vec and leftover pixels
// through the static Px. Where the head ends depends on the address of dst, so Vec and Px must
// agree bit for bit, or the same image would change with its position in memory. Loads and stores
// accept any address, so alignment affects speed, not results. The plain copy has its own loop,
// and the two tone operations use the scalar row template.
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Head pixels until dst is 16-byte aligned (when it is 4-byte aligned),
// then K::Vec four pixels at a time, then the tail.
template <class K>
void Row(uint8_t* dst, const uint8_t* src, int32_t n, const BlitArgs& a) {
  const K k(a);
  int32_t i = 0;
  const uintptr_t mis = reinterpret_cast<uintptr_t>(dst) & 15;
  // A dst that is not on a 4-byte boundary can't reach a 16-byte one in whole pixels, so it skips
  // the head and runs unaligned throughout. With mis = 4 the head is (16 - 4) >> 2 = 3 pixels.
  if (mis != 0 && (mis & 3) == 0) {
    // The limit n matters for rows shorter than the head: n = 2 with mis = 4 does two pixels here
    // and nothing below.
    const int32_t head = std::min<int32_t>(n, static_cast<int32_t>((16 - mis) >> 2));
    for (; i < head; ++i) {
      StorePx(dst + 4 * i, K::Px(src ? LoadPx(src + 4 * i) : 0u, LoadPx(dst + 4 * i), a));
    }
  }
  if constexpr (K::kUnroll) {
    for (; i + 8 <= n; i += 8) {
      // Kernels without a source get zeros, since src may be null and must not be read. Both
      // blocks are loaded before either is stored, which also suits dst equal to src.
      const __m128i s0 = K::kSrc ? Load(src + 4 * i) : _mm_setzero_si128();
      const __m128i s1 = K::kSrc ? Load(src + 4 * i + 16) : _mm_setzero_si128();
      const __m128i d0 = Load(dst + 4 * i), d1 = Load(dst + 4 * i + 16);
      Store(dst + 4 * i, k.Vec(s0, d0));
      Store(dst + 4 * i + 16, k.Vec(s1, d1));
    }
  }
  // Takes the one block of four the unrolled loop can leave, or the whole body for kernels with
  // kUnroll false.
  for (; i + 4 <= n; i += 4) {
    const __m128i s = K::kSrc ? Load(src + 4 * i) : _mm_setzero_si128();
    Store(dst + 4 * i, k.Vec(s, Load(dst + 4 * i)));
  }
  // At most three pixels remain; they go one by one so that nothing past n is read or written.
  for (; i < n; ++i) {
    StorePx(dst + 4 * i, K::Px(src ? LoadPx(src + 4 * i) : 0u, LoadPx(dst + 4 * i), a));
  }
}

// |x - y| per unsigned byte.
inline __m128i AbsDiff(__m128i x, __m128i y) {
  // Saturation makes one of the two differences zero, so the OR yields the other: 10 and 200 give
  // 0 | 190 = 190.
  return _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
}

// m ? x : y, bitwise.
inline __m128i Select(__m128i m, __m128i x, __m128i y) {
  return _mm_or_si128(_mm_and_si128(m, x), _mm_andnot_si128(m, y));
}

// (s w + d (256 - w)) >> 8 on 16-bit lanes, as (d << 8) + (s - d) w:
// the true sum lies in 0..65280, so 16-bit wrap-around gives it exactly.
inline __m128i Mix16(__m128i s, __m128i d, __m128i dhi, __m128i w) {
  // For s = 10, d = 200, w = 64: 51200 - 12160 = 39040, and >> 8 gives 152. The shift must be
  // logical, because sums above 32767 have the top bit set. Weight 0 returns d and weight 256
  // returns s exactly.
  return _mm_srli_epi16(_mm_add_epi16(dhi, _mm_mullo_epi16(_mm_sub_epi16(s, d), w)), 8);
}

// Mix of two pixels in each half with per-lane weights wl (pixels 0, 1)
// and wh (pixels 2, 3).
inline __m128i MixPixels(__m128i s, __m128i d, __m128i wl, __m128i wh) {
  const __m128i z = _mm_setzero_si128();
  // Interleaving zero below d puts each byte in the high half of its lane, which is d << 8 without
  // a separate shift.
  const __m128i lo = Mix16(_mm_unpacklo_epi8(s, z), _mm_unpacklo_epi8(d, z),
                           _mm_unpacklo_epi8(z, d), wl);
  const __m128i hi = Mix16(_mm_unpackhi_epi8(s, z), _mm_unpackhi_epi8(d, z),
                           _mm_unpackhi_epi8(z, d), wh);
  return _mm_packus_epi16(lo, hi);
}

// The alpha word of each pixel copied to its four lanes.
inline __m128i BroadcastAlpha16(__m128i x) {
  // Expects pixels already widened to 16-bit lanes, where alpha is lane 3 of each half; selector
  // 0xFF picks that lane four times.
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF);
}

struct KColor {
  static constexpr bool kSrc = false, kUnroll = true;
  __m128i c, m, x;
  explicit KColor(const BlitArgs& a)
      : c(_mm_set1_epi32(static_cast<int32_t>(a.color))),
        m(_mm_set1_epi32(static_cast<int32_t>(a.mask))),
        x(_mm_set1_epi32(static_cast<int32_t>(a.xmask))) {}
  __m128i Vec(__m128i, __m128i d) const {
    // Mask bits choose bit by bit, not per pixel: a mask of 0xFF000000 with xmask 0 keeps the
    // destination alpha and writes the three colour bytes.
    return _mm_or_si128(_mm_andnot_si128(m, c), _mm_and_si128(m, _mm_xor_si128(x, d)));
  }
  static uint32_t Px(uint32_t s, uint32_t d, const BlitArgs& a) { return PxColor(s, d, a); }
};

struct KAlpha {
  static constexpr bool kSrc = true, kUnroll = false;
  uint32_t flags;
  explicit KAlpha(const BlitArgs& a) : flags(a.flags) {}
  // Works on all four bytes and drops the colour results at the end. The order of the options is
  // part of the result: alphas 50 and 200 with Xor and Not give 150, then 105. With Min and Max
  // both set, the later Max always brings back the destination alpha.
  __m128i Vec(__m128i s, __m128i d) const {
    __m128i v = s;
    if (flags & kAlphaXor) v = AbsDiff(v, d);
    if (flags & kAlphaNot) v = _mm_xor_si128(v, _mm_set1_epi32(-1));
    if (flags & kAlphaMin) v = _mm_min_epu8(v, d);
    if (flags & kAlphaMax) v = _mm_max_epu8(v, d);
    return Select(_mm_set1_epi32(static_cast<int32_t>(0xFF000000u)), v, d);
  }
  static uint32_t Px(uint32_t s, uint32_t d, const BlitArgs& a) { return PxAlpha(s, d, a); }
};

// Makes kernels that need no per-call values; expr is written in terms of the Vec parameters s and
// d, and px names the scalar rule that must match it.
#define TOLVO_BYTE_KERNEL(Name, expr, px)                                          \
  struct Name {                                                                    \
    static constexpr bool kSrc = true, kUnroll = true;                             \
    explicit Name(const BlitArgs&) {}                                              \
    __m128i Vec(__m128i s, __m128i d) const { return expr; }                       \
    static uint32_t Px(uint32_t s, uint32_t d, const BlitArgs& a) { return px(s, d, a); } \
  };

// The destination comes first because the subtraction is D - S, stopping at 0. In KHalf the 32-bit
// shift pushes each byte's low bit into the byte below, so 0x7F clears it; the halves then sum to
// at most 254 and can't carry. KDepth shifts the alphas down to 0..255 first, which makes the
// signed compare valid, and equal alphas keep D.
TOLVO_BYTE_KERNEL(KAdd, _mm_adds_epu8(d, s), PxAdd)
TOLVO_BYTE_KERNEL(KSub, _mm_subs_epu8(d, s), PxSub)
TOLVO_BYTE_KERNEL(KAbsDiff, AbsDiff(d, s), PxAbsDiff)
TOLVO_BYTE_KERNEL(KNot, ((void)d, _mm_xor_si128(s, _mm_set1_epi32(-1))), PxNot)
TOLVO_BYTE_KERNEL(KMin, _mm_min_epu8(d, s), PxMin)
TOLVO_BYTE_KERNEL(KMax, _mm_max_epu8(d, s), PxMax)
TOLVO_BYTE_KERNEL(KHalf,
                  _mm_add_epi8(_mm_and_si128(_mm_srli_epi32(s, 1), _mm_set1_epi8(0x7F)),
                               _mm_and_si128(_mm_srli_epi32(d, 1), _mm_set1_epi8(0x7F))),
                  PxHalf)
TOLVO_BYTE_KERNEL(KDepth,
                  Select(_mm_cmpgt_epi32(_mm_srli_epi32(s, 24), _mm_srli_epi32(d, 24)), s, d),
                  PxDepth)

#undef TOLVO_BYTE_KERNEL

struct KShiftAlpha {
  static constexpr bool kSrc = true, kUnroll = true;
  explicit KShiftAlpha(const BlitArgs&) {}
  __m128i Vec(__m128i s, __m128i) const {
    // Doubles the alpha byte twice: 0x00000080 becomes 0x00008080, then 0x80808080.
    const __m128i a = _mm_srli_epi32(s, 24);
    const __m128i a2 = _mm_or_si128(a, _mm_slli_epi32(a, 8));
    return _mm_or_si128(a2, _mm_slli_epi32(a2, 16));
  }
  static uint32_t Px(uint32_t s, uint32_t d, const BlitArgs& a) { return PxShiftAlpha(s, d, a); }
};

struct KShiftBlock {
  static constexpr bool kSrc = true, kUnroll = true;
  explicit KShiftBlock(const BlitArgs&) {}
  __m128i Vec(__m128i s, __m128i d) const {
    // SSE2 compares 32-bit lanes as signed only, so flipping the top bit of both sides gives an
    // unsigned s > 128. Without it a source of 0xFF000000 would count as negative and miss.
    const __m128i bias = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    const __m128i m = _mm_cmpgt_epi32(_mm_xor_si128(s, bias),
                                      _mm_set1_epi32(static_cast<int32_t>(0x80000080u)));
    // The inverted top bits of D are kept, bit 23 is forced on and alpha becomes 0: 0xFF402010
    // turns into 0x00BFC0C0.
    const __m128i hit = _mm_or_si128(_mm_andnot_si128(d, _mm_set1_epi32(0x007FC0C0)),
                                     _mm_set1_epi32(0x00800000));
    return Select(m, hit, d);
  }
  static uint32_t Px(uint32_t s, uint32_t d, const BlitArgs& a) { return PxShiftBlock(s, d, a); }
};

struct KKey {
  static constexpr bool kSrc = true, kUnroll = true;
  __m128i key;
  explicit KKey(const BlitArgs& a) : key(_mm_set1_epi32(static_cast<int32_t>(a.key))) {}
  // The compare covers all 32 bits, so a pixel with the key's colour but another alpha is still
  // copied.
  __m128i Vec(__m128i s, __m128i d) const { return Select(_mm_cmpeq_epi32(s, key), d, s); }
  static uint32_t Px(uint32_t s, uint32_t d, const BlitArgs& a) { return PxKey(s, d, a); }
};

struct KMix {
  static constexpr bool kSrc = true, kUnroll = true;
  __m128i w, key;
  bool use_key;
  explicit KMix(const BlitArgs& a)
      : w(_mm_set1_epi16(static_cast<int16_t>(a.weight))),
        key(_mm_set1_epi32(static_cast<int32_t>(a.key))),
        use_key(a.use_key) {}
  __m128i Vec(__m128i s, __m128i d) const {
    // The mix is computed for keyed pixels too and then replaced by D; the key is tested against
    // the source, not the mixed result. The weight applies to alpha as well as colour.
    const __m128i r = MixPixels(s, d, w, w);
    return use_key ? Select(_mm_cmpeq_epi32(s, key), d, r) : r;
  }
  static uint32_t Px(uint32_t s, uint32_t d, const BlitArgs& a) { return PxMix(s, d, a); }
};

struct KDepthMask {
  static constexpr bool kSrc = true, kUnroll = true;
  __m128i mask;
  explicit KDepthMask(const BlitArgs& a) : mask(_mm_set1_epi32(static_cast<int32_t>(a.mask))) {}
  __m128i Vec(__m128i s, __m128i d) const {
    const __m128i m = _mm_cmpgt_epi32(_mm_srli_epi32(s, 24), _mm_srli_epi32(d, 24));
    // The inner choice keeps D where mask bits are set, the outer one keeps D whole unless the
    // source alpha is strictly greater.
    return Select(m, Select(mask, d, s), d);
  }
  static uint32_t Px(uint32_t s, uint32_t d, const BlitArgs& a) { return PxDepthMask(s, d, a); }
};

// Weights adding to 255: (d << 8) - d + (s - d) a, in 0..65025. Alpha 0
// keeps D and alpha 255 copies S.
struct KBlend255 {
  static constexpr bool kSrc = true, kUnroll = true;
  explicit KBlend255(const BlitArgs&) {}
  static __m128i Half(__m128i s, __m128i d, __m128i dhi) {
    const __m128i a = BroadcastAlpha16(s);
    // dhi - d is 255 d, so the sum equals s a + d (255 - a). For s = 100, d = 200, a = 128: 51000
    // - 12800 = 38200, and >> 8 gives 149.
    const __m128i t = _mm_add_epi16(_mm_sub_epi16(dhi, d), _mm_mullo_epi16(_mm_sub_epi16(s, d), a));
    return _mm_srli_epi16(t, 8);
  }
  __m128i Vec(__m128i s, __m128i d) const {
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = Half(_mm_unpacklo_epi8(s, z), _mm_unpacklo_epi8(d, z), _mm_unpacklo_epi8(z, d));
    const __m128i hi = Half(_mm_unpackhi_epi8(s, z), _mm_unpackhi_epi8(d, z), _mm_unpackhi_epi8(z, d));
    const __m128i r = _mm_packus_epi16(lo, hi);
    const __m128i a = _mm_srli_epi32(s, 24);
    // The end cases need their own choice because the shift divides by 256 while the weights add
    // to 255: at alpha 0 a destination byte of 200 would come out as 51000 >> 8 = 199.
    const __m128i keep = _mm_cmpeq_epi32(a, z);
    const __m128i copy = _mm_cmpeq_epi32(a, _mm_set1_epi32(255));
    return Select(keep, d, Select(copy, s, r));
  }
  static uint32_t Px(uint32_t s, uint32_t d, const BlitArgs& a) { return PxBlend255(s, d, a); }
};

// Weight a, 256 at a = 255.
struct KBlend256 {
  static constexpr bool kSrc = true, kUnroll = true;
  explicit KBlend256(const BlitArgs&) {}
  static __m128i Half(__m128i s, __m128i d, __m128i dhi) {
    const __m128i a = BroadcastAlpha16(s);
    // The compare yields -1 in lanes equal to 255, and subtracting it adds one: 255 becomes 256,
    // 254 stays. Both ends are then exact, so Vec needs no selects.
    const __m128i w = _mm_sub_epi16(a, _mm_cmpeq_epi16(a, _mm_set1_epi16(255)));
    return Mix16(s, d, dhi, w);
  }
  __m128i Vec(__m128i s, __m128i d) const {
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = Half(_mm_unpacklo_epi8(s, z), _mm_unpacklo_epi8(d, z), _mm_unpacklo_epi8(z, d));
    const __m128i hi = Half(_mm_unpackhi_epi8(s, z), _mm_unpackhi_epi8(d, z), _mm_unpackhi_epi8(z, d));
    return _mm_packus_epi16(lo, hi);
  }
  static uint32_t Px(uint32_t s, uint32_t d, const BlitArgs& a) { return PxBlend256(s, d, a); }
};

// Weights of the alpha-scaled table, computed as the table computes them.
struct AlphaWeights {
  // Vec weights come from the opacity while Px reads a.table, so the two must describe the same
  // table or heads and tails would differ from the body.
  __m128d o, k, c256;
  explicit AlphaWeights(const BlitArgs& a)
      : o(_mm_set1_pd(a.opacity)), k(_mm_set1_pd(kAlphaTableK)), c256(_mm_set1_pd(256.0)) {}
  __m128i Two(__m128i a) const {
    // Keep this order of multiplication and the truncation: another grouping can round differently
    // and move a weight by one. Alpha 128 at opacity 0.5 gives about 64.25, hence 64. Only the low
    // two lanes of a are converted.
    const __m128d x = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_cvtepi32_pd(a), o), k), c256);
    return _mm_cvttpd_epi32(x);
  }
  // Weights of the four source pixels on 16-bit lanes: pixels 0, 1 in wl,
  // pixels 2, 3 in wh.
  void Of(__m128i s, __m128i& wl, __m128i& wh) const {
    const __m128i a = _mm_srli_epi32(s, 24);
    // The byte shift brings pixels 2 and 3 down for the second conversion. Weights are at most
    // 256, so each fits 16 bits and can be copied to the upper half of its lane; the unpacks then
    // repeat it over all four channels of its pixel.
    const __m128i w = _mm_unpacklo_epi64(Two(a), Two(_mm_srli_si128(a, 8)));
    const __m128i w2 = _mm_or_si128(w, _mm_slli_epi32(w, 16));
    wl = _mm_unpacklo_epi32(w2, w2);
    wh = _mm_unpackhi_epi32(w2, w2);
  }
};

struct KAlphaMix {
  static constexpr bool kSrc = true, kUnroll = true;
  AlphaWeights weights;
  explicit KAlphaMix(const BlitArgs& a) : weights(a) {}
  __m128i Vec(__m128i s, __m128i d) const {
    __m128i wl, wh;
    weights.Of(s, wl, wh);
    return MixPixels(s, d, wl, wh);
  }
  static uint32_t Px(uint32_t s, uint32_t d, const BlitArgs& a) { return PxAlphaMix(s, d, a); }
};

// Colour mixed by the table's weight; alpha da + (255 - da) sa / 255,
// the division as (x x 0x8081) >> 23, exact for x below 65536. Alpha 0
// keeps D; alpha 255, or a transparent D, copies S.
struct KTrueBlend {
  static constexpr bool kSrc = true, kUnroll = false;
  AlphaWeights weights;
  explicit KTrueBlend(const BlitArgs& a) : weights(a) {}
  static __m128i Half(__m128i s, __m128i d, __m128i dhi, __m128i w) {
    const __m128i mix = Mix16(s, d, dhi, w);
    const __m128i sa = BroadcastAlpha16(s), da = BroadcastAlpha16(d);
    // The product is at most 255 x 255 = 65025, which fits an unsigned lane. The high multiply
    // supplies 16 of the 23 shift bits and the next shift the other 7. With sa = 128 and da = 100:
    // 155 x 128 = 19840, q = 77, new alpha 177.
    const __m128i x = _mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(255), da), sa);
    const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<int16_t>(0x8081))), 7);
    // The arguments run from the highest lane down, so the mask selects lanes 7 and 3, the alphas;
    // the colour lanes keep the mix.
    return Select(_mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0), _mm_add_epi16(da, q), mix);
  }
  __m128i Vec(__m128i s, __m128i d) const {
    __m128i wl, wh;
    weights.Of(s, wl, wh);
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = Half(_mm_unpacklo_epi8(s, z), _mm_unpacklo_epi8(d, z), _mm_unpacklo_epi8(z, d), wl);
    const __m128i hi = Half(_mm_unpackhi_epi8(s, z), _mm_unpackhi_epi8(d, z), _mm_unpackhi_epi8(z, d), wh);
    const __m128i r = _mm_packus_epi16(lo, hi);
    const __m128i sa = _mm_srli_epi32(s, 24), da = _mm_srli_epi32(d, 24);
    const __m128i copy = _mm_or_si128(_mm_cmpeq_epi32(sa, _mm_set1_epi32(255)), _mm_cmpeq_epi32(da, z));
    // Source alpha 0 is tested outermost, so when both pixels are transparent D stays, as in
    // PxTrueBlend.
    return Select(_mm_cmpeq_epi32(sa, z), d, Select(copy, s, r));
  }
  static uint32_t Px(uint32_t s, uint32_t d, const BlitArgs& a) { return PxTrueBlend(s, d, a); }
};

// Copy, sixty-four bytes a step with the destination aligned (measured
// faster here than 32-byte steps and than memcpy per row).
void CopyRow16(uint8_t* dst, const uint8_t* src, int32_t n, const BlitArgs& a) {
  int32_t i = 0;
  const uintptr_t mis = reinterpret_cast<uintptr_t>(dst) & 15;
  if (mis != 0 && (mis & 3) == 0) {
    for (; i < n && i < static_cast<int32_t>((16 - mis) >> 2); ++i) {
      StorePx(dst + 4 * i, PxCopy(LoadPx(src + 4 * i), 0, a));
    }
  }
  for (; i + 16 <= n; i += 16) {
    // All four loads come before the stores, so a block is read whole even when dst equals src.
    const __m128i x0 = Load(src + 4 * i), x1 = Load(src + 4 * i + 16);
    const __m128i x2 = Load(src + 4 * i + 32), x3 = Load(src + 4 * i + 48);
    Store(dst + 4 * i, x0);
    Store(dst + 4 * i + 16, x1);
    Store(dst + 4 * i + 32, x2);
    Store(dst + 4 * i + 48, x3);
  }
  // Up to 15 pixels can be left here, as there is no four-pixel step in between.
  for (; i < n; ++i) StorePx(dst + 4 * i, PxCopy(LoadPx(src + 4 * i), 0, a));
}

}  // namespace

// Entries are found by position and must follow the order of BlitOp; a swapped or missing line
// would silently run another operation's row.
const BlitRowTable kBlitSse2Rows = {
    "sse2",
    {
        CopyRow16,
        Row<KColor>,
        Row<KAlpha>,
        Row<KAdd>,
        Row<KSub>,
        Row<KAbsDiff>,
        Row<KNot>,
        Row<KMin>,
        Row<KMax>,
        Row<KKey>,
        Row<KMix>,
        Row<KHalf>,
        Row<KShiftAlpha>,
        Row<KShiftBlock>,
        ScalarRow<PxTone>,
        ScalarRow<PxToneWB>,
        Row<KBlend255>,
        Row<KBlend256>,
        Row<KTrueBlend>,
        Row<KAlphaMix>,
        Row<KDepth>,
        Row<KDepthMask>,
    },
};

}  // namespace tolvo

#endif  // TOLVO_X86_64
