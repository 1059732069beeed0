/*
 * Checks the BBI pixel operations on 32-bit blocks against a plain per-pixel reference. AllOps
 * pairs exports with pixel rules, RefRun clips and applies a rule to a snapshot, and RunCase
 * compares status and whole blocks, guard words included. The seeded tests repeat this for each
 * row table the machine offers. The active table and the MMX switch are process-wide state, so
 * RowTableScope sets a table for one scope and resets both at its end. Small fixed cases then pin
 * down rounding, clipping and special alphas, and the last tests cover the alpha weight tables.
 */
#include "blit_p.h"
#include "cpu_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace tolvo {
namespace {

// Test images: the shared blocks, with extra columns, a gap before the
// first row (to vary alignment) and guard words after the block.
using tw::test::TestBlock;

// ---- Plain reference, written from the per-pixel rules. ----

uint32_t ByteOf(uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }

// Computes in 64 bits and reports a result outside 0 to 255 instead of masking it, so that a
// mistake in a pixel rule shows as a failure and not as a wrapped byte.
template <class F>
uint32_t EachByte(uint32_t s, uint32_t d, F f) {
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) {
    const int64_t v = f(static_cast<int64_t>(ByteOf(s, k)), static_cast<int64_t>(ByteOf(d, k)));
    EXPECT_TRUE(v >= 0 && v <= 255) << "reference byte out of range";
    r |= static_cast<uint32_t>(v) << (8 * k);
  }
  return r;
}

// All four bytes are mixed, alpha included. Weight 256 returns s exactly and weight 0 returns d,
// so the ends need no special case.
uint32_t RefMix(uint32_t s, uint32_t d, int64_t w) {
  return EachByte(s, d, [w](int64_t x, int64_t y) { return (x * w + y * (256 - w)) / 256; });
}

// The alpha-scaled weight: trunc(a x opacity x k x 256), left to right in
// double, k the float nearest 1/255.
std::vector<int64_t> RefAlphaTable(float reality) {
  const double k = 0.003921568859368563;
  // Opacity above 1 counts as 1. NaN and negative values must be kept out by the caller, because
  // they would reach the integer conversion below.
  const double o = reality > 1.0f ? 1.0 : static_cast<double>(reality);
  std::vector<int64_t> t(256);
  // At full opacity alpha 255 gives 256, and alpha 128 gives 128.5, cut to 128.
  for (int a = 0; a < 256; ++a) t[a] = static_cast<int64_t>(std::trunc(a * o * k * 256.0));
  return t;
}

// One set of options for all operations; each reads the fields it needs and ignores the rest.
struct Params {
  int32_t max = 0, min = 0, inv = 0, xr = 0;  // BBIBltAlpha
  int32_t apply_key = 0, level = 0;          // BBIBltKeyingFX
  float reality = 1.0f;                      // opacity blends
  float n = 0.0f;                            // BBIBltToneWB
  int32_t use_mmx = 0;                       // BBIBltBlend
  uint32_t mask = 0, xmask = 0, color = 0;   // BBIDepthMask, BBIBltColor
  uint32_t key = 0;                          // filled in by the harness
  std::vector<int64_t> table;                // filled in by the harness
};

// With bias 1 the mean is rounded to nearest, with 0 it is rounded down: a sum of 5 gives 2 or 1.
int64_t Mean3(uint32_t p, int64_t bias) {
  return (ByteOf(p, 0) + ByteOf(p, 1) + ByteOf(p, 2) + bias) / 3;
}

