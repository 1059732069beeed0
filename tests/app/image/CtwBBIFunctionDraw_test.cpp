// Composite drawing of the operations library: gradients and circles
// through Dot and Pen, frames and boxes, the anchored copy, channel fills,
// the fog, depth and outline maps, and the rectangle each records in Rgn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/image/raster_recorder.h"
#include "image/CtwBBIFunction.h"
#include "app/image/function_images.h"

namespace tw {
namespace {

using test::Bytes;
using test::ExpectRgn;
using test::Flat;
using test::H;
using test::Px;

using test::Args;
using test::RasterRecorder;

TEST(CtwBBIFunctionDraw, GradientsFillDotAndRecordTheBox) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  CtwBBI im = Flat(12, 10, 0);
  rec.Clear();
  f.DrawMap(im, 2, 1, 8, 6, 300, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, -5);
  EXPECT_EQ(rec.Only("BBIDrawGradationBox").args, Args(H(im), H(f.Dot()), 2, 1, 8, 6));
  // Corners in Dot, channels clamped.
  EXPECT_EQ(Px(f.Dot(), 0, 0), 0x28FF141Eu);
  EXPECT_EQ(Px(f.Dot(), 1, 0), 0x50323C46u);
  EXPECT_EQ(Px(f.Dot(), 0, 1), 0x785A646Eu);
  EXPECT_EQ(Px(f.Dot(), 1, 1), 0x00828C96u);
  EXPECT_EQ(Px(im, 2, 1), 0x28FF141Eu);
  EXPECT_EQ(Px(im, 8, 6), 0x00828C96u);
  EXPECT_EQ(Px(im, 1, 1), 0u);
  ExpectRgn(f, 2, 1, 7, 6);

  // The corners in the other order cover the same box, same rectangle.
  for (bool reversed : {false, true}) {
    CtwBBI a = Flat(12, 10, 0);
    const int32_t c = 0x7F7F7F7F;
    if (reversed) {
      f.dwDrawMap(a, 8, 6, 2, 1, c, c, c, c);
    } else {
      f.dwDrawMap(a, 2, 1, 8, 6, c, c, c, c);
    }
    ExpectRgn(f, 2, 1, 7, 6);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 12; ++x) {
        const bool in = x >= 2 && x <= 8 && y >= 1 && y <= 6;
        EXPECT_EQ(Px(a, x, y) != 0, in) << x << "," << y;
      }
  }

  // Opaque corners; grey levels in all four channels.
  f.DrawMapColor(im, 0, 0, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
  EXPECT_EQ(Px(f.Dot(), 0, 0), 0xFF010203u);
  EXPECT_EQ(Px(f.Dot(), 1, 1), 0xFF0A0B0Cu);
  f.DrawMapGs(im, 0, 0, 1, 1, 1, 2, 3, 400);
  EXPECT_EQ(Px(f.Dot(), 0, 0), 0x01010101u);
  EXPECT_EQ(Px(f.Dot(), 1, 0), 0x02020202u);
  EXPECT_EQ(Px(f.Dot(), 0, 1), 0x03030303u);
  EXPECT_EQ(Px(f.Dot(), 1, 1), 0xFFFFFFFFu);
  ExpectRgn(f, 0, 0, 2, 2);
}

TEST(CtwBBIFunctionDraw, LinesTakeTheirEndColoursFromDot) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  CtwBBI im = Flat(10, 10, 0);
  struct Case {
    std::string member;
    const char* expo;
  };
  for (const Case& c : {Case{"DrawLine", "BBIDrawGradationLine"},
                        Case{"DrawLineAntiAreas", "BBIDrawAlphaLine"},
                        Case{"dwDrawLine", "BBIDrawGradationLine"},
                        Case{"dwDrawLineAntiAreas", "BBIDrawAlphaLine"}}) {
    SCOPED_TRACE(c.member);
    rec.Clear();
    if (c.member == "DrawLine") f.DrawLine(im, 7, 8, 1, 2, 1, 2, 3, 4, 5, 6, 7, 8);
    if (c.member == "DrawLineAntiAreas") f.DrawLineAntiAreas(im, 7, 8, 1, 2, 1, 2, 3, 4, 5, 6, 7, 8);
    if (c.member == "dwDrawLine") f.dwDrawLine(im, 7, 8, 1, 2, 0x04010203, 0x08050607);
    if (c.member == "dwDrawLineAntiAreas") {
      f.dwDrawLineAntiAreas(im, 7, 8, 1, 2, 0x04010203, 0x08050607);
    }
    EXPECT_EQ(rec.Only(c.expo).args, Args(H(im), H(f.Dot()), 7, 8, 1, 2));
    EXPECT_EQ(Px(f.Dot(), 0, 0), 0x04010203u);
    EXPECT_EQ(Px(f.Dot(), 1, 0), 0x08050607u);
    ExpectRgn(f, 1, 2, 7, 7);
  }
}

