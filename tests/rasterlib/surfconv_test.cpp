// Surface conversions and downsampling: the worked cases, then each
// conversion on seeded surfaces of each split width against a
// per-formula reference, in exact-size memory guarded by canaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "rasterlib/surface_support.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace tolvo::test {
namespace {

// Three contiguous, non-overlapping bit fields of a 16-bit pixel. 565 covers all sixteen bits,
// while 555 leaves bit 15 outside every mask.
struct Layout {
  const char* name;
  uint32_t r, g, b;
};
const Layout k565{"565", 0xF800, 0x07E0, 0x001F};
const Layout k555{"555", 0x7C00, 0x03E0, 0x001F};

// Value-initialised, so both pitches stay zero until a test sets the ones its call needs. The
// masks are filled in for 24- and 32-bit surfaces too.
SurfaceParam Param(uint32_t bpp, uint32_t w, uint32_t h, const Layout& l = k565) {
  SurfaceParam p{};
  p.BytesPerPixel = bpp;
  p.Width = w;
  p.Height = h;
  p.RMask = l.r;
  p.GMask = l.g;
  p.BMask = l.b;
  return p;
}

// The mask must be nonzero, since __builtin_ctz has no defined result for 0.
int Shift(uint32_t m) { return __builtin_ctz(m); }
int Bits(uint32_t m) { return __builtin_popcount(m); }

// A channel byte as a field of mask m: the byte scaled to 0..256, then
// the field's range taken from it.
uint32_t RefField(uint32_t c, uint32_t m) {
  // 255 scales to exactly 256, so a full byte gives back the whole mask; dividing by 255 keeps
  // that end exact.
  const uint64_t scaled = uint64_t{c} * 256 / 255;
  // The final mask drops the fraction that spills below the field. For c = 128 and m = 0xF800 the
  // shift leaves 0x7C00, the mask makes it 0x7800, and that is field value 15.
  return static_cast<uint32_t>(((scaled * m) >> 8) & m);
}
// Byte 2 feeds the red mask, byte 1 green and byte 0 blue; the top byte has no influence.
uint32_t Ref16(const Layout& l, uint32_t px) {
  return RefField(ByteOf(px, 2), l.r) | RefField(ByteOf(px, 1), l.g) | RefField(ByteOf(px, 0), l.b);
}

// Grey level of a 16-bit pixel: the fields cut to five bits, summed, then
// scaled so that 93 gives 255.
uint32_t RefGrey16(const Layout& l, uint32_t px) {
  uint32_t v = 0;
  // Only a six-bit field loses a bit here: full green in 565 is 63 >> 1 = 31. A field narrower
  // than five bits would make the shift count negative.
  for (uint32_t m : {l.r, l.g, l.b}) v += ((px & m) >> Shift(m)) >> (Bits(m) - 5);
  return (v * 351) >> 7;
}

// The division truncates and the top byte is left out: 10, 20 and 31 sum to 61 and give 20.
uint32_t Grey3(uint32_t px) { return (ByteOf(px, 0) + ByteOf(px, 1) + ByteOf(px, 2)) / 3; }

TEST(SurfConv, WorkedCases) {
  uint32_t px[2] = {0xFFFFFFFFu, 0xFF000000u};
  SurfaceParam p = Param(4, 2, 1);
  p.DstPitch = 8;
  EXPECT_EQ(CpColorDown16From32(px, 0, &p), 0);
  uint16_t out[2];
  // The conversion runs in place, so both 16-bit results now sit in the first four bytes of px,
  // over what was the first input pixel.
  std::memcpy(out, px, 4);
  EXPECT_EQ(out[0], 0xFFFF);
  EXPECT_EQ(out[1], 0x0000);
  EXPECT_EQ(RefField(128, k565.r) >> 11, 15u);

  uint16_t grey[2] = {0xFFFF, 0x07E0};
  p = Param(2, 2, 1);
  p.DstPitch = 4;
  EXPECT_EQ(CpAlphaDown16From16(grey, 0, &p), 0);
  EXPECT_EQ(grey[0], 255);
  EXPECT_EQ(grey[1], (31 * 351) >> 7);
  uint16_t untouched = 0x1234;
  // With an empty green mask the call still returns 0 but must leave the pixel alone.
  p.GMask = 0;
  EXPECT_EQ(CpAlphaDown16From16(&untouched, 0, &p), 0);
  EXPECT_EQ(untouched, 0x1234);

  // The grey of these three bytes is 20, so the old top byte 0x99 gives way to 0x14 and the colour
  // bytes stay.
  uint32_t shifted = 0x991F140Au;  // B, G, R = 10, 20, 31
  p = Param(4, 1, 1);
  p.DstPitch = 4;
  EXPECT_EQ(CpAlphaShift32From32(&shifted, 0, &p), 0);
  EXPECT_EQ(shifted, 0x141F140Au);
}

TEST(SurfConv, ContiguousOutputsPackWithoutGaps) {
  uint32_t stream = 10;
  for (const Layout& l : {k565, k555}) {
    for (int32_t w : kSplitWidths) {
      for (int32_t h : {1, 3}) {
        SCOPED_TRACE(std::string(l.name) + " width " + std::to_string(w) + " height " + std::to_string(h));
        std::mt19937 rng = tw::test::TestRng(++stream);
        // Twelve padding bytes per row make the input pitch differ from the output's row length,
        // so an output that kept the row gaps would not match the packed reference.
        Image colour(w, h, 4, 4 * w + 12);
        colour.FillRandom(rng);
        // Each conversion overwrites its input, so the second one needs its own copy of the same
        // pixels.
        Image grey = colour;
        const Image before = colour;
        std::vector<uint16_t> want16, want_grey;
        for (int32_t y = 0; y < h; ++y) {
          for (int32_t x = 0; x < w; ++x) {
            // The references are collected row by row before either call, because the source
            // pixels are gone afterwards.
            want16.push_back(static_cast<uint16_t>(Ref16(l, colour.Get(x, y))));
            want_grey.push_back(static_cast<uint16_t>(Grey3(colour.Get(x, y))));
          }
        }
        SurfaceParam p = Param(4, w, h, l);
        p.DstPitch = colour.pitch();
        EXPECT_EQ(CpColorDown16From32(colour.data(), 0, &p), 0);
        EXPECT_EQ(CpAlphaDown16From32(grey.data(), 0, &p), 0);
        EXPECT_EQ(std::memcmp(colour.data(), want16.data(), 2 * want16.size()), 0);
        EXPECT_EQ(std::memcmp(grey.data(), want_grey.data(), 2 * want_grey.size()), 0);
        // Everything after the packed output is as it was, guards included.
        const size_t out_end = kGuard + 2 * want16.size();
        for (const Image* img : {&colour, &grey}) {
          EXPECT_TRUE(std::equal(img->raw().begin() + out_end, img->raw().end(), before.raw().begin() + out_end));
          EXPECT_TRUE(std::equal(img->raw().begin(), img->raw().begin() + kGuard, before.raw().begin()));
        }
      }
    }
  }
}

TEST(SurfConv, InPlaceConversionsMatchTheReference) {
  uint32_t stream = 50;
  for (const Layout& l : {k565, k555}) {
    for (int32_t w : kSplitWidths) {
      SCOPED_TRACE(std::string(l.name) + " width " + std::to_string(w));
      std::mt19937 rng = tw::test::TestRng(++stream);
      // Each surface has a different amount of row padding, so DstPitch has to be set again before
      // each call below.
      Image grey16(w, 3, 2, 2 * w + 6), alpha(w, 3, 4, 4 * w + 4), mask16(w, 3, 2, 2 * w + 2), mask32(w, 3, 4, 4 * w + 8);
      grey16.FillRandom(rng);
      alpha.FillRandom(rng);
      mask16.FillRandom(rng);
      mask32.FillRandom(rng);
      Image want_grey = grey16, want_alpha = alpha, want_m16 = mask16, want_m32 = mask32;
      for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          want_grey.Set(x, y, RefGrey16(l, grey16.Get(x, y)));
          // The shift binds tighter than the OR, so the grey lands in the top byte above the
          // untouched colour bytes.
          want_alpha.Set(x, y, (alpha.Get(x, y) & 0xFFFFFF) | Grey3(alpha.Get(x, y)) << 24);
          // In 565 the masks together cover 0xFFFF and nothing changes; in 555 they make 0x7FFF,
          // which clears bit 15.
          want_m16.Set(x, y, mask16.Get(x, y) & (l.r | l.g | l.b));
          want_m32.Set(x, y, mask32.Get(x, y) & 0xFFFFFF);
        }
      }
      SurfaceParam p = Param(2, w, 3, l);
      p.DstPitch = grey16.pitch();
      EXPECT_EQ(CpAlphaDown16From16(grey16.data(), 0, &p), 0);
      p.DstPitch = mask16.pitch();
      EXPECT_EQ(CpAlphaMask(mask16.data(), 0, &p), 0);
      p.BytesPerPixel = 4;
      p.DstPitch = alpha.pitch();
      EXPECT_EQ(CpAlphaShift32From32(alpha.data(), 0, &p), 0);
      p.DstPitch = mask32.pitch();
      EXPECT_EQ(CpAlphaMask(mask32.data(), 0, &p), 0);
      EXPECT_TRUE(grey16 == want_grey);
      EXPECT_TRUE(alpha == want_alpha);
      EXPECT_TRUE(mask16 == want_m16);
      EXPECT_TRUE(mask32 == want_m32);
      EXPECT_TRUE(grey16.CanariesIntact() && alpha.CanariesIntact() && mask16.CanariesIntact() && mask32.CanariesIntact());

      // Other pixel sizes mask nothing.
      const Image before = mask32;
      p.BytesPerPixel = 3;
      EXPECT_EQ(CpAlphaMask(mask32.data(), 0, &p), 0);
      EXPECT_TRUE(mask32 == before);
    }
  }
}