int64_t Clamp255(int64_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

uint32_t RefTone(uint32_t s, uint32_t d) {
  // The offset moves the source's mean brightness onto the destination's. It is signed, so the
  // channel sums are clamped at both ends.
  const int64_t t = Mean3(d, 1) - Mean3(s, 1);
  // The destination's alpha is kept; only the three colour bytes come from the source.
  uint32_t r = d & 0xFF000000u;
  for (int k = 0; k < 3; ++k) r |= static_cast<uint32_t>(Clamp255(ByteOf(s, k) + t)) << (8 * k);
  return r;
}

uint32_t RefToneWB(uint32_t s, uint32_t d, float n) {
  const int64_t ms = Mean3(s, 0), md = Mean3(d, 0);
  int64_t sum = 0;
  for (int k = 0; k < 3; ++k) {
    // Equals (d - md) - (s - ms), the difference of the two colours once each has lost its own
    // mean, so a pure change of brightness adds nothing.
    const int64_t e = (static_cast<int64_t>(ByteOf(d, k)) - ByteOf(s, k)) + (ms - md);
    sum += e * e;
  }
  // The floating-point root is only a first guess; the two loops move it to the exact integer
  // floor.
  int64_t q = static_cast<int64_t>(std::sqrt(static_cast<double>(sum)));
  while (q * q > sum) --q;
  while ((q + 1) * (q + 1) <= sum) ++q;
  const double x = 256.0 - static_cast<double>(q) * static_cast<double>(n);
  // A negative n pushes x above 256 and is clamped. NaN passes through clamp, so it is caught
  // first and given weight 0, which keeps the destination.
  int64_t w = std::isnan(x) ? 0 : static_cast<int64_t>(std::trunc(std::clamp(x, 0.0, 256.0)));
  return RefMix(s, d, w);
}

// The steps depend on their order: difference, inversion, then the limits. With both limits on,
// min first brings a to at most o and max then lifts it to o, so the destination's alpha always
// wins.
uint32_t RefAlpha(uint32_t s, uint32_t d, const Params& p) {
  const int64_t o = d >> 24;
  int64_t a = s >> 24;
  if (p.xr) a = std::abs(o - a);
  if (p.inv) a = 255 - a;
  if (p.min && a >= o) a = o;
  if (p.max && a <= o) a = o;
  return (d & 0x00FFFFFFu) | (static_cast<uint32_t>(a) << 24);
}

uint32_t RefTrueBlend(uint32_t s, uint32_t d, const Params& p) {
  const int64_t sa = s >> 24, da = d >> 24;
  if (sa == 0) return d;
  // Decided before the weight is looked up, so opacity has no influence on these pixels.
  if (sa == 255 || da == 0) return s;
  const uint32_t rgb = RefMix(s, d, p.table[sa]) & 0x00FFFFFFu;
  // Uses the source alpha without the opacity. The added part is at most 255 - da, so the sum
  // never passes 255 and never falls below da.
  const int64_t na = da == 255 ? 255 : da + (255 - da) * sa / 255;
  return rgb | (static_cast<uint32_t>(na) << 24);
}

uint32_t RefBlend(uint32_t s, uint32_t d, int32_t use_mmx) {
  const int64_t a = s >> 24;
  // The weight 256 x a / 255 reaches 256 at alpha 255, so this path needs no end cases.
  if (use_mmx) return RefMix(s, d, 256 * a / 255);
  // Here the weights add up to 255 while the division is by 256. Without the two end cases a kept
  // or copied byte of 255 would come out as 254.
  if (a == 0) return d;
  if (a == 255) return s;
  return EachByte(s, d, [a](int64_t x, int64_t y) { return (x * a + y * (255 - a)) / 256; });
}

using CallFn = std::function<int32_t(void*, const void*, int32_t, int32_t, int32_t, int32_t,
                                     int32_t, int32_t, const Params&)>;
using PixelFn = std::function<uint32_t(uint32_t, uint32_t, const Params&)>;
// Status the export gives after a successful clip without writing, or -1
// when it goes on to write.
using PreFn = std::function<int(const Params&)>;

// One operation: how to call the export, the rule for a pixel, and optionally a status that ends
// the call before any write.
struct OpCase {
  const char* name;
  CallFn call;
  PixelFn ref;
  PreFn pre = nullptr;
};

// Written as a negated comparison so that NaN counts as bad too; r < 0 would let it pass.
bool BadOpacity(float r) { return !(r >= 0.0f); }

// Gives the lambdas of the table one common parameter list; the macros are undefined again right
// after it.
#define COMMON void* D, const void* S, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy, [[maybe_unused]] const Params& p
#define ARGS D, S, dx, dy, w, h, sx, sy
#define PIXEL uint32_t s, uint32_t d, [[maybe_unused]] const Params& p

// An operation listed here is covered by the seeded, overlapping, gapless and empty-rectangle
// tests without further code.
std::vector<OpCase> AllOps() {
  return {
      {"BBIBlt", [](COMMON) { return BBIBlt(ARGS); }, [](PIXEL) { (void)d; return s; }},
      {"BBIBltAlpha",
       [](COMMON) { return BBIBltAlpha(ARGS, p.max, p.min, p.inv, p.xr); },
       [](PIXEL) { return RefAlpha(s, d, p); }},
      {"BBIBltAdd", [](COMMON) { return BBIBltAdd(ARGS); },
       [](PIXEL) { return EachByte(s, d, [](int64_t x, int64_t y) { return std::min<int64_t>(x + y, 255); }); }},
      {"BBIBltSub", [](COMMON) { return BBIBltSub(ARGS); },
       [](PIXEL) { return EachByte(s, d, [](int64_t x, int64_t y) { return std::max<int64_t>(y - x, 0); }); }},
      {"BBIBltXor", [](COMMON) { return BBIBltXor(ARGS); },
       [](PIXEL) { return EachByte(s, d, [](int64_t x, int64_t y) { return std::abs(y - x); }); }},
      {"BBIBltNot", [](COMMON) { return BBIBltNot(ARGS); }, [](PIXEL) { (void)d; return ~s; }},
      {"BBIBltMin", [](COMMON) { return BBIBltMin(ARGS); },
       [](PIXEL) { return EachByte(s, d, [](int64_t x, int64_t y) { return std::min(x, y); }); }},
      {"BBIBltMax", [](COMMON) { return BBIBltMax(ARGS); },
       [](PIXEL) { return EachByte(s, d, [](int64_t x, int64_t y) { return std::max(x, y); }); }},
      {"BBIBltKeying", [](COMMON) { return BBIBltKeying(ARGS); },
       [](PIXEL) { return s == p.key ? d : s; }},
      {"BBIBltKeyingFX", [](COMMON) { return BBIBltKeyingFX(ARGS, p.apply_key, p.level); },
       [](PIXEL) {
         // The key is tested before the level, so a key pixel is kept at level 255 as well.
         if (p.apply_key && s == p.key) return d;
         // Level 255 has to be a plain copy, since a weight of 255 would still leave 1/256 of the
         // destination.
         return p.level >= 255 ? s : RefMix(s, d, p.level);
       },
       [](const Params& p) { return p.level <= 0 ? 0 : -1; }},
      {"BBIBltHalfBlend", [](COMMON) { return BBIBltHalfBlend(ARGS); },
       [](PIXEL) { return EachByte(s, d, [](int64_t x, int64_t y) { return x / 2 + y / 2; }); }},
      {"BBIBltShiftAlpha", [](COMMON) { return BBIBltShiftAlpha(ARGS); },
       [](PIXEL) { (void)d; const uint32_t a = s >> 24; return a | a << 8 | a << 16 | a << 24; }},
      {"BBIBltShiftBlock", [](COMMON) { return BBIBltShiftBlock(ARGS); },
       [](PIXEL) {
         // The whole word is compared, so a bit set in any of the upper three bytes is enough to
         // act.
         if (s <= 128u) return d;
         // For a red byte of 0x34 this gives 128 + (127 - 52) = 203. Alpha is left at 0 in the
         // result.
         const uint32_t r = 128 + (127 - ((d >> 16) & 0x7F));
         const uint32_t g = ~(d >> 8) & 0xC0, b = ~d & 0xC0;
         return r << 16 | g << 8 | b;
       }},
      {"BBIBltTone", [](COMMON) { return BBIBltTone(ARGS); }, [](PIXEL) { return RefTone(s, d); }},
      {"BBIBltToneWB", [](COMMON) { return BBIBltToneWB(ARGS, p.n); },
       [](PIXEL) { return RefToneWB(s, d, p.n); }},
      {"BBIBltBlend", [](COMMON) { return BBIBltBlend(ARGS, p.use_mmx); },
       [](PIXEL) { return RefBlend(s, d, p.use_mmx); }},
      {"BBIBltTrueBlend", [](COMMON) { return BBIBltTrueBlend(ARGS, p.reality); },
       [](PIXEL) { return RefTrueBlend(s, d, p); },
       [](const Params& p) { return BadOpacity(p.reality) ? 1 : -1; }},
      {"BBIFlip", [](COMMON) { return BBIFlip(ARGS, p.reality); },
       [](PIXEL) {
         // The opacity itself is the weight for all four bytes, 0.5 giving 128; the alpha of the
         // pixels does not steer the mix.
         const float r = p.reality > 1.0f ? 1.0f : p.reality;
         return RefMix(s, d, static_cast<int64_t>(std::trunc(r * 256.0f)));
       },
       [](const Params& p) { return BadOpacity(p.reality) ? 1 : -1; }},
      {"BBIFlipBlend", [](COMMON) { return BBIFlipBlend(ARGS, p.reality); },
       [](PIXEL) { return RefMix(s, d, p.table[s >> 24]); },
       [](const Params& p) { return BadOpacity(p.reality) ? 1 : -1; }},
      {"BBIDepth", [](COMMON) { return BBIDepth(ARGS); },
       [](PIXEL) { return (s >> 24) > (d >> 24) ? s : d; }},
      {"BBIDepthMask", [](COMMON) { return BBIDepthMask(ARGS, p.mask); },
       [](PIXEL) { return (s >> 24) > (d >> 24) ? ((s & ~p.mask) | (d & p.mask)) : d; }},
  };
}

#undef COMMON
#undef ARGS
#undef PIXEL

// Clip of one rectangle to a W x H buffer carrying the other origin.
bool RefClip(int64_t W, int64_t H, int64_t& x, int64_t& y, int64_t& w, int64_t& h, int64_t& ox,
             int64_t& oy) {
  // Cutting columns on the left moves the other origin by the same number, so x = -1 with w = 3
  // becomes x = 0, w = 2 and ox + 1. The other origin must be moved before x is set to 0.
  if (x < 0) w += x, ox -= x, x = 0;
  // A cut on the right only shortens the width; both origins stay.
  if (x + w > W) w = W - x;
  if (y < 0) h += y, oy -= y, y = 0;
  if (y + h > H) h = H - y;
  // A width or height that was zero or negative from the start also ends here, as the steps above
  // never make it larger.
  return w > 0 && h > 0;
}

// Runs op the reference way on dst (src may be the same image): clip to
// dst then src, read everything before writing anything.
int RefRun(const OpCase& op, TestBlock& dst, const TestBlock* src_in, int32_t dx0, int32_t dy0,
           int32_t w0, int32_t h0, int32_t sx0, int32_t sy0, Params p) {
  const TestBlock src = src_in ? *src_in : dst;  // snapshot
  const TestBlock old = dst;
  // Widened so that sums such as x + w cannot overflow.
  int64_t dx = dx0, dy = dy0, w = w0, h = h0, sx = sx0, sy = sy0;
  if (!RefClip(dst.w(), dst.h(), dx, dy, w, h, sx, sy)) return 1;
  // The second clip works on the rectangle left by the first. It can only shrink it and move dx,
  // dy inwards by the cut amount, so the result still fits the destination.
  if (!RefClip(src.w(), src.h(), sx, sy, w, h, dx, dy)) return 1;
  // The key is taken from the corner of the whole source, not of the clipped rectangle, and from
  // the snapshot, so writes to a shared buffer cannot change it.
  p.key = src.At(0, 0);
  // Skipped for NaN and negative opacity, which leaves the table empty. The rules that index it
  // belong to operations whose pre step returns for just those values.
  if (p.reality >= 0.0f) p.table = RefAlphaTable(p.reality);
  if (op.pre) {
    // Comes after the clip: an empty rectangle yields 1 even where this step would answer 0.
    const int st = op.pre(p);
    if (st >= 0) return st;
  }
  for (int64_t j = 0; j < h; ++j)
    for (int64_t i = 0; i < w; ++i) {
      const uint32_t s = src.At(static_cast<int32_t>(sx + i), static_cast<int32_t>(sy + j));
      const uint32_t d = old.At(static_cast<int32_t>(dx + i), static_cast<int32_t>(dy + j));
      dst.At(static_cast<int32_t>(dx + i), static_cast<int32_t>(dy + j)) = op.ref(s, d, p);
    }
  return 0;
}

// ---- Random cases ----

// Biased pixels, some equal to the key (the source's pixel 0, 0) and some
// on either side of alpha 0x80.
void FillRandom(TestBlock& im, std::mt19937& rng) {
  im.FillRandom(rng);
  for (int32_t y = 0; y < im.h(); ++y)
    for (int32_t x = 0; x < im.w(); ++x) {
      // Pixel (0, 0) is left out because it is the key itself. It is visited first, so a change to
      // it below is made before other pixels copy it.
      if (rng() % 8 == 0 && (x | y)) im.At(x, y) = im.At(0, 0);  // key pixels
      // The words 0x80 and 0x81 lie on the two sides of the limit in BBIBltShiftBlock: the first
      // keeps the destination, the second writes.
      if (rng() % 8 == 0) im.At(x, y) = rng() % 2 ? 0x00000081u : 0x00000080u;
    }
}

Params RandomParams(std::mt19937& rng) {
  // Includes values above 1, below 0 and NaN, so clamping and refusal are reached as well as
  // ordinary blends.
  static const float kReality[] = {0.0f, 0.25f, 0.5f, 0.7f, 0.999f, 1.0f, 1.7f, -0.1f,
                                   std::numeric_limits<float>::quiet_NaN()};
  static const float kN[] = {0.0f, 0.5f, 1.0f, 2.5f, 100.0f, -1.0f,
                             std::numeric_limits<float>::quiet_NaN()};
  static const int32_t kLevel[] = {-5, 0, 1, 100, 128, 254, 255, 300};
  Params p;
  // Four random bits give every combination of the four alpha options.
  const uint32_t f = rng() % 16;
  p.max = f & 1, p.min = (f >> 1) & 1, p.inv = (f >> 2) & 1, p.xr = (f >> 3) & 1;
  if (rng() % 2) p.max *= 7;  // any nonzero counts
  p.apply_key = static_cast<int32_t>(rng() % 2);
  p.level = kLevel[rng() % 8];
  p.reality = kReality[rng() % 9];
  p.n = kN[rng() % 7];
  // Takes 0, 1 or 2, since any nonzero value has to select the same path.
  p.use_mmx = static_cast<int32_t>(rng() % 3);
  p.mask = rng() % 3 == 0 ? 0xFF000000u : static_cast<uint32_t>(rng());
  return p;
}

// Table, operation, seed and the same-buffer flag are the arguments of RunCase, so this text is
// enough to repeat a failed case.
std::string Describe(const char* table, const OpCase& op, uint32_t seed, bool same, int32_t dx,
                     int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "table=%s op=%s seed=%u same=%d dx=%d dy=%d w=%d h=%d sx=%d sy=%d", table,
                op.name, seed, same, dx, dy, w, h, sx, sy);
  return buf;
}

