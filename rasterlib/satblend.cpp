// Saturating row and span blends: per byte (alpha included) adds and
// subtracts of the source, of its inverse and of level-weighted terms.
// Rows are updated in place; spans are written from two inputs.
#include "surface_p.h"

namespace tolvo {
namespace {

// Each blend rule ends in this clamp, so a result fits one byte and can be shifted into place
// without spilling into its neighbour: -20 gives 0 and 300 gives 255.
inline uint32_t Sat(int32_t v) { return v < 0 ? 0u : (v > 255 ? 255u : static_cast<uint32_t>(v)); }

// New destination byte from d, s and the byte's level l (0..255).
using RowRule = uint32_t (*)(int32_t d, int32_t s, int32_t l);

uint32_t RuleSub(int32_t d, int32_t s, int32_t) { return Sat(d - s); }
uint32_t RuleAdd(int32_t d, int32_t s, int32_t) { return Sat(d + s); }
// 255 - s is the inverted source byte, so a bright source takes away little: d = 200 and s = 100
// give 200 - 155 = 45.
uint32_t RuleXorSub(int32_t d, int32_t s, int32_t) { return Sat(d - (255 - s)); }
uint32_t RuleXorAdd(int32_t d, int32_t s, int32_t) { return Sat(d + (255 - s)); }
// The level-weighted source term sat(s - (255 - l)).
inline int32_t Term(int32_t s, int32_t l) { return static_cast<int32_t>(Sat(s - (255 - l))); }
// Level 255 leaves the source term at s and level 0 brings it to 0, which keeps d. With d = 150, s
// = 200 and l = 200 the term is 200 - 55 = 145 and the result 5.
uint32_t RuleBrendSub(int32_t d, int32_t s, int32_t l) { return Sat(d - Term(s, l)); }
uint32_t RuleBrendAdd(int32_t d, int32_t s, int32_t l) { return Sat(d + Term(s, l)); }
// The source is inverted before the level is applied, not after: s = 50 and l = 200 give a term of
// 205 - 55 = 150.
uint32_t RuleBrendXorSub(int32_t d, int32_t s, int32_t l) { return Sat(d - Term(255 - s, l)); }
uint32_t RuleBrendXorAdd(int32_t d, int32_t s, int32_t l) { return Sat(d + Term(255 - s, l)); }
// Here the level lowers the destination instead of the source. Level 255 is a plain d - s, while
// level 0 gives 0 whatever the inputs are.
uint32_t RuleBrendAltSub(int32_t d, int32_t s, int32_t l) {
  return Sat(static_cast<int32_t>(Sat(d - (255 - l))) - s);
}
// The complement of the level is added to the source, so a lower level brightens: s = 100, l = 200
// and d = 50 give 155 + 50 = 205, and level 0 gives 255.
uint32_t RuleBrendAltAdd(int32_t d, int32_t s, int32_t l) {
  return Sat(static_cast<int32_t>(Sat(s + (255 - l))) + d);
}

inline uint32_t Byte(uint32_t v, int k) { return (v >> (8 * k)) & 0xFFu; }

// The level is four packed bytes and byte k weighs only byte k of the pixel. With 0x00FFFFFF in
// RuleBrendAdd the top byte's term is 0, so the destination keeps its top byte. The rule is a
// template argument, which lets the compiler inline it into the loop.
template <RowRule rule>
inline uint32_t Pixel(uint32_t d, uint32_t s, uint32_t level) {
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) {
    r |= rule(static_cast<int32_t>(Byte(d, k)), static_cast<int32_t>(Byte(s, k)),
              static_cast<int32_t>(Byte(level, k)))
         << (8 * k);
  }
  return r;
}

// The destination is both an input and the output, so running the same blend twice applies it
// twice. A width or height of zero or less touches no pixel and still returns 1.
template <RowRule rule>
int32_t Rows(void* dst, const void* src, int32_t dpitch, int32_t spitch, int32_t width,
             int32_t height, uint32_t level) {
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* d = SurfRow(dst, dpitch, static_cast<uint64_t>(y));
    const uint8_t* s = SurfRow(src, spitch, static_cast<uint64_t>(y));
    for (int32_t x = 0; x < width; ++x) {
      // The index is widened before the multiplication by four, since a 32-bit product would
      // overflow from x = 536870912 on.
      Put32(d + 4 * static_cast<intptr_t>(x),
            Pixel<rule>(Get32(d + 4 * static_cast<intptr_t>(x)), Get32(s + 4 * static_cast<intptr_t>(x)), level));
    }
  }
  return 1;
}

// Output byte from the inputs a, b and the level byte l.
using SpanRule = uint32_t (*)(int32_t a, int32_t b, int32_t l);

uint32_t SpanSub(int32_t a, int32_t b, int32_t l) { return Sat(a - Term(b, l)); }
uint32_t SpanAdd(int32_t a, int32_t b, int32_t l) { return Sat(a + Term(b, l)); }
// The span form adds the level itself to b, not its complement, so here level 0 is the plain a - b
// and level 255 gives 0. With a = 200, b = 50 and l = 30 the result is 120.
uint32_t SpanAltSub(int32_t a, int32_t b, int32_t l) {
  return Sat(a - static_cast<int32_t>(Sat(b + l)));
}
// Level 0 is the plain saturated sum and a higher level brightens, the reverse of RuleBrendAltAdd.
uint32_t SpanAltAdd(int32_t a, int32_t b, int32_t l) {
  return Sat(static_cast<int32_t>(Sat(a + l)) + b);
}

