// Pixel-format conversions: bottom-up bitmap rows into a BBI, surface
// spans to and from 32 bits, fade and saturation writers, and the 2 x 2
// colour cuts.
#include <cmath>

#include "convert_p.h"
#include "cpu_p.h"

namespace tolvo {
namespace {

// Bitmap blits go through BottomUp, which pairs each BBI row with its source row and runs a small
// per-row lambda. Span exports either call a row of the ConvertRows table that ActiveConvertRows
// returns or loop over pixels by format code. The table choice is made once and kept, but a forced
// table overrides it at each call. Functions taking a Dst return 1 when it cannot be read, while
// span functions return 0 even when they write nothing for an unknown format or a count of zero or
// less.
template <uint16_t (*Pack)(uint32_t)>
void Row16(uint8_t* out, const uint8_t* src, int32_t n) {
  for (int32_t i = 0; i < n; ++i) StoreU16(out + 2 * i, Pack(LoadU32(src + 4 * i)));
}

void Row888(uint8_t* out, const uint8_t* src, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const uint32_t p0 = LoadU32(src + 4 * i), p1 = LoadU32(src + 4 * i + 4);
    const uint32_t p2 = LoadU32(src + 4 * i + 8), p3 = LoadU32(src + 4 * i + 12);
    // Four pixels become three words: this one holds the three low bytes of p0 and the lowest byte
    // of p1. All four are loaded before the first store, so packing in place does not overwrite
    // unread pixels.
    StoreU32(out + 3 * i, (p0 & 0x00FFFFFFu) | (p1 << 24));
    StoreU32(out + 3 * i + 4, ((p1 >> 8) & 0xFFFFu) | (p2 << 16));
    StoreU32(out + 3 * i + 8, ((p2 >> 16) & 0xFFu) | (p3 << 8));
  }
  for (; i < n; ++i) {
    const uint32_t p = LoadU32(src + 4 * i);
    out[3 * i] = static_cast<uint8_t>(p);
    out[3 * i + 1] = static_cast<uint8_t>(p >> 8);
    out[3 * i + 2] = static_cast<uint8_t>(p >> 16);
  }
}

void RowFrom24(uint32_t* out, const uint8_t* src, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    out[i] = uint32_t{src[3 * i]} | uint32_t{src[3 * i + 1]} << 8 | uint32_t{src[3 * i + 2]} << 16;
  }
}

// Packs one pixel by format code into out; false for a code not listed.
bool PackPixel(int32_t code, uint32_t p, uint8_t* out, int32_t i) {
  switch (code) {
    case 555: StoreU16(out + 2 * i, Pack555(p)); return true;
    case 565: StoreU16(out + 2 * i, Pack565(p)); return true;
    case 1555: StoreU16(out + 2 * i, Pack1555(p)); return true;
    case 4444: StoreU16(out + 2 * i, Pack4444(p)); return true;
    case 888:
      out[3 * i] = static_cast<uint8_t>(p);
      out[3 * i + 1] = static_cast<uint8_t>(p >> 8);
      out[3 * i + 2] = static_cast<uint8_t>(p >> 16);
      return true;
    case 8888: StoreU32(out + 4 * i, p); return true;
    default: return false;
  }
}

// Must list the same codes as PackPixel. BBIBltToBBIGet also relies on it, as its default case
// stands for 8888.
bool KnownCode(int32_t code) {
  return code == 555 || code == 565 || code == 1555 || code == 4444 || code == 888 || code == 8888;
}

// Fade weight: the clamped factor times 256, truncated.
uint32_t FadeWeight(float reality) {
  // A clamped factor of 0.5 gives 128, and 0.999 gives 255 because the cast drops the fraction.
  return static_cast<uint32_t>(ClampWeight(reality) * 256.0f);
}

// Walks the BBI rows from the top, each with its source row from the
// bottom of the bitmap upward.
template <class F>
int32_t BottomUp(void* Dst, const void* bits, int32_t pitch, F row) {
  Bbi d;
  if (!ReadBbi(Dst, d) || bits == nullptr) return 1;
  const auto* base = static_cast<const uint8_t*>(bits);
  for (int32_t y = 0; y < d.height; ++y) {
    // With height 3 and pitch 8, row 0 reads at offset 16 and row 2 at offset 0. The cast comes
    // before the multiply so that the product is formed at pointer width.
    const intptr_t from = static_cast<intptr_t>(d.height - 1 - y) * pitch;
    row(d.Row(y), base + from, d.width);
  }
  return 0;
}

