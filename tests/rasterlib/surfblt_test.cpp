// GrLiBlt against a plain reference that follows the blitter's rules step
// by step (error accumulators, unsafe-rectangle tests), on random corners
// that often reach outside both surfaces; TrimRgn and the fixed cases.
#include "surfblt_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "support/test_seed.h"
#include "surface_fixture.h"
#include "tolvo.h"

namespace {

using tolvo::SurfaceDesc;
using tolvo::SurfaceParam;
using tw::test::TestSurface;

// ---- reference ----

struct Norm {
  // The reference loops draw both corners, so x2 - x1 = 7 covers 8 columns. RefGrLiBlt32 lowers x2
  // and y2 by one before it uses them that way.
  int64_t x1, y1, x2, y2;
  int status;  // 0 inside, 1 reaching outside, 2 empty
};

// Each axis is ordered on its own, so the result no longer tells whether the rectangle was
// mirrored; callers take the direction from the raw corners.
Norm Normalize(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t w, int64_t h) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The empty test comes before the bounds test, so a rectangle without width or height gives 2
  // even when it lies outside.
  if (x1 == x2 || y1 == y2) return {x1, y1, x2, y2, 2};
  const bool in = x1 >= 0 && x1 < w && x2 >= 0 && x2 < w && y1 >= 0 && y1 < h && y2 >= 0 && y2 < h;
  return {x1, y1, x2, y2, in ? 0 : 1};
}

uint32_t Half16(uint32_t r, uint32_t g, uint32_t b) {
  uint32_t m = 0;
  // For a channel of adjacent bits, (c >> 1) & c clears its top bit: 0xF800 becomes 0x7800.
  // Masking a pixel shifted right by one with the result removes the bit a channel drops into its
  // lower neighbour.
  for (uint32_t c : {r, g, b}) m |= (c >> 1) & c;
  return m;
}

// Running box average along rows or columns, step by step. With
// pair_needs_first the second write needs the first position inside.
void RefBox(TestSurface& dst, const TestSurface& src, const Norm& d, const Norm& s, int64_t B,
            const tolvo::Channels& m, bool rows, bool pair_needs_first, bool unsafe) {
  const uint32_t RM = m.r, GM = m.g, BM = m.b;
  const int64_t dw = d.x2 - d.x1, dh = d.y2 - d.y1, sw = s.x2 - s.x1, sh = s.y2 - s.y1;
  const int64_t a1 = rows ? d.x1 : d.y1, a2 = rows ? d.x2 : d.y2;
  const int64_t sa1 = rows ? s.x1 : s.y1;
  // Step n reads source offset floor(n * t / E). The output takes dw / 2 + 1 steps and lead runs B
  // - 1 steps ahead, so n ends at B - 1 + dw / 2, and this E keeps the offset within the source
  // span. With dw = sw = 7 and B = 2, E = 10, t = 14 and the samples are 0, 1, 2, 4, 5.
  const int64_t E = (rows ? dw : dh) + 2 * B - 1, t = 2 * (rows ? sw : sh);
  const int64_t src_len = rows ? src.width() : src.height();
  const int64_t dst_len = rows ? dst.width() : dst.height();
  const int64_t o1 = rows ? d.y1 : d.x1, o2 = rows ? d.y2 : d.x2;
  for (int64_t o = o1; o <= o2; ++o) {
    // Across: the source line by direct mapping; a one-pixel span maps to
    // the first.
    const int64_t so = rows ? (dh == 0 ? s.y1 : s.y1 + (sh * (o - d.y1)) / dh)
                            : (dw == 0 ? s.x1 : s.x1 + (sw * (o - d.x1)) / dw);
    const int64_t o_len = rows ? dst.height() : dst.width();
    const int64_t so_len = rows ? src.height() : src.width();
    if (unsafe && (o < 0 || o >= o_len || so < 0 || so >= so_len)) continue;
    auto get = [&](int64_t a) { return rows ? src.Get(a, so) : src.Get(so, a); };
    auto put = [&](int64_t a, uint32_t v) { rows ? dst.Set(a, o, v) : dst.Set(o, a, v); };
    // Both cursors walk the same sequence of source positions. After the priming loop lead is B -
    // 1 steps ahead, so tail names the oldest sample of the window and lead the newest.
    int64_t lead = sa1, le = 0, tail = sa1, te = 0;
    // The cursor settles before the error grows, so the first call leaves it at the start. The
    // loop may move it several pixels when the source is larger.
    auto advance = [&](int64_t& c, int64_t& err) {
      while (err >= E) ++c, err -= E;
      err += t;
    };
    uint32_t r = 0, g = 0, b = 0;
    for (int64_t n = 0; n < B - 1; ++n) {
      advance(lead, le);
      if (lead >= 0 && lead < src_len) {
        const uint32_t v = get(lead);
        r += v & RM, g += v & GM, b += v & BM;
      }
    }
    for (int64_t a = a1; a <= a2; a += 2) {
      advance(lead, le);
      advance(tail, te);
      // Such a step writes nothing and leaves the sums as they were, but both cursors have already
      // moved, so later steps keep their place.
      if (lead < 0 || lead >= src_len || tail < 0 || tail >= src_len) continue;
      const uint32_t lv = get(lead);
      // The channels are summed in place, not shifted down. Full red over 255 samples is 0xFF0000
      // * 255 = 0xFE010000, which still fits 32 bits.
      const uint32_t nr = r + (lv & RM), ng = g + (lv & GM), nb = b + (lv & BM);
      const auto div = static_cast<uint32_t>(B);
      const uint32_t value = ((nr / div) & RM) | ((ng / div) & GM) | ((nb / div) & BM);
      const bool first_in = a >= 0 && a < dst_len;
      // One value fills two pixels, and a != a2 stops the second at an odd end: from 0 to 4 the
      // pairs are 0-1 and 2-3, and 4 stands alone. With a = -1, pixel 0 is written when
      // pair_needs_first is false and skipped when it is true.
      if (first_in) put(a, value);
      if ((first_in || !pair_needs_first) && a != a2 && a + 1 >= 0 && a + 1 < dst_len) put(a + 1, value);
      // The tail sample leaves after the value is written, so the next step adds one new sample to
      // B - 1 older ones.
      const uint32_t tv = get(tail);
      r = nr - (tv & RM), g = ng - (tv & GM), b = nb - (tv & BM);
    }
  }
}