TEST(SurfConv, RowsFrom24Bits) {
  std::mt19937 rng = tw::test::TestRng(80);
  for (int32_t w : kSplitWidths) {
    // A source pitch of 3 * w + 1 is unrelated to the destination's, so the two pitches must be
    // applied separately. The top byte of each destination pixel survives.
    Image dst(w, 3, 4, 4 * w + 4), src(w, 3, 3, 3 * w + 1);
    dst.FillRandom(rng);
    src.FillRandom(rng);
    Image want = dst;
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < w; ++x) want.Set(x, y, (dst.Get(x, y) & 0xFF000000u) | src.Get(x, y));
    SurfaceParam p = Param(4, w, 3);
    p.DstPitch = dst.pitch();
    p.SrcPitch = src.pitch();
    EXPECT_EQ(CpBltTo32From24(dst.data(), src.data(), 0, &p), 0);
    EXPECT_TRUE(dst == want);
    EXPECT_TRUE(dst.CanariesIntact());
  }
}

TEST(SurfConv, SwapTopAndBottom) {
  std::mt19937 rng = tw::test::TestRng(90);
  for (uint32_t bpp : {2u, 3u, 4u}) {
    for (int32_t w : {1, 2, 3, 5, 7, 70}) {
      for (int32_t h : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE("bpp " + std::to_string(bpp) + " width " + std::to_string(w) + " height " + std::to_string(h));
        const int32_t bytes = static_cast<int32_t>(bpp) * w;
        // The surface is modelled as single bytes, so one reference serves all pixel sizes. Height
        // 0 still gets one real row, which must come through unchanged.
        Image img(bytes, std::max(h, 1), 1, bytes + 5);
        img.FillRandom(rng);
        Image want = img;
        // The reference reads from img, not from want, so no row is taken after being replaced.
        // With an odd height the middle row maps to itself: for h = 5, row 2 stays.
        if (h >= 2)
          for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < bytes; ++x) want.Set(x, y, img.Get(x, h - 1 - y));
        SurfaceParam p = Param(bpp, w, h);
        p.DstPitch = img.pitch();
        EXPECT_EQ(CpSwapTopAndBottom(img.data(), 0, &p), 0);
        EXPECT_TRUE(img == want);
        EXPECT_TRUE(img.CanariesIntact());
      }
    }
  }
}