// In-place cut with the mask of each 2 x 2 position.
int32_t ColorCut(void* Dst, const uint32_t masks[4]) {
  Bbi d;
  // An empty surface counts as failure here, whereas BottomUp returns 0 for one.
  if (!ReadBbi(Dst, d) || d.width == 0 || d.height == 0) return 1;
  for (int32_t y = 0; y < d.height; ++y) {
    uint32_t* r = d.Row(y);
    // Row parity picks the pair of masks, column parity the mask within it.
    const uint32_t me = masks[(y & 1) * 2], mo = masks[(y & 1) * 2 + 1];
    int32_t x = 0;
    for (; x + 2 <= d.width; x += 2) {
      // Bits under the mask move up one and are ORed into the bits left alone: byte 0x17 with mask
      // 0x0F gives 0x10 | 0x0E = 0x1E. Masks must leave the top bit of each byte clear, or the
      // shift would carry into the next channel.
      r[x] = (r[x] & ~me) | ((r[x] & me) << 1);
      r[x + 1] = (r[x + 1] & ~mo) | ((r[x + 1] & mo) << 1);
    }
    // With an odd width the last column has an even x, so it takes the even mask.
    if (x < d.width) r[x] = (r[x] & ~me) | ((r[x] & me) << 1);
  }
  return 0;
}

// Null means the processor's choice. The table is not copied, so it must outlive its use here.
const ConvertRows* g_forced_rows = nullptr;

}  // namespace

// Entries are positional, with 565 before 555; the 16-bit rows share a signature, so a swap would
// still compile.
const ConvertRows kConvertScalarRows = {Row16<Pack565>, Row16<Pack555>, Row16<Pack1555>,
                                        Row16<Pack4444>, Row888, RowFrom24, "scalar"};

const ConvertRows* ConvertAvx2Rows() {
#if TOLVO_X86_64
  static const ConvertRows* const rows = []() -> const ConvertRows* {
    if (CpuSimd() < Simd::kAvx2) return nullptr;
    static ConvertRows merged;
    const ConvertRows& a = kConvertAvx2Rows;
    const ConvertRows& s = kConvertSse2Rows;
    // The merged table keeps the AVX2 name even where a row comes from SSE2.
    merged = {a.to565 ? a.to565 : s.to565,    a.to555 ? a.to555 : s.to555,
              a.to1555 ? a.to1555 : s.to1555, a.to4444 ? a.to4444 : s.to4444,
              a.to888 ? a.to888 : s.to888,    a.from24 ? a.from24 : s.from24,
              a.name};
    return &merged;
  }();
  return rows;
#else
  return nullptr;
#endif
}

const ConvertRows& ActiveConvertRows() {
  // Tested before the cached choice, so forcing a table works even after the first conversion.
  if (g_forced_rows != nullptr) return *g_forced_rows;
#if TOLVO_X86_64
  static const ConvertRows* const rows =
      ConvertAvx2Rows() != nullptr ? ConvertAvx2Rows()
      : CpuSimd() >= Simd::kSse2   ? &kConvertSse2Rows
                                   : &kConvertScalarRows;
  return *rows;
#else
  return kConvertScalarRows;
#endif
}

void SetActiveConvertRows(const ConvertRows* rows) { g_forced_rows = rows; }

}  // namespace tolvo

using namespace tolvo;

extern "C" {

TOLVO_API int32_t BBIBltTo32from1(void* Dst, const void* bits, const uint32_t* palette,
                                  int32_t pitch) {
  if (palette == nullptr) return 1;
  return BottomUp(Dst, bits, pitch, [palette](uint32_t* out, const uint8_t* src, int32_t n) {
    // The leftmost pixel is the top bit: pixel 9 reads bit 6 of src[1].
    for (int32_t i = 0; i < n; ++i) out[i] = palette[(src[i >> 3] >> (7 - (i & 7))) & 1];
  });
}

TOLVO_API int32_t BBIBltTo32from8(void* Dst, const void* indices, const uint32_t* palette,
                                  int32_t pitch) {
  if (palette == nullptr) return 1;
  return BottomUp(Dst, indices, pitch, [palette](uint32_t* out, const uint8_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i) out[i] = palette[src[i]];
  });
}

