// Surface blends and alpha run lists: the worked cases, the lists built
// for rows of every split width and list size, blends with and without
// lists (and with lists that do not match the row) against a
// per-formula reference, in exact-size memory guarded by canaries.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "rasterlib/surface_support.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace tolvo::test {
namespace {

// The pitch is passed as it is and has to include run_bytes already. The 5-6-5 masks are set for
// every pixel size.
SurfaceDesc Desc(uint32_t bpp, int32_t pitch, uint32_t w, uint32_t h, int32_t run_bytes = 0) {
  SurfaceDesc d{};
  d.Pitch = pitch;
  d.RunBytes = run_bytes;
  d.Width = w;
  d.Height = h;
  d.BytesPerPixel = bpp;
  d.RMask = 0xF800;
  d.GMask = 0x07E0;
  d.BMask = 0x001F;
  return d;
}

// The factor 256 / 255 stretches 255 to 256, so a full byte fills its field. Without it 255 x
// 0xF800 >> 8 is 0xF708, which masks to 0xF000, one step short.
uint32_t Field(uint32_t c, uint32_t m) { return ((c * 256 / 255) * m >> 8) & m; }
// Red comes from byte 2, green from byte 1 and blue from byte 0; the source alpha plays no part.
uint32_t Opaque16(const SurfaceDesc& d, uint32_t s) {
  return Field(ByteOf(s, 2), d.RMask) | Field(ByteOf(s, 1), d.GMask) | Field(ByteOf(s, 0), d.BMask);
}
uint32_t Partial32(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  uint32_t out = 0;
  // The weights add up to 255 and the division is by 256. The loop leaves out byte 3, so a partly
  // blended pixel ends with alpha 0.
  for (int k = 0; k < 3; ++k) out |= ((ByteOf(s, k) * a + ByteOf(d, k) * (255 - a)) / 256) << (8 * k);
  return out;
}
uint32_t Partial16(const SurfaceDesc& dd, uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  uint32_t out = 0;
  const uint32_t chan[3] = {ByteOf(s, 2), ByteOf(s, 1), ByteOf(s, 0)};
  const uint32_t masks[3] = {dd.RMask, dd.GMask, dd.BMask};
  for (int c = 0; c < 3; ++c) {
    const uint32_t scaled = chan[c] * 256 / 255;
    // The source term carries 16 fraction bits (8 from the stretched channel, 8 from alpha), hence
    // the extra 256 on the destination term. The sum is at most 65536 x 0xF800 = 0xF8000000, which
    // still fits in 32 bits.
    out |= static_cast<uint32_t>((scaled * a * masks[c] + (d & masks[c]) * (256 - a) * 256u) >> 16) & masks[c];
  }
  return out;
}
uint32_t RefBlendPixel(const SurfaceDesc& dd, uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  // The two end alphas need their own cases: the partial formulas would darken an opaque pixel and
  // clear the alpha of a 32-bit destination under a transparent one.
  if (a == 0) return d;
  if (a == 255) return dd.BytesPerPixel == 4 ? s : Opaque16(dd, s);
  return dd.BytesPerPixel == 4 ? Partial32(s, d) : Partial16(dd, s, d);
}

// A 32-bit source with `run_bytes` list bytes after each row's pixels.
Image Source(std::mt19937& rng, int32_t w, int32_t h, int32_t run_bytes) {
  // The list space is rounded up to whole pixels, so the list of row y starts at column w and can
  // be read with Get.
  Image src(w + (run_bytes + 3) / 4, h, 4);
  src.FillRandom(rng);
  return src;
}

TEST(AuBlend, WorkedCases) {
  // Alpha 128 over white: floor((s x 128 + 255 x 127) / 256), alpha 0.
  uint32_t dst = 0xFFFFFFFFu;
  const uint32_t s = 0x80102030u;
  const SurfaceDesc d32 = Desc(4, 4, 1, 1), s32 = Desc(4, 4, 1, 1);
  EXPECT_EQ(AuDDSBrend(&dst, &d32, &s, &s32, 1, 1), 0);
  // The red byte works out as (2048 + 32385) / 256 = 134; the whole result is 0x00868E96.
  EXPECT_EQ(dst, ((0x10u * 128 + 255 * 127) / 256) << 16 | ((0x20u * 128 + 255 * 127) / 256) << 8 | ((0x30u * 128 + 255 * 127) / 256));

  const SurfaceDesc d16 = Desc(2, 2, 1, 1);
  uint16_t p16 = 0x1234;
  const uint32_t white = 0xFFFFFFFFu, clear = 0x00FFFFFFu;
  // Alpha 0 keeps the destination although the colour bytes of the source are all 0xFF.
  AuDDSBrend(&p16, &d16, &clear, &s32, 1, 1);
  EXPECT_EQ(p16, 0x1234);
  AuDDSBrend(&p16, &d16, &white, &s32, 1, 1);
  EXPECT_EQ(p16, 0xFFFF);

  // Mode 1 reads the destination's own alpha.
  uint32_t red = 0x80FF0000u;
  const uint32_t other = 0x11223344u;
  EXPECT_EQ(AuFormatPixel(&red, &d32, &other, &s32, 0, 1), 0);
  // The destination's alpha 0x80 is copied into all four bytes and the source is ignored; with
  // mode 0 below, the source's 0x11 is taken.
  EXPECT_EQ(red, 0x80808080u);
  EXPECT_EQ(AuFormatPixel(&red, &d32, &other, &s32, 0, 0), 0);
  EXPECT_EQ(red, 0x11111111u);
}

// Codes of a row: alphas 0, 0, 255, 128.
std::vector<uint32_t> MapRow(int32_t run_bytes) {
  const int32_t w = 4;
  // The filler word after the pixels shows which list slots were written.
  std::vector<uint32_t> row(w + run_bytes / 4, 0xEEEEEEEEu);
  row[0] = 0x00123456u, row[1] = 0x00FFFFFFu, row[2] = 0xFF000000u, row[3] = 0x80808080u;
  const SurfaceDesc d = Desc(4, 4 * w + run_bytes, w, 1, run_bytes);
  EXPECT_EQ(AuFormatMap(row.data(), &d), 0);
  return std::vector<uint32_t>(row.begin() + w, row.end());
}

TEST(AuBlend, RunListsOfTheWorkedRow) {
  // A code is the kind in the upper half and the run length in the lower: kind 1 for alpha 0, 2
  // for 255, 3 for anything between. Two slots leave room for one code and the end, so the later
  // runs go unlisted.
  EXPECT_EQ(MapRow(8), (std::vector<uint32_t>{0x00010002u, 0}));
  EXPECT_EQ(MapRow(16), (std::vector<uint32_t>{0x00010002u, 0x00020001u, 0x00030001u, 0}));
  // Three runs and the end code fill four slots; the fifth must keep its filler.
  EXPECT_EQ(MapRow(20), (std::vector<uint32_t>{0x00010002u, 0x00020001u, 0x00030001u, 0, 0xEEEEEEEEu}));
}

TEST(AuBlend, RunListRefusals) {
  std::vector<uint32_t> row(8, 0x12345678u);
  const std::vector<uint32_t> before = row;
  SurfaceDesc d = Desc(4, 32, 4, 1, 4);
  EXPECT_EQ(AuFormatMap(row.data(), &d), 1);  // no room for a code and the end
  // Four pixels take 16 bytes and the list another 16, more than the pitch of 28.
  d = Desc(4, 28, 4, 1, 16);                  // the list would cover a pixel
  EXPECT_EQ(AuFormatMap(row.data(), &d), 1);
  d = Desc(4, -32, 4, 1, 16);
  EXPECT_EQ(AuFormatMap(row.data(), &d), 1);
  // A refused call must not have written part of a list.
  EXPECT_EQ(row, before);
  // Width 0 gets just the end code.
  d = Desc(4, 8, 0, 1, 8);
  EXPECT_EQ(AuFormatMap(row.data(), &d), 0);
  // With no pixels the list begins at the first word of the row.
  EXPECT_EQ(row[0], 0u);
}

// Reference list of a row.
std::vector<uint32_t> RefList(const Image& src, int32_t y, int32_t w, int32_t run_bytes) {
  std::vector<uint32_t> codes;
  // At least two slots are needed; with none, slots - 1 would wrap to a huge number.
  const size_t slots = static_cast<size_t>(run_bytes / 4);
  int32_t x = 0;
  while (x < w) {
    auto kind = [&](int32_t i) {
      const uint32_t a = src.Get(i, y) >> 24;
      return a == 0 ? 1u : (a == 255 ? 2u : 3u);
    };
    int32_t end = x + 1;
    while (end < w && kind(end) == kind(x)) ++end;
    // The last slot is reserved for the end code, so runs that no longer fit are dropped.
    if (codes.size() == slots - 1) break;
    // The length has 16 bits; a run above 65535 pixels would spill into the kind.
    codes.push_back(kind(x) << 16 | static_cast<uint32_t>(end - x));
    x = end;
  }
  codes.push_back(0);
  return codes;
}

TEST(AuBlend, ListsAndBlendsMatchTheReference) {
  uint32_t stream = 100;
  for (uint32_t bpp : {4u, 2u}) {
    for (int32_t w : kSplitWidths) {
      for (int32_t run_bytes : {0, 4, 8, 12, 16, 40}) {
        SCOPED_TRACE("bpp " + std::to_string(bpp) + " width " + std::to_string(w) + " run bytes " + std::to_string(run_bytes));
        std::mt19937 rng = tw::test::TestRng(++stream);
        const int32_t h = 3;
        Image src = Source(rng, w, h, run_bytes);
        const SurfaceDesc sd = Desc(4, src.pitch(), w, h, run_bytes);
        // Smaller lists are refused by AuFormatMap, as they cannot hold one code and the end.
        if (run_bytes >= 8) {
          const Image before = src;
          ASSERT_EQ(AuFormatMap(src.data(), &sd), 0);
          for (int32_t y = 0; y < h; ++y) {
            const std::vector<uint32_t> want = RefList(before, y, w, run_bytes);
            for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(src.Get(w + static_cast<int32_t>(i), y), want[i]) << "row " << y << " code " << i;
            for (int32_t x = 0; x < w; ++x) EXPECT_EQ(src.Get(x, y), before.Get(x, y));
            // Slots behind the end code must be left as they were.
            for (int32_t x = w + static_cast<int32_t>(want.size()); x < src.width(); ++x) EXPECT_EQ(src.Get(x, y), before.Get(x, y));
          }
        }
        Image dst(w, h, static_cast<int32_t>(bpp), static_cast<int32_t>(bpp) * w + 6);
        dst.FillRandom(rng);
        const SurfaceDesc dd = Desc(bpp, dst.pitch(), w, h);
        Image want = dst, written = dst;
        for (int32_t y = 0; y < h; ++y) {
          for (int32_t x = 0; x < w; ++x) {
            // The blend picks its rule by alpha, while the plain write takes each pixel as opaque
            // and a 32-bit one word for word.
            want.Set(x, y, RefBlendPixel(dd, src.Get(x, y), dst.Get(x, y)));
            written.Set(x, y, bpp == 4 ? src.Get(x, y) : Opaque16(dd, src.Get(x, y)));
          }
        }
        // A list of 4 bytes holds only the end code; without AuFormatMap
        // it holds random words: a blend with no valid list is per pixel.
        SurfaceDesc plain = sd;
        // Blending with the random words as a list would not match the per-pixel reference.
        if (run_bytes < 8) plain.RunBytes = 0;
        EXPECT_EQ(AuDDSBrend(dst.data(), &dd, src.data(), &plain, h, w), 0);
        EXPECT_TRUE(dst == want);
        Image copy = want;
        // The descriptor still announces its list here, valid or not: the write has to ignore it.
        EXPECT_EQ(AuDDSWrite(copy.data(), &dd, src.data(), &sd, h, w), 0);
        EXPECT_TRUE(copy == written);
        EXPECT_TRUE(dst.CanariesIntact() && copy.CanariesIntact());
      }
    }
  }
}

TEST(AuBlend, MismatchedListsAreTrustedButStayInTheRow) {
  // A list claiming opaque and partial runs longer than the row: the runs
  // are written without testing alpha, and nothing past the width.
  const int32_t w = 5;
  // Five pixels, then the list: two opaque, sixteen partial, 65535 opaque, end.
  std::vector<uint32_t> src = {0x00000000u, 0x00FFFFFFu, 0x40808080u, 0xFF010203u, 0x00405060u,
                               0x00020002u, 0x00030010u, 0x0002FFFFu, 0};
  const SurfaceDesc sd = Desc(4, 36, w, 1, 16);
  Image dst(w, 1, 4);
  for (int32_t x = 0; x < w; ++x) dst.Set(x, 0, 0xFFFFFFFFu);
  const SurfaceDesc dd = Desc(4, 4 * w, w, 1);
  EXPECT_EQ(AuDDSBrend(dst.data(), &dd, src.data(), &sd, 1, w), 0);
  EXPECT_EQ(dst.Get(0, 0), 0u);  // opaque run: the source as it is
  EXPECT_EQ(dst.Get(1, 0), 0x00FFFFFFu);
  // Three of the sixteen partial pixels fit in the row. The one with alpha 255 also goes through
  // the partial formula, since the code decides and not the pixel.
  for (int32_t x = 2; x < w; ++x) EXPECT_EQ(dst.Get(x, 0), Partial32(src[x], 0xFFFFFFFFu)) << x;
  EXPECT_TRUE(dst.CanariesIntact());

  // A kind outside 1..3 ends the list; the rest is per pixel.
  std::vector<uint32_t> src2 = {0x00000000u, 0xFF00FF00u, 0x00040002u, 0x00020002u};
  const SurfaceDesc sd2 = Desc(4, 16, 2, 1, 8);
  Image dst2(2, 1, 4);
  dst2.Set(0, 0, 0x11111111u);
  dst2.Set(1, 0, 0x22222222u);
  EXPECT_EQ(AuDDSBrend(dst2.data(), &dd, src2.data(), &sd2, 1, 2), 0);
  EXPECT_EQ(dst2.Get(0, 0), 0x11111111u);
  EXPECT_EQ(dst2.Get(1, 0), 0xFF00FF00u);
}

TEST(AuBlend, OtherPixelSizesAndEmptyCalls) {
  std::vector<uint32_t> src(4, 0xFFFFFFFFu);
  std::vector<uint32_t> dst(4, 0x12345678u);
  const std::vector<uint32_t> before = dst;
  const SurfaceDesc sd = Desc(4, 16, 4, 1);
  // The row functions skip an unknown destination size with status 0, whereas AuFormatPixel
  // answers 1 if either side is not 4 bytes per pixel.
  for (uint32_t bpp : {0u, 1u, 3u, 8u}) {
    const SurfaceDesc dd = Desc(bpp, 16, 4, 1);
    EXPECT_EQ(AuDDSWrite(dst.data(), &dd, src.data(), &sd, 1, 4), 0);
    EXPECT_EQ(AuDDSBrend(dst.data(), &dd, src.data(), &sd, 1, 4), 0);
    EXPECT_EQ(AuFormatPixel(dst.data(), &dd, src.data(), &sd, 0, 0), 1);
    EXPECT_EQ(AuFormatPixel(src.data(), &sd, dst.data(), &dd, 0, 0), 1);
  }
  const SurfaceDesc d4 = Desc(4, 16, 4, 1);
  for (auto [rows, width] : {std::pair{0, 4}, std::pair{1, 0}, std::pair{-1, 4}, std::pair{1, -4}}) {
    EXPECT_EQ(AuDDSWrite(dst.data(), &d4, src.data(), &sd, rows, width), 0);
    EXPECT_EQ(AuDDSBrend(dst.data(), &d4, src.data(), &sd, rows, width), 0);
  }
  // One comparison covers all the calls above, so none of them may have touched the destination.
  EXPECT_EQ(dst, before);
}

TEST(AuBlend, BitmapRowsTurnTopDown) {
  std::mt19937 rng = tw::test::TestRng(300);
  for (int32_t w : kSplitWidths) {
    for (int32_t h : {1, 2, 3}) {
      // Rows of 3-byte pixels are padded to a multiple of 4: width 5 needs 15 bytes and gets 16.
      Image bmp(w, h, 3, (3 * w + 3) & ~3), dst(w, h, 4, 4 * w + 4);
      bmp.FillRandom(rng);
      dst.FillRandom(rng);
      Image want = dst;
      // Row y comes from bitmap row h - 1 - y, and the destination's own alpha byte stays.
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) want.Set(x, y, (dst.Get(x, y) & 0xFF000000u) | bmp.Get(x, h - 1 - y));
      SurfaceDesc dd = Desc(4, dst.pitch(), w, h), bd = Desc(3, bmp.pitch(), w, h);
      EXPECT_EQ(AuFormatFromDIB(dst.data(), &dd, bmp.data(), &bd), 0);
      EXPECT_TRUE(dst == want);
      EXPECT_TRUE(dst.CanariesIntact());
      const Image before = dst;
      // Only a 3-byte source with a 4-byte destination is accepted; each mismatch is tried alone
      // and must leave the image as it is.
      bd.BytesPerPixel = 4;
      EXPECT_EQ(AuFormatFromDIB(dst.data(), &dd, bmp.data(), &bd), 1);
      bd.BytesPerPixel = 3;
      dd.BytesPerPixel = 2;
      EXPECT_EQ(AuFormatFromDIB(dst.data(), &dd, bmp.data(), &bd), 1);
      EXPECT_TRUE(dst == before);
    }
  }
}

TEST(AuBlend, AlphaToGreyMatchesTheReference) {
  std::mt19937 rng = tw::test::TestRng(400);
  for (int32_t w : kSplitWidths) {
    for (int32_t mode : {0, 1, 2, 3}) {
      Image dst(w, 2, 4, 4 * w + 8), src(w, 2, 4, 4 * w + 4);
      dst.FillRandom(rng);
      src.FillRandom(rng);
      Image want = dst;
      // Only the lowest bit of the mode chooses the side, so 2 acts like 0 and 3 like 1. The
      // factor repeats the alpha in all four bytes: 0x80 becomes 0x80808080.
      for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < w; ++x) want.Set(x, y, (((mode & 1) ? dst.Get(x, y) : src.Get(x, y)) >> 24) * 0x01010101u);
      const SurfaceDesc dd = Desc(4, dst.pitch(), w, 2), sd = Desc(4, src.pitch(), w, 2);
      EXPECT_EQ(AuFormatPixel(dst.data(), &dd, src.data(), &sd, 0, mode), 0);
      EXPECT_TRUE(dst == want);
      EXPECT_TRUE(dst.CanariesIntact());
    }
  }
}

}  // namespace
}  // namespace tolvo::test
