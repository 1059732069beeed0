// The general path of the master scaled blit (saturation, levels, the
// colour and alpha adds, the destination as source) under every row
// table, against a plain per-byte reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "frame_p.h"
#include "scale_p.h"
#include "scale_rows_support.h"
#include "support/block_fixture.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace {

using tw::test::TestBlock;

uint32_t Byte(uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }

// ---- Reference ----

struct Options {
  float reality = 1.0f, vivit = 1.0f;
  uint32_t black = 0, white = 0xFFFFFF, dmask = 0, smask = 0xFFFFFFFFu, color = 0, excl = 0;
  bool src_alpha = false, color_add = false, alpha_add = false, dst_as_src = false;
};

// One pixel, byte by byte in 64-bit arithmetic; reality already clamped.
uint32_t RefPixel(uint32_t d, uint32_t s, const Options& o, float reality) {
  const uint32_t u = o.dst_as_src ? s : d;
  if (o.smask != 0xFFFFFFFFu) s = (s & o.smask) | ((o.color | (o.excl & ~s)) & ~o.smask);
  float v = o.vivit;
  if (!(v >= 0.0f)) v = 0.0f;
  if (v > 256.0f) v = 256.0f;
  if (v != 1.0f) {
    const int64_t kv = static_cast<int64_t>(std::trunc(v * 1024.0f));
    const int64_t kg = (1024 - kv) / 3;
    const int64_t sum = Byte(s, 0) + Byte(s, 1) + Byte(s, 2);
    uint32_t n = s & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      const int64_t c = static_cast<int64_t>(std::floor(static_cast<double>(sum * kg) / 1024.0)) +
                        (Byte(s, k) * kv) / 1024;
      n |= static_cast<uint32_t>(std::clamp<int64_t>(c, 0, 255)) << (8 * k);
    }
    s = n;
  }
  if ((o.black & 0xFFFFFF) != 0 || (o.white & 0xFFFFFF) != 0xFFFFFF) {
    uint32_t n = s & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      const int64_t L = Byte(o.black, k), H = Byte(o.white, k), i = Byte(s, k);
      int64_t e;
      if (L == H && i == L) e = 255 - L;
      else if (i <= L) e = 0;
      else if (i >= H) e = 255;
      else e = 255 * (i - L) / (H - L);
      n |= static_cast<uint32_t>(e) << (8 * k);
    }
    s = n;
  }
  const double k255 = static_cast<double>(1.0f / 255.0f);
  const int64_t w = o.src_alpha
                        ? static_cast<int64_t>(std::trunc((s >> 24) * static_cast<double>(reality) * k255 * 256.0))
                        : static_cast<int64_t>(std::trunc(reality * 256.0f));
  if (w < 256) {
    uint32_t n = 0;
    for (int k = 0; k < 4; ++k) {
      const bool scaled = k < 3 ? o.color_add : o.alpha_add;
      const int64_t b = scaled ? (Byte(s, k) * w) >> 8 : (Byte(u, k) * (256 - w) + Byte(s, k) * w) >> 8;
      n |= static_cast<uint32_t>(b) << (8 * k);
    }
    s = n;
  }
  for (int k = 0; k < 4; ++k) {
    if (k < 3 ? !o.color_add : !o.alpha_add) continue;
    const uint32_t b = std::min<uint32_t>(Byte(u, k) + Byte(s, k), 255);
    s = (s & ~(0xFFu << (8 * k))) | (b << (8 * k));
  }
  return (u & o.dmask) | (s & ~o.dmask);
}

float Clamped(float reality) {
  if (!(reality >= 0.0f)) return 0.0f;
  return reality > 1.0f ? 1.0f : reality;
}

// Options that always take the general path.
Options RandomOptions(std::mt19937& rng) {
  static const float kReality[] = {0.0f, 0.004f, 0.3f, 0.5f, 0.999f, 1.0f, 1.5f, -0.2f,
                                   std::numeric_limits<float>::quiet_NaN()};
  static const float kVivit[] = {1.0f, 0.0f, 0.25f, 0.5f, 0.999f, 1.001f, 2.0f, 5.5f, 85.0f, 300.0f,
                                 -1.0f, std::numeric_limits<float>::quiet_NaN()};
  Options o;
  o.reality = kReality[rng() % std::size(kReality)];
  o.vivit = kVivit[rng() % std::size(kVivit)];
  if (rng() % 2) o.black = static_cast<uint32_t>(rng()) & (rng() % 2 ? 0x3F3F3F : 0xFFFFFF);
  if (rng() % 2) o.white = static_cast<uint32_t>(rng()) | (rng() % 2 ? 0xC0C0C0 : 0);
  if (rng() % 4 == 0) o.black = o.white & 0xFFFFFF;  // equal levels
  if (rng() % 2) o.dmask = rng() % 2 ? 0xFF000000u : static_cast<uint32_t>(rng());
  if (rng() % 2) o.smask = rng() % 2 ? 0xFF000000u : static_cast<uint32_t>(rng());
  o.color = static_cast<uint32_t>(rng());
  if (rng() % 2) o.excl = static_cast<uint32_t>(rng());
  o.src_alpha = rng() % 2;
  o.color_add = rng() % 2;
  o.alpha_add = rng() % 2;
  o.dst_as_src = rng() % 3 == 0;
  // Nothing else sends the call to the general path.
  if (o.vivit == 1.0f && (o.black & 0xFFFFFF) == 0 && (o.white & 0xFFFFFF) == 0xFFFFFF && !o.color_add &&
      !o.alpha_add && !o.dst_as_src)
    o.alpha_add = true;
  return o;
}