// Mosaic blocks from d's first corner, each the source pixel its corner
// maps to; every pixel tested against both surfaces.
void RefMosaic(TestSurface& dst, const TestSurface& src, const Norm& d, const Norm& s, int64_t B,
               bool half, uint32_t hm) {
  const int64_t dw = d.x2 - d.x1, dh = d.y2 - d.y1, sw = s.x2 - s.x1, sh = s.y2 - s.y1;
  // Blocks are counted from d's first corner, not from the surface origin, and the last is cut at
  // the inclusive end: rows 0 to 7 with B = 3 give heights 3, 3 and 2.
  for (int64_t by = d.y1; by <= d.y2; by += B) {
    const int64_t bh = std::min(B, d.y2 - by + 1);
    for (int64_t bx = d.x1; bx <= d.x2; bx += B) {
      const int64_t bw = std::min(B, d.x2 - bx + 1);
      // dw is 0 for a one-pixel span, which RefGrLiBlt32 can pass after lowering the second
      // corner; the quotient would then divide by 0.
      const int64_t sx = dw == 0 ? s.x1 : s.x1 + ((bx - d.x1) * sw) / dw;
      const int64_t sy = dh == 0 ? s.y1 : s.y1 + (sh * (by - d.y1)) / dh;
      for (int64_t y = by; y < by + bh; ++y)
        for (int64_t x = bx; x < bx + bw; ++x) {
          // A block whose corner lies outside the destination still fills those of its pixels that
          // lie inside, provided its source pixel exists.
          if (!dst.Inside(x, y) || !src.Inside(sx, sy)) continue;
          const uint32_t S = src.Get(sx, sy), D = dst.Get(x, y);
          // Both halves are masked before the sum, so no channel carries into the next. Each loses
          // its lowest bit, and 32-bit results get alpha 0.
          dst.Set(x, y, half ? ((S >> 1) & hm) + ((D >> 1) & hm) : S);
        }
    }
  }
}

void RefGrLiBlt(TestSurface& dst, const TestSurface& src, uint32_t mode, const SurfaceParam& p) {
  if (mode > 8) return;
  const bool px32 = p.BytesPerPixel == 4;
  // Read from the raw corners because Normalize reorders them. Only mode 0 uses the steps; the
  // other modes ignore mirroring.
  const int64_t xstep = p.DstX1 < p.DstX2 ? 1 : -1, ystep = p.DstY1 < p.DstY2 ? 1 : -1;
  const Norm d = Normalize(p.DstX1, p.DstY1, p.DstX2, p.DstY2, dst.width(), dst.height());
  const Norm s = Normalize(p.SrcX1, p.SrcY1, p.SrcX2, p.SrcY2, src.width(), src.height());
  if (d.status == 2 || s.status == 2) return;
  const bool unsafe = d.status == 1 || s.status == 1;
  auto ok = [&](int64_t x, int64_t y, int64_t sx, int64_t sy) {
    return !unsafe || (dst.Inside(x, y) && src.Inside(sx, sy));
  };
  // Equal corners have already returned, so all four spans are at least 1 and the divisions and
  // error loops below never meet a span of 0.
  const int64_t dw = d.x2 - d.x1, dh = d.y2 - d.y1, sw = s.x2 - s.x1, sh = s.y2 - s.y1;
  const uint32_t hm = px32 ? 0x7F7F7Fu : Half16(p.RMask, p.GMask, p.BMask);
  auto avg = [hm](uint32_t a, uint32_t b) { return ((a >> 1) & hm) + ((b >> 1) & hm); };
  const uint32_t RM = px32 ? 0xFF0000u : p.RMask, GM = px32 ? 0xFF00u : p.GMask,
                 BM = px32 ? 0xFFu : p.BMask;
  int64_t B = p.BlockSize;
  // Block sizes below 2, negatives included, turn modes 4 to 8 into the plain copy with its
  // mirroring. This has to precede the mode 0 branch.
  if (mode >= 4 && B < 2) mode = 0;
  if (mode == 1 && !px32) mode = 0;

  if (mode == 0) {
    // The loops compute s.y1 + floor(j * sh / dh) and the same for columns, so the first pixel
    // takes the first source corner and the last pixel the last.
    int64_t ev = 0, sy = s.y1;
    for (int64_t j = 0; j <= dh; ++j) {
      while (ev >= dh) ++sy, ev -= dh;
      const int64_t y = p.DstY1 + j * ystep;
      int64_t e = 0, sx = s.x1;
      for (int64_t i = 0; i <= dw; ++i) {
        while (e >= dw) ++sx, e -= dw;
        const int64_t x = p.DstX1 + i * xstep;
        if (ok(x, y, sx, sy)) dst.Set(x, y, src.Get(sx, sy));
        // The error grows for skipped pixels too; otherwise the pixels after one outside would
        // take the wrong source column.
        e += sw;
      }
      ev += sh;
    }
    return;
  }
  if (mode == 1) {
    // kv and k count half source pixels. The error starts at minus half the destination span and
    // grows by twice the source span less 2 per pixel, so k stays at or below 2 * sw - 2 and sx +
    // 1 does not pass s.x2.
    int64_t kv = 0, ev = -(dh / 2);
    for (int64_t y = d.y1; y <= d.y2; ++y) {
      while (ev >= dh) ++kv, ev -= dh;
      ev += 2 * sh - 2;
      const int64_t sy = s.y1 + kv / 2;
      int64_t k = 0, e = -(dw / 2);
      for (int64_t x = d.x1; x <= d.x2; ++x) {
        while (e >= dw) ++k, e -= dw;
        e += 2 * sw - 2;
        const int64_t sx = s.x1 + k / 2;
        if (!ok(x, y, sx, sy)) continue;
        const uint32_t S = src.Get(sx, sy);
        // On the last row or column of the surface a neighbour is missing, so the pixel is copied
        // whole, alpha included, whatever its half step.
        if (sx == src.width() - 1 || sy == src.height() - 1) {
          dst.Set(x, y, S);
          continue;
        }
        const bool ro = kv % 2 == 1, co = k % 2 == 1;
        // Quartering before the sum keeps the bytes apart: four times 0x3F is 252, which fits a
        // byte.
        auto q = [](uint32_t v) { return (v >> 2) & 0x3F3F3Fu; };
        if (!ro && !co) dst.Set(x, y, S);
        if (!ro && co) dst.Set(x, y, avg(S, src.Get(sx + 1, sy)));
        if (ro && !co) dst.Set(x, y, avg(S, src.Get(sx, sy + 1)));
        if (ro && co) {
          dst.Set(x, y, q(S) + q(src.Get(sx + 1, sy)) + q(src.Get(sx, sy + 1)) +
                            q(src.Get(sx + 1, sy + 1)));
        }
      }
    }
    return;
  }
  if (mode == 2 || mode == 3) {
    // The cap keeps 256 - L from wrapping below zero for levels such as 0xFFFFFFFF.
    const uint32_t L = std::min<uint32_t>(p.Level, 256);
    const uint32_t masks[3] = {RM, GM, BM};
    uint32_t wd[3], ws[3];
    for (int c = 0; c < 3; ++c) {
      // A weight is the colour's share of the channel, scaled to at most 256: with L = 0 and a
      // full channel wd is 256 and ws is 0. A mask of 0 gets weight 0 and is not divided by.
      wd[c] = masks[c] == 0 ? 0 : ((p.Color3 & masks[c]) * (256 - L)) / masks[c];
      ws[c] = masks[c] == 0 ? 0 : ((p.Color4 & masks[c]) * L) / masks[c];
    }
    for (int64_t y = d.y1; y <= d.y2; ++y) {
      const int64_t sy = s.y1 + (sh * (y - d.y1)) / dh;
      int64_t e = 0, sx = s.x1;
      for (int64_t x = d.x1; x <= d.x2; ++x) {
        while (e >= dw) ++sx, e -= dw;
        if (ok(x, y, sx, sy)) {
          const uint32_t S = src.Get(sx, sy), D = dst.Get(x, y);
          if (mode == 2) {
            dst.Set(x, y, avg(S, D));
          } else {
            uint32_t v = 0;
            for (int c = 0; c < 3; ++c) {
              // A channel's two weights add up to at most 256, so its two parts cannot exceed the
              // mask and carry over. The largest product, 0xFF0000 * 256, fits 32 bits.
              v += (((D & masks[c]) * wd[c]) >> 8) & masks[c];
              v += (((S & masks[c]) * ws[c]) >> 8) & masks[c];
            }
            dst.Set(x, y, v);
          }
        }
        e += sw;
      }
    }
    return;
  }
  if (mode == 4 || mode == 5) {
    RefMosaic(dst, src, d, s, B, mode == 5, hm);
    return;
  }
  if (mode == 6 || mode == 7) {
    RefBox(dst, src, d, s, std::min<int64_t>(B, 255), {RM, GM, BM}, mode == 6, true, unsafe);
    return;
  }
  // mode 8
  B = std::min<int64_t>(B, 15);
  // As in RefBox, the divisor exceeds the span by 2 * B - 1, so the last group starts short of the
  // source's end; the cuts below handle blocks that still pass it.
  const int64_t ex = dw + 2 * B - 1, ey = dh + 2 * B - 1;
  for (int64_t y = d.y1; y <= d.y2; y += 2) {
    const int64_t sy = s.y1 + (sh * (y - d.y1)) / ey;
    int64_t e = 0, sx = s.x1;
    for (int64_t x = d.x1; x <= d.x2; x += 2) {
      while (e >= ex) ++sx, e -= ex;
      e += 2 * sw;
      if (!ok(x, y, sx, sy)) continue;
      // A block is cut at the rectangle's inclusive end or the surface edge, whichever is nearer.
      // Its first pixel is known to be inside by now, so rows and cols are at least 1 and n is not
      // 0.
      const int64_t rows = std::min({B, s.y2 - sy + 1, int64_t{src.height()} - sy});
      const int64_t cols = std::min({B, s.x2 - sx + 1, int64_t{src.width()} - sx});
      uint32_t r = 0, g = 0, b = 0;
      for (int64_t yy = sy; yy < sy + rows; ++yy)
        for (int64_t xx = sx; xx < sx + cols; ++xx) {
          const uint32_t v = src.Get(xx, yy);
          r += v & RM, g += v & GM, b += v & BM;
        }
      // The divisor counts the pixels really read, so a cut block does not come out darker.
      const auto n = static_cast<uint32_t>(rows * cols);
      const uint32_t v = ((r / n) & RM) | ((g / n) & GM) | ((b / n) & BM);
      dst.Set(x, y, v);
      // The other three pixels are tested one by one, and x != d.x2 and y != d.y2 stop at an odd
      // end. If the group's first pixel fails ok, the whole group is skipped.
      if (x != d.x2 && dst.Inside(x + 1, y)) dst.Set(x + 1, y, v);
      if (y != d.y2 && dst.Inside(x, y + 1)) dst.Set(x, y + 1, v);
      if (x != d.x2 && y != d.y2 && dst.Inside(x + 1, y + 1)) dst.Set(x + 1, y + 1, v);
    }
  }
}