// The scalar rows come first and are present on every platform.
std::vector<const BlitRowTable*> Tables() {
  std::vector<const BlitRowTable*> t = {&kBlitScalarRows};
#if TOLVO_X86_64
  t.push_back(&kBlitSse2Rows);
  // The AVX2 table is added only if BlitAvx2Rows returns one; without it the list is just shorter.
  if (BlitAvx2Rows()) t.push_back(BlitAvx2Rows());
#endif
  return t;
}

class RowTableScope {
 public:
  explicit RowTableScope(const BlitRowTable* t) { SetActiveBlitRows(t); }
  // Runs even when a failed ASSERT leaves the test early, so later tests do not inherit the table
  // or the MMX switch.
  ~RowTableScope() { SetActiveBlitRows(nullptr); MMX(0); }
};

// Widths around 4, 8, 16 and 32 pixels, so that vector loops run with different remainders, and
// some rows are too short for a vector at all.
const int32_t kWidths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 17, 31, 33, 67, 301};

// One random case: the export and the reference on equal copies, compared
// byte for byte over the whole block (header, extra columns and guard
// bytes included).
bool RunCase(const char* table, const OpCase& op, uint32_t seed, bool same_buffer) {
  // Everything in the case follows from this generator. Adding or moving a draw changes the case
  // behind every seed.
  std::mt19937 rng(seed);
  const int32_t dw = kWidths[rng() % std::size(kWidths)];
  // A shared buffer has one size, so the source takes over the destination's.
  const int32_t sw = same_buffer ? dw : kWidths[rng() % std::size(kWidths)];
  const int32_t dh = 1 + static_cast<int32_t>(rng() % 5);
  const int32_t sh = same_buffer ? dh : 1 + static_cast<int32_t>(rng() % 5);
  TestBlock dst(dw, dh, static_cast<int32_t>(rng() % 3), static_cast<int32_t>(rng() % 4));
  TestBlock src(sw, sh, static_cast<int32_t>(rng() % 3), static_cast<int32_t>(rng() % 4));
  FillRandom(dst, rng);
  FillRandom(src, rng);
  auto coord = [&rng](int32_t size) {
    // Ranges from -2 to size + 1, which reaches starts before the image and beyond its end.
    return static_cast<int32_t>(rng() % static_cast<uint32_t>(size + 4)) - 2;
  };
  // May be 0 or up to two more than the wider image.
  int32_t w = static_cast<int32_t>(rng() % static_cast<uint32_t>(std::max(dw, sw) + 3));
  int32_t h = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(std::max(dh, sh) + 1));
  // A negative width must be treated as an empty rectangle.
  if (rng() % 10 == 0) w = -w;
  // Random widths seldom match the full row, so it is forced in one case out of five.
  if (rng() % 5 == 0) w = std::max(dw, sw);  // whole rows
  const int32_t dx = coord(dw), dy = coord(dh);
  int32_t sx = coord(sw), sy = coord(sh);
  if (same_buffer && rng() % 4 == 0) sx = dx, sy = dy;  // in place
  const Params p = RandomParams(rng);
  // The reference knows nothing of this switch: its setting must not change any result.
  MMX(static_cast<int32_t>(rng() % 3));

  // Taken before the export runs, so the reference starts from the same bytes.
  TestBlock expect = dst;
  const int want = RefRun(op, expect, same_buffer ? nullptr : &src, dx, dy, w, h, sx, sy, p);
  const TestBlock src_before = src;
  const int got =
      op.call(dst.data(), same_buffer ? dst.data() : src.data(), dx, dy, w, h, sx, sy, p);
  SCOPED_TRACE(Describe(table, op, seed, same_buffer, dx, dy, w, h, sx, sy));
  EXPECT_EQ(got, want);
  // A difference is first looked for among the pixels to name its place. If none is found there,
  // it lies in the header, the extra columns or the guard words.
  if (dst.words() != expect.words()) {
    for (int32_t y = 0; y < dst.h(); ++y)
      for (int32_t x = 0; x < dst.w(); ++x)
        if (dst.At(x, y) != expect.At(x, y)) {
          ADD_FAILURE() << "first differing pixel (" << x << ", " << y << "): got 0x" << std::hex
                        << dst.At(x, y) << " want 0x" << expect.At(x, y);
          return false;
        }
    ADD_FAILURE() << "bytes outside the pixels changed (header, extra columns or guard)";
    return false;
  }
  // For same-buffer calls src is not passed at all, so it must be unchanged there too.
  EXPECT_TRUE(src.words() == src_before.words()) << "source changed";
  return got == want && src.words() == src_before.words();
}