TOLVO_API int32_t BBIBltTo32from24(void* Dst, const void* bytes, int32_t pitch) {
  // Fetched once, so all rows of one call use the same table.
  const ConvertRows& rows = ActiveConvertRows();
  return BottomUp(Dst, bytes, pitch,
                  [&rows](uint32_t* out, const uint8_t* src, int32_t n) { rows.from24(out, src, n); });
}

TOLVO_API int32_t BBIBltTo32from32(void* Dst, const void* words, int32_t pitch) {
  return BottomUp(Dst, words, pitch, [](uint32_t* out, const uint8_t* src, int32_t n) {
    std::memcpy(out, src, static_cast<size_t>(n) * 4);
  });
}

TOLVO_API int32_t BBIBltToBBIGet(void* out, const void* src, int32_t count, int32_t format) {
  auto* o = static_cast<uint8_t*>(out);
  const auto* s = static_cast<const uint8_t*>(src);
  // Output pixels are wider than 16-bit and 24-bit input and are written front to back, so out
  // must not start at src for those formats.
  if (count <= 0 || !KnownCode(format)) return 0;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t p;
    switch (format) {
      case 555: p = Expand555(LoadU16(s + 2 * i)); break;
      case 565: p = Expand565(LoadU16(s + 2 * i)); break;
      case 1555: p = Expand1555(LoadU16(s + 2 * i)); break;
      case 4444: p = Expand4444(LoadU16(s + 2 * i)); break;
      case 888: p = uint32_t{s[3 * i]} | uint32_t{s[3 * i + 1]} << 8 | uint32_t{s[3 * i + 2]} << 16; break;
      default: p = LoadU32(s + 4 * i); break;
    }
    StoreU32(o + 4 * i, p);
  }
  return 0;
}

// The top byte keeps its high four bits too: 0xF0A0B0C0 becomes 0xFABC.
TOLVO_API int32_t BBIBltTo16As444(void* out, const void* src, int32_t count) {
  if (count > 0) ActiveConvertRows().to4444(static_cast<uint8_t*>(out), static_cast<const uint8_t*>(src), count);
  return 0;
}

TOLVO_API int32_t BBIBltTo16As565(void* out, const void* src, int32_t count) {
  if (count > 0) ActiveConvertRows().to565(static_cast<uint8_t*>(out), static_cast<const uint8_t*>(src), count);
  return 0;
}

TOLVO_API int32_t BBIBltTo16As555(void* out, const void* src, int32_t count) {
  if (count > 0) ActiveConvertRows().to555(static_cast<uint8_t*>(out), static_cast<const uint8_t*>(src), count);
  return 0;
}

TOLVO_API int32_t BBIBltTo16As1555(void* out, const void* src, int32_t count) {
  if (count > 0) ActiveConvertRows().to1555(static_cast<uint8_t*>(out), static_cast<const uint8_t*>(src), count);
  return 0;
}

TOLVO_API int32_t BBIBltTo24As888(void* out, const void* src, int32_t count) {
  if (count > 0) ActiveConvertRows().to888(static_cast<uint8_t*>(out), static_cast<const uint8_t*>(src), count);
  return 0;
}

TOLVO_API int32_t BBIBltTo8AsGray(void* out, const void* src, int32_t count) {
  auto* o = static_cast<uint8_t*>(out);
  const auto* s = static_cast<const uint8_t*>(src);
  // Takes the lowest byte without weighting the channels, so the result is a true grey only where
  // they are equal.
  for (int32_t i = 0; i < count; ++i) o[i] = s[4 * i];
  return 0;
}

