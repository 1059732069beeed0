/*
 * Checks the library's mapping and stencil calls against slow models that work one pixel at a
 * time. Each random trial draws blocks and a rectangle from a numbered stream, copies the
 * destination before the call, clips the rectangle and writes the expected pixels into the copy.
 * The status and the destination's words are then compared, so a rectangle clipped to nothing must
 * return 1 and change nothing. Tests with fixed values pin down the ends of the ranges, where
 * rounding matters, and the refusals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "support/block_fixture.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace {

using tw::test::TestBlock;

// Byte 0 is the lowest and byte 3 the alpha: Byte(0x80123456, 3) is 0x80.
uint32_t Byte(uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }

struct Rect {
  int32_t dx, dy, w, h, sx, sy;
};

// Trims the rectangle to W x H at its dx, dy origin and moves sx, sy along, so that pixels stay
// paired: dx = -2, w = 5, sx = 1 becomes dx = 0, w = 3, sx = 3. When it returns false, r may
// already be changed.
bool ClipOne(int64_t W, int64_t H, Rect& r) {
  // The negative dx is needed for both w and sx, so it is zeroed last.
  if (r.dx < 0) r.w += r.dx, r.sx -= r.dx, r.dx = 0;
  if (r.dx + r.w > W) r.w = static_cast<int32_t>(W - r.dx);
  if (r.dy < 0) r.h += r.dy, r.sy -= r.dy, r.dy = 0;
  if (r.dy + r.h > H) r.h = static_cast<int32_t>(H - r.dy);
  return r.w > 0 && r.h > 0;
}

// Clip against dst carrying the other origin, then against another buffer.
bool ClipWith(const TestBlock& dst, const TestBlock& other, Rect& r) {
  if (!ClipOne(dst.w(), dst.h(), r)) return false;
  // The two origins trade places so that ClipOne can trim on the other buffer's side; a shift
  // there moves the destination origin, and the swap is undone afterwards.
  Rect s{r.sx, r.sy, r.w, r.h, r.dx, r.dy};
  if (!ClipOne(other.w(), other.h(), s)) return false;
  r = {s.sx, s.sy, s.w, s.h, s.dx, s.dy};
  return true;
}

// ---- Mapping ----

enum By { kFirst, kAlpha, kBright, kCol, kRow };
struct MapMember {
  const char* name;
  int32_t (*fn)(void*, const void*, const void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  // How the map row is chosen: fixed, by source alpha, by source brightness, or by column or row
  // within the clipped rectangle.
  By by;
  // from_dst takes the map columns from the destination's bytes, though the row still comes from
  // the source pixel; keep_alpha leaves the destination's alpha as it was.
  bool from_dst, keep_alpha;
};

const MapMember kMaps[] = {
    {"BBIMapUC", BBIMapUC, kFirst, false, false},
    {"BBIMapUCVA", BBIMapUCVA, kAlpha, false, false},
    {"BBIMapUDVA", BBIMapUDVA, kAlpha, true, false},
    {"BBIMapMCUCVA", BBIMapMCUCVA, kAlpha, false, true},
    {"BBIMapMCUDVA", BBIMapMCUDVA, kAlpha, true, true},
    {"BBIMapUCVC", BBIMapUCVC, kBright, false, false},
    {"BBIMapUDVC", BBIMapUDVC, kBright, true, false},
    {"BBIMapUCVX", BBIMapUCVX, kCol, false, false},
    {"BBIMapUCVY", BBIMapUCVY, kRow, false, false},
};

// Scales the chosen value to 0..H - 1 and truncates. Here r is the clipped rectangle, so columns
// and rows count from its visible corner.
int32_t RefRow(By by, uint32_t s, int32_t i, int32_t j, const Rect& r, int32_t H) {
  const float hm = static_cast<float>(H - 1);
  const float k255 = 1.0f / 255.0f, k765 = 1.0f / 765.0f;
  double v;
  switch (by) {
    case kFirst: return 0;
    // The factor is rounded to float before it is widened; doing it all in double could truncate
    // to another row.
    case kAlpha: v = Byte(s, 3) * static_cast<double>(hm * k255); break;
    case kBright: v = (Byte(s, 0) + Byte(s, 1) + Byte(s, 2)) * static_cast<double>(hm * k765); break;
    // With w = 5 and H = 9 the factor is 8 / 16 = 0.5, so column 2 picks row 4 and column 4 the
    // last row, 8. Width 1 would divide by zero.
    case kCol: v = 4.0 * i * static_cast<double>(r.w > 1 ? hm / static_cast<float>(4 * (r.w - 1)) : hm); break;
    default: v = j * static_cast<double>(r.h > 1 ? hm / static_cast<float>(r.h - 1) : hm); break;
  }
  // Rounding may carry the product past the last row, so it is capped.
  return std::min(static_cast<int32_t>(v), H - 1);
}

TEST(Mapping, MembersMatchDefinitions) {
  for (const MapMember& m : kMaps) {
    for (uint32_t i = 0; i < 200; ++i) {
      // The stream depends on i alone, so each member meets the same blocks and rectangles.
      std::mt19937 rng = tw::test::TestRng(i);
      const bool same = rng() % 4 == 0;
      TestBlock dst(1 + rng() % 20, 1 + rng() % 12, static_cast<int32_t>(rng() % 2), static_cast<int32_t>(rng() % 2));
      TestBlock src(1 + rng() % 20, 1 + rng() % 12, static_cast<int32_t>(rng() % 2), 0);
      // Widths above 256 are accepted too, and a map of one row makes the row 0 for each kind of
      // choice.
      TestBlock map(256 + static_cast<int32_t>(rng() % 3), 1 + static_cast<int32_t>(rng() % 40));
      dst.FillRandom(rng);
      src.FillRandom(rng);
      map.FillRandom(rng);
      const TestBlock& s = same ? dst : src;
      // Origins run from -2 to one past the far edge and sizes from 0 to two more than the block,
      // so rectangles fall inside, overhang or miss.
      Rect r{static_cast<int32_t>(rng() % (dst.w() + 4)) - 2, static_cast<int32_t>(rng() % (dst.h() + 4)) - 2,
             static_cast<int32_t>(rng() % (dst.w() + 3)), static_cast<int32_t>(rng() % (dst.h() + 3)),
             static_cast<int32_t>(rng() % (s.w() + 4)) - 2, static_cast<int32_t>(rng() % (s.h() + 4)) - 2};
      // About half of the in-place trials map pixels onto themselves; the others may overlap at an
      // offset, where the order of reads and writes shows.
      if (same && rng() % 2) r.sx = r.dx, r.sy = r.dy;
      TestBlock want = dst;
      Rect c = r;
      int32_t want_status = 1;
      if (ClipWith(dst, s, c)) {
        want_status = 0;
        // Pixel by pixel in row order, reading what is there at that time.
        for (int32_t j = 0; j < c.h; ++j)
          for (int32_t x = 0; x < c.w; ++x) {
            // In place, the source is want and not dst, because pixels already written must be
            // read back with their new values.
            const uint32_t sp = (same ? want : src).At(c.sx + x, c.sy + j);
            const uint32_t dp = want.At(c.dx + x, c.dy + j);
            const int32_t row = RefRow(m.by, sp, x, j, c, map.h());
            const uint32_t in = m.from_dst ? dp : sp;
            uint32_t v = 0;
            // Each byte looks up its own column and keeps only the same byte of the entry found:
            // for 0x00000102, byte 0 comes from column 2 and byte 1 from column 1.
            for (int k = 0; k < 4; ++k) v |= Byte(map.At(static_cast<int32_t>(Byte(in, k)), row), k) << (8 * k);
            if (m.keep_alpha) v = (v & 0x00FFFFFFu) | (dp & 0xFF000000u);
            want.At(c.dx + x, c.dy + j) = v;
          }
      }
      SCOPED_TRACE(testing::Message() << m.name << " stream " << i);
      ASSERT_EQ(m.fn(dst.data(), same ? dst.data() : src.data(), map.data(), r.dx, r.dy, r.w, r.h, r.sx, r.sy),
                want_status);
      ASSERT_TRUE(dst.words() == want.words());
    }
  }
}

TEST(Mapping, RowChoiceAndRefusals) {
  // Map row r holds r in every byte of pixel v; output byte = the row.
  TestBlock map(256, 256);
  for (int32_t r = 0; r < 256; ++r)
    for (int32_t v = 0; v < 256; ++v) map.At(v, r) = static_cast<uint32_t>(r) * 0x01010101u;
  // The colours are equal and only alpha differs, so the three results show the rows chosen: 0,
  // 255 and 128.
  TestBlock src(3, 1, {0x00123456u, 0xFF123456u, 0x80123456u}), dst(3, 1);
  ASSERT_EQ(BBIMapUCVA(dst.data(), src.data(), map.data(), 0, 0, 3, 1, 0, 0), 0);
  EXPECT_EQ(dst.Rows()[0], (std::vector<uint32_t>{0, 0xFFFFFFFFu, 0x80808080u}));
  // Alpha 255 picks the last row of every map height up to 8191, and
  // brightness 765 for maps up to 767 rows.
  for (int32_t H : {2, 3, 767, 1000, 8191}) {
    TestBlock tall(256, H);
    tall.At(0, H - 1) = 0xCAFEBABEu;
    TestBlock one(1, 1, {0xFF000000u}), out(1, 1);
    ASSERT_EQ(BBIMapUCVA(out.data(), one.data(), tall.data(), 0, 0, 1, 1, 0, 0), 0);
    EXPECT_EQ(out.At(0, 0), 0x00FEBABEu) << H;  // bytes 0 from pixel 0, alpha 255 from pixel 255
    if (H <= 767) {
      TestBlock w(1, 1, {0x00FFFFFFu});
      ASSERT_EQ(BBIMapUCVC(out.data(), w.data(), tall.data(), 0, 0, 1, 1, 0, 0), 0);
      // White with alpha 0 reads column 255 for its colour bytes, which is 0 there, and column 0
      // for alpha. The 0xCA can only come from the last row.
      EXPECT_EQ(out.At(0, 0), 0xCA000000u) << H;
    }
  }
  // A column one pixel wide uses row 0.
  TestBlock col(1, 3, {1, 2, 3}), o3(1, 3);
  ASSERT_EQ(BBIMapUCVX(o3.data(), col.data(), map.data(), 0, 0, 1, 3, 0, 0), 0);
  EXPECT_EQ(o3.Rows(), (std::vector<std::vector<uint32_t>>{{0}, {0}, {0}}));
  // An identity map copies; in place it changes nothing.
  TestBlock id(256, 2);
  // Both rows are alike, so the row that alpha picks cannot matter.
  for (int32_t v = 0; v < 256; ++v) id.At(v, 0) = id.At(v, 1) = static_cast<uint32_t>(v) * 0x01010101u;
  std::mt19937 rng = tw::test::TestRng(3);
  TestBlock s(9, 4), d(9, 4);
  s.FillRandom(rng);
  ASSERT_EQ(BBIMapUC(d.data(), s.data(), id.data(), 0, 0, 9, 4, 0, 0), 0);
  EXPECT_EQ(d.Rows(), s.Rows());
  // This one takes its columns from d, which already equals s after the copy above, so d must stay
  // as it is.
  ASSERT_EQ(BBIMapUDVA(d.data(), s.data(), id.data(), 0, 0, 9, 4, 0, 0), 0);
  EXPECT_EQ(d.Rows(), s.Rows());
  // A map 255 pixels wide, or with no rows, refuses.
  TestBlock narrow(255, 4), flat(256, 0);
  const TestBlock before = d;
  for (const MapMember& m : kMaps) {
    EXPECT_EQ(m.fn(d.data(), s.data(), narrow.data(), 0, 0, 9, 4, 0, 0), 1) << m.name;
    EXPECT_EQ(m.fn(d.data(), s.data(), flat.data(), 0, 0, 9, 4, 0, 0), 1) << m.name;
  }
  EXPECT_TRUE(d == before);
}

// ---- Stencils ----

uint32_t RefMix(uint32_t hi, uint32_t lo, int64_t w) {
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) r |= static_cast<uint32_t>((Byte(hi, k) * w + Byte(lo, k) * (256 - w)) >> 8) << (8 * k);
  return r;
}

// The negated comparison sends NaN to 0 along with the negative values.
float Clamp01(float v) { return !(v >= 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The new pixel: hi (Src) shown at high gating alpha a, lo (Cmp) at low.
uint32_t RefFlip(uint32_t hi, uint32_t lo, uint32_t a, float reality, float areas) {
  reality = Clamp01(reality);
  // Zero, negative and NaN areas all give a hard threshold. Reality 0.5 puts it at 128; reality 1
  // puts it at 256, above any alpha, so lo is shown everywhere.
  if (!(areas > 0.0f)) return static_cast<int64_t>(a) < static_cast<int64_t>(reality * 256.0f) ? lo : hi;
  int64_t w;
  if (areas >= 1000.0f) {
    w = static_cast<int64_t>((1.0f - reality) * 256.0f);
  } else {
    const float half = areas * 0.5f;
    // The centre of the soft band moves from -half to 1 + half, so at reality 0 the band lies
    // wholly below the alpha range and at 1 wholly above it. With areas 1 and reality 0.5 it spans
    // 0 to 1, and alpha 51 gets weight 51.
    const float n = (areas + 1.0f) * reality - half;
    const float lo_t = n - half, hi_t = n + half;
    const float v = static_cast<float>(a) * (1.0f / 255.0f);
    w = v <= lo_t ? 0 : (v >= hi_t ? 256 : static_cast<int64_t>((v - lo_t) / areas * 256.0f));
  }
  return RefMix(hi, lo, w);
}

TEST(Stencil, FlipsMatchDefinition) {
  static const float kReality[] = {0.0f, 0.25f, 0.5f, 0.9f, 1.0f, -0.5f, 2.0f, std::numeric_limits<float>::quiet_NaN()};
  // 999 and 1000 lie on either side of the switch to a uniform blend.
  static const float kAreas[] = {0.0f, -1.0f, 0.1f, 0.5f, 1.0f, 3.0f, 999.0f, 1000.0f, std::numeric_limits<float>::quiet_NaN()};
  for (uint32_t i = 0; i < 600; ++i) {
    std::mt19937 rng = tw::test::TestRng(100 + i);
    auto block = [&](int extra) {
      TestBlock b(1 + rng() % 16, 1 + rng() % 10, extra, 0);
      b.FillRandom(rng);
      return b;
    };
    TestBlock dst = block(1), src = block(0), cmp = block(1), alp = block(0);
    const float reality = kReality[rng() % std::size(kReality)];
    const float areas = kAreas[rng() % std::size(kAreas)];
    const bool le = rng() % 2;
    // The model takes no account of this flag, so both settings must give the same pixels.
    const int32_t use_mmx = static_cast<int32_t>(rng() % 2);
    Rect r{static_cast<int32_t>(rng() % 20) - 2, static_cast<int32_t>(rng() % 14) - 2, static_cast<int32_t>(rng() % 18),
           static_cast<int32_t>(rng() % 12), static_cast<int32_t>(rng() % 20) - 2, static_cast<int32_t>(rng() % 14) - 2};
    TestBlock want = dst;
    Rect c = r;
    int32_t want_status = 1;
    // The LE form is gated by the alpha of a separate block, the other by the alpha of cmp itself.
    const TestBlock& gate = le ? alp : cmp;
    // The clips run one after another on the same c, so the rectangle ends up inside all the
    // blocks used. alp may limit it only in the LE form.
    if (ClipWith(dst, src, c) && ClipWith(dst, cmp, c) && (!le || ClipWith(dst, alp, c))) {
      want_status = 0;
      for (int32_t j = 0; j < c.h; ++j)
        for (int32_t x = 0; x < c.w; ++x)
          want.At(c.dx + x, c.dy + j) = RefFlip(src.At(c.sx + x, c.sy + j), cmp.At(c.sx + x, c.sy + j),
                                                gate.At(c.sx + x, c.sy + j) >> 24, reality, areas);
    }
    SCOPED_TRACE(testing::Message() << "stream " << 100 + i << " le=" << le << " reality " << reality << " areas " << areas);
    const int32_t got = le ? BBIStencilFlipLE(dst.data(), src.data(), cmp.data(), alp.data(), r.dx, r.dy, r.w, r.h,
                                              r.sx, r.sy, reality, areas)
                           : BBIStencilFlip(dst.data(), src.data(), cmp.data(), r.dx, r.dy, r.w, r.h, r.sx, r.sy,
                                            reality, areas, use_mmx);
    ASSERT_EQ(got, want_status);
    ASSERT_TRUE(dst.words() == want.words());
  }
}

TEST(Stencil, KnownTransitions) {
  TestBlock src(2, 1, {0xFFFFFFFFu, 0xFFFFFFFFu}), cmp(2, 1, {0x7F000000u, 0x80000000u}), dst(2, 1);
  ASSERT_EQ(BBIStencilFlip(dst.data(), src.data(), cmp.data(), 0, 0, 2, 1, 0, 0, 0.5f, 0.0f, 0), 0);
  EXPECT_EQ(dst.Rows()[0], (std::vector<uint32_t>{0x7F000000u, 0xFFFFFFFFu}));
  // Uniform: weight 192 on Src whatever the stencil.
  ASSERT_EQ(BBIStencilFlip(dst.data(), src.data(), cmp.data(), 0, 0, 2, 1, 0, 0, 0.25f, 1000.0f, 1), 0);
  // Alpha is (255 x 192 + 127 x 64) >> 8 = 223 = 0xDF, and each colour byte (255 x 192) >> 8 = 191
  // = 0xBF.
  EXPECT_EQ(dst.At(0, 0), 0xDFBFBFBFu);
  EXPECT_EQ(dst.At(1, 0), 0xDFBFBFBFu);
  // Reality 1 shows Cmp everywhere, stencil alpha 255 included.
  TestBlock opaque(1, 1, {0xFF123456u}), s1(1, 1, {0x00ABCDEFu}), d1(1, 1);
  // One value for each way of blending: threshold, soft band and uniform.
  for (float areas : {0.0f, 0.3f, 1000.0f}) {
    ASSERT_EQ(BBIStencilFlip(d1.data(), s1.data(), opaque.data(), 0, 0, 1, 1, 0, 0, 1.0f, areas, 0), 0);
    EXPECT_EQ(d1.At(0, 0), 0xFF123456u) << areas;
    ASSERT_EQ(BBIStencilFlip(d1.data(), s1.data(), opaque.data(), 0, 0, 1, 1, 0, 0, 0.0f, areas, 0), 0);
    EXPECT_EQ(d1.At(0, 0), 0x00ABCDEFu) << areas;
  }
}

TEST(Stencil, AddsignedMatchesDefinition) {
  for (uint32_t i = 0; i < 300; ++i) {
    std::mt19937 rng = tw::test::TestRng(900 + i);
    TestBlock dst(1 + rng() % 16, 1 + rng() % 8, 1, 0), cmp(1 + rng() % 16, 1 + rng() % 8);
    dst.FillRandom(rng);
    cmp.FillRandom(rng);
    static const float kReality[] = {0.0f, 0.4f, 1.0f, 1.5f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
    const float reality = kReality[rng() % std::size(kReality)];
    const uint32_t color = static_cast<uint32_t>(rng());
    Rect r{static_cast<int32_t>(rng() % 20) - 2, static_cast<int32_t>(rng() % 10) - 2, static_cast<int32_t>(rng() % 18),
           static_cast<int32_t>(rng() % 10), static_cast<int32_t>(rng() % 20) - 2, static_cast<int32_t>(rng() % 10) - 2};
    TestBlock want = dst;
    Rect c = r;
    int32_t want_status = 1;
    if (ClipWith(dst, cmp, c)) {
      want_status = 0;
      const double o = Clamp01(reality);
      for (int32_t j = 0; j < c.h; ++j)
        for (int32_t x = 0; x < c.w; ++x) {
          const uint32_t d = want.At(c.dx + x, c.dy + j);
          const uint32_t a = cmp.At(c.sx + x, c.sy + j) >> 24;
          // The constant is slightly above 1 / 255, so alpha 255 at full reality reaches 256 and
          // does not truncate to 255.
          const int64_t w = static_cast<int64_t>(a * o * 0.003921568859368563 * 256.0);
          uint32_t t = 0;
          // Only the colour bytes are filled; the top byte of t stays 0, so the blend also fades
          // the destination's alpha towards 0.
          for (int k = 0; k < 3; ++k) {
            // A colour byte of 128 adds 1, 127 subtracts 1 and 255 adds 255, before clamping.
            const int64_t v = static_cast<int64_t>(Byte(d, k)) + 2 * static_cast<int64_t>(Byte(color, k)) - 255;
            t |= static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255)) << (8 * k);
          }
          want.At(c.dx + x, c.dy + j) = RefMix(t, d, w);
        }
    }
    SCOPED_TRACE(testing::Message() << "stream " << 900 + i);
    ASSERT_EQ(BBIStencilAddsigned(dst.data(), cmp.data(), r.dx, r.dy, r.w, r.h, r.sx, r.sy, reality, color),
              want_status);
    ASSERT_TRUE(dst.words() == want.words());
  }
  // 0x808080 at Reality 1 under an opaque stencil: one step brighter, alpha
  // 0; under a stencil of alpha 0 unchanged.
  TestBlock d(2, 1, {0xFF102030u, 0xFF102030u}), st(2, 1, {0xFF000000u, 0x00FFFFFFu});
  ASSERT_EQ(BBIStencilAddsigned(d.data(), st.data(), 0, 0, 2, 1, 0, 0, 1.0f, 0x808080u), 0);
  EXPECT_EQ(d.Rows()[0], (std::vector<uint32_t>{0x00112131u, 0xFF102030u}));
}

}  // namespace