TEST(CtwBBIFunctionDraw, CirclesRampFromRimToCentre) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  CtwBBI im = Flat(21, 21, 0);
  rec.Clear();
  f.DrawCircle(im, 0, 0, 20, 20, 200, 100, 50, 255, 0, 0, 0, 0);
  EXPECT_EQ(rec.Names(), (std::vector<std::string>{"BBIDrawGradationBox", "BBIDrawLineCircle"}));
  EXPECT_EQ(rec.calls[0].args, Args(H(f.Pen()), H(f.Dot()), 0, 0, 255, 1));
  EXPECT_EQ(rec.calls[1].args, Args(H(im), H(f.Pen()), 0, 0, 20, 20));
  // The ramp: rim colour in column 0, centre colour in column 255.
  for (int32_t y = 0; y < 2; ++y) {
    EXPECT_EQ(Px(f.Pen(), 0, y), 0u);
    EXPECT_EQ(Px(f.Pen(), 255, y), 0xFFC86432u);
  }
  EXPECT_EQ(Px(im, 10, 10), 0xFFC86432u);
  EXPECT_EQ(Px(im, 0, 0), 0u);  // outside the ellipse
  ExpectRgn(f, 0, 0, 21, 21);

  // A disc of one colour around (10, 10) with radius 5.
  CtwBBI disc = Flat(21, 21, 0);
  rec.Clear();
  f.dwDrawCircleLE(disc, 10, 10, 5, static_cast<int32_t>(0xFF336699u));
  EXPECT_EQ(rec.calls.back().args, Args(H(disc), H(f.Pen()), 5, 5, 15, 15));
  ExpectRgn(f, 5, 5, 11, 11);
  EXPECT_EQ(Px(disc, 10, 10), 0xFF336699u);
  EXPECT_EQ(Px(disc, 10, 5), 0xFF336699u);  // the rim
  EXPECT_EQ(Px(disc, 5, 5), 0u);            // the box's corner is outside
  EXPECT_EQ(Px(disc, 10, 4), 0u);
  for (int32_t x = 0; x < 256; x += 51) EXPECT_EQ(Px(f.Pen(), x, 1), 0xFF336699u);
}

