// Pixel-format conversions: the worked cases, every 16-bit value through
// the expansion, and seeded spans of every width and misalignment through
// each row table against plain references, with guard bytes after the
// output.
#include "convert_p.h"
#include "cpu_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "support/block_fixture.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace tolvo {
namespace {

using tw::test::TestBlock;

// Writes fills the whole output buffer with this value before a call, so a byte changed before or
// after the wanted span shows up as a mismatch.
constexpr uint8_t kGuardByte = 0xC3;
// The codes taken as known by the tests that loop over formats. 16 and 24 are left out on purpose:
// other tests pass them as unknown codes.
const int32_t kCodes[] = {555, 565, 1555, 4444, 888, 8888};

// Byte 0 is the lowest byte. Pixels hold blue, green, red and alpha in bytes 0 to 3, so k = 3
// reads alpha.
uint32_t ByteOf(uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }

// ---- References from the field tables ----

uint32_t RefExpand(int32_t code, const uint8_t* s) {
  // The word is built byte by byte, low byte first, so s may sit at any alignment. This runs
  // before the switch, so even the 888 and 8888 cases need two readable bytes.
  const uint32_t v = uint32_t{s[0]} | uint32_t{s[1]} << 8;
  uint32_t b = 0, g = 0, r = 0, a = 0;
  switch (code) {
    // The freed low bits stay zero; they are not filled from the high bits. A full five-bit field
    // gives 31 << 3 = 248, not 255.
    case 555: b = (v & 31) << 3, g = ((v >> 5) & 31) << 3, r = ((v >> 10) & 31) << 3; break;
    case 565: b = (v & 31) << 3, g = ((v >> 5) & 63) << 2, r = ((v >> 11) & 31) << 3; break;
    case 1555:
      // A set top bit becomes alpha 128, not 255, so the word 0x8000 expands to 0x80000000.
      b = (v & 31) << 3, g = ((v >> 5) & 31) << 3, r = ((v >> 10) & 31) << 3, a = (v & 0x8000) ? 128 : 0;
      break;
    case 4444: b = (v & 15) << 4, g = ((v >> 4) & 15) << 4, r = ((v >> 8) & 15) << 4, a = (v >> 12) << 4; break;
    case 888: b = s[0], g = s[1], r = s[2]; break;
    default: return uint32_t{s[0]} | uint32_t{s[1]} << 8 | uint32_t{s[2]} << 16 | uint32_t{s[3]} << 24;
  }
  return a << 24 | r << 16 | g << 8 | b;
}

// Output bytes of one pixel packed by code.
std::vector<uint8_t> RefPack(int32_t code, uint32_t p) {
  // Packing drops low bits without rounding. For 1555 the alpha bit is a >> 7, so alpha 128 sets
  // it and 127 does not.
  const uint32_t b = ByteOf(p, 0), g = ByteOf(p, 1), r = ByteOf(p, 2), a = ByteOf(p, 3);
  uint32_t v = 0;
  switch (code) {
    case 555: v = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3; break;
    case 565: v = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3; break;
    case 1555: v = (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3; break;
    case 4444: v = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4; break;
    case 888: return {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
    case 8888: return {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), static_cast<uint8_t>(a)};
    // An unknown code packs to no bytes, which matches writers that must leave the output alone.
    default: return {};
  }
  // Two-byte formats are stored low byte first, the order in which RefExpand reads them back.
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

// Valid for the listed codes only: any code other than 888 and 8888 counts as two bytes.
int32_t BytesPer(int32_t code) { return code == 888 ? 3 : (code == 8888 ? 4 : 2); }

// Blends pixel p towards colour c, alpha included, with an integer weight out of 256.
uint32_t RefFade(uint32_t p, uint32_t c, float reality) {
  float f = reality;
  // The test is negated so that NaN, which fails every comparison, lands on 0 together with the
  // negative values.
  if (!(f >= 0)) f = 0;
  if (f > 1) f = 1;
  // The weight runs from 0 to 256, not 255, so 1.0 returns the pixel exactly: x * 256 >> 8 is x.
  // The fraction is cut off, so 0.999 gives 255.
  const uint32_t w = static_cast<uint32_t>(f * 256.0f);
  uint32_t out = 0;
  // The two weights add up to 256, so a blended byte is at most 255 and cannot spill into its
  // neighbour. Bytes 0x10 and 0xF0 at weight 128 give (2048 + 30720) >> 8 = 0x80.
  for (int k = 0; k < 4; ++k) out |= ((ByteOf(p, k) * w + ByteOf(c, k) * (256 - w)) >> 8) << (8 * k);
  return out;
}

// Scales the colour around its grey level in fixed point with 10 fraction bits, then applies the
// optional lookup table. Alpha passes through unchanged.
uint32_t RefSaturate(uint32_t p, float vivit, const uint8_t* table) {
  int64_t c[3] = {ByteOf(p, 0), ByteOf(p, 1), ByteOf(p, 2)};
  float s = vivit;
  if (std::isnan(s) || s < 0) s = 0;
  if (s > 256) s = 256;
  if (s != 1.0f) {
    const int64_t t = static_cast<int64_t>(std::trunc(s * 1024.0f));
    // This is the share of the channel sum that offsets the scaling. Division truncates toward
    // zero: saturation 2 gives t = 2048 and k = -1024 / 3 = -341.
    const int64_t k = (1024 - t) / 3;
    const int64_t sum = c[0] + c[1] + c[2];
    // Rounds down for negative values too, as an arithmetic right shift by 10 does. A sum of 255
    // times k = -341 is -86955, which becomes -85; truncation would give -84.
    auto floor_shift = [](int64_t v) { return static_cast<int64_t>(std::floor(static_cast<double>(v) / 1024.0)); };
    // The two terms are floored separately before they are added; flooring their sum could differ
    // by one. Pure red at saturation 2 gives 510 - 85 = 425 for red, clamped to 255, and 0 - 85
    // for the others, clamped to 0.
    for (auto& ch : c) ch = std::clamp<int64_t>(floor_shift(ch * t) + floor_shift(sum * k), 0, 255);
  }
  if (table != nullptr) {
    // The table holds 256 entries for blue, then green, then red. The lookup comes after the
    // clamp, which keeps the index within its own section even at high saturation.
    for (int i = 0; i < 3; ++i) c[i] = table[256 * i + c[i]];
  }
  return (p & 0xFF000000u) | static_cast<uint32_t>(c[2] << 16 | c[1] << 8 | c[0]);
}

// A 32-bit span of n random pixels at byte offset `off` of a buffer.
std::vector<uint8_t> RandomSpan(std::mt19937& rng, int32_t n, int32_t off) {
  std::vector<uint8_t> s(static_cast<size_t>(off + 4 * n));
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = tw::test::BiasedPixel(rng);
    // Copied with memcpy because the offset may leave the pixel off a four-byte boundary.
    std::memcpy(s.data() + off + 4 * i, &p, 4);
  }
  return s;
}
uint32_t PixelAt(const std::vector<uint8_t>& s, int32_t off, int32_t i) {
  uint32_t p;
  std::memcpy(&p, s.data() + off + 4 * i, 4);
  return p;
}

// Runs `write` into an output buffer at byte offset `off` with guard bytes
// after it, and checks it against `want` (placed at the same offset).
::testing::AssertionResult Writes(const std::vector<uint8_t>& want, int32_t off,
                                  const std::function<void(uint8_t*)>& write) {
  // The bytes before the offset hold the guard value as well, so writes just ahead of the span are
  // caught. An empty want turns the whole check into "nothing was written".
  std::vector<uint8_t> out(static_cast<size_t>(off) + want.size() + 32, kGuardByte);
  write(out.data() + off);
  for (size_t i = 0; i < out.size(); ++i) {
    const bool in = i >= static_cast<size_t>(off) && i < off + want.size();
    const uint8_t w = in ? want[i - off] : kGuardByte;
    if (out[i] != w) {
      return ::testing::AssertionFailure() << (in ? "byte " : "guard byte ") << i - off << " is "
                                           << int{out[i]} << ", want " << int{w};
    }
  }
  return ::testing::AssertionSuccess();
}

// Makes one row table active for the enclosing block. The destructor also runs when a failed
// ASSERT returns early, so a table does not leak into later tests. It sets null instead of the
// earlier table, so scopes must not be nested.
class RowTableScope {
 public:
  explicit RowTableScope(const ConvertRows* t) { SetActiveConvertRows(t); }
  ~RowTableScope() { SetActiveConvertRows(nullptr); }
};

std::vector<const ConvertRows*> Tables() {
  std::vector<const ConvertRows*> t{&kConvertScalarRows};
#if TOLVO_X86_64
  t.push_back(&kConvertSse2Rows);
  // The AVX2 table is tested only where its getter returns one; a null result leaves the scalar
  // and SSE2 tables.
  if (ConvertAvx2Rows() != nullptr) t.push_back(ConvertAvx2Rows());
#endif
  return t;
}

// ---- Worked cases ----

TEST(Convert, WorkedCases) {
  auto expand = [](int32_t code, std::vector<uint8_t> src) {
    // The start value is a marker: if the call writes nothing, it comes back unchanged. The return
    // value is expected to be 0 even for an unlisted code.
    uint32_t out = 0xDEADBEEF;
    EXPECT_EQ(BBIBltToBBIGet(&out, src.data(), 1, code), 0);
    return out;
  };
  EXPECT_EQ(expand(565, {0xFF, 0xFF}), 0x00F8FCF8u);
  EXPECT_EQ(expand(1555, {0x00, 0x80}), 0x80000000u);
  EXPECT_EQ(expand(4444, {0x0F, 0xF0}), 0xF00000F0u);
  EXPECT_EQ(expand(16, {0x0F, 0xF0}), 0xDEADBEEFu);  // a code not listed writes nothing

  uint16_t v = 0;
  // The alphas 0x80 and 0x7F lie on either side of the threshold for the single alpha bit, while
  // the colour fields are full in both.
  const uint32_t opaque_white = 0x80FFFFFFu, clear_white = 0x7FFFFFFFu;
  BBIBltTo16As1555(&v, &opaque_white, 1);
  EXPECT_EQ(v, 0xFFFF);
  BBIBltTo16As1555(&v, &clear_white, 1);
  EXPECT_EQ(v, 0x7FFF);

  // Ten pixels: two bytes, the last two bits at the top of the second.
  uint32_t ten[10];
  // Only the lowest byte is compared with 128. The pattern packs first pixel first into 10010010 =
  // 0x92, then 01 at the top of the next byte = 0x40. The 0xAA fill shows that the six unused bits
  // are cleared and the third byte is untouched.
  for (int i = 0; i < 10; ++i) ten[i] = (i % 3 == 0) ? 0x80u : 0x7Fu;  // 1 0 0 1 0 0 1 0 0 1
  uint8_t bits[3] = {0xAA, 0xAA, 0xAA};
  EXPECT_EQ(BBIBltTo1(bits, ten, 10), 0);
  EXPECT_EQ(bits[0], 0x92);
  EXPECT_EQ(bits[1], 0x40);
  EXPECT_EQ(bits[2], 0xAA);

  // Fade: 0 gives the colour, 0.5 the floored mean, 2.0 the pixel; NaN counts 0.
  const uint32_t p = 0x10FF2003u, c = 0xF0000107u;
  uint32_t o = 0;
  BBIBltToX(&o, &p, 1, 8888, c, 0.0f);
  EXPECT_EQ(o, c);
  // By bytes from the top: 0x10 and 0xF0 give 0x80, 0xFF and 0x00 give 0x7F, 0x20 and 0x01 give
  // 0x10, 0x03 and 0x07 give 0x05.
  BBIBltToX(&o, &p, 1, 8888, c, 0.5f);
  EXPECT_EQ(o, 0x807F1005u);
  BBIBltToX(&o, &p, 1, 8888, c, 2.0f);
  EXPECT_EQ(o, p);
  BBIBltToX(&o, &p, 1, 8888, c, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(o, c);

  // Saturation 0 on pure red: the grey 255 x 341 >> 10 = 84.
  const uint32_t red = 0xFFFF0000u;
  // Reality 1.0 gives the pixel full weight, so the colour argument drops out and the result shows
  // saturation alone. The flag is 0, so a null table is acceptable.
  BBIBltToF(&o, &red, 1, 8888, 0, 1.0f, 0.0f, 0, nullptr);
  EXPECT_EQ(o, 0xFF545454u);

  // Colour cuts.
  TestBlock grey(2, 2, {0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u});
  const TestBlock grey_before = grey;
  EXPECT_EQ(BBIColorCutDown1555(grey.data()), 0);
  EXPECT_EQ(grey, grey_before);
  TestBlock low(2, 2, {0x00070707u, 0x00070707u, 0x00070707u, 0x00070707u});
  EXPECT_EQ(BBIColorCutDown1555(low.data()), 0);
  // At an odd column and odd row the mask is 0x07, so the three low bits shift up by one: 7
  // becomes 14, or 0x0E.
  EXPECT_EQ(low.At(1, 1), 0x000E0E0Eu);
  // A block with zero width has no pixels, and both cuts report that with 1 instead of 0.
  TestBlock empty(0, 3);
  EXPECT_EQ(BBIColorCutDown1555(empty.data()), 1);
  EXPECT_EQ(BBIColorCutDown4444(empty.data()), 1);

  // Two bitmap rows: the file's second row ends on top.
  const uint8_t rows[2][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  TestBlock two(1, 2);
  EXPECT_EQ(BBIBltTo32from24(two.data(), rows, 4), 0);
  EXPECT_EQ(two.At(0, 0), 0x00060504u);
  EXPECT_EQ(two.At(0, 1), 0x00030201u);
}

TEST(Convert, EveryWordExpandsByTheFieldTable) {
  for (int32_t code : kCodes) {
    if (BytesPer(code) != 2) continue;
    std::vector<uint8_t> src(2 * 65536);
    for (uint32_t v = 0; v < 65536; ++v) src[2 * v] = static_cast<uint8_t>(v), src[2 * v + 1] = static_cast<uint8_t>(v >> 8);
    // The extra words hold a marker; the one right after the last pixel is checked at the end to
    // catch an overrun.
    std::vector<uint32_t> out(65536 + 4, 0xA5A5A5A5u);
    ASSERT_EQ(BBIBltToBBIGet(out.data(), src.data(), 65536, code), 0);
    for (uint32_t v = 0; v < 65536; ++v) ASSERT_EQ(out[v], RefExpand(code, &src[2 * v])) << code << " " << v;
    EXPECT_EQ(out[65536], 0xA5A5A5A5u);
  }
}

// ---- Seeded spans ----

TEST(ConvertRandom, SpanWritersMatchReference) {
  std::mt19937 rng = tw::test::TestRng(101);
  for (const ConvertRows* table : Tables()) {
    RowTableScope scope(table);
    // Zero is part of the range: the span writers must then leave the output as it was. The other
    // counts step through the possible leftovers after a block of pixels.
    for (int32_t n = 0; n <= 70; ++n) {
      for (int32_t off = 0; off < 4; ++off) {
        SCOPED_TRACE(::testing::Message() << table->name << " count " << n << " offset " << off);
        const std::vector<uint8_t> s = RandomSpan(rng, n, off);
        const uint8_t* src = s.data() + off;
        using Fn = int32_t (*)(void*, const void*, int32_t);
        // The 4444 format is paired with the writer whose name ends in 444. 8888 has no packer in
        // this list; the fade test covers it.
        const std::pair<int32_t, Fn> packers[] = {{565, BBIBltTo16As565}, {555, BBIBltTo16As555},
                                                  {1555, BBIBltTo16As1555}, {4444, BBIBltTo16As444},
                                                  {888, BBIBltTo24As888}};
        for (auto [code, fn] : packers) {
          std::vector<uint8_t> want;
          for (int32_t i = 0; i < n; ++i) {
            const auto b = RefPack(code, PixelAt(s, off, i));
            want.insert(want.end(), b.begin(), b.end());
          }
          ASSERT_TRUE(Writes(want, off, [&](uint8_t* o) { EXPECT_EQ(fn(o, src, n), 0); })) << code;
          // And back: the expansion of what was written.
          std::vector<uint8_t> back;
          for (int32_t i = 0; i < n; ++i) {
            // The expected result comes from the packed bytes, not the source pixels, since
            // packing has already lost the low bits.
            const uint32_t e = RefExpand(code, want.data() + BytesPer(code) * i);
            back.insert(back.end(), {static_cast<uint8_t>(e), static_cast<uint8_t>(e >> 8),
                                     static_cast<uint8_t>(e >> 16), static_cast<uint8_t>(e >> 24)});
          }
          ASSERT_TRUE(Writes(back, off, [&](uint8_t* o) { BBIBltToBBIGet(o, want.data(), n, code); })) << code;
        }
        // One bit per pixel, rounded up to whole bytes: nine pixels need two. The zero start makes
        // the unused bits of the last byte expected as zero.
        std::vector<uint8_t> grey, bits((n + 7) / 8, 0);
        for (int32_t i = 0; i < n; ++i) {
          const uint32_t p = PixelAt(s, off, i);
          // The grey output is the lowest byte taken as it is, with no weighting of the other
          // channels.
          grey.push_back(static_cast<uint8_t>(ByteOf(p, 0)));
          if (ByteOf(p, 0) >= 128) bits[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        }
        ASSERT_TRUE(Writes(grey, off, [&](uint8_t* o) { BBIBltTo8AsGray(o, src, n); }));
        ASSERT_TRUE(Writes(bits, off, [&](uint8_t* o) { BBIBltTo1(o, src, n); }));
      }
    }
  }
}

// Long 888 rows around the block sizes of the wide rows, into their own
// buffer and in place (the packed bytes over the front of the source,
// the rest of it left alone).
TEST(ConvertRandom, PackedRowsLongAndInPlace) {
  std::mt19937 rng = tw::test::TestRng(102);
  const int32_t kCounts[] = {31, 32, 33, 40, 63, 64, 65, 95, 96, 97, 127, 128, 129, 200, 1024, 1031};
  for (const ConvertRows* table : Tables()) {
    RowTableScope scope(table);
    for (int32_t n : kCounts) {
      for (int32_t off = 0; off < 4; ++off) {
        SCOPED_TRACE(::testing::Message() << table->name << " count " << n << " offset " << off);
        const std::vector<uint8_t> s = RandomSpan(rng, n, off);
        std::vector<uint8_t> want;
        for (int32_t i = 0; i < n; ++i) {
          const auto b = RefPack(888, PixelAt(s, off, i));
          want.insert(want.end(), b.begin(), b.end());
        }
        ASSERT_TRUE(Writes(want, off, [&](uint8_t* o) { EXPECT_EQ(BBIBltTo24As888(o, s.data() + off, n), 0); }));
        // Source and output start at the same address. Pixel i is read at 4i and written at 3i, so
        // a row must not store over pixels it has yet to read.
        std::vector<uint8_t> buf = s;
        buf.resize(s.size() + 32, kGuardByte);
        std::vector<uint8_t> expect = buf;
        // Only the first 3n bytes change. With n = 32, 96 bytes are packed and the last 32 source
        // bytes must survive, as must the guard bytes; a wide store running past the packed end
        // would show here.
        std::copy(want.begin(), want.end(), expect.begin() + off);
        EXPECT_EQ(BBIBltTo24As888(buf.data() + off, buf.data() + off, n), 0);
        ASSERT_EQ(buf, expect);
      }
    }
  }
}

TEST(ConvertRandom, FadeAndSaturationWritersMatchReference) {
  std::mt19937 rng = tw::test::TestRng(102);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The values outside 0 to 1 and NaN exercise the clamp, while 0.999 checks that the weight is
  // cut to 255 and not rounded up to 256.
  const float realities[] = {0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 3.0f, -1.0f, nan};
  // 255.9 lies just under the upper limit of 256 and 300 above it; -2 and NaN must both act like
  // 0.
  const float vivits[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 255.9f, 300.0f, -2.0f, nan};
  std::vector<uint8_t> table(768);
  for (auto& b : table) b = static_cast<uint8_t>(rng());
  for (int iter = 0; iter < 300; ++iter) {
    const int32_t n = static_cast<int32_t>(rng() % 40), off = static_cast<int32_t>(rng() % 4);
    const std::vector<uint8_t> s = RandomSpan(rng, n, off);
    const uint32_t color = static_cast<uint32_t>(rng());
    const float reality = realities[rng() % std::size(realities)];
    const float vivit = vivits[rng() % std::size(vivits)];
    // The flag alone decides whether the table is used. The call below passes the table pointer
    // either way, so with flag 0 a valid table must be ignored.
    const int32_t flag = static_cast<int32_t>(rng() % 2);
    for (int32_t code : kCodes) {
      SCOPED_TRACE(::testing::Message() << "iter " << iter << " code " << code << " reality " << reality
                                        << " vivit " << vivit << " table " << flag);
      std::vector<uint8_t> fade, full;
      for (int32_t i = 0; i < n; ++i) {
        const uint32_t p = PixelAt(s, off, i);
        const auto a = RefPack(code, RefFade(p, color, reality));
        fade.insert(fade.end(), a.begin(), a.end());
        // The order matters: saturation, table, fade, then packing. Fading first would send the
        // blend colour through the saturation and the table too.
        const auto b = RefPack(code, RefFade(RefSaturate(p, vivit, flag ? table.data() : nullptr), color, reality));
        full.insert(full.end(), b.begin(), b.end());
      }
      ASSERT_TRUE(Writes(fade, off, [&](uint8_t* o) { BBIBltToX(o, s.data() + off, n, code, color, reality); }));
      ASSERT_TRUE(Writes(full, off, [&](uint8_t* o) {
        BBIBltToF(o, s.data() + off, n, code, color, reality, vivit, flag, table.data());
      }));
    }
    // Unknown codes write nothing.
    ASSERT_TRUE(Writes({}, off, [&](uint8_t* o) { BBIBltToX(o, s.data() + off, n, 16, color, reality); }));
    ASSERT_TRUE(Writes({}, off, [&](uint8_t* o) { BBIBltToF(o, s.data() + off, n, 24, color, reality, vivit, 1, table.data()); }));
  }
}

TEST(ConvertRandom, ColourCutsFollowThePositionPattern) {
  std::mt19937 rng = tw::test::TestRng(103);
  // Masks for a repeating 2 x 2 cell, indexed by row parity times two plus column parity. This set
  // leaves alpha alone, while the 4444 set covers all four bytes.
  const uint32_t m1555[4] = {0x000F0F0Fu, 0x00030303u, 0x00010101u, 0x00070707u};
  const uint32_t m4444[4] = {0x1F1F1F1Fu, 0x07070707u, 0x03030303u, 0x0F0F0F0Fu};
  for (int iter = 0; iter < 100; ++iter) {
    const int32_t w = 1 + rng() % 9, h = 1 + rng() % 7, extra = rng() % 2;
    TestBlock base(w, h, extra);
    base.FillRandom(rng);
    for (int which = 0; which < 2; ++which) {
      const uint32_t* m = which == 0 ? m1555 : m4444;
      TestBlock got = base, want = base;
      ASSERT_EQ((which == 0 ? BBIColorCutDown1555 : BBIColorCutDown4444)(got.data()), 0);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t mask = m[(y % 2) * 2 + x % 2], p = base.At(x, y);
          // The masked low bits move up one place and are ORed, not added, to the bits that stay.
          // Byte 0x18 under mask 0x0F gives 0x10 | 0x10 = 0x10, where a sum would be 0x20. No mask
          // byte exceeds 0x1F, so nothing crosses into the next byte.
          want.At(x, y) = (p & ~mask) | ((p & mask) << 1);
        }
      ASSERT_EQ(got, want) << "iter " << iter << " cut " << which;
    }
  }
}

TEST(ConvertRandom, BitmapRowsFillTheBlockBottomUp) {
  std::mt19937 rng = tw::test::TestRng(104);
  for (const ConvertRows* table : Tables()) {
    RowTableScope scope(table);
    for (int iter = 0; iter < 200; ++iter) {
      const int32_t w = 1 + rng() % 40, h = 1 + rng() % 6, extra = rng() % 2;
      std::vector<uint32_t> palette(256);
      for (auto& p : palette) p = static_cast<uint32_t>(rng());
      for (int32_t bits : {1, 8, 24, 32}) {
        SCOPED_TRACE(::testing::Message() << table->name << " iter " << iter << " " << w << "x" << h
                                          << " bits " << bits);
        // Rows are padded to four bytes: 5 pixels of 24 bits are 15 bytes, so the pitch is 16.
        // Half of the time four more bytes are added, so a reader must step by the given pitch and
        // not work it out from the width.
        const int32_t pitch = ((bits * w + 31) / 32) * 4 + static_cast<int32_t>(rng() % 2) * 4;
        std::vector<uint8_t> file(static_cast<size_t>(pitch) * h);
        // The padding is random as well, so pixels read from it would not match.
        for (auto& b : file) b = static_cast<uint8_t>(rng());
        TestBlock got(w, h, extra), want(w, h, extra);
        for (int32_t y = 0; y < h; ++y) {
          // Row 0 of the block comes from the last row of the file: with h = 3, y = 0 reads file
          // row 2.
          const uint8_t* row = file.data() + static_cast<size_t>(h - 1 - y) * pitch;
          for (int32_t x = 0; x < w; ++x) {
            uint32_t p = 0;
            switch (bits) {
              // The leftmost pixel is the top bit of its byte: x = 9 reads bit 6 of byte 1. The
              // palette entry is taken whole, top byte included.
              case 1: p = palette[(row[x / 8] >> (7 - x % 8)) & 1]; break;
              case 8: p = palette[row[x]]; break;
              // 24-bit rows carry no alpha, so the top byte is zero. The 32-bit case below keeps
              // the file's fourth byte.
              case 24: p = uint32_t{row[3 * x]} | uint32_t{row[3 * x + 1]} << 8 | uint32_t{row[3 * x + 2]} << 16; break;
              default: std::memcpy(&p, row + 4 * x, 4);
            }
            want.At(x, y) = p;
          }
        }
        int32_t r = 0;
        switch (bits) {
          case 1: r = BBIBltTo32from1(got.data(), file.data(), palette.data(), pitch); break;
          case 8: r = BBIBltTo32from8(got.data(), file.data(), palette.data(), pitch); break;
          case 24: r = BBIBltTo32from24(got.data(), file.data(), pitch); break;
          default: r = BBIBltTo32from32(got.data(), file.data(), pitch);
        }
        EXPECT_EQ(r, 0);
        ASSERT_EQ(got, want);
      }
    }
  }
}

}  // namespace
}  // namespace tolvo