// ---- harness ----

SurfaceParam Param(int bytes, int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2, int32_t sx1,
                   int32_t sy1, int32_t sx2, int32_t sy2) {
  // Level, BlockSize and the colours stay 0 until a test sets them, so a block mode without a
  // BlockSize runs as a copy. The masks are 5-6-5, for 2-byte pixels.
  SurfaceParam p{};
  p.BytesPerPixel = static_cast<uint32_t>(bytes);
  p.DstX1 = dx1, p.DstY1 = dy1, p.DstX2 = dx2, p.DstY2 = dy2;
  p.SrcX1 = sx1, p.SrcY1 = sy1, p.SrcX2 = sx2, p.SrcY2 = sy2;
  p.RMask = 0xF800, p.GMask = 0x07E0, p.BMask = 0x001F;
  return p;
}

int32_t Blt(TestSurface& dst, const TestSurface& src, uint32_t mode, const SurfaceParam& p) {
  const SurfaceDesc dd = dst.Desc(), sd = src.Desc();
  return GrLiBlt(dst.first(), &dd, src.first(), &sd, mode, &p);
}

std::string Describe(uint32_t mode, const SurfaceParam& p) {
  return "mode " + std::to_string(mode) + " bpp " + std::to_string(p.BytesPerPixel) + " dst (" +
         std::to_string(p.DstX1) + "," + std::to_string(p.DstY1) + ")-(" + std::to_string(p.DstX2) +
         "," + std::to_string(p.DstY2) + ") src (" + std::to_string(p.SrcX1) + "," +
         std::to_string(p.SrcY1) + ")-(" + std::to_string(p.SrcX2) + "," + std::to_string(p.SrcY2) +
         ") block " + std::to_string(p.BlockSize) + " level " + std::to_string(p.Level);
}

TEST(GrLiBlt, EveryModeMatchesTheReferencePixelForPixel) {
  std::mt19937 gen = tw::test::TestRng(1);
  // -1, 0 and 1 fall back to the copy, 16 passes the cap of mode 8, and 300 those of modes 6 and
  // 7.
  const int32_t blocks[] = {-1, 0, 1, 2, 3, 4, 5, 16, 300};
  const uint32_t levels[] = {0, 1, 128, 255, 256, 300, 0xFFFFFFFFu};
  const uint32_t masks[][3] = {{0xF800, 0x07E0, 0x001F}, {0x7C00, 0x03E0, 0x001F}, {0, 0x07E0, 0}};
  for (uint32_t mode = 0; mode <= 9; ++mode) {
    for (int trial = 0; trial < 300; ++trial) {
      const int bytes = gen() % 2 ? 4 : 2;
      const int32_t dw = 1 + static_cast<int32_t>(gen() % 9), dh = 1 + static_cast<int32_t>(gen() % 8);
      const int32_t sw = 1 + static_cast<int32_t>(gen() % 9), sh = 1 + static_cast<int32_t>(gen() % 8);
      TestSurface dst(dw, dh, bytes, static_cast<int32_t>(gen() % 3));
      TestSurface src(sw, sh, bytes, static_cast<int32_t>(gen() % 3));
      dst.Randomize(gen);
      src.Randomize(gen);
      // Mostly inside, sometimes reaching out.
      const bool inside = gen() % 2;
      auto corner = [&](int32_t size) {
        return inside ? static_cast<int32_t>(gen() % static_cast<uint32_t>(size))
                      : tw::test::RandomCorner(gen, size);
      };
      SurfaceParam p = Param(bytes, corner(dw), corner(dh), corner(dw), corner(dh), corner(sw),
                             corner(sh), corner(sw), corner(sh));
      p.BlockSize = blocks[gen() % std::size(blocks)];
      p.Level = levels[gen() % std::size(levels)];
      p.Color3 = gen();
      p.Color4 = gen();
      const auto& mk = masks[gen() % std::size(masks)];
      p.RMask = mk[0], p.GMask = mk[1], p.BMask = mk[2];
      // Copied after the fill and before the call, so both start from the same pixels and guards;
      // comparing bytes_all then also catches a write into the row gaps.
      TestSurface want = dst;
      RefGrLiBlt(want, src, mode, p);
      const std::vector<uint8_t> src_before = src.bytes_all();
      ASSERT_EQ(Blt(dst, src, mode, p), 0) << Describe(mode, p);
      ASSERT_EQ(dst.bytes_all(), want.bytes_all()) << Describe(mode, p);
      ASSERT_EQ(src.bytes_all(), src_before);
    }
  }
}