// Both input pixels are read before the output pixel is written, and step i touches only pixel i,
// so out may be the same pointer as a or b. A count of zero or less writes nothing and still
// returns 1.
template <SpanRule rule>
int32_t Span(void* out, const void* a, const void* b, uint32_t level, int32_t count) {
  auto* o = static_cast<uint8_t*>(out);
  const auto* pa = static_cast<const uint8_t*>(a);
  const auto* pb = static_cast<const uint8_t*>(b);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t x = Get32(pa + 4 * static_cast<intptr_t>(i));
    const uint32_t y = Get32(pb + 4 * static_cast<intptr_t>(i));
    uint32_t r = 0;
    for (int k = 0; k < 4; ++k) {
      r |= rule(static_cast<int32_t>(Byte(x, k)), static_cast<int32_t>(Byte(y, k)),
                static_cast<int32_t>(Byte(level, k)))
           << (8 * k);
    }
    Put32(o + 4 * static_cast<intptr_t>(i), r);
  }
  return 1;
}

}  // namespace
}  // namespace tolvo

using namespace tolvo;

extern "C" {

// The four exports without a level pass 0, which has no effect because their rules ignore that
// argument.
TOLVO_API int32_t UsdXORSUB(void* dst, const void* src, int32_t dpitch, int32_t spitch,
                            int32_t width, int32_t height) {
  return Rows<RuleXorSub>(dst, src, dpitch, spitch, width, height, 0);
}
TOLVO_API int32_t UsdSUB(void* dst, const void* src, int32_t dpitch, int32_t spitch, int32_t width,
                         int32_t height) {
  return Rows<RuleSub>(dst, src, dpitch, spitch, width, height, 0);
}
TOLVO_API int32_t UsdXORADD(void* dst, const void* src, int32_t dpitch, int32_t spitch,
                            int32_t width, int32_t height) {
  return Rows<RuleXorAdd>(dst, src, dpitch, spitch, width, height, 0);
}
TOLVO_API int32_t UsdADD(void* dst, const void* src, int32_t dpitch, int32_t spitch, int32_t width,
                         int32_t height) {
  return Rows<RuleAdd>(dst, src, dpitch, spitch, width, height, 0);
}
TOLVO_API int32_t UsdBrendXORSUB(void* dst, const void* src, int32_t dpitch, int32_t spitch,
                                 int32_t width, int32_t height, uint32_t level) {
  return Rows<RuleBrendXorSub>(dst, src, dpitch, spitch, width, height, level);
}
TOLVO_API int32_t UsdBrendSUB(void* dst, const void* src, int32_t dpitch, int32_t spitch,
                              int32_t width, int32_t height, uint32_t level) {
  return Rows<RuleBrendSub>(dst, src, dpitch, spitch, width, height, level);
}
TOLVO_API int32_t UsdBrendXORADD(void* dst, const void* src, int32_t dpitch, int32_t spitch,
                                 int32_t width, int32_t height, uint32_t level) {
  return Rows<RuleBrendXorAdd>(dst, src, dpitch, spitch, width, height, level);
}
TOLVO_API int32_t UsdBrendADD(void* dst, const void* src, int32_t dpitch, int32_t spitch,
                              int32_t width, int32_t height, uint32_t level) {
  return Rows<RuleBrendAdd>(dst, src, dpitch, spitch, width, height, level);
}
// In both ALT row exports a level of 0xFFFFFFFF gives the unweighted blend.
TOLVO_API int32_t UsdBrendALTSUB(void* dst, const void* src, int32_t dpitch, int32_t spitch,
                                 int32_t width, int32_t height, uint32_t level) {
  return Rows<RuleBrendAltSub>(dst, src, dpitch, spitch, width, height, level);
}
TOLVO_API int32_t UsdBrendALTADD(void* dst, const void* src, int32_t dpitch, int32_t spitch,
                                 int32_t width, int32_t height, uint32_t level) {
  return Rows<RuleBrendAltAdd>(dst, src, dpitch, spitch, width, height, level);
}

TOLVO_API int32_t RastaRizeBrendSUB(void* out, const void* a, const void* b, uint32_t level,
                                    int32_t count) {
  return Span<SpanSub>(out, a, b, level, count);
}
TOLVO_API int32_t RastaRizeBrendADD(void* out, const void* a, const void* b, uint32_t level,
                                    int32_t count) {
  return Span<SpanAdd>(out, a, b, level, count);
}
// In both ALT span exports the unweighted blend is at level 0, unlike the two span exports above,
// where it is at 0xFFFFFFFF.
TOLVO_API int32_t RastaRizeBrendALTSUB(void* out, const void* a, const void* b, uint32_t level,
                                       int32_t count) {
  return Span<SpanAltSub>(out, a, b, level, count);
}
TOLVO_API int32_t RastaRizeBrendALTADD(void* out, const void* a, const void* b, uint32_t level,
                                       int32_t count) {
  return Span<SpanAltAdd>(out, a, b, level, count);
}

}  // extern "C"