TOLVO_API int32_t BBIBltTo1(void* out, const void* src, int32_t count) {
  auto* o = static_cast<uint8_t*>(out);
  const auto* s = static_cast<const uint8_t*>(src);
  uint32_t acc = 0;
  int32_t i = 0;
  for (; i < count; ++i) {
    // A low byte of 128 or more gives a 1 bit.
    acc = (acc << 1) | (s[4 * i] >> 7);
    if ((i & 7) == 7) o[i >> 3] = static_cast<uint8_t>(acc), acc = 0;
  }
  // Left-aligns the remainder: 10 pixels leave two bits, shifted by 6 into the top of o[1]. The
  // count > 0 test matters because a negative count can also have low bits set.
  if ((count & 7) != 0 && count > 0) o[count >> 3] = static_cast<uint8_t>(acc << (8 - (count & 7)));
  return 0;
}

TOLVO_API int32_t BBIBltToX(void* out, const void* src, int32_t count, int32_t format,
                            uint32_t color, float Reality) {
  if (count <= 0 || !KnownCode(format)) return 0;
  auto* o = static_cast<uint8_t*>(out);
  const auto* s = static_cast<const uint8_t*>(src);
  const uint32_t w = FadeWeight(Reality);
  for (int32_t i = 0; i < count; ++i) PackPixel(format, MixPixel(LoadU32(s + 4 * i), color, w), o, i);
  return 0;
}

TOLVO_API int32_t BBIBltToF(void* out, const void* src, int32_t count, int32_t format,
                            uint32_t color, float Reality, float Vivit, int32_t flag,
                            const uint8_t* table) {
  if (count <= 0 || !KnownCode(format)) return 0;
  auto* o = static_cast<uint8_t*>(out);
  const auto* s = static_cast<const uint8_t*>(src);
  const uint32_t w = FadeWeight(Reality);
  float v = Vivit;
  // The negated comparison also turns NaN into 0.
  if (!(v >= 0.0f)) v = 0.0f;
  if (v > 256.0f) v = 256.0f;
  const bool saturate = v != 1.0f;
  const int32_t t = static_cast<int32_t>(v * 1024.0f);
  // Saturation in 1/1024 units: each channel keeps t and gains k times the channel sum. For v =
  // 0.5, t is 512 and k is 170, so r, g, b of 200, 100, 0 get grey 49 and become 149, 99, 49.
  const int32_t k = (1024 - t) / 3;
  const bool use_table = flag != 0 && table != nullptr;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t p = LoadU32(s + 4 * i);
    int32_t b = static_cast<int32_t>(p & 0xFF), g = static_cast<int32_t>((p >> 8) & 0xFF),
            r = static_cast<int32_t>((p >> 16) & 0xFF);
    if (saturate) {
      const int32_t grey = ((r + g + b) * k) >> 10;
      // Above v = 1, k is negative and sums can leave the byte range, so they are clamped before
      // they index the table.
      b = static_cast<int32_t>(ClampByte(((b * t) >> 10) + grey));
      g = static_cast<int32_t>(ClampByte(((g * t) >> 10) + grey));
      r = static_cast<int32_t>(ClampByte(((r * t) >> 10) + grey));
    }
    // The table holds 768 bytes: 256 for b, then g, then r.
    if (use_table) b = table[b], g = table[256 + g], r = table[512 + r];
    p = (p & 0xFF000000u) | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
        static_cast<uint32_t>(b);
    PackPixel(format, MixPixel(p, color, w), o, i);
  }
  return 0;
}

TOLVO_API int32_t BBIColorCutDown1555(void* Dst) {
  // Spreads rounding over each 2 x 2 block before a cut to five bits: byte 0x07 becomes 0x0E at
  // two positions and 0x06 at the other two, so half of them reach the lowest kept bit, 0x08. The
  // top byte is left unchanged.
  static const uint32_t masks[4] = {0x000F0F0Fu, 0x00030303u, 0x00010101u, 0x00070707u};
  return ColorCut(Dst, masks);
}

TOLVO_API int32_t BBIColorCutDown4444(void* Dst) {
  // One bit wider than the 1555 masks, for four-bit channels, and the top byte is included.
  static const uint32_t masks[4] = {0x1F1F1F1Fu, 0x07070707u, 0x03030303u, 0x0F0F0F0Fu};
  return ColorCut(Dst, masks);
}

}  // extern "C"