TEST(GrLiBlt, EqualCornersWriteNothing) {
  for (uint32_t mode = 0; mode <= 8; ++mode) {
    TestSurface dst(8, 8, 4), src(8, 8, 4);
    for (int k = 0; k < 64; ++k) src.Set(k % 8, k / 8, 0xFFFFFFFFu);
    const std::vector<uint8_t> before = dst.bytes_all();
    // First the destination has no width, then the source has no height; either must stop the
    // call. BlockSize 2 keeps modes 4 to 8 from becoming copies.
    SurfaceParam p = Param(4, 3, 0, 3, 7, 0, 0, 7, 7);
    p.BlockSize = 2;
    EXPECT_EQ(Blt(dst, src, mode, p), 0);
    p = Param(4, 0, 0, 7, 7, 0, 3, 7, 3);
    p.BlockSize = 2;
    EXPECT_EQ(Blt(dst, src, mode, p), 0);
    EXPECT_EQ(dst.bytes_all(), before) << mode;
  }
}

TEST(GrLiBlt, UnknownModeWritesNothing) {
  TestSurface dst(4, 4, 4), src(4, 4, 4);
  src.Set(0, 0, 0x12345678u);
  const std::vector<uint8_t> before = dst.bytes_all();
  // 0x80000000 is negative as a signed number, so a signed comparison with the last mode would let
  // it through.
  for (uint32_t mode : {9u, 100u, 0x80000000u}) {
    EXPECT_EQ(Blt(dst, src, mode, Param(4, 0, 0, 3, 3, 0, 0, 3, 3)), 0);
    EXPECT_EQ(dst.bytes_all(), before);
  }
}

TEST(GrLiBlt, CopyMirrorsAndStretches) {
  TestSurface src(10, 1, 4), dst(10, 1, 4);
  for (int x = 0; x < 10; ++x) src.Set(x, 0, 100u + x);
  // Destination column 9 takes source column 0, and so on down. Row 1 lies outside both one-row
  // surfaces, so its pixels are skipped.
  Blt(dst, src, 0, Param(4, 9, 0, 0, 1, 0, 0, 9, 1));
  for (int x = 0; x < 10; ++x) EXPECT_EQ(dst.Get(x, 0), 109u - x) << x;

  TestSurface wide(8, 1, 4);
  Blt(wide, src, 0, Param(4, 0, 0, 7, 1, 0, 0, 3, 1));
  // Column i takes floor(i * 3 / 7): 6 / 7 still gives 0, 9 / 7 gives 1, 15 / 7 gives 2 and 21 / 7
  // gives 3.
  const uint32_t cols[] = {0, 0, 0, 1, 1, 2, 2, 3};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(wide.Get(x, 0), 100u + cols[x]) << x;
}

TEST(GrLiBlt, SmoothOnHalfSteps) {
  // Surfaces large enough that nothing read lies on a last row or column.
  TestSurface src(8, 4, 4), dst(8, 4, 4);
  const uint32_t S[4] = {0xFF102030u, 0xFF506070u, 0xFF90A0B0u, 0xFFD0E0F0u};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.Set(x, y, S[x]);
  Blt(dst, src, 1, Param(4, 0, 0, 7, 2, 0, 0, 3, 2));
  auto avg = [](uint32_t a, uint32_t b) { return ((a >> 1) & 0x7F7F7Fu) + ((b >> 1) & 0x7F7F7Fu); };
  // With dw = 7 and sw = 3 the error starts at -3 and grows by 4, so the half steps are 0, 0, 0,
  // 1, 1, 2, 3, 3. Even ones copy a pixel, odd ones blend it with the next.
  const uint32_t want[8] = {S[0], S[0], S[0], avg(S[0], S[1]), avg(S[0], S[1]), S[1], avg(S[1], S[2]),
                            avg(S[1], S[2])};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.Get(x, 0), want[x]) << x;
  EXPECT_EQ(dst.Get(3, 0) >> 24, 0u);
  EXPECT_EQ(dst.Get(0, 0) >> 24, 0xFFu);

  // 16-bit pixels: mode 1 is mode 0, mirroring included.
  TestSurface s16(6, 3, 2), a(6, 3, 2), b(6, 3, 2);
  std::mt19937 gen = tw::test::TestRng(2);
  s16.Randomize(gen);
  const SurfaceParam p = Param(2, 5, 2, 0, 0, 0, 0, 4, 2);
  Blt(a, s16, 1, p);
  Blt(b, s16, 0, p);
  EXPECT_EQ(a.bytes_all(), b.bytes_all());
  EXPECT_EQ(a.Get(5, 2), s16.Get(0, 0));

  // 32-bit: reversed corners do not mirror.
  TestSurface m1(4, 1, 4), m2(4, 1, 4), s4(4, 1, 4);
  for (int x = 0; x < 4; ++x) s4.Set(x, 0, 0xFF000000u | static_cast<uint32_t>(x * 0x40));
  Blt(m1, s4, 1, Param(4, 3, 0, 0, 1, 0, 0, 3, 1));
  Blt(m2, s4, 1, Param(4, 0, 0, 3, 1, 0, 0, 3, 1));
  EXPECT_EQ(m1.bytes_all(), m2.bytes_all());
}

TEST(GrLiBlt, TintFadeLevelsAboveTheRangeAreFull) {
  TestSurface src(2, 2, 4);
  src.Set(0, 0, 0xFF808080u);
  src.Set(1, 0, 0xFFFFFFFFu);
  for (uint32_t level : {256u, 300u, 0xFFFFFFFFu}) {
    TestSurface dst(2, 2, 4);
    dst.Set(0, 0, 0xFF123456u);
    dst.Set(1, 0, 0xFF123456u);
    SurfaceParam p = Param(4, 0, 0, 1, 1, 0, 0, 1, 1);
    p.Level = level;
    p.Color3 = 0xFFFFFF;
    p.Color4 = 0x00FF80;  // red weight 0, green 256, blue 128
    Blt(dst, src, 3, p);
    // Green is 0x80 * 256 >> 8 = 0x80 and blue 0x80 * 128 >> 8 = 0x40. In the next pixel blue 0xFF
    // gives 0x7F, as the shift rounds down.
    EXPECT_EQ(dst.Get(0, 0), 0x00008040u) << level;  // destination gone, alpha 0
    EXPECT_EQ(dst.Get(1, 0), 0x0000FF7Fu) << level;
  }
}