tolvo::ChooseOptions LibOptions(const Options& o) {
  tolvo::ChooseOptions c;
  c.reality = o.reality;
  c.vivit = o.vivit;
  c.black = o.black;
  c.white = o.white;
  c.dst_mask = o.dmask;
  c.src_mask = o.smask;
  c.color = o.color;
  c.exclusive = o.excl;
  c.src_alpha = o.src_alpha;
  c.color_add = o.color_add;
  c.alpha_add = o.alpha_add;
  c.dst_as_src = o.dst_as_src;
  return c;
}

// ---- Rows ----

// Every table's row against the reference: widths around the four- and
// eight-pixel steps, columns that follow each other, repeat (widened),
// skip (narrowed), start at column 0 or jump about; the source row ends
// at its last column read (so a read past it shows under the sanitizer);
// the words around the destination row and the source stay as they were.
TEST(ChooseRows, MatchReference) {
  const int32_t kWidths[] = {1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 23, 31, 33, 64, 67, 301};
  constexpr size_t kGuard = 8;
  for (const tolvo::ScaleRowTable* t : ScaleTables()) {
    for (uint32_t i = 0; i < 1500; ++i) {
      std::mt19937 rng = tw::test::TestRng(100 + i);
      const Options o = RandomOptions(rng);
      const float reality = Clamped(o.reality);
      int32_t table[256];
      tolvo::ChooseMix a;
      tolvo::InitChooseMix(a, LibOptions(o), reality, table);
      const int32_t n = kWidths[rng() % std::size(kWidths)];
      const int kind = static_cast<int>(rng() % 5);
      int32_t sw = n;                                                         // kind 1: equal
      if (kind == 0) sw = 1 + static_cast<int32_t>(rng() % n);                // widened
      if (kind == 2) sw = n + 1 + static_cast<int32_t>(rng() % 4);            // a little narrower
      if (kind >= 3) sw = 2 * n + static_cast<int32_t>(rng() % (2 * n + 1));  // halved or less
      const int32_t sx = rng() % 2 ? 0 : static_cast<int32_t>(rng() % 9);
      std::vector<int32_t> cols(static_cast<size_t>(n));
      for (int32_t q = 0; q < n; ++q) cols[q] = sx + static_cast<int32_t>(int64_t{q} * sw / n);
      std::vector<uint32_t> src(static_cast<size_t>(cols[n - 1]) + 1 + (rng() % 2 ? 0 : rng() % 3));
      if (kind == 4)
        for (int32_t& c : cols) c = static_cast<int32_t>(rng() % src.size());  // any order
      for (uint32_t& v : src) v = tw::test::BiasedPixel(rng);
      const size_t off = kGuard + rng() % 4;
      std::vector<uint32_t> got(off + static_cast<size_t>(n) + kGuard);
      for (uint32_t& v : got) v = tw::test::BiasedPixel(rng);
      std::vector<uint32_t> want = got;
      for (int32_t q = 0; q < n; ++q) want[off + q] = RefPixel(want[off + q], src[cols[q]], o, reality);
      const std::vector<uint32_t> src_before = src;
      t->choose_mix(got.data() + off, src.data(), cols.data(), n, a);
      ASSERT_EQ(got, want) << t->name << " stream " << 100 + i << " n " << n << " kind " << kind
                           << " vivit " << o.vivit << " reality " << o.reality;
      ASSERT_EQ(src, src_before) << t->name << " stream " << 100 + i;
    }
  }
}

// ---- The export ----

struct Case {
  TestBlock dst, src;
  int32_t dx, dy, dw, dh, sx, sy, sw, sh;
  bool same;
};

Case RandomCase(std::mt19937& rng) {
  auto size = [&] { return 1 + static_cast<int32_t>(rng() % 40); };
  const bool same = rng() % 4 == 0;
  TestBlock dst(size(), size(), static_cast<int32_t>(rng() % 3), static_cast<int32_t>(rng() % 3));
  TestBlock src = same ? dst : TestBlock(size(), size(), static_cast<int32_t>(rng() % 2), 0);
  dst.FillRandom(rng);
  src.FillRandom(rng);
  auto coord = [&](int32_t n) { return static_cast<int32_t>(rng() % (n + 6)) - 3; };
  auto extent = [&](int32_t n) { return 1 + static_cast<int32_t>(rng() % (2 * n + 2)); };
  Case c{std::move(dst), std::move(src), 0, 0, 0, 0, 0, 0, 0, 0, same};
  c.dx = coord(c.dst.w()), c.dy = coord(c.dst.h()), c.dw = extent(c.dst.w()), c.dh = extent(c.dst.h());
  c.sx = coord(c.src.w()), c.sy = coord(c.src.h()), c.sw = extent(c.src.w()), c.sh = extent(c.src.h());
  if (rng() % 3 == 0) c.sw = c.dw, c.sh = c.dh;  // equal sizes
  return c;
}