TEST(CtwBBIFunctionDraw, FramesAndBoxes) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  CtwBBI im = Flat(9, 7, 0);
  // No position or size: the whole image.
  rec.Clear();
  f.fxOutLine(im, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5);
  ASSERT_EQ(rec.calls.size(), 4u);
  EXPECT_EQ(rec.Names(), (std::vector<std::string>{"BBIFlipLineX", "BBIFlipLineY", "BBIFlipLineX",
                                                   "BBIFlipLineY"}));
  EXPECT_EQ(rec.calls[0].args, Args(H(im), 0, 0, 9, 5));
  EXPECT_EQ(rec.calls[1].args, Args(H(im), 0, 0, 7, 5));
  EXPECT_EQ(rec.calls[2].args, Args(H(im), 0, 6, 9, 5));
  EXPECT_EQ(rec.calls[3].args, Args(H(im), 8, 0, 7, 5));
  ExpectRgn(f, 0, 0, 9, 7);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      const bool edge = x == 0 || y == 0 || x == 8 || y == 6;
      EXPECT_EQ(Px(im, x, y), edge ? 5u : 0u) << x << "," << y;
    }
  // Width 1: left and right runs on one column; an explicit 0 stays 0.
  rec.Clear();
  f.fxOutLine(im, 3, 0, 1, 0, 6);
  EXPECT_EQ(rec.calls[1].args, Args(H(im), 3, 0, 0, 6));
  EXPECT_EQ(rec.calls[3].args, Args(H(im), 3, 0, 0, 6));
  EXPECT_EQ(rec.calls[2].args, Args(H(im), 3, -1, 1, 6));
  ExpectRgn(f, 3, 0, 1, 0);

  // Corners in any order: x 2..5, y 5..9.
  CtwBBI big = Flat(12, 12, 0);
  rec.Clear();
  f.fxBoxLine(big, 5, 5, 2, 9, 7);
  ASSERT_EQ(rec.calls.size(), 4u);
  EXPECT_EQ(rec.calls[0].args, Args(H(big), 2, 5, 4, 7));
  EXPECT_EQ(rec.calls[3].args, Args(H(big), 5, 5, 5, 7));
  ExpectRgn(f, 2, 5, 4, 5);
  EXPECT_EQ(Px(big, 2, 9), 7u);
  EXPECT_EQ(Px(big, 3, 6), 0u);
  rec.Clear();
  f.fxBox(big, 5, 5, 2, 9, 8);
  EXPECT_EQ(rec.Only("BBIDrawColorFill").args, Args(H(big), 2, 5, 4, 5, 0, 8));
  ExpectRgn(f, 2, 5, 4, 5);
  EXPECT_EQ(Px(big, 3, 6), 8u);
  EXPECT_EQ(Px(big, 6, 6), 0u);
  // fxOut: 0 stands for the size of Dst.
  rec.Clear();
  f.fxOut(big, 0, 0, 0, 0, 9);
  EXPECT_EQ(rec.Only("BBIDrawColorFill").args, Args(H(big), 0, 0, 12, 12, 0, 9));
  ExpectRgn(f, 0, 0, 12, 12);
  rec.Clear();
  f.fxOut(big, 1, 2, 3, 0, 9);
  EXPECT_EQ(rec.Only("BBIDrawColorFill").args, Args(H(big), 1, 2, 3, 12, 0, 9));
  ExpectRgn(f, 1, 2, 3, 12);
}

TEST(CtwBBIFunctionDraw, AnchoredCopy) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  CtwBBI dst = Flat(100, 100, 0);
  const CtwBBI src = Flat(10, 10, 3);
  struct Case {
    int32_t dx, dy;
    float cx, cy;
    int32_t x, y;
  };
  for (const Case& c : {Case{0, 0, 0.5f, 0.5f, 45, 45}, Case{0, 0, 0.0f, 0.0f, 0, 0},
                        Case{-2, 3, 1.0f, 0.0f, 88, 3}, Case{0, 0, 0.55f, 0.45f, 50, 40},
                        Case{0, 0, 0.25f, 0.75f, 22, 68}}) {
    SCOPED_TRACE(testing::Message() << c.cx << " " << c.cy);
    rec.Clear();
    f.Blt(dst, src, c.dx, c.dy, 0, 0, 0, 0, c.cx, c.cy);
    EXPECT_EQ(rec.Only("BBIBlt").args, Args(H(dst), H(src), c.x, c.y, 10, 10, 0, 0));
    ExpectRgn(f, c.x, c.y, 10, 10);
  }
  EXPECT_EQ(Px(dst, 45, 45), 3u);
  EXPECT_EQ(Px(dst, 44, 45), 0u);
  // An image without a block: nothing, Rgn as it was.
  CtwBBI none;
  none.SetBBI({});
  rec.Clear();
  f.Blt(dst, none, 1, 1);
  EXPECT_TRUE(rec.calls.empty());
  ExpectRgn(f, 22, 68, 10, 10);
}

TEST(CtwBBIFunctionDraw, ChannelFillKeepsOmittedChannels) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  const int32_t base = 0x80402010;
  struct Case {
    std::optional<int32_t> r, g, b, a;
    const char* expo;
    std::vector<test::Arg> tail;
    uint32_t pixel;
  };
  const std::vector<Case> cases = {
      {1, 2, 3, 4, "BBIClear", Args(1, 2, 3, 4), 0x04010203u},
      {1, 2, 3, std::nullopt, "BBIClearRGB", Args(1, 2, 3), 0x80010203u},
      {std::nullopt, std::nullopt, std::nullopt, 9, "BBIClearMask", Args(0, 0, 0, 9, 0x00FFFFFF),
       0x09402010u},
      {std::nullopt, 5, std::nullopt, std::nullopt, "BBIClearMask",
       Args(0, 5, 0, 0, 0xFFFF00FFu), 0x80400510u},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "BBIClearMask",
       Args(0, 0, 0, 0, -1), 0x80402010u},
  };
  for (const Case& c : cases) {
    CtwBBI im = Flat(3, 2, base);
    rec.Clear();
    f.ChooseColor(im, c.r, c.g, c.b, c.a);
    std::vector<test::Arg> want = Args(H(im));
    want.insert(want.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(rec.Only(c.expo).args, want);
    EXPECT_EQ(Px(im, 2, 1), c.pixel);
  }
}