TEST(GrLiBlt, TintFadeWithZeroMasksDividesNothing) {
  // 16-bit masks of 0: those channels get weight 0 instead of a division by 0.
  TestSurface src(2, 2, 2), dst(2, 2, 2);
  for (int k = 0; k < 4; ++k) src.Set(k % 2, k / 2, 0xFFFF), dst.Set(k % 2, k / 2, 0xFFFF);
  SurfaceParam p = Param(2, 0, 0, 1, 1, 0, 0, 1, 1);
  p.RMask = 0, p.GMask = 0x07E0, p.BMask = 0;
  p.Level = 128;
  p.Color3 = p.Color4 = 0xFFFF;
  EXPECT_EQ(Blt(dst, src, 3, p), 0);
  // Green: (0x7E0 x 128) / 0x7E0 = 128 on both sides: half of each, in place.
  const uint32_t g = (((0x07E0u * 128) >> 8) & 0x07E0u) * 2;
  for (int k = 0; k < 4; ++k) EXPECT_EQ(dst.Get(k % 2, k / 2), g);
  // With no mask set no channel adds anything, so the pixels are overwritten with 0 rather than
  // kept.
  p.RMask = p.GMask = p.BMask = 0;
  Blt(dst, src, 3, p);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(dst.Get(k % 2, k / 2), 0u);
}

TEST(GrLiBlt, BlockSizesGiveWayOrAreCapped) {
  std::mt19937 gen = tw::test::TestRng(3);
  TestSurface src(9, 9, 4);
  src.Randomize(gen);
  const SurfaceParam base = Param(4, 0, 0, 8, 8, 0, 0, 8, 8);
  for (uint32_t mode = 4; mode <= 8; ++mode) {
    TestSurface a(9, 9, 4), b(9, 9, 4);
    SurfaceParam p = base;
    p.BlockSize = 1;
    Blt(a, src, mode, p);
    Blt(b, src, 0, base);
    EXPECT_EQ(a.bytes_all(), b.bytes_all()) << "mode " << mode << " block 1";
  }
  struct Cap {
    uint32_t mode;
    int32_t given, used;
  };
  for (const Cap& c : {Cap{8, 40, 15}, Cap{6, 1000, 255}, Cap{7, 1000, 255}}) {
    TestSurface a(9, 9, 4), b(9, 9, 4);
    SurfaceParam p = base;
    p.BlockSize = c.given;
    Blt(a, src, c.mode, p);
    p.BlockSize = c.used;
    Blt(b, src, c.mode, p);
    EXPECT_EQ(a.bytes_all(), b.bytes_all()) << "mode " << c.mode;
  }
}

TEST(GrLiBlt, AlphaOfBlendedModesIsZero) {
  std::mt19937 gen = tw::test::TestRng(4);
  TestSurface src(6, 6, 4);
  for (int k = 0; k < 36; ++k) src.Set(k % 6, k / 6, 0xFF000000u | (static_cast<uint32_t>(gen()) & 0xFFFFFF));
  for (uint32_t mode : {2u, 3u, 5u, 6u, 7u, 8u}) {
    TestSurface dst(6, 6, 4);
    // Source and destination both start with alpha 0xFF, so a 0 can come from the blend alone.
    for (int k = 0; k < 36; ++k) dst.Set(k % 6, k / 6, 0xFF000000u);
    SurfaceParam p = Param(4, 0, 0, 5, 5, 0, 0, 5, 5);
    p.BlockSize = 2;
    p.Level = 100;
    p.Color3 = p.Color4 = 0xFFFFFF;
    Blt(dst, src, mode, p);
    for (int k = 0; k < 36; ++k) EXPECT_EQ(dst.Get(k % 6, k / 6) >> 24, 0u) << mode << " " << k;
  }
  for (uint32_t mode : {0u, 4u}) {
    TestSurface dst(6, 6, 4);
    SurfaceParam p = Param(4, 0, 0, 5, 5, 0, 0, 5, 5);
    p.BlockSize = 2;
    Blt(dst, src, mode, p);
    for (int k = 0; k < 36; ++k) EXPECT_EQ(dst.Get(k % 6, k / 6) >> 24, 0xFFu) << mode;
  }
}

// A source whose pixels end exactly where its allocation ends, so a read
// past the surface is a heap overflow under the address sanitizer.
struct TightSource {
  std::unique_ptr<uint32_t[]> pixels;
  SurfaceDesc desc{};
  TightSource(int32_t w, int32_t h) : pixels(new uint32_t[static_cast<size_t>(w) * h]) {
    // The factor gives red i, green 2 * i and blue 3 * i; for 25 pixels these stay below 256, so
    // no channel carries.
    for (int32_t i = 0; i < w * h; ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203);
    desc.Pitch = 4 * w;
    desc.Width = static_cast<uint32_t>(w);
    desc.Height = static_cast<uint32_t>(h);
    desc.BytesPerPixel = 4;
  }
};

TEST(GrLiBlt, BlockAverageStaysInsideTheSource) {
  // The source rectangle reaches 6 past the surface; blocks are cut at it.
  TightSource src(5, 5);
  TestSurface dst(8, 8, 4);
  SurfaceParam p = Param(4, 0, 0, 7, 7, 0, 0, 10, 10);
  p.BlockSize = 15;
  const SurfaceDesc dd = dst.Desc();
  EXPECT_EQ(GrLiBlt(dst.first(), &dd, src.pixels.get(), &src.desc, 8, &p), 0);
  // Group (0, 0): the whole 5 x 5 surface.
  uint32_t r = 0, g = 0, b = 0;
  for (int i = 0; i < 25; ++i) {
    r += src.pixels[i] & 0xFF0000u, g += src.pixels[i] & 0xFF00u, b += src.pixels[i] & 0xFFu;
  }
  EXPECT_EQ(dst.Get(0, 0), ((r / 25) & 0xFF0000u) | ((g / 25) & 0xFF00u) | ((b / 25) & 0xFFu));
  EXPECT_EQ(dst.Get(1, 1), dst.Get(0, 0));
}

TEST(GrLiBlt, FarCornersStayQuick) {
  // Corners far outside both surfaces: only the visible part is walked.
  TestSurface dst(16, 16, 4), src(16, 16, 4);
  std::mt19937 gen = tw::test::TestRng(5);
  src.Randomize(gen);
  // The corners lie 4000000000 apart, more than a signed 32-bit integer holds, so the spans need a
  // wider type.
  for (uint32_t mode = 0; mode <= 8; ++mode) {
    // The reference would walk four billion rows: only the call runs.
    SurfaceParam p = Param(4, -2000000000, -2000000000, 2000000000, 2000000000, -5, -5, 20, 20);
    p.BlockSize = 3;
    EXPECT_EQ(Blt(dst, src, mode, p), 0) << mode;
  }
  // A far rectangle mapping onto the visible part matches the reference
  // on a smaller scale of the same shape.
  for (uint32_t mode : {0u, 1u, 2u, 4u, 6u, 7u, 8u}) {
    TestSurface a(16, 16, 4), b(16, 16, 4);
    SurfaceParam p = Param(4, -400, -300, 500, 350, -5, -5, 20, 20);
    p.BlockSize = 3;
    RefGrLiBlt(b, src, mode, p);
    Blt(a, src, mode, p);
    EXPECT_EQ(a.bytes_all(), b.bytes_all()) << mode;
  }
}