TEST(BlitRandom, ExportsMatchReference) {
  for (const BlitRowTable* t : Tables()) {
    RowTableScope scope(t);
    for (const OpCase& op : AllOps()) {
      for (uint32_t i = 0; i < 400; ++i) {
        const uint32_t seed = tw::test::SeedFor(i);
        // Every third case uses one buffer for both sides. The first failure ends the operation's
        // loop, so one defect does not fill the log with hundreds of reports.
        if (!RunCase(t->name, op, seed, i % 3 == 2)) break;
      }
    }
  }
}

// BBIBltColor has no source: its own small reference.
TEST(BlitRandom, ColorMatchesReference) {
  for (const BlitRowTable* t : Tables()) {
    RowTableScope scope(t);
    for (uint32_t i = 0; i < 300; ++i) {
      // Offset by 10000, away from the 0 to 399 used for the other exports.
      const uint32_t seed = tw::test::SeedFor(10000 + i);
      std::mt19937 rng(seed);
      TestBlock dst(kWidths[rng() % std::size(kWidths)], 1 + rng() % 4, rng() % 3,
                            rng() % 4);
      FillRandom(dst, rng);
      const int32_t dx = static_cast<int32_t>(rng() % (dst.w() + 4)) - 2;
      const int32_t dy = static_cast<int32_t>(rng() % (dst.h() + 2)) - 1;
      // The occasional subtraction of 6 produces negative widths.
      const int32_t w = static_cast<int32_t>(rng() % (dst.w() + 3)) - (rng() % 8 == 0 ? 6 : 0);
      const int32_t h = static_cast<int32_t>(rng() % (dst.h() + 2));
      // Each mask is forced to zero in about a third of the cases, so both are zero, the plain
      // fill, in roughly one of nine.
      const uint32_t m = rng() % 3 == 0 ? 0u : static_cast<uint32_t>(rng());
      const uint32_t x = rng() % 3 == 0 ? 0u : static_cast<uint32_t>(rng());
      const uint32_t c = static_cast<uint32_t>(rng());
      TestBlock expect = dst;
      // There is no second image, so the other origin is a pair of unused zeros.
      int64_t ex = dx, ey = dy, ew = w, eh = h, ox = 0, oy = 0;
      const int want = RefClip(dst.w(), dst.h(), ex, ey, ew, eh, ox, oy) ? 0 : 1;
      if (want == 0)
        for (int64_t j = ey; j < ey + eh; ++j)
          for (int64_t k = ex; k < ex + ew; ++k) {
            const uint32_t d = expect.At(static_cast<int32_t>(k), static_cast<int32_t>(j));
            // Bits set in m take x ^ d and the others take the colour. With both masks 0 the
            // general formula gives c as well, so the two branches agree.
            const uint32_t v = (m == 0 && x == 0) ? c : ((c & ~m) | (m & (x ^ d)));
            expect.At(static_cast<int32_t>(k), static_cast<int32_t>(j)) = v;
          }
      SCOPED_TRACE(testing::Message() << t->name << " seed=" << seed);
      EXPECT_EQ(BBIBltColor(dst.data(), dx, dy, w, h, m, x, c), want);
      ASSERT_TRUE(dst.words() == expect.words());
    }
  }
}

// Long rows sharing memory in one block: every distance a SIMD body could
// mishandle, both directions, plus whole-block shifts by a row.
TEST(BlitSameBuffer, OverlappingRowsReadTheSourceFirst) {
  const std::vector<OpCase> ops = AllOps();
  for (const BlitRowTable* t : Tables()) {
    RowTableScope scope(t);
    for (const OpCase& op : ops) {
      // From nine pixels left to nine right, which includes distances smaller than, equal to and
      // larger than a 4 or 8 pixel vector.
      for (int32_t shift = -9; shift <= 9; ++shift) {
        std::mt19937 rng = tw::test::TestRng(static_cast<uint32_t>(20000 + shift));
        // The rectangle is 590 wide and starts at column 9 at most, so it ends inside the 600
        // columns and clipping never shortens it.
        TestBlock im(600, 3, 1, 1);
        FillRandom(im, rng);
        TestBlock expect = im;
        Params p;
        p.reality = 0.6f, p.level = 77, p.n = 0.75f, p.use_mmx = shift & 1, p.xr = 1;
        p.mask = 0x00FF00FFu;
        // A positive shift moves the pixels right and a negative one left, so neither a forward
        // nor a backward pass alone would do.
        const int32_t dx = shift > 0 ? shift : 0, sx = shift > 0 ? 0 : -shift;
        // Multiples of 6 copy from row 0 to row 1; all other shifts stay within the same rows,
        // with both sides starting on row 0 or on row 1.
        const int32_t dy = shift % 2 == 0 ? 1 : 0, sy = shift % 3 == 0 ? 0 : dy;
        // The null source makes RefRun read from its own snapshot of the block.
        const int want = RefRun(op, expect, nullptr, dx, dy, 590, 2, sx, sy, p);
        const int got = op.call(im.data(), im.data(), dx, dy, 590, 2, sx, sy, p);
        SCOPED_TRACE(testing::Message() << t->name << " " << op.name << " shift=" << shift);
        EXPECT_EQ(got, want);
        ASSERT_TRUE(im.words() == expect.words());
      }
    }
  }
}