TEST(CtwBBIFunctionDraw, FogAndDepthMaps) {
  CtwBBIFunction f;
  // Defaults: row 0 runs from 56 to 200 (127.5 + 72 rounds to even).
  CtwBBI fog;
  f.CreateFog(fog);
  ASSERT_EQ(fog.Width(), 256);
  ASSERT_EQ(fog.Height(), 256);
  EXPECT_EQ(Px(fog, 0, 0), 0x00383838u);
  EXPECT_EQ(Px(fog, 255, 0), 0x00C8C8C8u);
  EXPECT_EQ(Px(fog, 0, 255), 0xFF000000u);
  EXPECT_EQ(Px(fog, 255, 255), 0xFFFFFFFFu);
  ExpectRgn(f, 0, 255, 256, 1);  // the second band is row 255 alone

  // FogAlpha 1 maps row 0 onto c1..c2; FogStart 0.5 ends the fog at row
  // 128 (127.5 to even); out-of-range factors are clamped.
  CtwBBI band;
  f.CreateFog(band, 10, 20, 30, 40, 50, 60, 7.0f, 0.5f);
  EXPECT_EQ(Px(band, 0, 0), 0x000A141Eu);
  EXPECT_EQ(Px(band, 255, 0), 0x0028323Cu);
  EXPECT_EQ(Px(band, 255, 128), 0x80FFFFFFu);
  EXPECT_EQ(Px(band, 0, 128), 0x80000000u);
  ExpectRgn(f, 0, 128, 256, 128);
  CtwBBI none;
  f.CreateFog(none, 112, 112, 112, 144, 144, 144, -1.0f, std::nanf(""));
  EXPECT_EQ(Px(none, 0, 0), 0u);
  EXPECT_EQ(Px(none, 255, 0), 0x00FFFFFFu);

  // A larger image keeps its size; only its top-left 256 x 256 is drawn.
  CtwBBI large = Flat(300, 260, 7);
  f.CreateDepthApply(large);
  EXPECT_EQ(large.Width(), 300);
  EXPECT_EQ(large.Height(), 260);
  EXPECT_EQ(Px(large, 299, 259), 7u);
  EXPECT_EQ(Px(large, 256, 0), 7u);
  // Defaults: 127.5 rounds to 128 at both ends.
  EXPECT_EQ(Px(large, 255, 0), 0x00808080u);
  EXPECT_EQ(Px(large, 0, 255), 0xFF808080u);
  EXPECT_EQ(Px(large, 0, 127), 0x7F000000u);
  EXPECT_EQ(Px(large, 255, 128), 0x80FFFFFFu);
  CtwBBI depth;
  f.CreateDepthApply(depth, 1.0f, 0.0f, 0.25f, 0.5f);
  // high = 255 - (1 - k) x 127.5, low = 127.5 x k.
  EXPECT_EQ(Px(depth, 255, 0), 0x00FF809Fu);    // 255, 127.5 -> 128, 159.375 -> 159
  EXPECT_EQ(Px(depth, 0, 255), 0xFF800020u);    // 127.5 -> 128, 0, 31.875 -> 32
}

// A 3 x 3 transparent image with one opaque pixel in the middle.
CtwBBI Dot3() {
  CtwBBI im = Flat(3, 3, 0);
  im.dwSetPixel(1, 1, static_cast<int32_t>(0xFF123456u));
  return im;
}

size_t Count(const RasterRecorder& rec, const std::string& name) {
  size_t n = 0;
  for (const auto& c : rec.calls) n += c.name == name;
  return n;
}