// ---- TrimRgn ----

TEST(TrimRgn, ClipsToTheRegion) {
  struct Case {
    int32_t rect[4];
    int32_t in[6];   // x, y, w, h, sx, sy
    int32_t out[6];
    int32_t result;
  };
  // In the first case x = 5 is 3 left of 8, so x becomes 8, w 7 and sx 3. In the third the top
  // cuts 3 rows and the bottom then leaves 10 - 2 = 8. Result 1 means nothing is left; the values
  // change even then, as the widths -10 and -15 show.
  const Case cases[] = {
      {{8, 0, 100, 100}, {5, 0, 10, 4, 0, 0}, {8, 0, 7, 4, 3, 0}, 0},
      {{0, 0, 10, 10}, {20, 0, 5, 4, 0, 0}, {20, 0, -10, 4, 0, 0}, 1},
      {{0, 2, 10, 10}, {1, -1, 3, 20, 4, 5}, {1, 2, 3, 8, 4, 8}, 0},
      {{0, 0, 10, 10}, {3, 3, 0, 2, 0, 0}, {3, 3, 0, 2, 0, 0}, 1},
      {{0, 0, 10, 10}, {-20, 0, 5, 5, 0, 0}, {0, 0, -15, 5, 20, 0}, 1},
  };
  for (const Case& c : cases) {
    int32_t v[6];
    std::copy(std::begin(c.in), std::end(c.in), v);
    EXPECT_EQ(TrimRgn(c.rect, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), c.result);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(v[k], c.out[k]) << k;
  }
}

// ---- corner normaliser ----

TEST(GrLiNormalizeRect, OrdersAndClassifies) {
  struct Case {
    int32_t in[4];
    int32_t out[4];
    int32_t result;
  };
  // On this 10 x 10 surface a second corner of 10 already reaches outside, while 9 does not.
  const Case cases[] = {
      {{5, 6, 1, 2}, {1, 2, 5, 6}, 0},
      {{3, 0, 3, 9}, {3, 0, 3, 9}, 2},
      {{0, 0, 10, 4}, {0, 0, 10, 4}, 1},
      {{-1, 0, 4, 4}, {-1, 0, 4, 4}, 1},
      {{0, 0, 9, 9}, {0, 0, 9, 9}, 0},
  };
  for (const Case& c : cases) {
    int32_t x1 = c.in[0], y1 = c.in[1], x2 = c.in[2], y2 = c.in[3];
    EXPECT_EQ(tolvo::GrLiNormalizeRect(x1, y1, x2, y2, 10, 10), c.result);
    EXPECT_EQ(x1, c.out[0]);
    EXPECT_EQ(y1, c.out[1]);
    EXPECT_EQ(x2, c.out[2]);
    EXPECT_EQ(y2, c.out[3]);
  }
}

}  // namespace

// ---- GrLiBlt32 ----

namespace {

// f works on 64-bit values, so 0xF0 + 0x20 = 0x110 or a negative difference reaches the clamp
// intact and becomes 0xFF or 0. Bytes are handled one at a time, alpha included, so nothing
// carries.
uint32_t EachByte32(uint32_t a, uint32_t b, int64_t (*f)(int64_t, int64_t)) {
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) {
    const int64_t v = f((a >> (8 * k)) & 0xFF, (b >> (8 * k)) & 0xFF);
    r |= static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255)) << (8 * k);
  }
  return r;
}
uint32_t Add(uint32_t a, uint32_t b) { return EachByte32(a, b, [](int64_t x, int64_t y) { return x + y; }); }
uint32_t Sub(uint32_t a, uint32_t b) { return EachByte32(a, b, [](int64_t x, int64_t y) { return x - y; }); }
uint32_t Not(uint32_t a) { return EachByte32(a, 0, [](int64_t x, int64_t) { return 255 - x; }); }
uint32_t Avg32(uint32_t a, uint32_t b) { return ((a >> 1) & 0x7F7F7Fu) + ((b >> 1) & 0x7F7F7Fu); }

uint32_t RefRaster(uint32_t D, uint32_t S, uint32_t mode, uint32_t L, uint32_t K) {
  // The key is compared on the 24 colour bits, whatever the alpha. Modes 16 to 31 otherwise repeat
  // operations 0 to 15.
  if (mode >= 16 && (S & 0xFFFFFFu) == K) return D;
  // The modes come in fours: S, S plus L, S minus L, and L alone. Within a group they copy,
  // average with D, add to D and subtract from D. Modes 3, 7 and 11 subtract NOT S, and 7 and 11
  // apply L after the inversion.
  switch (mode % 16) {
    case 0: return S;
    case 1: return Avg32(S, D);
    case 2: return Add(D, S);
    case 3: return Sub(D, Not(S));
    case 4: return Add(S, L);
    case 5: return Avg32(Add(S, L), D);
    case 6: return Add(D, Add(S, L));
    case 7: return Sub(D, Add(Not(S), L));
    case 8: return Sub(S, L);
    case 9: return Avg32(Sub(S, L), D);
    case 10: return Add(D, Sub(S, L));
    case 11: return Sub(D, Sub(Not(S), L));
    case 12: return L;
    case 13: return Avg32(L, D);
    case 14: return Add(D, L);
    default: return Sub(D, L);
  }
}

bool RefClip(int64_t W, int64_t H, int64_t& x, int64_t& y, int64_t& w, int64_t& h, int64_t& ox,
             int64_t& oy) {
  // Cutting the near edge moves the other surface's origin along: x = -3 with w = 10 gives x = 0,
  // w = 7 and ox three higher.
  if (x < 0) w += x, ox -= x, x = 0;
  if (x + w > W) w = W - x;
  if (y < 0) h += y, oy -= y, y = 0;
  if (y + h > H) h = H - y;
  return w > 0 && h > 0;
}