// Whole images whose rows follow each other without a gap (run as one
// long row), separate and in place.
TEST(BlitRandom, GaplessWholeImages) {
  for (const BlitRowTable* t : Tables()) {
    RowTableScope scope(t);
    for (const OpCase& op : AllOps()) {
      for (int in_place = 0; in_place < 2; ++in_place) {
        std::mt19937 rng = tw::test::TestRng(static_cast<uint32_t>(20100 + in_place));
        // No extra columns are asked for, so the 5 rows of 37 pixels lie directly behind one
        // another.
        TestBlock dst(37, 5), src(37, 5);
        FillRandom(dst, rng);
        FillRandom(src, rng);
        Params p;
        // These values keep the pre steps from ending a call early, so every operation goes on to
        // write.
        p.reality = 0.4f, p.level = 200, p.n = 1.5f, p.use_mmx = 1, p.inv = 1, p.mask = 0x0F0F0F0Fu;
        TestBlock expect = dst;
        const int want = RefRun(op, expect, in_place ? nullptr : &src, 0, 0, 37, 5, 0, 0, p);
        const int got =
            op.call(dst.data(), in_place ? dst.data() : src.data(), 0, 0, 37, 5, 0, 0, p);
        SCOPED_TRACE(testing::Message() << t->name << " " << op.name << " in_place=" << in_place);
        EXPECT_EQ(got, want);
        EXPECT_TRUE(dst.words() == expect.words());
      }
    }
  }
}

// ---- The documented cases ----