TEST(SurfConv, AlphaPalettes) {
  Image t16(256, 1, 2), t32(256, 1, 4), t3(256, 1, 4);
  // Zero width and height show that the table length does not come from the surface size: 256
  // entries are expected regardless.
  SurfaceParam p = Param(2, 0, 0);
  EXPECT_EQ(CpCreateAlphaPalette(t16.data(), 0, &p), 0);
  p.BytesPerPixel = 4;
  EXPECT_EQ(CpCreateAlphaPalette(t32.data(), 0, &p), 0);
  const Image before = t3;
  p.BytesPerPixel = 3;
  EXPECT_EQ(CpCreateAlphaPalette(t3.data(), 0, &p), 0);
  for (uint32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(t16.Get(static_cast<int32_t>(i), 0), i);
    // The multiplication repeats the index in all four bytes, so entry 0x80 is 0x80808080.
    EXPECT_EQ(t32.Get(static_cast<int32_t>(i), 0), i * 0x01010101u);
  }
  EXPECT_EQ(t32.Get(255, 0), 0xFFFFFFFFu);
  EXPECT_TRUE(t3 == before);
  EXPECT_TRUE(t16.CanariesIntact() && t32.CanariesIntact());
}

// Reference box average for output (x, y) of a k x k block.
uint32_t RefBox(const Image& src, int k, uint32_t bpp, const Layout& l, int32_t x, int32_t y) {
  // Only three channels are averaged, so the top byte of a 32-bit result is zero.
  if (bpp == 4) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      uint32_t sum = 0, hi = 0, lo = 0;
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) {
          const uint32_t v = ByteOf(src.Get(k * x + i, k * y + j), c);
          sum += v, hi += v >> 4, lo += v & 15;
        }
      // 4 x 4: each nibble's average rounded down on its own.
      out |= (k == 2 ? sum / 4 : ((hi / 16) << 4) | (lo / 16)) << (8 * c);
    }
    return out;
  }
  uint32_t out = 0;
  for (uint32_t m : {l.r, l.g, l.b}) {
    uint32_t sum = 0;
    for (int j = 0; j < k; ++j)
      for (int i = 0; i < k; ++i) sum += (src.Get(k * x + i, k * y + j) & m) >> Shift(m);
    // Each field is averaged at bit 0 and then moved back, so the truncated remainder cannot leak
    // into the field below.
    out |= (sum / (k * k)) << Shift(m);
  }
  return out;
}