int32_t RefGrLiBlt32(TestSurface& dst, const TestSurface& src, uint32_t mode, const SurfaceParam& p) {
  const int64_t xstep = p.DstX1 < p.DstX2 ? 1 : -1, ystep = p.DstY1 < p.DstY2 ? 1 : -1;
  const Norm d = Normalize(p.DstX1, p.DstY1, p.DstX2, p.DstY2, dst.width(), dst.height());
  const Norm s = Normalize(p.SrcX1, p.SrcY1, p.SrcX2, p.SrcY2, src.width(), src.height());
  if (d.status == 2 || s.status == 2) return 0;
  const bool unsafe = d.status == 1 || s.status == 1;
  const int64_t w = d.x2 - d.x1, h = d.y2 - d.y1;
  const uint32_t K = src.Get(0, 0) & 0xFFFFFFu, L = p.Level;
  // s is already ordered, so reversed source corners still take this path, while a reversed
  // destination does not.
  if (mode < 32 && xstep > 0 && ystep > 0 && w == s.x2 - s.x1 && h == s.y2 - s.y1) {
    int64_t x = d.x1, y = d.y1, cw = w, ch = h, ox = s.x1, oy = s.y1;
    if (!RefClip(dst.width(), dst.height(), x, y, cw, ch, ox, oy)) return 0;
    // The roles swap here: what the source cuts off also moves the destination start. x grows as
    // cw shrinks, so the part stays inside the first clip.
    if (!RefClip(src.width(), src.height(), ox, oy, cw, ch, x, y)) return 0;
    for (int64_t r = 0; r < ch; ++r)
      for (int64_t c = 0; c < cw; ++c)
        dst.Set(x + c, y + r, RefRaster(dst.Get(x + c, y + r), src.Get(ox + c, oy + r), mode, L, K));
    return 0;
  }
  // Here the second corner lies just past the rectangle, so one is taken off for the inclusive
  // loops of RefBox and RefMosaic. The status still comes from the full corners, so a rectangle
  // ending at the surface edge is tested pixel by pixel.
  const Norm dd{d.x1, d.y1, d.x2 - 1, d.y2 - 1, d.status};
  const Norm ss{s.x1, s.y1, s.x2 - 1, s.y2 - 1, s.status};
  const int64_t B = p.BlockSize;
  const bool valid = mode >= 32 && B >= 2 && B <= dst.height() && B <= dst.width();
  if (!valid) {
    const int64_t dsx = dd.x2 - dd.x1, dsy = dd.y2 - dd.y1, ssx = ss.x2 - ss.x1, ssy = ss.y2 - ss.y1;
    // A one-pixel span makes dsy or dsx 0. The > 0 tests in the loops then keep the cursor on the
    // first source line, where the error loop would not end.
    int64_t ev = 0, sy = ss.y1;
    for (int64_t j = 0; j < h; ++j) {
      while (dsy > 0 && ev >= dsy) ++sy, ev -= dsy;
      // Reversed corners start at DstY1 and leave out DstY2: from 4 to 0 the rows are 4, 3, 2 and
      // 1.
      const int64_t y = p.DstY1 + j * ystep;
      int64_t e = 0, sx = ss.x1;
      for (int64_t i = 0; i < w; ++i) {
        while (dsx > 0 && e >= dsx) ++sx, e -= dsx;
        const int64_t x = p.DstX1 + i * xstep;
        if (!unsafe || (dst.Inside(x, y) && src.Inside(sx, sy))) {
          const uint32_t S = src.Get(sx, sy);
          // Modes from 32 on arrive here when their block size is not valid, and they copy instead
          // of wrapping round to a raster operation.
          dst.Set(x, y, mode == 0 || mode >= 32 ? S : RefRaster(dst.Get(x, y), S, mode, L, K));
        }
        e += ssx;
      }
      ev += ssy;
    }
    return 1;
  }
  const tolvo::Channels m{0xFF0000u, 0xFF00u, 0xFFu};
  // The false lets a pair's second pixel be written when its first lies outside, unlike in
  // GrLiBlt. With a valid block, modes above 34 write nothing and still return 1.
  if (mode == 32 || mode == 33) RefBox(dst, src, dd, ss, B, m, mode == 32, false, unsafe);
  if (mode == 34) RefMosaic(dst, src, dd, ss, B, false, 0x7F7F7Fu);
  return 1;
}

int32_t Run32(TestSurface& dst, const TestSurface& src, uint32_t mode, const SurfaceParam& p) {
  const SurfaceDesc dd = dst.Desc(), sd = src.Desc();
  return GrLiBlt32(dst.first(), &dd, src.first(), &sd, mode, &p);
}

}  // namespace

TEST(GrLiBlt32, EveryModeMatchesTheReferencePixelForPixel) {
  std::mt19937 gen = tw::test::TestRng(10);
  const int32_t blocks[] = {-1, 0, 1, 2, 3, 4, 5, 9, 100};
  for (uint32_t mode = 0; mode <= 36; ++mode) {
    for (int trial = 0; trial < 150; ++trial) {
      const int32_t dw = 1 + static_cast<int32_t>(gen() % 9), dh = 1 + static_cast<int32_t>(gen() % 8);
      const int32_t sw = 1 + static_cast<int32_t>(gen() % 9), sh = 1 + static_cast<int32_t>(gen() % 8);
      TestSurface dst(dw, dh, 4, static_cast<int32_t>(gen() % 3));
      TestSurface src(sw, sh, 4, static_cast<int32_t>(gen() % 3));
      dst.Randomize(gen);
      src.Randomize(gen);
      // Some source pixels share the key colour, with other alphas.
      for (int k = 0; k < 3; ++k) {
        src.Set(gen() % sw, gen() % sh, (src.Get(0, 0) & 0xFFFFFFu) | (static_cast<uint32_t>(gen()) << 24));
      }
      const int kind = static_cast<int>(gen() % 3);  // inside, out, equal sizes
      auto corner = [&](int32_t size) {
        return kind == 0 ? static_cast<int32_t>(gen() % static_cast<uint32_t>(size + 1))
                         : tw::test::RandomCorner(gen, size);
      };
      SurfaceParam p = Param(4, corner(dw), corner(dh), corner(dw), corner(dh), corner(sw),
                             corner(sh), corner(sw), corner(sh));
      if (kind == 2) {  // the equal-size case, often clipped
        // The differences are signed, so a reversed destination gets an equally reversed source;
        // such a case takes the general path despite equal sizes.
        p.SrcX2 = p.SrcX1 + (p.DstX2 - p.DstX1);
        p.SrcY2 = p.SrcY1 + (p.DstY2 - p.DstY1);
      }
      p.BlockSize = blocks[gen() % std::size(blocks)];
      // Level is a whole pixel value here, applied byte by byte, not a strength up to 256.
      p.Level = tw::test::BiasedPixel(gen);
      TestSurface want = dst;
      const int32_t result = RefGrLiBlt32(want, src, mode, p);
      const std::vector<uint8_t> src_before = src.bytes_all();
      ASSERT_EQ(Run32(dst, src, mode, p), result) << Describe(mode, p);
      ASSERT_EQ(dst.bytes_all(), want.bytes_all()) << Describe(mode, p);
      ASSERT_EQ(src.bytes_all(), src_before);
    }
  }
}

TEST(GrLiBlt32, RasterRules) {
  struct Case {
    uint32_t mode, d, s, level, want;
  };
  // In the last row 0x80 - 0x90 stops at 0 in the alpha byte, while the others give 0x70, 0x50 and
  // 0x70.
  const Case cases[] = {
      {4, 0x80102030u, 0x40F81020u, 0x00101010u, 0x40FF2030u},  // colour bytes +16, source alpha
      {3, 0x12345678u, 0xFFFFFFFFu, 0, 0x12345678u},            // D - NOT S: unchanged
      {3, 0x12345678u, 0x00000000u, 0, 0x00000000u},            // cleared
      {2, 0xF0F0F0F0u, 0x20202020u, 0, 0xFFFFFFFFu},
      {1, 0xFF0000FFu, 0xFFFF0000u, 0, 0x007F007Fu},            // average: alpha 0
      {12, 0x11111111u, 0x22222222u, 0xABCDEF01u, 0xABCDEF01u},
      {15, 0x80808080u, 0, 0x10203040u, 0x70605040u},
      {8, 0, 0x80808080u, 0x90103010u, 0x00705070u},
  };
  for (const Case& c : cases) {
    TestSurface dst(2, 2, 4), src(2, 2, 4);
    src.Set(0, 0, 0x01020304u);  // the key colour, far from the pixels under test
    src.Set(1, 1, c.s);
    dst.Set(1, 1, c.d);
    // The second corner is left out, so these corners cover the single pixel (1, 1).
    SurfaceParam p = Param(4, 1, 1, 2, 2, 1, 1, 2, 2);
    p.Level = c.level;
    EXPECT_EQ(Run32(dst, src, c.mode, p), 0) << c.mode;
    EXPECT_EQ(dst.Get(1, 1), c.want) << c.mode;
    EXPECT_EQ(dst.Get(0, 0), 0u);
  }
}