TEST(BBIBltBlend, PathsRoundDifferently) {
  // The source is black, so the result byte shows the destination's share alone.
  TestBlock src = TestBlock::FromRows({{0x80000000u}});
  TestBlock a = TestBlock::FromRows({{0xFFFFFFFFu}});
  TestBlock b = a;
  EXPECT_EQ(BBIBltBlend(a.data(), src.data(), 0, 0, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(BBIBltBlend(b.data(), src.data(), 0, 0, 1, 1, 0, 0, 1), 0);
  EXPECT_EQ(a.At(0, 0) & 0xFF, 126u);  // (255 x 127) >> 8
  EXPECT_EQ(b.At(0, 0) & 0xFF, 127u);  // (255 x 128) >> 8
}

TEST(BBIBltBlend, EndAlphasOnBothPaths) {
  for (int32_t mmx : {0, 1}) {
    TestBlock src = TestBlock::FromRows({{0x00123456u, 0xFF654321u}});
    TestBlock dst = TestBlock::FromRows({{0x80ABCDEFu, 0x11223344u}});
    EXPECT_EQ(BBIBltBlend(dst.data(), src.data(), 0, 0, 2, 1, 0, 0, mmx), 0);
    // At alpha 0 the whole destination pixel is kept and at 255 the whole source pixel is taken,
    // alpha included, so both paths agree here.
    EXPECT_EQ(dst.Rows(), (std::vector<std::vector<uint32_t>>{{0x80ABCDEFu, 0xFF654321u}}))
        << "UseMMX=" << mmx;
  }
}

// Every source alpha with every pair of colour bytes (three pairs to a
// pixel) and every destination alpha, through each table's row at a
// changing alignment, then in place (s = d); guard words on both sides.
TEST(BBIBltBlend, EveryAlphaAndBytePairMatchesTheRule) {
  // Three pairs per pixel need (65536 + 2) / 3 = 21846 pixels. Their 65538 places hold each pair
  // once and, after the wrap, pairs 0 and 1 again.
  constexpr int32_t kPairs = 65536, kN = (kPairs + 2) / 3, kGuard = 8;
  constexpr uint32_t kGuardWord = 0xC3A5C3A5u;
  std::vector<uint32_t> src(kN), dst(kN), want(kN), same(kN);
  // Left at its defaults: this row works from the two pixels alone.
  const BlitArgs args;
  for (uint32_t a = 0; a < 256; ++a) {
    for (int32_t k = 0; k < kN; ++k) {
      // The destination alpha follows the low byte of the pixel index, so all 256 values occur
      // within each source alpha.
      uint32_t s = a << 24, d = static_cast<uint32_t>(k & 0xFF) << 24;
      for (int32_t c = 0; c < 3; ++c) {
        // The low byte of q goes to the source and the high byte to the destination, which runs
        // through all pairs of the two.
        const uint32_t q = static_cast<uint32_t>(3 * k + c) % kPairs;
        s |= (q & 0xFF) << (8 * c);
        d |= (q >> 8) << (8 * c);
      }
      src[k] = s, dst[k] = d;
      want[k] = RefBlend(s, d, 0);
      // In place, source and destination are the same pixel, so the rule is applied to s twice.
      same[k] = RefBlend(s, s, 0);
    }
    // Moves the destination by 0 to 7 pixels while the source stays put, so the alignment of one
    // against the other changes too.
    const int32_t off = static_cast<int32_t>(a % 8);
    for (const BlitRowTable* t : Tables()) {
      for (bool in_place : {false, true}) {
        // Eight guard words lie before the row and eight behind. The offset uses up at most seven
        // of the latter, so at least one always remains.
        std::vector<uint32_t> buf(kN + 2 * kGuard, kGuardWord);
        std::copy(in_place ? src.begin() : dst.begin(), in_place ? src.end() : dst.end(),
                  buf.begin() + kGuard + off);
        uint8_t* d = reinterpret_cast<uint8_t*>(buf.data() + kGuard + off);
        // Calls the table's row function directly, without clipping and without making the table
        // active.
        t->row[kBlitBlend255](d, in_place ? d : reinterpret_cast<const uint8_t*>(src.data()), kN,
                              args);
        const std::vector<uint32_t>& expect = in_place ? same : want;
        for (int32_t k = 0; k < kN; ++k)
          ASSERT_EQ(buf[kGuard + off + k], expect[k])
              << t->name << " alpha " << a << " pixel " << k << " in_place " << in_place << std::hex
              << " s 0x" << src[k] << " d 0x" << (in_place ? src[k] : dst[k]);
        for (int32_t k = 0; k < kGuard + off; ++k) ASSERT_EQ(buf[k], kGuardWord) << t->name;
        for (size_t k = kGuard + off + kN; k < buf.size(); ++k) ASSERT_EQ(buf[k], kGuardWord) << t->name;
      }
    }
  }
}

TEST(BBIBltHalfBlend, RoundsEachHalfDown) {
  // Halving first turns 1 + 1 into 0 + 0 and 255 + 255 into 127 + 127 = 254. An average taken
  // after adding would return the pixel unchanged.
  TestBlock src = TestBlock::FromRows({{0xFF01FF01u}});
  TestBlock dst = TestBlock::FromRows({{0xFF01FF01u}});
  BBIBltHalfBlend(dst.data(), src.data(), 0, 0, 1, 1, 0, 0);
  EXPECT_EQ(dst.At(0, 0), 0xFE00FE00u);
}

TEST(BBIFlip, OpacityRule) {
  const uint32_t s = 0x10FF8000u, d = 0xF0004020u;
  struct Case {
    float reality;
    int status;
    uint32_t want;
  } cases[] = {
      {1.0f, 0, s},
      {0.5f, 0, 0x807F6010u},
      {1.7f, 0, s},
      {0.0f, 0, d},
      {-0.1f, 1, d},
      {std::numeric_limits<float>::quiet_NaN(), 1, d},
  };
  // Opacity above 1 acts as 1, while negative values and NaN give status 1 and leave the pixel. At
  // 0.5 the weight is 128: alpha is (16 + 240) / 2 = 128, red 255 / 2 = 127.
  for (const Case& c : cases) {
    TestBlock src = TestBlock::FromRows({{s}}), dst = TestBlock::FromRows({{d}});
    EXPECT_EQ(BBIFlip(dst.data(), src.data(), 0, 0, 1, 1, 0, 0, c.reality), c.status) << c.reality;
    EXPECT_EQ(dst.At(0, 0), c.want) << c.reality;
  }
}

TEST(BBIFlipBlend, EndAlphasAtFullOpacity) {
  TestBlock src = TestBlock::FromRows({{0xFF123456u, 0x00123456u}});
  TestBlock dst = TestBlock::FromRows({{0x80ABCDEFu, 0x80ABCDEFu}});
  // At opacity 1 the weights are exactly 256 and 0, so the pixels are copied or kept without
  // rounding loss.
  EXPECT_EQ(BBIFlipBlend(dst.data(), src.data(), 0, 0, 2, 1, 0, 0, 1.0f), 0);
  EXPECT_EQ(dst.Rows(), (std::vector<std::vector<uint32_t>>{{0xFF123456u, 0x80ABCDEFu}}));
  EXPECT_EQ(BBIFlipBlend(dst.data(), src.data(), 0, 0, 2, 1, 0, 0, -1.0f), 1);
}

TEST(BBIBltTrueBlend, ZeroOpacityStillCopiesOpaqueAndOverTransparent) {
  // The four pixels take different branches: opaque source, transparent destination, a real mix,
  // and transparent source.
  TestBlock src = TestBlock::FromRows({{0xFF112233u, 0x80445566u, 0x80445566u, 0x00778899u}});
  TestBlock dst = TestBlock::FromRows({{0x80AAAAAAu, 0x00BBBBBBu, 0x40CCCCCCu, 0x80DDDDDDu}});
  EXPECT_EQ(BBIBltTrueBlend(dst.data(), src.data(), 0, 0, 4, 1, 0, 0, 0.0f), 0);
  // Third pixel: weight 0 keeps the colour, alpha 64 + (191 x 128) / 255 = 159.
  EXPECT_EQ(dst.Rows(), (std::vector<std::vector<uint32_t>>{
                             {0xFF112233u, 0x80445566u, 0x9FCCCCCCu, 0x80DDDDDDu}}));
}

TEST(BBIBltKeying, KeyIsSourcePixelZeroZero) {
  TestBlock src = TestBlock::FromRows({{0x11111111u, 0x22222222u}, {0x11111111u, 0x33333333u}});
  TestBlock dst = TestBlock::FromRows({{0xAAAAAAAAu, 0xBBBBBBBBu}});
  // sx, sy point at row 1: the key is still the pixel at (0, 0).
  EXPECT_EQ(BBIBltKeying(dst.data(), src.data(), 0, 0, 2, 1, 0, 1), 0);
  EXPECT_EQ(dst.Rows(), (std::vector<std::vector<uint32_t>>{{0xAAAAAAAAu, 0x33333333u}}));

  // Every source pixel equals the key, so nothing is written, yet the status is 0 because the
  // rectangle was not empty.
  TestBlock flat = TestBlock::FromRows({{0x5u, 0x5u}, {0x5u, 0x5u}});
  TestBlock keep = TestBlock::FromRows({{0x1u, 0x2u}, {0x3u, 0x4u}});
  EXPECT_EQ(BBIBltKeying(keep.data(), flat.data(), 0, 0, 2, 2, 0, 0), 0);
  EXPECT_EQ(keep.Rows(), (std::vector<std::vector<uint32_t>>{{0x1u, 0x2u}, {0x3u, 0x4u}}));
}

TEST(BBIBltKeyingFX, Levels) {
  const uint32_t s = 0xFF804020u, d = 0x00204080u;
  // The first pixel is the key. The first loop passes apply_key = 0, so it has to be handled like
  // any other pixel there.
  TestBlock src = TestBlock::FromRows({{0x12345678u, s}});
  struct Case {
    int32_t level;
    uint32_t want0, want1;
  } cases[] = {
      {0, 0x0u, d},
      {-3, 0x0u, d},
      {255, 0x12345678u, s},
      {1000, 0x12345678u, s},
      // (s x 254 + d x 2) >> 8 per byte
      {254, 0x11335577u, 0xFD7F4020u},
  };
  for (const Case& c : cases) {
    TestBlock dst = TestBlock::FromRows({{0x0u, d}});
    EXPECT_EQ(BBIBltKeyingFX(dst.data(), src.data(), 0, 0, 2, 1, 0, 0, 0, c.level), 0);
    // For level 254 the top byte is 0x12 x 254 >> 8 = 0x11, as the destination adds 0.
    EXPECT_EQ(dst.At(0, 0), c.want0) << c.level;
    EXPECT_EQ(dst.At(1, 0), c.want1) << c.level;
  }
  // Keyed: the key pixel itself is skipped at every level.
  for (int32_t level : {100, 255}) {
    TestBlock dst = TestBlock::FromRows({{0x0u, d}});
    BBIBltKeyingFX(dst.data(), src.data(), 0, 0, 2, 1, 0, 0, 1, level);
    EXPECT_EQ(dst.At(0, 0), 0x0u) << level;
  }
  // An empty clip is still status 1.
  TestBlock dst = TestBlock::FromRows({{d}});
  // The level is 0 as well, which alone would give status 0, so this also shows that the clip is
  // decided first.
  EXPECT_EQ(BBIBltKeyingFX(dst.data(), src.data(), 5, 0, 2, 1, 0, 0, 0, 0), 1);
}

TEST(BBIBltShiftBlock, ActsWhereSourceExceeds128) {
  const uint32_t d = 0x12345678u;
  // A closed form of the reference rule: 127 minus the low seven bits of red equals those bits
  // inverted, and the added 128 is the separate top bit.
  const uint32_t hit = (~d & 0x007FC0C0u) | 0x00800000u;
  struct Case {
    uint32_t s, want;
  } cases[] = {
      {0x00000080u, d}, {0x00000081u, hit}, {0x00000100u, hit},
      {0x00010000u, hit}, {0x01000000u, hit}, {0x00000000u, d},
  };
  for (const Case& c : cases) {
    TestBlock src = TestBlock::FromRows({{c.s}}), dst = TestBlock::FromRows({{d}});
    BBIBltShiftBlock(dst.data(), src.data(), 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(dst.At(0, 0), c.want) << std::hex << c.s;
  }
  // Alpha 0, red 128 + inverse of its low seven bits, green and blue their
  // inverted top two bits.
  EXPECT_EQ(hit, 0x00CB8080u);
}

TEST(BBIDepth, EqualAlphaKeepsDestination) {
  TestBlock src = TestBlock::FromRows({{0x80111111u, 0x81222222u, 0x7F333333u}});
  // The three pixels have a source alpha equal to, above and below the destination's; only the one
  // above may be written.
  TestBlock dst = TestBlock::FromRows({{0x80AAAAAAu, 0x80BBBBBBu, 0x80CCCCCCu}});
  TestBlock dst2 = dst;
  BBIDepth(dst.data(), src.data(), 0, 0, 3, 1, 0, 0);
  EXPECT_EQ(dst.Rows(),
            (std::vector<std::vector<uint32_t>>{{0x80AAAAAAu, 0x81222222u, 0x80CCCCCCu}}));
  // Bits set in the mask stay with the destination. The alpha byte is among them, so the second
  // pixel passes the test with 0x81 and still keeps 0x80.
  BBIDepthMask(dst2.data(), src.data(), 0, 0, 3, 1, 0, 0, 0xFF00FF00u);
  EXPECT_EQ(dst2.Rows(),
            (std::vector<std::vector<uint32_t>>{{0x80AAAAAAu, 0x8022BB22u, 0x80CCCCCCu}}));
}

TEST(BBIBltTone, KeepsAlphaAndBlackStaysBlack) {
  // Pixel 0 has m(S) = 385 / 3 = 128 and m(D) = 1 / 3 = 0. The offset of -128 takes every channel
  // to 0, and the alpha 0xC0 stays.
  TestBlock src = TestBlock::FromRows({{0x11808080u, 0x22102030u}});
  TestBlock dst = TestBlock::FromRows({{0xC0000000u, 0x40406080u}});
  BBIBltTone(dst.data(), src.data(), 0, 0, 2, 1, 0, 0);
  // Pixel 1: m(D) = (64 + 96 + 128 + 1) / 3 = 96, m(S) = (16 + 32 + 48 + 1) / 3 = 32.
  EXPECT_EQ(dst.Rows(), (std::vector<std::vector<uint32_t>>{{0xC0000000u, 0x40506070u}}));
}

TEST(BBIBltToneWB, EqualDeviationsTakeTheSource) {
  // Same hue and saturation, different brightness: q = 0, weight 256.
  TestBlock src = TestBlock::FromRows({{0x33102030u, 0x33102030u}});
  TestBlock dst = TestBlock::FromRows({{0x99506070u, 0x99FF0000u}});
  // With n = 1000 any distance of 1 or more brings the weight to 0, so only an exact match in
  // deviation takes the source.
  BBIBltToneWB(dst.data(), src.data(), 0, 0, 2, 1, 0, 0, 1000.0f);
  EXPECT_EQ(dst.At(0, 0), 0x33102030u);
  EXPECT_EQ(dst.At(1, 0), 0x99FF0000u);  // far apart: weight 0
}

TEST(BBIBltAlpha, Options) {
  struct Case {
    // Source and destination alpha, then the options in the order of the call: max, min,
    // inversion, difference.
    uint32_t sa, da;
    int32_t mx, mn, nt, xr;
    uint32_t want;
  } cases[] = {
      {0x40, 0x90, 0, 0, 0, 0, 0x40},
      {0x40, 0x90, 0, 0, 1, 0, 0xBF},
      {0x40, 0x90, 1, 0, 0, 0, 0x90},
      {0xA0, 0x90, 1, 0, 0, 0, 0xA0},
      {0xA0, 0x90, 0, 1, 0, 0, 0x90},
      {0x40, 0x90, 0, 1, 0, 0, 0x40},
      {0x40, 0x90, 0, 0, 0, 1, 0x50},
      // Source alpha above the destination's: the absolute difference.
      {0x01, 0x00, 0, 0, 0, 1, 0x01},
      {0xFF, 0x10, 0, 0, 0, 1, 0xEF},
      {0xFF, 0x10, 0, 0, 1, 1, 0x10},
      {0xFF, 0x10, 0, 1, 0, 1, 0x10},
      {0xFF, 0x10, 1, 0, 0, 1, 0xEF},
  };
  for (const Case& c : cases) {
    TestBlock src = TestBlock::FromRows({{c.sa << 24 | 0x123456u}});
    TestBlock dst = TestBlock::FromRows({{c.da << 24 | 0xABCDEFu}});
    EXPECT_EQ(BBIBltAlpha(dst.data(), src.data(), 0, 0, 1, 1, 0, 0, c.mx, c.mn, c.nt, c.xr), 0);
    // The source colour 0x123456 must never appear: only the alpha byte is written.
    EXPECT_EQ(dst.At(0, 0), c.want << 24 | 0xABCDEFu)
        << std::hex << c.sa << " " << c.da << " " << c.mx << c.mn << c.nt << c.xr;
  }
}

TEST(BBIBltColor, FillAndMaskedWrite) {
  TestBlock dst = TestBlock::FromRows({{0x11223344u, 0x55667788u}, {0x99AABBCCu, 0xDDEEFF00u}});
  // The 5 x 5 rectangle is cut to the right column of the 2 x 2 block.
  EXPECT_EQ(BBIBltColor(dst.data(), 1, 0, 5, 5, 0, 0, 0xCAFEBABEu), 0);
  EXPECT_EQ(dst.Rows(), (std::vector<std::vector<uint32_t>>{{0x11223344u, 0xCAFEBABEu},
                                                            {0x99AABBCCu, 0xCAFEBABEu}}));
  // Kept bits XORed with the exclusive mask, the rest from the colour.
  EXPECT_EQ(BBIBltColor(dst.data(), -1, 0, 2, 1, 0xFF000000u, 0xFF000000u, 0x00000000u), 0);
  EXPECT_EQ(dst.At(0, 0), 0xEE000000u);
  EXPECT_EQ(dst.At(1, 0), 0xCAFEBABEu);
  // One call starts below the last row and the other has no width; both count as empty.
  EXPECT_EQ(BBIBltColor(dst.data(), 0, 2, 1, 1, 0, 0, 0), 1);
  EXPECT_EQ(BBIBltColor(dst.data(), 0, 0, 0, 1, 0, 0, 0), 1);
}

TEST(BlitFrame, ClipAgainstBothBuffers) {
  TestBlock src = TestBlock::FromRows({{0x1u, 0x2u, 0x3u}, {0x4u, 0x5u, 0x6u}});
  // Hanging over the destination's left and top: source skips as much.
  TestBlock dst = TestBlock::FromRows({{0x0u, 0x0u}, {0x0u, 0x0u}});
  // The overhang moves the source start to (1, 1), leaving 2 x 2. The source has just one row from
  // there, so the second clip cuts the height to 1 and the lower destination row stays.
  EXPECT_EQ(BBIBlt(dst.data(), src.data(), -1, -1, 3, 3, 0, 0), 0);
  EXPECT_EQ(dst.Rows(), (std::vector<std::vector<uint32_t>>{{0x5u, 0x6u}, {0x0u, 0x0u}}));
  // Starting at sx = -2: two columns lost, the destination moves right by 2.
  TestBlock dst2 = TestBlock::FromRows({{0x0u, 0x0u, 0x0u, 0x0u}});
  EXPECT_EQ(BBIBlt(dst2.data(), src.data(), 0, 0, 4, 1, -2, 0), 0);
  EXPECT_EQ(dst2.Rows(), (std::vector<std::vector<uint32_t>>{{0x0u, 0x0u, 0x1u, 0x2u}}));
}

TEST(BlitFrame, EmptyRectangleReturnsOneForEveryMember) {
  for (const OpCase& op : AllOps()) {
    for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-1, 1}, {1, -4}}) {
      TestBlock src = TestBlock::FromRows({{0xFF010203u}});
      TestBlock dst = TestBlock::FromRows({{0x80040506u}});
      const TestBlock before = dst;
      // The default opacity of 1 is valid, so a status of 1 can come only from the empty
      // rectangle.
      Params p;
      p.level = 100;
      EXPECT_EQ(op.call(dst.data(), src.data(), 0, 0, w, h, 0, 0, p), 1) << op.name;
      EXPECT_TRUE(dst.words() == before.words()) << op.name;
    }
    TestBlock src = TestBlock::FromRows({{0xFF010203u}});
    TestBlock dst = TestBlock::FromRows({{0x80040506u}});
    Params p;
    // Starts one column past the destination; the next call reads a single row that lies above the
    // source.
    EXPECT_EQ(op.call(dst.data(), src.data(), 1, 0, 1, 1, 0, 0, p), 1) << op.name;
    EXPECT_EQ(op.call(dst.data(), src.data(), 0, 0, 1, 1, 0, -1, p), 1) << op.name;
    // A null source gives the same status 1 in every listed operation.
    EXPECT_EQ(op.call(dst.data(), nullptr, 0, 0, 1, 1, 0, 0, p), 1) << op.name;
  }
}

