/*
 * Converts whole rows between a surface's own pixel layout and 32-bit words. PlanFor classifies a
 * format once; ReadSurfaceRow and WriteSurfaceRow then switch on that kind: a straight copy,
 * packed 24-bit, gray, or a general path that assembles bytes and applies the channel plans. The
 * 24-bit path calls through a row set picked by a processor check that is made once and cached.
 * Both row sets must give identical results, since the processor alone decides which one runs.
 */
#include "platform/draw_surface_rows.h"

#include <bit>
#include <cstring>
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace tw::platform {
namespace {

// The mask's set bits must be contiguous, because the width is simply their count: 0xF800 gives
// shift 11 and width 5. A zero mask returns early, since countr_zero would give 32, which is not a
// valid shift for a 32-bit value.
ChannelPlan Channel(uint32_t mask) {
  if (mask == 0) return {};
  return {mask, std::countr_zero(mask), std::popcount(mask)};
}

uint32_t Read3(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16; }

void Write3(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
}

void ReadRgb24Scalar(const uint8_t* in, uint32_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = Read3(in + 3 * i);
}

void WriteRgb24Scalar(const uint32_t* in, uint8_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) Write3(out + 3 * i, in[i]);
}

constexpr Rgb24RowSet kScalarRows{"scalar", ReadRgb24Scalar, WriteRgb24Scalar};

#if defined(__x86_64__)
// Four pixels a shuffle. Loads read 16 bytes for 12, so the loops stop
// where a load would pass the row's end; the rest go pixel by pixel.
__attribute__((target("ssse3"))) void ReadRgb24Ssse3(const uint8_t* in, uint32_t* out,
                                                      size_t n) {
  // An index of -1 makes the shuffle write zero, so the top byte of each word comes out 0, just as
  // Read3 leaves it.
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  size_t i = 0;
  // The fourth load starts at byte 36 and ends at byte 52, so the 48 bytes of 16 pixels are too
  // few. 17 pixels hold 51 bytes, 18 hold 54.
  for (; i + 18 <= n; i += 16) {
    const uint8_t* p = in + 3 * i;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 36));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_shuffle_epi8(a, spread));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_shuffle_epi8(b, spread));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_shuffle_epi8(c, spread));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 12), _mm_shuffle_epi8(d, spread));
  }
  // One load needs 16 bytes: five pixels hold 15, six hold 18.
  for (; i + 6 <= n; i += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_shuffle_epi8(a, spread));
  }
  for (; i < n; ++i) out[i] = Read3(in + 3 * i);
}

// Sixteen pixels a pass, packed into three whole 16-byte stores.
__attribute__((target("ssse3"))) void WriteRgb24Ssse3(const uint32_t* in, uint8_t* out,
                                                       size_t n) {
  // The four -1 entries zero the top of each packed vector, so a shifted neighbour can be ORed
  // into the gap.
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), pack);
    const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4)), pack);
    const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8)), pack);
    const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 12)), pack);
    uint8_t* p = out + 3 * i;
    // Each vector carries 12 useful bytes, and b and c are split between stores: 12 of a with 4 of
    // b, 8 of b with 8 of c, 4 of c with 12 of d. That makes exactly 48 bytes, so nothing after
    // the sixteenth pixel is written.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(a, _mm_slli_si128(b, 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16),
                     _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32),
                     _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
  }
  for (; i < n; ++i) Write3(out + 3 * i, in[i]);
}

constexpr Rgb24RowSet kSsse3Rows{"ssse3", ReadRgb24Ssse3, WriteRgb24Ssse3};

// The shuffle rows use instructions that an older processor cannot execute, so both selectors
// below ask here before handing them out.
bool HasSsse3() {
  static const bool has = [] {
    __builtin_cpu_init();  // may run before the runtime's own constructors
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
}
#endif

}  // namespace

PixelPlan PlanFor(const PixelFormat& f) {
  PixelPlan p;
  // Rounds up to whole bytes: 15 bits take 2.
  p.bytes = (f.bits + 7) / 8;
  const bool rgb888 = f.red == 0xFF0000 && f.green == 0xFF00 && f.blue == 0xFF;
  // The alpha mask is not tested here, so Copy32 carries the top byte through as it is. The 24-bit
  // case does require a zero alpha mask, because its rows drop that byte.
  if (f.bits == 32 && rgb888) {
    p.kind = PixelPlan::Kind::Copy32;
  } else if (f.bits == 8) {
    p.kind = PixelPlan::Kind::Gray8;
  } else if (f.bits == 24 && rgb888 && f.alpha == 0) {
    p.kind = PixelPlan::Kind::Rgb24;
  } else {
    p.kind = PixelPlan::Kind::General;
  }
  p.alpha = Channel(f.alpha);
  p.red = Channel(f.red);
  p.green = Channel(f.green);
  p.blue = Channel(f.blue);
  return p;
}

std::vector<const Rgb24RowSet*> Rgb24RowSets() {
  std::vector<const Rgb24RowSet*> sets{&kScalarRows};
#if defined(__x86_64__)
  if (HasSsse3()) sets.push_back(&kSsse3Rows);
#endif
  return sets;
}

const Rgb24RowSet& ActiveRgb24Rows() {
#if defined(__x86_64__)
  if (HasSsse3()) return kSsse3Rows;
#endif
  return kScalarRows;
}

void ReadSurfaceRow(const PixelPlan& p, const uint8_t* in, uint32_t* out, size_t n) {
  switch (p.kind) {
    case PixelPlan::Kind::Copy32:
      std::memcpy(out, in, n * 4);
      return;
    case PixelPlan::Kind::Rgb24:
      ActiveRgb24Rows().read(in, out, n);
      return;
    case PixelPlan::Kind::Gray8:
      // The multiplication repeats the byte in all three colours: 0x7F becomes 0x7F7F7F.
      for (size_t i = 0; i < n; ++i) out[i] = uint32_t{in[i]} * 0x010101u;
      return;
    case PixelPlan::Kind::General:
      break;
  }
  for (size_t i = 0; i < n; ++i) {
    uint32_t v = 0;
    // Bytes are joined lowest first. With a 16-bit plan whose red mask is 0xF800, bytes 00 F8 give
    // 0xF800, a red field of 31, and the word 0x00F80000.
    for (int b = 0; b < p.bytes; ++b) v |= uint32_t{in[i * p.bytes + b]} << (8 * b);
    out[i] = PlanToArgb(v, p);
  }
}

void WriteSurfaceRow(const PixelPlan& p, const uint32_t* in, uint8_t* out, size_t n) {
  switch (p.kind) {
    case PixelPlan::Kind::Copy32:
      std::memcpy(out, in, n * 4);
      return;
    case PixelPlan::Kind::Rgb24:
      ActiveRgb24Rows().write(in, out, n);
      return;
    case PixelPlan::Kind::Gray8:
      // Keeps the low byte, which is blue, and computes no brightness: 0x123456 is stored as 0x56.
      // Only gray pixels survive a round trip.
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(in[i]);
      return;
    case PixelPlan::Kind::General:
      break;
  }
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = PlanFromArgb(in[i], p);
    for (int b = 0; b < p.bytes; ++b) out[i * p.bytes + b] = static_cast<uint8_t>(v >> (8 * b));
  }
}

}  // namespace tw::platform
