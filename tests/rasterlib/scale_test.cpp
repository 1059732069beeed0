/*
 * Checks the scaled blits, the cubic resize and the row functions below them, mostly against slow
 * references that work pixel by pixel. A seeded stream draws a case; the reference changes one
 * copy and the library another, and status and memory must then agree. The blit references clip
 * through RefFrame and mostly walk through RefEach, whose order of reads and writes counts when
 * source and destination are one block. Members() pairs an export with its reference for the tests
 * that share the random cases. Row tests call a table's function directly, with spare words around
 * the row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "support/block_fixture.h"
#include "frame_p.h"
#include "scale_p.h"
#include "scale_rows_support.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace {

using tw::test::TestBlock;

// ---- Reference ----

uint32_t Byte(uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }

// mix(P, Q, w): P x (256 - w) + Q x w per byte.
uint32_t RefMix(uint32_t p, uint32_t q, int64_t w) {
  // w must lie in 0 to 256; the two weights then add up to 256 and no byte passes 255. 0x40 toward
  // 0xC0 at w = 64 gives (64 * 192 + 192 * 64) >> 8 = 96.
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k)
    r |= static_cast<uint32_t>((Byte(p, k) * (256 - w) + Byte(q, k) * w) >> 8) << (8 * k);
  return r;
}

// k lies just above 1/255, so alpha 255 at full opacity comes to a little over 256 and is cut to
// exactly 256, a full replacement; alpha 128 at 0.5 gives 64. Callers rule out a negative or
// not-a-number reality first, since neither is caught here.
std::vector<int64_t> RefAlphaTable(float reality) {
  const double k = 0.003921568859368563;
  const double o = reality > 1.0f ? 1.0 : static_cast<double>(reality);
  std::vector<int64_t> t(256);
  for (int a = 0; a < 256; ++a) t[a] = static_cast<int64_t>(std::trunc(a * o * k * 256.0));
  return t;
}

struct Rects {
  int32_t dx, dy, dw, dh, sx, sy, sw, sh;
};

// The common frame: the library's clip helper, then the size test. The
// helper has its own tests; this reference checks what follows it.
bool RefFrame(TestBlock& dst, const TestBlock& src, Rects& r) {
  // Works on r in place, so on success the caller goes on with the clipped rectangles. A result of
  // false stands for a call that must return 1 and change no pixel.
  tolvo::Bbi d, s;
  if (!tolvo::ReadBbi(dst.data(), d) || !tolvo::ReadBbi(src.data(), s)) return false;
  if (tolvo::ClipScaledPair(d, s, r.dx, r.dy, r.dw, r.dh, r.sx, r.sy, r.sw, r.sh)) return false;
  if (r.dw <= 0 || r.dh <= 0 || r.sw <= 0 || r.sh <= 0) return false;
  return r.dx >= 0 && r.dy >= 0 && r.sx >= 0 && r.sy >= 0 && r.dx + r.dw <= dst.w() &&
         r.dy + r.dh <= dst.h() && r.sx + r.sw <= src.w() && r.sy + r.sh <= src.h();
}

// Runs px(old destination, sample, row, column) over the rectangle in the
// stated order; src may be dst itself.
void RefEach(TestBlock& dst, const TestBlock* src, const Rects& r,
             const std::function<uint32_t(uint32_t, uint32_t, int32_t, int32_t)>& px) {
  for (int32_t j = 0; j < r.dh; ++j)
    for (int32_t i = 0; i < r.dw; ++i) {
      // Nearest sample, rounded down: 2 source columns over 4 give offsets 0, 0, 1, 1. The product
      // is taken in 64 bits so that it cannot overflow. As i is below dw, the offset stays below
      // sw.
      const int32_t X = r.sx + static_cast<int32_t>(int64_t{i} * r.sw / r.dw);
      const int32_t Y = r.sy + static_cast<int32_t>(int64_t{j} * r.sh / r.dh);
      // The sample is fetched here and not up front: with a null src it shows what earlier pixels
      // of the same walk have written.
      const uint32_t s = src ? src->At(X, Y) : dst.At(X, Y);
      uint32_t& d = dst.At(r.dx + i, r.dy + j);
      d = px(d, s, j, i);
    }
}

struct Opts {
  float reality = 1.0f, vivit = 1.0f;
  uint32_t black = 0, white = 0xFFFFFF, dmask = 0, smask = 0xFFFFFFFFu, color = 0, excl = 0;
  int32_t src_alpha = 0, color_add = 0, alpha_add = 0, dst_as_src = 0;
  uint32_t c[4] = {0, 0, 0, 0};
  int32_t apply_blend = 0;
};

// The steps build on each other: colour mask, grey mix, levels, opacity, additions, and last the
// kept bits. The weight is looked up with the alpha that the mask step leaves, so a replaced alpha
// changes how strongly the pixel lands.
uint32_t RefChoosePixel(uint32_t d, uint32_t s, const Opts& o, float reality) {
  // The base is taken before s is altered, so with dst_as_src it is the raw sample and the old
  // destination pixel plays no part.
  const uint32_t u = o.dst_as_src ? s : d;
  if (o.smask != 0xFFFFFFFFu) s = (s & o.smask) | ((o.color | (o.excl & ~s)) & ~o.smask);
  float v = o.vivit;
  if (!(v >= 0.0f)) v = 0.0f;
  if (v > 256.0f) v = 256.0f;
  if (v != 1.0f) {
    // Fixed point with 1024 as one: v = 0.5 gives kv = 512 and kg = 170, v = 2 gives kv = 2048 and
    // kg = -341, since the division drops the fraction.
    const int64_t kv = static_cast<int64_t>(std::trunc(v * 1024.0f));
    const int64_t kg = (1024 - kv) / 3;
    const int64_t sum = Byte(s, 0) + Byte(s, 1) + Byte(s, 2);
    uint32_t n = s & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      // kg is negative for v = 2 and above, and there floor and truncation part: with kg = -341 a
      // sum of 100 gives -33.3, which must become -34.
      const int64_t c = static_cast<int64_t>(std::floor(sum * kg / 1024.0)) +
                        static_cast<int64_t>(std::floor(Byte(s, k) * kv / 1024.0));
      // Both ends are reachable: at v = 2 the bytes 0, 255, 255 come to -170, 340, 340 before the
      // clamp.
      n |= static_cast<uint32_t>(std::clamp<int64_t>(c, 0, 255)) << (8 * k);
    }
    s = n;
  }
  if ((o.black & 0xFFFFFF) != 0 || (o.white & 0xFFFFFF) != 0xFFFFFF) {
    uint32_t n = s & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      const int64_t L = Byte(o.black, k), H = Byte(o.white, k), i = Byte(s, k);
      int64_t e;
      // Equal levels need this case first, since the next one would turn i == L into 0: at level
      // 64, byte 64 gives 191. The division below is reached just for L < i < H, so H - L is not
      // zero there, even when the levels are equal or crossed.
      if (L == H && i == L) e = 255 - L;
      else if (i <= L) e = 0;
      else if (i >= H) e = 255;
      else e = 255 * (i - L) / (H - L);
      n |= static_cast<uint32_t>(e) << (8 * k);
    }
    s = n;
  }
  const int64_t w = o.src_alpha ? RefAlphaTable(reality)[s >> 24] : static_cast<int64_t>(std::trunc(reality * 256.0f));
  if (w < 256) {
    uint32_t n = 0;
    for (int k = 0; k < 4; ++k) {
      const int64_t mixed = (Byte(u, k) * (256 - w) + Byte(s, k) * w) >> 8;
      const int64_t scaled = (Byte(s, k) * w) >> 8;
      int64_t b;
      // A channel that is added to the base further down is scaled here, not mixed; a mix would
      // bring the base in twice. With one flag set, bytes 0 to 2 and the alpha byte follow
      // different formulas.
      if (!o.color_add && !o.alpha_add) b = mixed;
      else if (o.color_add && o.alpha_add) b = scaled;
      else if (o.color_add) b = k < 3 ? scaled : mixed;
      else b = k < 3 ? mixed : scaled;
      n |= static_cast<uint32_t>(b) << (8 * k);
    }
    s = n;
  }
  if (o.color_add) {
    uint32_t n = s & 0xFF000000u;
    for (int k = 0; k < 3; ++k) n |= std::min<uint32_t>(Byte(u, k) + Byte(s, k), 255) << (8 * k);
    s = n;
  }
  if (o.alpha_add) s = (s & 0x00FFFFFFu) | (std::min<uint32_t>(Byte(u, 3) + Byte(s, 3), 255) << 24);
  // Comes last, so the kept bits undo whatever the earlier steps did to them. They are taken from
  // the base u, so under dst_as_src they are source bits.
  if (o.dmask) s = (u & o.dmask) | (s & ~o.dmask);
  return s;
}

// ---- Random cases ----

struct Case {
  // With same set, the calls get dst for both sides, and src is a block of the same size that just
  // stands by.
  TestBlock dst, src;
  Rects r;
  bool same;
};

Case RandomCase(std::mt19937& rng) {
  auto size = [&] { return 1 + static_cast<int32_t>(rng() % 23); };
  const bool same = rng() % 4 == 0;
  TestBlock dst(size(), size(), static_cast<int32_t>(rng() % 3), static_cast<int32_t>(rng() % 3));
  TestBlock src = same ? dst : TestBlock(size(), size(), static_cast<int32_t>(rng() % 2), 0);
  dst.FillRandom(rng);
  src.FillRandom(rng);
  auto coord = [&](int32_t n) { return static_cast<int32_t>(rng() % (n + 6)) - 3; };
  auto extent = [&](int32_t n) {
    int32_t v = 1 + static_cast<int32_t>(rng() % (2 * n + 2));
    if (rng() % 12 == 0) v = -v;
    if (rng() % 12 == 0) v = 0;
    return v;
  };
  Rects r{coord(dst.w()), coord(dst.h()), extent(dst.w()), extent(dst.h()),
          coord(src.w()), coord(src.h()), extent(src.w()), extent(src.h())};
  if (rng() % 4 == 0) r.sw = r.dw, r.sh = r.dh;  // equal sizes
  return {std::move(dst), std::move(src), r, same};
}

Opts RandomOpts(std::mt19937& rng) {
  // Opacity above 1 must act as 1, while below 0 and not-a-number must be refused or, in the
  // choose blit, taken as 0.
  static const float kReality[] = {0.0f, 0.3f, 0.5f, 0.999f, 1.0f, 1.5f, -0.2f,
                                   std::numeric_limits<float>::quiet_NaN()};
  static const float kVivit[] = {1.0f, 1.0f, 0.0f, 0.5f, 2.0f, 300.0f, -1.0f,
                                 std::numeric_limits<float>::quiet_NaN()};
  Opts o;
  o.reality = kReality[rng() % std::size(kReality)];
  o.vivit = kVivit[rng() % std::size(kVivit)];
  if (rng() % 2) o.black = static_cast<uint32_t>(rng()) & (rng() % 2 ? 0x3F3F3F : 0xFFFFFF);
  if (rng() % 2) o.white = static_cast<uint32_t>(rng()) | (rng() % 2 ? 0xC0C0C0 : 0);
  // Replaces the black drawn above in half the cases; free draws would hardly ever meet in all
  // three bytes.
  if (rng() % 2) o.black = o.white & 0xFFFFFF;  // equal levels
  if (rng() % 2) o.dmask = static_cast<uint32_t>(rng());
  if (rng() % 2) o.smask = rng() % 2 ? 0xFF000000u : static_cast<uint32_t>(rng());
  o.color = static_cast<uint32_t>(rng());
  if (rng() % 2) o.excl = static_cast<uint32_t>(rng());
  o.src_alpha = static_cast<int32_t>(rng() % 2);
  o.color_add = static_cast<int32_t>(rng() % 2);
  o.alpha_add = static_cast<int32_t>(rng() % 2);
  o.dst_as_src = static_cast<int32_t>(rng() % 3 == 0);
  for (uint32_t& c : o.c) c = static_cast<uint32_t>(rng());
  o.apply_blend = static_cast<int32_t>(rng() % 2);
  return o;
}

struct Member {
  const char* name;
  std::function<int32_t(Case&, const Opts&)> call;
  // Reference: returns the status and changes c.dst.
  std::function<int32_t(Case&, const Opts&)> ref;
};

void* SrcOf(Case& c) { return c.same ? c.dst.data() : c.src.data(); }
const TestBlock* RefSrc(Case& c) { return c.same ? nullptr : &c.src; }
// The argument is evaluated eight times, so pass a plain variable. The order is that of the
// exports' rectangle parameters.
#define RECTS(c) (c).r.dx, (c).r.dy, (c).r.dw, (c).r.dh, (c).r.sx, (c).r.sy, (c).r.sw, (c).r.sh

// BBIExpandBlt has to stay first: ExpandBltUnderEveryTable takes entry 0 and checks its name.
std::vector<Member> Members() {
  return {
      {"BBIExpandBlt",
       [](Case& c, const Opts& o) { return BBIExpandBlt(c.dst.data(), SrcOf(c), RECTS(c), o.reality); },
       [](Case& c, const Opts& o) {
         Rects r = c.r;
         // Not-a-number fails the comparison as well, so it is refused like a negative opacity.
         if (!RefFrame(c.dst, c.same ? c.dst : c.src, r) || !(o.reality >= 0.0f)) return 1;
         // Rounds down to a weight: 0.3 gives 76, 0.999 gives 255, and 1 or more gives 256, a
         // plain copy.
         const int64_t w = static_cast<int64_t>(std::trunc(std::min(o.reality, 1.0f) * 256.0f));
         RefEach(c.dst, RefSrc(c), r, [w](uint32_t d, uint32_t s, int32_t, int32_t) { return RefMix(d, s, w); });
         return 0;
       }},
      {"BBIExpandBlendBlt",
       [](Case& c, const Opts& o) { return BBIExpandBlendBlt(c.dst.data(), SrcOf(c), RECTS(c), o.reality); },
       [](Case& c, const Opts& o) {
         Rects r = c.r;
         if (!RefFrame(c.dst, c.same ? c.dst : c.src, r) || !(o.reality >= 0.0f)) return 1;
         const std::vector<int64_t> t = RefAlphaTable(o.reality);
         RefEach(c.dst, RefSrc(c), r, [&t](uint32_t d, uint32_t s, int32_t, int32_t) { return RefMix(d, s, t[s >> 24]); });
         return 0;
       }},
      {"BBIExpandColorBlt",
       [](Case& c, const Opts& o) {
         return BBIExpandColorBlt(c.dst.data(), SrcOf(c), RECTS(c), o.reality, o.dmask, o.smask, o.c[0],
                                  o.c[1], o.c[2], o.c[3], o.apply_blend);
       },
       [](Case& c, const Opts& o) {
         Rects r = c.r;
         if (!RefFrame(c.dst, c.same ? c.dst : c.src, r) || !(o.reality >= 0.0f)) return 1;
         const std::vector<int64_t> t = RefAlphaTable(o.reality);
         const int64_t w0 = static_cast<int64_t>(std::trunc(std::min(o.reality, 1.0f) * 256.0f));
         // Position along a side as a weight from 0 to 256: index 2 of 5 gives 128. A side of one
         // pixel would divide by zero, so it gets 0 and stays at the first corner.
         auto k = [](int32_t i, int32_t n) {
           return n == 1 ? int64_t{0} : static_cast<int64_t>(std::trunc(static_cast<double>(i) / (n - 1) * 256.0));
         };
         RefEach(c.dst, RefSrc(c), r, [&](uint32_t d, uint32_t s, int32_t j, int32_t i) {
           const int64_t ky = k(j, r.dh), kx = k(i, r.dw);
           // c[0] and c[1] are the top corners, c[2] and c[3] the bottom ones, and the ramp spans
           // the clipped rectangle. The mix goes down first and then across; each mix rounds down,
           // so the other order could give other bytes.
           const uint32_t g = RefMix(RefMix(o.c[0], o.c[2], ky), RefMix(o.c[1], o.c[3], ky), kx);
           if (o.smask != 0xFFFFFFFFu) s = (s & o.smask) | (g & ~o.smask);
           const uint32_t n = RefMix(d, s, o.apply_blend ? t[s >> 24] : w0);
           return o.dmask ? ((d & o.dmask) | (n & ~o.dmask)) : n;
         });
         return 0;
       }},
      {"BBIExpandChooseBlt",
       [](Case& c, const Opts& o) {
         return BBIExpandChooseBlt(c.dst.data(), SrcOf(c), RECTS(c), o.reality, o.vivit, o.black, o.white,
                                   o.dmask, o.smask, o.color, o.excl, o.src_alpha, o.color_add,
                                   o.alpha_add, o.dst_as_src);
       },
       [](Case& c, const Opts& o) {
         // The general path only (the test forces it with an option).
         Rects r = c.r;
         if (!RefFrame(c.dst, c.same ? c.dst : c.src, r)) return 1;
         float reality = o.reality;
         // Here a negative or not-a-number opacity becomes 0 and is not refused outright. This has
         // to come before the conversion to int below, which is undefined for not-a-number.
         if (!(reality >= 0.0f)) reality = 0.0f;
         if (reality > 1.0f) reality = 1.0f;
         // Below 1/256 the weight is 0 and the call must report 1 without drawing. With dst_as_src
         // the base is the sample, so even weight 0 writes something.
         if (static_cast<int>(reality * 256.0f) == 0 && !o.dst_as_src) return 1;
         RefEach(c.dst, RefSrc(c), r, [&](uint32_t d, uint32_t s, int32_t, int32_t) {
           return RefChoosePixel(d, s, o, reality);
         });
         return 0;
       }},
      {"BBILinearBlt",
       [](Case& c, const Opts&) { return BBILinearBlt(c.dst.data(), SrcOf(c), RECTS(c)); },
       [](Case& c, const Opts&) {
         // Offsets in the order they are applied. The order is part of the result, since each
         // average halves the share of everything before it. Entry 0 averages the centre with
         // itself and changes nothing.
         static const int kTap[21][2] = {{0, 0}, {1, 0}, {0, -1}, {-1, 0}, {0, 1}, {1, -1}, {-1, -1},
                                         {-1, 1}, {1, 1}, {2, 0}, {0, -2}, {-2, 0}, {0, 2}, {2, -1},
                                         {-1, -2}, {-2, 1}, {1, 2}, {1, -2}, {-2, -1}, {-1, 2}, {2, 1}};
         Rects r = c.r;
         if (!RefFrame(c.dst, c.same ? c.dst : c.src, r)) return 1;
         // The last entry used grows in fours with the shrink factors: equal or larger sizes give
         // n = 4, half size in both directions gives (2 + 2 + 5) / 4 * 4 = 8, and an eighth gives
         // 20, the last index of the table.
         const int32_t n = std::min(20, (r.sw / r.dw + r.sh / r.dh + 5) / 4 * 4);
         for (int32_t j = 0; j < r.dh; ++j)
           for (int32_t i = 0; i < r.dw; ++i) {
             const TestBlock& s = c.same ? c.dst : c.src;
             const int32_t X = r.sx + static_cast<int32_t>(int64_t{i} * r.sw / r.dw);
             const int32_t Y = r.sy + static_cast<int32_t>(int64_t{j} * r.sh / r.dh);
             uint32_t v = s.At(X, Y);
             for (int t = 0; t <= n; ++t) {
               const int32_t tx = X + kTap[t][0], ty = Y + kTap[t][1];
               // The left and top tests are strict, so the first column and row of the source
               // rectangle do not count as taps, although v may start from a pixel there.
               if (!(r.sx < tx && tx < r.sx + r.sw && r.sy < ty && ty < r.sy + r.sh)) continue;
               uint32_t m = 0;
               for (int k = 0; k < 4; ++k) m |= ((Byte(v, k) + Byte(s.At(tx, ty), k)) >> 1) << (8 * k);
               v = m;
             }
             c.dst.At(r.dx + i, r.dy + j) = v;
           }
         return 0;
       }},
  };
}

TEST(ScaledBlits, MembersMatchReference) {
  for (const Member& m : Members()) {
    for (uint32_t i = 0; i < 1500; ++i) {
      std::mt19937 rng = tw::test::TestRng(i);
      Case got = RandomCase(rng);
      Opts o = RandomOpts(rng);
      // Without an addition and with vivit at 1 the call may hand the work to another member,
      // while the reference knows just the general path; adding alpha keeps the call there.
      if (std::string(m.name) == "BBIExpandChooseBlt") o.alpha_add |= o.color_add == 0 && o.vivit == 1.0f;
      Case want = got;
      const int32_t want_status = m.ref(want, o);
      const TestBlock src_before = got.src;
      SCOPED_TRACE(testing::Message() << m.name << " stream " << i << " same=" << got.same << " rect "
                                      << got.r.dx << "," << got.r.dy << "," << got.r.dw << "," << got.r.dh
                                      << " <- " << got.r.sx << "," << got.r.sy << "," << got.r.sw << ","
                                      << got.r.sh);
      ASSERT_EQ(m.call(got, o), want_status);
      ASSERT_EQ(got.dst.Rows(), want.dst.Rows());
      ASSERT_TRUE(got.dst.words() == want.dst.words()) << "write outside the pixels";
      ASSERT_TRUE(got.src.words() == src_before.words()) << "source changed";
    }
  }
}

// The unscaled colour blend that keeps the destination's alpha (the
// effect tools' stamp) gives the general rule's pixels, overlaps included.
TEST(ScaledBlits, AlphaKeepingColourBlendMatchesReference) {
  const Member* choose = nullptr;
  static const std::vector<Member> members = Members();
  for (const Member& m : members)
    if (std::string(m.name) == "BBIExpandChooseBlt") choose = &m;
  ASSERT_NE(choose, nullptr);
  static const float kReality[] = {1.0f, 0.5f, 0.999f, 0.004f, 0.0f};
  for (uint32_t i = 0; i < 1500; ++i) {
    std::mt19937 rng = tw::test::TestRng(5000 + i);
    Case got = RandomCase(rng);
    got.r.sw = got.r.dw;
    got.r.sh = got.r.dh;
    Opts o;
    // 0.004 * 256 = 1.024 just passes the test for a weight of 0, while opacity 0 must give status
    // 1 and change nothing.
    o.reality = kReality[rng() % std::size(kReality)];
    // The alpha byte is kept in each case; about half of them keep random colour bits as well,
    // which a shortcut for alpha alone would get wrong.
    o.dmask = 0xFF000000u | (rng() % 2 ? static_cast<uint32_t>(rng()) & 0xFFFFFFu : 0u);
    o.smask = 0xFF000000u;
    o.color = static_cast<uint32_t>(rng());
    o.src_alpha = static_cast<int32_t>(rng() % 2);
    Case want = got;
    const int32_t want_status = choose->ref(want, o);
    SCOPED_TRACE(testing::Message() << "stream " << 5000 + i << " same=" << got.same);
    ASSERT_EQ(choose->call(got, o), want_status);
    ASSERT_TRUE(got.dst.words() == want.dst.words());
  }
}

// With neutral options the master blit gives exactly what the member it
// hands the work to gives.
TEST(ScaledBlits, NeutralChooseEqualsItsMember) {
  for (uint32_t i = 0; i < 800; ++i) {
    std::mt19937 rng = tw::test::TestRng(1000 + i);
    Case a = RandomCase(rng);
    if (rng() % 2) a.r.sw = a.r.dw, a.r.sh = a.r.dh;
    const float kReality[] = {1.0f, 0.5f, 0.75f, 2.0f};
    const float reality = kReality[rng() % 4];
    const int32_t src_alpha = static_cast<int32_t>(rng() % 2);
    const int kind = static_cast<int>(rng() % 3);  // 0 plain, 1 colour blend, 2 masked
    const uint32_t smask = kind == 1 ? 0xFF000000u : (kind == 2 ? 0x00FFFF00u : 0xFFFFFFFFu);
    const uint32_t dmask = kind == 2 && rng() % 2 ? 0x000000FFu : 0u;
    const uint32_t color = static_cast<uint32_t>(rng());
    Case b = a;
    SCOPED_TRACE(testing::Message() << "stream " << 1000 + i << " kind " << kind);
    const int32_t got = BBIExpandChooseBlt(a.dst.data(), SrcOf(a), RECTS(a), reality, 1.0f, 0, 0xFFFFFF,
                                           dmask, smask, color, 0, src_alpha, 0, 0, 0);
    // Clip the same way to learn the member's rectangles.
    Rects r = b.r;
    const bool ok = RefFrame(b.dst, b.same ? b.dst : b.src, r);
    int32_t want = 1;
    const bool scaled = r.dw != r.sw || r.dh != r.sh;
    void* bs = SrcOf(b);
    if (!ok) {
      want = 1;
    } else if (kind == 0 && scaled) {
      want = src_alpha ? BBIExpandBlendBlt(b.dst.data(), bs, r.dx, r.dy, r.dw, r.dh, r.sx, r.sy, r.sw, r.sh, reality)
                       : BBIExpandBlt(b.dst.data(), bs, r.dx, r.dy, r.dw, r.dh, r.sx, r.sy, r.sw, r.sh, reality);
    } else if (kind == 0) {
      // The plain copies take no opacity, so they stand for 1 and above, 2.0 included; below 1 the
      // flip calls are given it.
      if (reality >= 1.0f) {
        want = src_alpha ? BBIBltBlend(b.dst.data(), bs, r.dx, r.dy, r.dw, r.dh, r.sx, r.sy, 0)
                         : BBIBlt(b.dst.data(), bs, r.dx, r.dy, r.dw, r.dh, r.sx, r.sy);
      } else {
        want = src_alpha ? BBIFlipBlend(b.dst.data(), bs, r.dx, r.dy, r.dw, r.dh, r.sx, r.sy, reality)
                         : BBIFlip(b.dst.data(), bs, r.dx, r.dy, r.dw, r.dh, r.sx, r.sy, reality);
      }
    } else {
      // Colour blend (equal sizes) and masked blend: written out here.
      const std::vector<int64_t> t = RefAlphaTable(reality);
      const int64_t w0 = static_cast<int64_t>(std::min(reality, 1.0f) * 256.0f);
      RefEach(b.dst, RefSrc(b), r, [&](uint32_t d, uint32_t s, int32_t, int32_t) {
        // Unscaled, the colour replaces the whole pixel, its alpha included, and the source gives
        // at most the weight. The masked rule below would keep the source's alpha byte in the mix.
        if (kind == 1 && !scaled) return RefMix(d, color, src_alpha ? t[s >> 24] : w0);
        s = (s & smask) | (color & ~smask);
        return (d & dmask) | (RefMix(d, s, src_alpha ? t[s >> 24] : w0) & ~dmask);
      });
      want = 0;
    }
    ASSERT_EQ(got, want);
    ASSERT_TRUE(a.dst.words() == b.dst.words());
  }
}

// ---- Row tables of the constant-weight scaled blend ----

// Every table's row against the reference mix: widths around the
// four-pixel steps, columns that follow each other, repeat, skip or jump
// about, weights from 0 to 256, rows on any word; the words around the
// row and the source stay as they were.
TEST(ScaleRows, ExpandMixMatchesReference) {
  const int32_t kWidths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 67, 301};
  const uint32_t kWeights[] = {0, 1, 46, 128, 200, 254, 255, 256};
  constexpr size_t kGuard = 8;
  for (const tolvo::ScaleRowTable* t : ScaleTables()) {
    for (uint32_t i = 0; i < 600; ++i) {
      std::mt19937 rng = tw::test::TestRng(3000 + i);
      const int32_t n = kWidths[rng() % std::size(kWidths)];
      const int kind = static_cast<int>(rng() % 5);
      int32_t sw = n;  // kind 1: equal widths
      if (kind == 0) sw = 1 + static_cast<int32_t>(rng() % n);                // widened
      if (kind == 2) sw = n + 1 + static_cast<int32_t>(rng() % 4);            // a little narrower
      if (kind >= 3) sw = 2 * n + static_cast<int32_t>(rng() % (2 * n + 1));  // halved or less
      const int32_t sx = static_cast<int32_t>(rng() % 5);
      std::vector<uint32_t> src(static_cast<size_t>(sx + sw) + rng() % 3);
      for (uint32_t& v : src) v = tw::test::BiasedPixel(rng);
      std::vector<int32_t> cols(static_cast<size_t>(n));
      for (int32_t q = 0; q < n; ++q) {
        // Kind 4 ignores sw and draws from the whole vector, so columns can go backwards too. The
        // others stay below sx + sw: n = 4, sw = 8 and sx = 1 give 1, 3, 5, 7.
        cols[q] = kind == 4 ? static_cast<int32_t>(rng() % src.size())  // any order
                            : sx + static_cast<int32_t>(int64_t{q} * sw / n);
      }
      const uint32_t w = kWeights[rng() % std::size(kWeights)];
      const size_t off = kGuard + rng() % 4;
      std::vector<uint32_t> got(off + static_cast<size_t>(n) + kGuard);
      for (uint32_t& v : got) v = tw::test::BiasedPixel(rng);
      std::vector<uint32_t> want = got;
      for (int32_t q = 0; q < n; ++q) want[off + q] = RefMix(want[off + q], src[cols[q]], w);
      const std::vector<uint32_t> src_before = src;
      t->expand_mix(got.data() + off, src.data(), cols.data(), n, w);
      ASSERT_EQ(got, want) << t->name << " stream " << 3000 + i << " n " << n << " kind " << kind
                           << " w " << w;
      ASSERT_EQ(src, src_before) << t->name << " stream " << 3000 + i;
    }
  }
}

// The export under every row table, opacities 0 and near 1 included,
// against the reference over the whole block (guard words too).
TEST(ScaleRows, ExpandBltUnderEveryTable) {
  // The weights behind these are 0, 1, 5, 46, 128, 254, 255 and 255. This export accepts opacity
  // 0, so such a call returns 0 and must leave the pixels alone.
  const float kReality[] = {0.0f, 0.004f, 0.02f, 0.18f, 0.5f, 0.996f, 0.999f, 0.9999f};
  const Member expand = Members()[0];
  ASSERT_EQ(std::string(expand.name), "BBIExpandBlt");
  for (const tolvo::ScaleRowTable* t : ScaleTables()) {
    ScaleRowsScope scope(t);
    for (uint32_t i = 0; i < 800; ++i) {
      std::mt19937 rng = tw::test::TestRng(4000 + i);
      Case got = RandomCase(rng);
      Opts o;
      o.reality = kReality[rng() % std::size(kReality)];
      Case want = got;
      const int32_t want_status = expand.ref(want, o);
      const TestBlock src_before = got.src;
      SCOPED_TRACE(testing::Message() << t->name << " stream " << 4000 + i << " reality " << o.reality
                                      << " same=" << got.same);
      ASSERT_EQ(expand.call(got, o), want_status);
      ASSERT_TRUE(got.dst.words() == want.dst.words());
      ASSERT_TRUE(got.src.words() == src_before.words()) << "source changed";
    }
  }
}

TEST(ScaledBlits, NearestRepeatsAndPicks) {
  TestBlock src(2, 2, {1, 2, 3, 4});
  TestBlock dst(4, 4);
  // Offsets are i * 2 / 4 = 0, 0, 1, 1, so each source pixel fills a square of two by two.
  EXPECT_EQ(BBIExpandBlt(dst.data(), src.data(), 0, 0, 4, 4, 0, 0, 2, 2, 1.0f), 0);
  EXPECT_EQ(dst.Rows(), (std::vector<std::vector<uint32_t>>{{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}}));
  TestBlock big(4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  TestBlock small(2, 2);
  // Halving takes offsets 0 and 2, the first pixel of each pair, with no averaging.
  EXPECT_EQ(BBIExpandBlt(small.data(), big.data(), 0, 0, 2, 2, 0, 0, 4, 4, 1.0f), 0);
  EXPECT_EQ(small.Rows(), (std::vector<std::vector<uint32_t>>{{1, 3}, {9, 11}}));
  const TestBlock before = small;
  EXPECT_EQ(BBIExpandBlt(small.data(), big.data(), 0, 0, 2, 2, 0, 0, 4, 4, -1.0f), 1);
  EXPECT_EQ(BBIExpandBlt(small.data(), big.data(), 0, 0, 2, 2, 0, 0, 4, 4, std::nanf("")), 1);
  EXPECT_TRUE(small == before);
  // In one buffer each pixel is read after the one before it is written:
  // a copy one pixel to the right repeats the first pixel.
  TestBlock row(8, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(BBIExpandBlt(row.data(), row.data(), 1, 0, 7, 1, 0, 0, 7, 1, 1.0f), 0);
  EXPECT_EQ(row.Rows(), (std::vector<std::vector<uint32_t>>{{1, 1, 1, 1, 1, 1, 1, 1}}));
}

TEST(ScaledBlits, ChooseOptionsOnKnownPixels) {
  TestBlock src(3, 1, {0x7F102030u, 0x00404040u, 0xFFC0C080u});
  TestBlock dst(3, 1, {0x11111111u, 0x22222222u, 0x33333333u});
  // Vivit 0: grey (B + G + R) x 341 >> 10, alpha kept.
  TestBlock grey = dst;
  ASSERT_NE(BBIExpandChooseBlt(grey.data(), src.data(), 0, 0, 3, 1, 0, 0, 3, 1, 1.0f, 0.0f, 0, 0xFFFFFF, 0,
                               0xFFFFFFFFu, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(grey.At(0, 0), 0x7F000000u | ((0x60 * 341 >> 10) * 0x010101u));
  EXPECT_EQ(grey.At(2, 0), 0xFF000000u | ((0x200 * 341 >> 10) * 0x010101u));
  // Levels 0x404040..0xC0C0C0: 64 -> 0, 192 -> 255, 128 -> 127.
  TestBlock lv = dst;
  ASSERT_NE(BBIExpandChooseBlt(lv.data(), src.data(), 0, 0, 3, 1, 0, 0, 3, 1, 1.0f, 1.0f, 0x404040, 0xC0C0C0,
                               0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(lv.At(1, 0), 0x00000000u);
  // 0x80 lies 64 steps into a range of 128, and 255 * 64 / 128 = 127 = 0x7F; the two bytes at the
  // upper level become 0xFF.
  EXPECT_EQ(lv.At(2, 0), 0xFFFFFF7Fu);
  // Colour blend: toward pure red, alpha toward the colour's 0.
  TestBlock cb(1, 1, {0xFF0000FFu});
  TestBlock one(1, 1, {0x12345678u});
  ASSERT_EQ(BBIExpandChooseBlt(cb.data(), one.data(), 0, 0, 1, 1, 0, 0, 1, 1, 0.5f, 1.0f, 0, 0xFFFFFF, 0,
                               0xFF000000u, 0x00FF0000u, 0, 0, 0, 0, 0), 0);
  // Weight 128: a byte fading from 255 to 0 and one rising from 0 to 255 both give 255 * 128 >> 8
  // = 127. The source pixel 0x12345678 leaves no trace, as the colour replaces it and its alpha is
  // not asked for.
  EXPECT_EQ(cb.At(0, 0), 0x7F7F007Fu);
  // Reality 0: nothing unless the source is the base, which then lands raw.
  TestBlock z = dst;
  EXPECT_EQ(BBIExpandChooseBlt(z.data(), src.data(), 0, 0, 3, 1, 0, 0, 3, 1, 0.0f, 1.0f, 0, 0xFFFFFF, 0,
                               0xFFFFFFFFu, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_TRUE(z == dst);
  // The last argument is dst_as_src. The base is then the sample itself, so a weight of 0 returns
  // it unchanged and the call is not refused.
  EXPECT_NE(BBIExpandChooseBlt(z.data(), src.data(), 0, 0, 3, 1, 0, 0, 3, 1, 0.0f, 1.0f, 0, 0xFFFFFF, 0,
                               0xFFFFFFFFu, 0, 0, 0, 0, 0, 1), 1);
  EXPECT_EQ(z.Rows(), src.Rows());
}

TEST(ScaledBlits, LinearBltAtEqualSizeAveragesFiveTaps) {
  TestBlock src(3, 3, {0, 0, 0, 0, 0x40404040u, 0x80808080u, 0, 0x10101010u, 0});
  TestBlock dst(3, 3);
  // Equal sizes give (1 + 1 + 5) / 4 * 4 = 4, so entries 0 to 4 of the reference's tap table
  // apply, the first being the centre.
  ASSERT_EQ(BBILinearBlt(dst.data(), src.data(), 0, 0, 3, 3, 0, 0, 3, 3), 0);
  // Centre (1,1): taps right (2,1) = 0x80, up (1,0) first row: skipped,
  // left (0,1) first column: skipped, down (1,2) = 0x10.
  // v = 0x40 -> (0x40 + 0x80) / 2 = 0x60 -> (0x60 + 0x10) / 2 = 0x38.
  EXPECT_EQ(dst.At(1, 1), 0x38383838u);
  // First column and row keep only taps inside: (0,0) has right (1,0)? It
  // lies in the first row, so no tap counts.
  EXPECT_EQ(dst.At(0, 0), 0u);
}

// ---- Cubic resize ----

float RefK(float d) {
  // The curve is 1 at distance 0 and falls to 0 at 1 and at 2, so a position exactly on a pixel
  // takes that pixel alone.
  if (d <= 1.0f) return 1.0f - 2.0f * d * d + d * d * d;
  return 4.0f - 8.0f * d + 5.0f * d * d - d * d * d;
}

TestBlock RefLinear(const TestBlock& src, int32_t W, int32_t H) {
  TestBlock out(W, H);
  const float ax = W > 1 ? static_cast<float>(src.w() - 1) / static_cast<float>(W - 1) : 0.0f;
  const float ay = H > 1 ? static_cast<float>(src.h() - 1) / static_cast<float>(H - 1) : 0.0f;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const float fy = static_cast<float>(y) * ay, fx = static_cast<float>(x) * ax;
      const int32_t i = static_cast<int32_t>(fy), j = static_cast<int32_t>(fx);
      const float ty = fy - static_cast<float>(i), tx = fx - static_cast<float>(j);
      const float ry[4] = {RefK(ty + 1.0f), RefK(ty), RefK(1.0f - ty), RefK(2.0f - ty)};
      const float rx[4] = {RefK(tx + 1.0f), RefK(tx), RefK(1.0f - tx), RefK(2.0f - tx)};
      float w[16];
      uint32_t c[16];
      for (int t = 0; t < 16; ++t) {
        const int32_t sy = i - 1 + t / 4, sx = j - 1 + t % 4;
        float v = ry[t / 4] * rx[t % 4];
        if (!(v > 0.0f) || !src.In(sx, sy)) v = 0.0f;
        w[t] = v;
        c[t] = src.In(sx, sy) ? src.At(sx, sy) : 0u;
      }
      for (int step = 1; step < 16; step *= 2)
        for (int a = 0; a < 16; a += 2 * step) {
          const int b = a + step;
          const float S = w[a] + w[b];
          // Empty slots need no case of their own: with w[a] = 0 the share is exactly 1 and c[b]
          // is taken whole, with w[b] = 0 it is 0 and c[a] stays. Both empty would be 0 / 0 and is
          // skipped.
          if (S > 0.0f) {
            const float e = std::clamp(w[b] / S, 0.0f, 1.0f);
            c[a] = RefMix(c[a], c[b], static_cast<int64_t>(std::trunc(e * 256.0f)));
          }
          w[a] = S;
        }
      out.At(x, y) = c[0];
    }
  return out;
}

TEST(CubicResize, EqualSizeIsACopy) {
  std::mt19937 rng = tw::test::TestRng(77);
  TestBlock src(37, 21);
  src.FillRandom(rng);
  // Equal sizes give a ratio of 1 and fractions of 0, so the weights are 0, 1, 0, 0 and one tap is
  // left. This block is laid out differently from the source, so the test compares pixel rows and
  // not words.
  TestBlock dst(37, 21, 2, 1);
  ASSERT_EQ(BBILinear(dst.data(), src.data()), 0);
  EXPECT_EQ(dst.Rows(), src.Rows());
}

TEST(CubicResize, MatchesReferenceOnRandomSizes) {
  for (uint32_t i = 0; i < 60; ++i) {
    std::mt19937 rng = tw::test::TestRng(2000 + i);
    TestBlock src(1 + rng() % 30, 1 + rng() % 30);
    src.FillRandom(rng);
    const int32_t W = 1 + static_cast<int32_t>(rng() % 40), H = 1 + static_cast<int32_t>(rng() % 40);
    TestBlock dst(W, H, static_cast<int32_t>(rng() % 2), 0);
    const TestBlock want = RefLinear(src, W, H);
    SCOPED_TRACE(testing::Message() << "stream " << 2000 + i << " " << src.w() << "x" << src.h() << " -> " << W << "x" << H);
    ASSERT_EQ(BBILinear(dst.data(), src.data()), 0);
    ASSERT_EQ(dst.Rows(), want.Rows());
  }
}

TEST(CubicResize, OnePixelDestinationSamplesTheFirstPixel) {
  TestBlock src(5, 4);
  std::mt19937 rng = tw::test::TestRng(5);
  src.FillRandom(rng);
  // A side of one pixel gets ratio 0 and samples position 0. The column is as high as the source,
  // so its rows have ratio 1 and give the source's first column.
  TestBlock dot(1, 1), column(1, 4);
  ASSERT_EQ(BBILinear(dot.data(), src.data()), 0);
  EXPECT_EQ(dot.At(0, 0), src.At(0, 0));
  ASSERT_EQ(BBILinear(column.data(), src.data()), 0);
  for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(column.At(0, y), src.At(0, y));
  TestBlock empty(0, 3);
  EXPECT_EQ(BBILinear(empty.data(), src.data()), 1);
  EXPECT_EQ(BBILinear(dot.data(), empty.data()), 1);
}

}  // namespace

// The cubic run of every table against the per-pixel rule: taps inside
// the source, weights of either sign, zero and not-a-number included; the
// words around the run stay as they were.
TEST(ScaleRows, LinearRunMatchesThePixelRule) {
  constexpr size_t kGuard = 8;
  // Not-a-number compares false with 0 in both directions, so a row that keeps w > 0 and one that
  // drops w <= 0 would disagree on it.
  const float kOdd[] = {0.0f, -0.0625f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.5f};
  for (const tolvo::ScaleRowTable* t : ScaleTables()) {
    for (uint32_t i = 0; i < 300; ++i) {
      std::mt19937 rng = tw::test::TestRng(9000 + i);
      const int32_t src_w = 4 + static_cast<int32_t>(rng() % 40);
      const int32_t n = static_cast<int32_t>(rng() % 23);
      std::vector<uint32_t> rows_px[4];
      const uint32_t* rows[4];
      float rw[4];
      auto weight = [&rng, &kOdd]() {
        if (rng() % 6 == 0) return kOdd[rng() % std::size(kOdd)];
        return static_cast<float>(static_cast<int32_t>(rng() % 1400) - 200) / 1000.0f;
      };
      for (int k = 0; k < 4; ++k) {
        rows_px[k].resize(static_cast<size_t>(src_w));
        for (uint32_t& v : rows_px[k]) v = tw::test::BiasedPixel(rng);
        rows[k] = rows_px[k].data();
        rw[k] = weight();
      }
      std::vector<tolvo::LinearTaps> cols(static_cast<size_t>(n));
      for (tolvo::LinearTaps& c : cols) {
        // i lies in 1 to src_w - 3, so taps i - 1 to i + 2 stay in 0 to src_w - 1. src_w is at
        // least 4, which leaves one valid i at the narrowest.
        c.i = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(src_w - 3));
        for (float& w : c.w) w = weight();
      }
      std::vector<uint32_t> got(static_cast<size_t>(n) + 2 * kGuard);
      for (uint32_t& v : got) v = rng();
      std::vector<uint32_t> want = got;
      // The expected pixels come from the library's own single-pixel function, fed the same rows
      // and taps, not from a reference written in this test.
      for (int32_t x = 0; x < n; ++x) want[kGuard + x] = tolvo::LinearPixel(rows, rw, cols[x], src_w);
      // The same taps a second time, as separate arrays for the index and each weight. The row
      // function is handed both forms, so they must describe the same columns.
      std::vector<int32_t> ci(cols.size());
      std::vector<float> cw[4];
      for (int m = 0; m < 4; ++m) cw[m].resize(cols.size());
      for (size_t x = 0; x < cols.size(); ++x) {
        ci[x] = cols[x].i;
        for (int m = 0; m < 4; ++m) cw[m][x] = cols[x].w[m];
      }
      const tolvo::LinearColumns soa{ci.data(), {cw[0].data(), cw[1].data(), cw[2].data(), cw[3].data()}};
      t->linear(got.data() + kGuard, rows, rw, cols.data(), soa, n, src_w);
      ASSERT_EQ(got, want) << t->name << " stream " << 9000 + i << " n " << n;
    }
  }
}

// The masked blend row of every table against the per-byte rule: masks,
// colours and weights at random, constant or from the source alpha,
// columns in a run or scattered; the words around the row stay.
TEST(ScaleRows, MaskedMixMatchesThePixelRule) {
  constexpr size_t kGuard = 8;
  const uint32_t kMasks[] = {0xFFFFFFFFu, 0xFF000000u, 0x00FFFFFFu, 0, 0x00FF00F0u};
  for (const tolvo::ScaleRowTable* t : ScaleTables()) {
    for (uint32_t i = 0; i < 400; ++i) {
      std::mt19937 rng = tw::test::TestRng(11000 + i);
      const int32_t n = static_cast<int32_t>(rng() % 40);
      std::vector<uint32_t> src(static_cast<size_t>(n) + 8);
      for (uint32_t& v : src) v = tw::test::BiasedPixel(rng);
      std::vector<int32_t> cols(static_cast<size_t>(n));
      const bool run = rng() % 2 == 0;
      for (int32_t q = 0; q < n; ++q)
        cols[q] = run ? q + 3 : static_cast<int32_t>(rng() % src.size());
      // Random weights from 0 to 256, not a ramp over alpha, so a row that worked the weight out
      // from alpha itself would give other pixels.
      int32_t table[256];
      for (int32_t& w : table) w = static_cast<int32_t>(rng() % 257);
      tolvo::MaskedMix a;
      a.src_mask = kMasks[rng() % std::size(kMasks)];
      a.dst_mask = kMasks[rng() % std::size(kMasks)];
      a.color = rng();
      a.exclusive = rng() % 3 == 0 ? rng() : 0;
      a.src_alpha = rng() % 2 == 0;
      a.w0 = rng() % 257;
      a.table = table;
      std::vector<uint32_t> got(static_cast<size_t>(n) + 2 * kGuard);
      for (uint32_t& v : got) v = tw::test::BiasedPixel(rng);
      std::vector<uint32_t> want = got;
      for (int32_t q = 0; q < n; ++q) {
        const uint32_t d = want[kGuard + q];
        uint32_t s = src[cols[q]];
        s = (s & a.src_mask) | ((a.color | (a.exclusive & ~s)) & ~a.src_mask);
        // Looked up after the replacement: where src_mask drops the alpha byte, the weight follows
        // the alpha that was put in its place.
        const uint32_t w = a.src_alpha ? static_cast<uint32_t>(table[s >> 24]) : a.w0;
        uint32_t m = 0;
        for (int b = 0; b < 32; b += 8)
          m |= ((((s >> b) & 0xFF) * w + ((d >> b) & 0xFF) * (256 - w)) >> 8) << b;
        want[kGuard + q] = (d & a.dst_mask) | (m & ~a.dst_mask);
      }
      t->masked_mix(got.data() + kGuard, src.data(), cols.data(), n, a);
      ASSERT_EQ(got, want) << t->name << " stream " << 11000 + i << " n " << n;
    }
  }
}