TEST(BBIBltAdd, MmxSwitchGivesTheSameSums) {
  // The sums hit the limit in single bytes, such as 0xFF + 0x01 and 0x80 + 0x80. They must stop at
  // 0xFF without a carry into the next byte.
  TestBlock src = TestBlock::FromRows({{0x80FF0102u, 0x01020304u, 0xFFFFFFFFu}});
  for (int32_t sw : {0, 1, 2}) {
    MMX(sw);
    TestBlock dst = TestBlock::FromRows({{0x80010203u, 0xFEFDFCFBu, 0x00000000u}});
    EXPECT_EQ(BBIBltAdd(dst.data(), src.data(), 0, 0, 3, 1, 0, 0), 0);
    EXPECT_EQ(dst.Rows(), (std::vector<std::vector<uint32_t>>{
                               {0xFFFF0305u, 0xFFFFFFFFu, 0xFFFFFFFFu}}))
        << "switch " << sw;
  }
  // No RowTableScope is used here, so the switch has to be reset by hand.
  MMX(0);
}

TEST(BlitSameBuffer, CopyMovesLikeMemmove) {
  // A row moved right by one within itself: no smearing of the first pixel.
  TestBlock im = TestBlock::FromRows({{0x1u, 0x2u, 0x3u, 0x4u}, {0x5u, 0x6u, 0x7u, 0x8u}});
  EXPECT_EQ(BBIBlt(im.data(), im.data(), 1, 0, 3, 2, 0, 0), 0);
  EXPECT_EQ(im.Rows(), (std::vector<std::vector<uint32_t>>{{0x1u, 0x1u, 0x2u, 0x3u},
                                                           {0x5u, 0x5u, 0x6u, 0x7u}}));
  // Moved down by one row.
  TestBlock im2 = TestBlock::FromRows({{0x1u, 0x2u}, {0x3u, 0x4u}, {0x5u, 0x6u}});
  // Source and destination share the middle row. If it were written before being read as the
  // source of the last row, row 0 would appear three times.
  EXPECT_EQ(BBIBlt(im2.data(), im2.data(), 0, 1, 2, 2, 0, 0), 0);
  EXPECT_EQ(im2.Rows(), (std::vector<std::vector<uint32_t>>{{0x1u, 0x2u}, {0x1u, 0x2u},
                                                            {0x3u, 0x4u}}));
}