TEST(SurfConv, DownsamplersMatchTheReference) {
  uint32_t stream = 100;
  for (int k : {2, 4}) {
    for (uint32_t bpp : {4u, 2u, 3u}) {  // 3 takes the 16-bit path
      const int32_t ps = bpp == 4 ? 4 : 2;
      for (int32_t w : kSplitWidths) {
        for (int32_t h : {1, 2}) {
          SCOPED_TRACE("block " + std::to_string(k) + " bpp " + std::to_string(bpp) + " width " + std::to_string(w) + " height " + std::to_string(h));
          std::mt19937 rng = tw::test::TestRng(++stream);
          Image src(k * w, k * h, ps, ps * k * w + 2 * ps), dst(w, h, ps, ps * w + ps);
          src.FillRandom(rng);
          dst.FillRandom(rng);
          Image want = dst;
          for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) want.Set(x, y, RefBox(src, k, bpp, k555, x, y));
          SurfaceParam p = Param(bpp, w, h, k555);
          // Pitches are cut to whole pixels.
          p.DstPitch = dst.pitch() + ps - 1;
          p.SrcPitch = src.pitch() + 1;
          const auto fn = k == 2 ? CpAntiAreas2 : CpAntiAreas4;
          EXPECT_EQ(fn(dst.data(), src.data(), 0, &p), 0);
          EXPECT_TRUE(dst == want);
          EXPECT_TRUE(dst.CanariesIntact());
        }
      }
    }
  }
}

TEST(SurfConv, DownsamplerWorkedCases) {
  SurfaceParam p = Param(4, 1, 1);
  p.DstPitch = 4;
  p.SrcPitch = 8;
  // The low bytes sum to 3, and 3 / 4 truncates to 0. The expected zero also shows that the
  // source's 0xFF top bytes are dropped and the old value of out is fully replaced.
  const uint32_t two[4] = {0xFF000000u, 0xFF000001u, 0xFF000001u, 0xFF000001u};
  uint32_t out = 0x12345678u;
  CpAntiAreas2(&out, two, 0, &p);
  EXPECT_EQ(out, 0u);
  uint32_t four[16];
  // A uniform block must keep its value: the nibbles average to 1 and 15, which join again as
  // 0x1F.
  for (uint32_t& v : four) v = 0x0000001Fu;
  p.SrcPitch = 16;
  CpAntiAreas4(&out, four, 0, &p);
  EXPECT_EQ(out, 0x1Fu);
  for (int i = 0; i < 16; ++i) four[i] = i < 8 ? 0x10u : 0x0Fu;
  CpAntiAreas4(&out, four, 0, &p);
  EXPECT_EQ(out, 0x07u);
}

}  // namespace
}  // namespace tolvo::test
