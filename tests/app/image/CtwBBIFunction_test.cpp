// The operations library: scratch images, the dirty rectangle, size
// defaults, the choice between plain and blending exports (checked
// against the export called directly on a copy), and images whose block
// cannot be handed to the library.
#include "image/CtwBBIFunction.h"
#include "app/image/function_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tolvo.h"
#include "util/tolvo_binding.h"

namespace tw {
namespace {

using test::Bytes;
using test::Noise;

TEST(CtwBBIFunction, ScratchImagesAndRgn) {
  CtwBBIFunction f;
  EXPECT_EQ(f.Rgn(), nullptr);
  CRect& r = f.MakeRgn();
  EXPECT_EQ(f.Rgn(), &r);
  EXPECT_EQ(&f.MakeRgn(), &r);

  EXPECT_EQ(f.Dot().Width(), 2);
  EXPECT_EQ(f.Dot().Height(), 2);
  EXPECT_EQ(f.Pen().Width(), 256);
  EXPECT_EQ(f.Pen().Height(), 2);
  EXPECT_EQ(f.Map().Width(), 256);
  EXPECT_EQ(f.Map().Height(), 256);
  EXPECT_EQ(&f.Dot(), &f.Dot());
  f.Pen().dwSetPixel(3, 1, 77);
  EXPECT_EQ(f.Pen().dwGetPixel(3, 1), 77);  // kept between accesses

  CtwBBI& w = f.Wrk(10, 20);
  w.dwSetPixel(5, 5, 1234);
  CtwBBI& w2 = f.Wrk(20, 10);  // same byte size: the pixels stay
  EXPECT_EQ(&w, &w2);
  EXPECT_EQ(w2.Width(), 20);
  EXPECT_EQ(w2.dwGetPixel(15, 2), 1234);
  EXPECT_EQ(f.Wrk(3, 3).Width(), 3);

  const CtwBBI src = Noise(4, 3, 9);
  auto copy = f.TempBBI(src);
  EXPECT_EQ(Bytes(*copy), Bytes(src));
}

TEST(CtwBBIFunction, OpacityOfExactlyOneCopiesOtherValuesBlend) {
  CtwBBIFunction f;
  const CtwBBI src = Noise(6, 5, 1);
  const CtwBBI base = Noise(8, 7, 2);
  struct Case {
    float reality;
    bool plain;
  };
  for (const Case& c : {Case{1.0f, true}, Case{0.99999994f, false}, Case{1.5f, false},
                        Case{0.5f, false}, Case{-0.1f, false}}) {
    SCOPED_TRACE(c.reality);
    CtwBBI got = base, want = base;
    f.BBIBlt(got, src, 1, 2, 0, 0, 0, 0, c.reality);
    if (c.plain) {
      Tolvo().BBIBlt(want.GetBBIHandle(), src.GetBBIHandle(), 1, 2, 6, 5, 0, 0);
    } else {
      Tolvo().BBIFlip(want.GetBBIHandle(), src.GetBBIHandle(), 1, 2, 6, 5, 0, 0, c.reality);
    }
    EXPECT_EQ(Bytes(got), Bytes(want));
  }
  // 0.99999994 really blends: not the copy.
  CtwBBI almost = base, copy = base;
  f.BBIBlt(almost, src, 0, 0, 0, 0, 0, 0, 0.99999994f);
  f.BBIBlt(copy, src);
  EXPECT_NE(Bytes(almost), Bytes(copy));
  // Negative opacity: nothing changes.
  CtwBBI neg = base;
  f.BBIBlt(neg, src, 0, 0, 0, 0, 0, 0, -0.1f);
  EXPECT_EQ(Bytes(neg), Bytes(base));

  // Keying: 0.5 goes to the keyed mix with level 128 (127.5 to even).
  CtwBBI k = base, kw = base;
  f.BBIBltKeying(k, src, 0, 0, 0, 0, 0, 0, 0.5f);
  Tolvo().BBIBltKeyingFX(kw.GetBBIHandle(), src.GetBBIHandle(), 0, 0, 6, 5, 0, 0, 1, 128);
  EXPECT_EQ(Bytes(k), Bytes(kw));
  CtwBBI k1 = base, k1w = base;
  f.BBIBltKeying(k1, src);
  Tolvo().BBIBltKeying(k1w.GetBBIHandle(), src.GetBBIHandle(), 0, 0, 6, 5, 0, 0);
  EXPECT_EQ(Bytes(k1), Bytes(k1w));

  // Blend: 1.0 by source alpha with the MMX choice, else with the opacity.
  CtwBBI b = base, bw = base;
  f.BBIBltBlend(b, src);
  Tolvo().BBIBltBlend(bw.GetBBIHandle(), src.GetBBIHandle(), 0, 0, 6, 5, 0, 0, f.MMXEnabled() ? -1 : 0);
  EXPECT_EQ(Bytes(b), Bytes(bw));
  CtwBBI h = base, hw = base;
  f.BBIBltBlend(h, src, 0, 0, 0, 0, 0, 0, 0.25f);
  Tolvo().BBIFlipBlend(hw.GetBBIHandle(), src.GetBBIHandle(), 0, 0, 6, 5, 0, 0, 0.25f);
  EXPECT_EQ(Bytes(h), Bytes(hw));
}

TEST(CtwBBIFunction, SizeDefaults) {
  CtwBBIFunction f;
  const CtwBBI src = Noise(3, 2, 4);
  CtwBBI dst = Noise(5, 4, 5);
  // No further arguments: the whole source at (0, 0).
  CtwBBI whole = dst;
  f.BBIBlt(whole, src);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      EXPECT_EQ(whole.dwGetPixel(x, y), x < 3 && y < 2 ? src.dwGetPixel(x, y) : dst.dwGetPixel(x, y));
    }
  // Tone takes the sizes of Dst.
  CtwBBI tone = dst, tw = dst;
  const CtwBBI big = Noise(9, 9, 6);
  f.BBIBltTone(tone, big);
  Tolvo().BBIBltTone(tw.GetBBIHandle(), big.GetBBIHandle(), 0, 0, 5, 4, 0, 0);
  EXPECT_EQ(Bytes(tone), Bytes(tw));
  // Fills with sizes 0 cover Dst; the rectangle member copies in place.
  CtwBBI fill = dst;
  f.BBIDrawColorFill(fill, 0, 0, 0, 0, 0, 0x01020304);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(fill.dwGetPixel(x, y), 0x01020304);
  CtwBBI rect = dst;
  CRect empty;
  f.BBIBltRect(rect, big, empty);
  EXPECT_EQ(Bytes(rect), Bytes(dst));
  CRect r;
  r.Create(1, 2, 2, 1);
  f.BBIBltRect(rect, big, r);
  EXPECT_EQ(rect.dwGetPixel(1, 2), big.dwGetPixel(1, 2));
  EXPECT_EQ(rect.dwGetPixel(2, 2), big.dwGetPixel(2, 2));
  EXPECT_EQ(rect.dwGetPixel(3, 2), dst.dwGetPixel(3, 2));
  EXPECT_EQ(rect.dwGetPixel(1, 1), dst.dwGetPixel(1, 1));
  // Omitted sizes of BBIBltColor come from Dst, an explicit 0 stays 0.
  CtwBBI col = dst;
  f.BBIBltColor(col, 0, 0, 0, std::nullopt, 0, 0, 7);
  EXPECT_EQ(Bytes(col), Bytes(dst));
  f.BBIBltColor(col, 0, 0, std::nullopt, std::nullopt, 0, 0, 7);
  EXPECT_NE(Bytes(col), Bytes(dst));
}

TEST(CtwBBIFunction, DrawingMembersReachTheirExports) {
  CtwBBIFunction f;
  // The triangle member draws the closed form: edge pixels included.
  CtwBBI tri;
  tri.CreateBBI(6, 6, 0);
  f.BBIDrawTriangle(tri, 0, 0, 0, 4, 4, 0, 0, 9);
  EXPECT_EQ(tri.dwGetPixel(0, 0), 9);
  EXPECT_EQ(tri.dwGetPixel(4, 0), 9);
  EXPECT_EQ(tri.dwGetPixel(3, 2), 0);
  CtwBBI line;
  line.CreateBBI(4, 4, 0);
  f.BBIDrawLine(line, 0, 0, 3, 3, 0, 5);
  EXPECT_EQ(line.dwGetPixel(2, 2), 5);
  EXPECT_EQ(line.dwGetPixel(0, 0), 0);
  CtwBBI pal;
  pal.CreateBBI(2, 1, 0);
  pal.dwSetPixel(0, 0, 0x10);
  pal.dwSetPixel(1, 0, 0x30);
  f.BBIDrawGradationLine(line, pal, 0, 3, 2, 3);
  EXPECT_EQ(line.dwGetPixel(1, 3), 0x20);
  CtwBBI cut;
  cut.CreateBBI(2, 2, 0);
  cut.dwSetPixel(1, 1, 0x00070707);
  f.BBIColorCutDown1555(cut);
  EXPECT_EQ(cut.dwGetPixel(1, 1), 0x000E0E0E);
}

TEST(CtwBBIFunction, ImagesWithoutAUsableBlockAreLeftAlone) {
  CtwBBIFunction f;
  CtwBBI none;
  none.SetBBI({});
  ASSERT_EQ(none.GetBBIHandle(), nullptr);
  // A header that claims more rows than the block holds.
  CtwBBI broken = Noise(4, 4, 3);
  BBIBlock b = Bytes(broken);
  const int16_t rows = 400;
  std::memcpy(b.data() + 6, &rows, 2);
  broken.SetBBI(b);
  const CtwBBI good = Noise(4, 4, 8);
  for (CtwBBI* bad : {&none, &broken}) {
    const BBIBlock before = Bytes(*bad);
    CtwBBI other = good;
    f.BBIClear(*bad, 1, 2, 3);
    f.BBIDrawColorFill(*bad, 0, 0, 0, 0, 0, 7);
    f.BBIDrawLine(*bad, 0, 0, 3, 300, 0, 7);
    f.BBIBlt(*bad, good);
    f.BBIBlt(other, *bad);
    f.BBIDrawGradationBox(other, *bad, 0, 0, 3, 3);
    EXPECT_EQ(f.BBICompare(*bad, good, 0), 0);
    EXPECT_FALSE(f.BBITrim(*bad, 0, 0).has_value());
    EXPECT_EQ(Bytes(*bad), before);
    EXPECT_EQ(Bytes(other), Bytes(good));
  }
  // A uniform image trims to the 1 x 1 box at (0, 0).
  CtwBBI flat;
  flat.CreateBBI(5, 5, 0);
  const auto box = f.BBITrim(flat, 0, 0);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->Left, 0);
  EXPECT_EQ(box->Top, 0);
  EXPECT_EQ(box->Width, 1);
  EXPECT_EQ(box->Height, 1);
}

}  // namespace
}  // namespace tw