TEST(GrLiBlt32, KeyedModesSkipTheKeyColour) {
  TestSurface src(3, 1, 4), dst(3, 1, 4);
  src.Set(0, 0, 0x12345678u);
  src.Set(1, 0, 0xAB345678u);  // same colour, other alpha: skipped
  src.Set(2, 0, 0x12345679u);
  for (int x = 0; x < 3; ++x) dst.Set(x, 0, 0xDDDDDDDDu);
  EXPECT_EQ(Run32(dst, src, 16, Param(4, 0, 0, 3, 1, 0, 0, 3, 1)), 0);
  EXPECT_EQ(dst.Get(0, 0), 0xDDDDDDDDu);
  EXPECT_EQ(dst.Get(1, 0), 0xDDDDDDDDu);
  EXPECT_EQ(dst.Get(2, 0), 0x12345679u);
}

TEST(GrLiBlt32, FastPathClipsAndMirroringTakesTheGeneralPath) {
  TestSurface src(6, 12, 4);
  // Values start at 1 and x + 1 stays below 16, so the source pixels all differ and none equals
  // the zeroed destination.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 6; ++x) src.Set(x, y, static_cast<uint32_t>(y * 16 + x + 1));
  // Corners (0, 0)-(4, 3): columns 0 to 3, rows 0 to 2.
  TestSurface a(6, 6, 4);
  EXPECT_EQ(Run32(a, src, 0, Param(4, 0, 0, 4, 3, 0, 0, 4, 3)), 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(a.Get(x, y), x < 4 && y < 3 ? src.Get(x, y) : 0u) << x << "," << y;
  // Reversed: mirrored from column 4 down to 1, and 1 returned.
  TestSurface b(6, 6, 4);
  EXPECT_EQ(Run32(b, src, 0, Param(4, 4, 0, 0, 3, 0, 0, 4, 3)), 1);
  for (int x = 1; x <= 4; ++x) EXPECT_EQ(b.Get(x, 0), src.Get(4 - x, 0)) << x;
  EXPECT_EQ(b.Get(0, 0), 0u);
  // Starting 3 rows above the top, 10 high: the lower 7 rows, from the
  // source's 4th row on.
  TestSurface c(6, 12, 4);
  EXPECT_EQ(Run32(c, src, 0, Param(4, 0, -3, 6, 7, 0, 0, 6, 10)), 0);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(c.Get(x, y), y < 7 ? src.Get(x, y + 3) : 0u) << x << "," << y;
}

TEST(GrLiBlt32, FiltersNeedAValidBlockSize) {
  std::mt19937 gen = tw::test::TestRng(11);
  TestSurface src(8, 8, 4);
  src.Randomize(gen);
  const SurfaceParam base = Param(4, 0, 0, 8, 8, 0, 0, 4, 4);  // stretched: general path
  TestSurface copy(8, 8, 4);
  EXPECT_EQ(Run32(copy, src, 0, base), 1);
  struct Case {
    uint32_t mode;
    int32_t block;
    bool like_copy;
  };
  // Blocks 1 and 0 are too small and 9 exceeds the 8-pixel destination, so those cases copy. Mode
  // 40 with block 4 passes the size test but names no filter, so nothing is written.
  for (const Case& c : {Case{40, 1, true}, Case{33, 9, true}, Case{32, 0, true}, Case{40, 4, false}}) {
    TestSurface t(8, 8, 4);
    const std::vector<uint8_t> empty = t.bytes_all();
    SurfaceParam p = base;
    p.BlockSize = c.block;
    EXPECT_EQ(Run32(t, src, c.mode, p), 1) << c.mode;
    EXPECT_EQ(t.bytes_all(), c.like_copy ? copy.bytes_all() : empty) << c.mode << " block " << c.block;
  }
}

TEST(GrLiBlt32, OnePixelSpansMapToTheFirstSourceLine) {
  TestSurface src(6, 6, 4);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) src.Set(x, y, static_cast<uint32_t>(0x100 * y + x + 1));
  // One column wide (stretched in height): every row takes column 2.
  TestSurface a(6, 6, 4);
  EXPECT_EQ(Run32(a, src, 0, Param(4, 3, 0, 4, 6, 2, 0, 5, 3)), 1);
  // Six rows make 5 steps over 2 source rows, so y * 2 / 5 gives 0, 0, 0, 1, 1, 2.
  for (int y = 0; y < 6; ++y) EXPECT_EQ(a.Get(3, y), src.Get(2, y * 2 / 5)) << y;
  // One row high: every column takes row 1.
  TestSurface b(6, 6, 4);
  EXPECT_EQ(Run32(b, src, 5, Param(4, 0, 4, 6, 5, 0, 1, 3, 4)), 1);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(b.Get(x, 4), Avg32(src.Get(x * 2 / 5, 1), 0)) << x;
  // The filters on such spans finish and stay inside.
  for (uint32_t mode : {32u, 33u, 34u}) {
    TestSurface c(6, 6, 4), want(6, 6, 4);
    SurfaceParam p = Param(4, 3, 0, 4, 6, 2, 0, 5, 3);
    p.BlockSize = 2;
    EXPECT_EQ(Run32(c, src, mode, p), RefGrLiBlt32(want, src, mode, p));
    EXPECT_EQ(c.bytes_all(), want.bytes_all()) << mode;
  }
}

TEST(GrLiBlt32, FarCornersStayQuick) {
  TestSurface dst(16, 16, 4), src(16, 16, 4);
  std::mt19937 gen = tw::test::TestRng(12);
  src.Randomize(gen);
  for (uint32_t mode : {0u, 5u, 21u, 32u, 33u, 34u}) {
    SurfaceParam p = Param(4, 2000000000, -2000000000, -2000000000, 2000000000, -5, -5, 20, 20);
    p.BlockSize = 3;
    EXPECT_EQ(Run32(dst, src, mode, p), 1) << mode;
  }
  SurfaceParam p = Param(4, -2000000000, -2000000000, 2000000000, 2000000000, -2000000000,
                         -2000000000, 2000000000, 2000000000);
  // The near cut of 2000000000 brings both origins to 0 and the far cut leaves 16, so the huge
  // spans end as a 16 x 16 add.
  EXPECT_EQ(Run32(dst, src, 2, p), 0);  // equal sizes: clipped to the surfaces
}