// The reference over the clipped rectangles (the clip helper has tests of
// its own), pixel by pixel in the stated order, so a same-buffer call
// reads the pixels already written.
int32_t RefCall(Case& c, const Options& o) {
  TestBlock& s = c.same ? c.dst : c.src;
  tolvo::Bbi db, sb;
  if (!tolvo::ReadBbi(c.dst.data(), db) || !tolvo::ReadBbi(s.data(), sb)) return 1;
  int32_t dx = c.dx, dy = c.dy, dw = c.dw, dh = c.dh, sx = c.sx, sy = c.sy, sw = c.sw, sh = c.sh;
  if (tolvo::ClipScaledPair(db, sb, dx, dy, dw, dh, sx, sy, sw, sh)) return 1;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || dx < 0 || dy < 0 || sx < 0 || sy < 0) return 1;
  if (dx + dw > c.dst.w() || dy + dh > c.dst.h() || sx + sw > s.w() || sy + sh > s.h()) return 1;
  const float reality = Clamped(o.reality);
  if (static_cast<int32_t>(reality * 256.0f) == 0 && !o.dst_as_src) return 1;
  for (int32_t j = 0; j < dh; ++j)
    for (int32_t i = 0; i < dw; ++i) {
      const uint32_t v = s.At(sx + static_cast<int32_t>(int64_t{i} * sw / dw), sy + static_cast<int32_t>(int64_t{j} * sh / dh));
      uint32_t& d = c.dst.At(dx + i, dy + j);
      d = RefPixel(d, v, o, reality);
    }
  return 0;
}

// The export under every row table: clipped and scaled rectangles, odd
// widths, same-buffer calls; the whole block (header, padding) compared.
TEST(ChooseRows, ExportUnderEveryTable) {
  for (const tolvo::ScaleRowTable* t : ScaleTables()) {
    ScaleRowsScope scope(t);
    for (uint32_t i = 0; i < 1200; ++i) {
      std::mt19937 rng = tw::test::TestRng(5000 + i);
      Case got = RandomCase(rng);
      const Options o = RandomOptions(rng);
      Case want = got;
      const int32_t want_status = RefCall(want, o);
      const TestBlock src_before = got.src;
      SCOPED_TRACE(testing::Message() << t->name << " stream " << 5000 + i << " same=" << got.same);
      ASSERT_EQ(BBIExpandChooseBlt(got.dst.data(), got.same ? got.dst.data() : got.src.data(), got.dx,
                                   got.dy, got.dw, got.dh, got.sx, got.sy, got.sw, got.sh, o.reality,
                                   o.vivit, o.black, o.white, o.dmask, o.smask, o.color, o.excl,
                                   o.src_alpha, o.color_add, o.alpha_add, o.dst_as_src),
                want_status);
      ASSERT_TRUE(got.dst.words() == want.dst.words());
      ASSERT_TRUE(got.src.words() == src_before.words()) << "source changed";
    }
  }
}

// A small known case: saturation 0 turns each colour into the grey
// (b + g + r) x 341 >> 10, levels 0x10..0xF0 stretch it, half weight
// mixes it with the destination, and the destination keeps its alpha.
TEST(ChooseRows, GreyLevelsAndMaskOnKnownPixels) {
  for (const tolvo::ScaleRowTable* t : ScaleTables()) {
    ScaleRowsScope scope(t);
    TestBlock dst(9, 1), src(9, 1);
    for (int32_t x = 0; x < 9; ++x) {
      src.At(x, 0) = 0x80000000u | static_cast<uint32_t>(0x102030 * x);
      dst.At(x, 0) = 0x40FFFFFFu;
    }
    ASSERT_EQ(BBIExpandChooseBlt(dst.data(), src.data(), 0, 0, 9, 1, 0, 0, 9, 1, 0.5f, 0.0f, 0x101010,
                                 0xF0F0F0, 0xFF000000u, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0),
              0)
        << t->name;
    for (int32_t x = 0; x < 9; ++x) {
      const uint32_t s = src.At(x, 0);
      const int32_t sum = static_cast<int32_t>(Byte(s, 0) + Byte(s, 1) + Byte(s, 2));
      const int32_t grey = std::min(255, (sum * 341) >> 10);
      const int32_t level = grey <= 0x10 ? 0 : grey >= 0xF0 ? 255 : 255 * (grey - 0x10) / 0xE0;
      const uint32_t c = static_cast<uint32_t>((255 * 128 + level * 128) >> 8);
      EXPECT_EQ(dst.At(x, 0), 0x40000000u | c << 16 | c << 8 | c) << t->name << " x " << x;
    }
  }
}

}  // namespace