TEST(CtwBBIFunctionDraw, OutlineStampsAroundACircle) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  const CtwBBI src = Dot3();
  const int32_t c1 = 0x00FF0000, c2 = 0x0000FF00, c3 = 0x000000FF, c4 = 0x00FFFFFF;
  CtwBBI dst;
  rec.Clear();
  f.CreateOutLine(dst, src, c1, c2, c3, c4, 0);  // 0 counts as 1
  ASSERT_EQ(dst.Width(), 5);
  ASSERT_EQ(dst.Height(), 5);
  ASSERT_EQ(rec.calls.size(), 11u);
  EXPECT_EQ(rec.calls[0].name, "BBIClear");
  EXPECT_EQ(rec.calls[1].args, Args(H(dst), H(src), 1, 1, 3, 3, 0, 0));
  // 0, 45, ..., 315 degrees around (1, 1).
  const int32_t at[8][2] = {{2, 1}, {2, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(rec.calls[2 + k].name, "BBIBltMax");
    EXPECT_EQ(rec.calls[2 + k].args, Args(H(dst), H(src), at[k][0], at[k][1], 3, 3, 0, 0));
  }
  EXPECT_EQ(rec.calls[10].name, "BBIDrawBox");
  EXPECT_EQ(rec.calls[10].args, Args(H(dst), 0, 0, 5, 5, 0xFF000000u, c1, c2, c3, c4));
  // The shape grew by one pixel all round (corners included here) and
  // took the gradient; the alpha is the grown shape.
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const bool in = x >= 1 && x <= 3 && y >= 1 && y <= 3;
      EXPECT_EQ(Px(dst, x, y) >> 24, in ? 0xFFu : 0u) << x << "," << y;
    }
  EXPECT_EQ(Px(dst, 0, 0), 0x00FF0000u);
  EXPECT_EQ(Px(dst, 4, 4) & 0x00FFFFFF, 0x00FFFFFFu);

  // Steps: 10 gives 4 degrees (90 stamps), 90 and more give 1 degree.
  for (auto [size, stamps] : {std::pair{10, 90u}, {22, 180u}, {90, 360u}, {400, 360u}}) {
    SCOPED_TRACE(size);
    CtwBBI out;
    rec.Clear();
    f.CreateOutLine(out, src, c1, c2, c3, c4, size);
    EXPECT_EQ(Count(rec, "BBIBltMax"), stamps);
    EXPECT_EQ(out.Width(), 3 + 2 * size);
  }

  // Drawing again into an image of the same byte size starts afresh.
  CtwBBI other = Flat(3, 3, 0);
  other.dwSetPixel(0, 0, static_cast<int32_t>(0xFF000000u));
  CtwBBI reused = dst, fresh;
  f.CreateOutLine(reused, other, c1, c2, c3, c4);
  f.CreateOutLine(fresh, other, c1, c2, c3, c4);
  EXPECT_EQ(Bytes(reused), Bytes(fresh));
  // One image as both: the shape is kept before Dst is re-created.
  CtwBBI same = Dot3();
  f.CreateOutLine(same, same, c1, c2, c3, c4);
  EXPECT_EQ(Bytes(same), Bytes(dst));
}

TEST(CtwBBIFunctionDraw, OutlineKeepsWithinTheImageLimits) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  // 8185 columns leave room for 3 on each side, whatever Size asks.
  CtwBBI wide = Flat(8185, 1, static_cast<int32_t>(0xFF000000u));
  CtwBBI out;
  rec.Clear();
  f.CreateOutLine(out, wide, 1, 2, 3, 4, 50);
  EXPECT_EQ(out.Width(), 8191);
  EXPECT_EQ(out.Height(), 7);
  EXPECT_EQ(Count(rec, "BBIBltMax"), 24u);  // 15 degrees for 3
  f.CreateOutLine(out, wide, 1, 2, 3, 4, 1 << 30);
  EXPECT_EQ(out.Width(), 8191);
  // No room for even 1: nothing changes.
  CtwBBI full = Flat(8190, 1, static_cast<int32_t>(0xFF000000u));
  CtwBBI kept = Flat(2, 2, 5);
  rec.Clear();
  f.CreateOutLine(kept, full, 1, 2, 3, 4);
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(kept.Width(), 2);
  EXPECT_EQ(Px(kept, 1, 1), 5u);
}

}  // namespace
}  // namespace tw