TEST(BlitTables, AlphaScaledTableMatchesTheFrame) {
  // The reference's constant is the float nearest 1/255.
  EXPECT_EQ(0.003921568859368563, static_cast<double>(1.0f / 255.0f));
  const std::vector<int64_t> t = RefAlphaTable(1.0f);
  // Confirms that at full opacity the table equals the integer weight 256 x a / 255 that RefBlend
  // uses on its UseMMX path.
  for (int a = 0; a < 256; ++a) EXPECT_EQ(t[a], 256 * a / 255) << a;
}

}  // namespace
}  // namespace tolvo

namespace tolvo {
namespace {

TEST(BlitTables, AlphaMultiplierReproducesTheTable) {
  int found = 0;
  for (int i = 0; i <= 2000; ++i) {
    const float o = static_cast<float>(i) / 2000.0f;
    int32_t table[256];
    AlphaWeightTable(o, table);
    uint32_t m = 0;
    // Not every table can be written as one multiplication; those without a multiplier are passed
    // over here and counted by their absence.
    if (!AlphaTableMultiplier(table, m)) continue;
    ++found;
    // The multiplier has to hit each of the 256 entries exactly. The product is formed in 64 bits,
    // so the check itself cannot overflow.
    for (uint32_t a = 0; a < 256; ++a)
      ASSERT_EQ((static_cast<uint64_t>(a) * m) >> 23, static_cast<uint64_t>(table[a]))
          << "opacity " << o << " alpha " << a;
  }
  // Of the 2001 opacities most must have a multiplier; otherwise the loop could pass without
  // having compared anything.
  EXPECT_GT(found, 1900);
}

// With the multiplier left out, the alpha-scaled rows still follow the
// table.
TEST(BlitTables, AlphaMixWithoutMultiplier) {
  std::mt19937 rng = tw::test::TestRng(20200);
  // 37 pixels leave a remainder of 1 after groups of four and of 5 after groups of eight.
  std::vector<uint8_t> src(4 * 37), dst(4 * 37);
  for (auto& b : src) b = static_cast<uint8_t>(rng());
  for (auto& b : dst) b = static_cast<uint8_t>(rng());
  for (float o : {0.3f, 0.77f, 1.0f}) {
    int32_t table[256];
    AlphaWeightTable(o, table);
    BlitArgs args;
    args.table = table;
    args.opacity = o;
    // Tells the rows that only the table may be used, even at opacities for which a multiplier
    // exists.
    args.has_alpha_mul = false;
    for (BlitOp op : {kBlitAlphaMix, kBlitTrueBlend}) {
      std::vector<uint8_t> want = dst;
      // The scalar row gives the expected bytes; it is also the first entry of Tables, where it is
      // compared with itself.
      kBlitScalarRows.row[op](want.data(), src.data(), 37, args);
      for (const BlitRowTable* t : Tables()) {
        std::vector<uint8_t> got = dst;
        t->row[op](got.data(), src.data(), 37, args);
        EXPECT_EQ(got, want) << t->name << " " << o << " op " << op;
      }
    }
  }
}

}  // namespace
}  // namespace tolvo
