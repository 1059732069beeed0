/*
 * Checks the drawing helpers that work on formats, surfaces, colours and rectangles, without
 * painting anything. The fixture gives each test a fresh DirectDraw object and puts the global
 * draw settings back afterwards, since texture sizes and formats are chosen from those globals.
 * Tests set the globals first, then call a helper and look at the surface or at the variables it
 * changed in place. The clipping helpers return true when nothing is left to draw.
 */
#include "engine/spLibDraw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "engine/spLibShared.h"


namespace tw::spLibDraw {
namespace {

using platform::PixelFormat;

// A DirectDraw object of the default display; restores the globals a
// test changes.
class SpLibDraw : public ::testing::Test {
 protected:
  // The globals are saved before anything is changed, and the DirectDraw object must exist before
  // its display format can be read.
  void SetUp() override {
    saved_ = Globals();
    Shared().DDraw = std::make_shared<platform::DirectDraw>();
    Globals().DGPixelFormat = Shared().DDraw->displayFormat;
  }
  void TearDown() override {
    Globals() = saved_;
    Shared().DDraw.reset();
  }
  DrawGlobals saved_;
};

// At 16 bits the colour masks choose the code, and the alpha mask alone parts 1555 from 555. Masks
// that match no known layout give the plain bit count, 16. The 32-bit case has no masks at all and
// still gives 8888.
TEST_F(SpLibDraw, FormatCodesFollowTheMasks) {
  struct Case {
    PixelFormat f;
    int32_t code;
  } cases[] = {
      {{0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000}, 1555}, {{0, 16, 0x7C00, 0x3E0, 0x1F, 0}, 555},
      {{0, 16, 0xF800, 0x7E0, 0x1F, 0}, 565},       {{0, 16, 0xF00, 0xF0, 0xF, 0xF000}, 4444},
      {{0, 16, 0xF0, 0xF00, 0xF, 0}, 16},           {{0, 8, 0, 0, 0, 0}, 8},
      {{0, 24, 0xFF, 0xFF00, 0xFF0000, 0}, 888},    {{0, 32, 0, 0, 0, 0}, 8888},
  };
  for (const Case& c : cases) EXPECT_EQ(GetFormatCode(c.f), c.code) << c.f.bits << " " << c.f.red;
}

TEST_F(SpLibDraw, Surface32HasAlphaLayoutAndReportsItsInfo) {
  DDS s = CreateDDS32(7, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(IsDDSReady(s));
  const DDSInfo info = GetDDSInfo(s);
  EXPECT_EQ(info.Width, 7);
  EXPECT_EQ(info.Height, 3);
  EXPECT_EQ(info.PixelBits, 32);
  EXPECT_EQ(info.Format, 8888);
  EXPECT_EQ(info.Memory, 0);
  EXPECT_EQ(GetDDSRect(s), (RECT{0, 0, 7, 3}));
  EXPECT_EQ(GetDDSInfo(CreateDDS24(2, 2)).Format, 888);

  s->SetLost(true);
  EXPECT_FALSE(IsDDSReady(s));
  EXPECT_FALSE(IsDDSReady(nullptr));
  EXPECT_EQ(GetDDSRect(nullptr), RECT{});
  EXPECT_EQ(CreateDDS32(0, 5), nullptr);
  EXPECT_EQ(CreateDDS32(40000, 5), nullptr);
}

TEST_F(SpLibDraw, CreateDDSFitsTexturesAndKeepsTheVariableOnFailure) {
  Globals().TextureMaxWidth = Globals().TextureMaxHeight = 2048;
  DDS s;
  // Each side is doubled from 16 until it holds the request: 100 becomes 128 and 20 becomes 32.
  // With square textures required, both sides take the larger, 128.
  EXPECT_EQ(CreateDDS(s, 100, 20, true, false, 3, 0, 0, 0), 0);
  EXPECT_EQ(GetDDSInfo(s).Width, 128);
  EXPECT_EQ(GetDDSInfo(s).Height, 32);
  Globals().TextureSquareOnly = true;
  int32_t w = 100, h = 20;
  FitTextureSize(w, h);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 128);
  Globals().TextureSquareOnly = false;
  w = h = 1;
  FitTextureSize(w, h);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
  w = 5000;
  FitTextureSize(w, h);
  EXPECT_EQ(w, 2048);

  // Alpha textures take the first format the device has.
  Globals().TextureFormat4444 = Globals().TextureFormat1555 = true;
  EXPECT_EQ(CreateDDS(s, 16, 16, true, true, 0, 0, 0, 0), 0);
  EXPECT_EQ(GetDDSInfo(s).Format, 4444);
  Globals().TextureFormat4444 = false;
  EXPECT_EQ(CreateDDS(s, 16, 16, true, true, 0, 0, 0, 0), 0);
  EXPECT_EQ(GetDDSInfo(s).Format, 1555);

  // Not a texture: exactly the size asked for, texture flags ignored.
  EXPECT_EQ(CreateDDS(s, 100, 20, false, true, 0, 0, 0, 0), 0);
  EXPECT_EQ(GetDDSInfo(s).Width, 100);
  EXPECT_EQ(GetDDSInfo(s).Height, 20);

  // A second handle to the surface made last. The call with a negative width must fail and leave
  // the variable on that same surface instead of emptying it.
  const DDS before = s;
  EXPECT_NE(CreateDDS(s, -4, 20, false, false, 0, 0, 0, 0), 0);
  EXPECT_EQ(s, before);
}

TEST_F(SpLibDraw, TextureSizesStopAtTheDeviceMaximumOrTwoToThe30) {
  struct Case {
    int32_t minW, maxW, w, h, wantW, wantH;
  } cases[] = {
      {0, INT32_MAX, INT32_MAX, (1 << 30) + 1, 1 << 30, 1 << 30},  // doubling would overflow
      {0, 1 << 30, 1 << 30, 1 << 30, 1 << 30, 1 << 30},
      {0, 2048, -7, INT32_MIN, 16, 16},                            // bad sizes: the smallest
      {INT32_MAX, INT32_MAX, 5, 5, INT32_MAX, INT32_MAX},          // a huge device minimum
      {32, 300, 100, 1000, 128, 512},                              // the first doubling past 300
  };
  // Doubling starts at the device minimum, or 16 if that is smaller, and stops once the size fits
  // or reaches the maximum. With 32 and 300, a request of 1000 goes 32, 64, 128, 256, 512 and
  // stops there. 1 << 30 is the last power of two in an int32_t.
  for (const Case& c : cases) {
    Globals().TextureMinWidth = Globals().TextureMinHeight = c.minW;
    Globals().TextureMaxWidth = Globals().TextureMaxHeight = c.maxW;
    int32_t w = c.w, h = c.h;
    FitTextureSize(w, h);
    EXPECT_EQ(w, c.wantW) << c.w;
    EXPECT_EQ(h, c.wantH) << c.h;
  }
}

TEST_F(SpLibDraw, ColorKeyFromTheFirstPixelOrGiven) {
  DDS s = CreateDDS24(2, 1);
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  ASSERT_EQ(s->Lock(mem, pitch), 0);
  // The lowest byte comes first in memory, so the three bytes read as 0x332211. With the flag
  // false the key is taken from this pixel; with true the given value is used and the pixel is
  // ignored.
  mem[0] = 0x11, mem[1] = 0x22, mem[2] = 0x33;
  s->Unlock();
  SetDDSColorKey(s, false, 0);
  uint32_t lo = 0, hi = 0;
  ASSERT_EQ(s->GetColorKey(platform::kDDCKeySrcBlt, lo, hi), 0);
  EXPECT_EQ(lo, 0x332211u);
  EXPECT_EQ(hi, 0x332211u);
  SetDDSColorKey(s, true, 0x123);
  s->GetColorKey(platform::kDDCKeySrcBlt, lo, hi);
  EXPECT_EQ(lo, 0x123u);
}

TEST_F(SpLibDraw, PixelColorsAndRgba) {
  EXPECT_EQ(ToPixelColor(555, 0xFFFFFF), 0x7FFF);
  EXPECT_EQ(ToPixelColor(565, 0xFFFFFF), 0xFFFF);
  EXPECT_EQ(ToPixelColor(4444, 0xFFFFFF), 0xFFF);
  EXPECT_EQ(ToPixelColor(1555, 0xFFFFFF), 0);
  EXPECT_EQ(ToPixelColor(8888, 0x7F123456), 0x123456);
  // The result is signed and has alpha in the top byte, hence the cast. 0.5 * 255 = 127.5 is cut
  // to 0x7F. Below, values outside 0 to 1 are held to that range and NaN counts as 0.
  EXPECT_EQ(static_cast<uint32_t>(ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f)), 0xFFFF7F00u);
  EXPECT_EQ(ColorRGBA(2.0f, -1.0f, NAN, 0.0f), 0x00FF0000);
}

TEST_F(SpLibDraw, RectanglesAndClipping) {
  // The size comes first and the position second: right is 5 + 10 = 15 and bottom is 7 + 20 = 27.
  EXPECT_EQ(MakeRect(10, 20, 5, 7), (RECT{5, 7, 15, 27}));
  EXPECT_EQ(MoveRect(RECT{1, 2, 3, 4}, 10, -20), (RECT{11, -18, 13, -16}));
  EXPECT_EQ(MoveRect(RECT{INT_MAX - 1, INT_MIN + 1, 0, 0}, 5, -5),
            (RECT{INT_MAX, INT_MIN, 5, -5}))
      << "held to 32 bits";

  int32_t dx = -3, dy = 2, w = 10, h = 10, sx = 0, sy = 0;
  // Three columns lie left of the target, so the width drops to 7 and the source start moves to 3.
  // The vertical values already fit and stay.
  EXPECT_FALSE(ClipBltRects(MakeRect(100, 100, 0, 0), MakeRect(50, 50, 0, 0), dx, dy, w, h, sx,
                            sy));
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(sx, 3);
  EXPECT_EQ(h, 10);

  // Source right of its bounds; extreme values do not wrap.
  dx = 0, dy = 0, w = 5, h = 5, sx = 60, sy = 0;
  EXPECT_TRUE(ClipBltRects(MakeRect(100, 100, 0, 0), MakeRect(50, 50, 0, 0), dx, dy, w, h, sx,
                           sy));
  // Moving x from INT_MIN to 0 takes a shift of 2^31, more than an int holds, and ox is already at
  // its limit. What matters is that the width ends at zero or less, not its exact value.
  int32_t x = INT_MIN, y = 0, cw = INT_MAX, ch = 1, ox = INT_MAX, oy = 0;
  EXPECT_TRUE(ClipRect(MakeRect(10, 10, 0, 0), x, y, cw, ch, ox, oy));
  EXPECT_LE(cw, 0);

  RECT dest{-10, 0, 90, 100}, src{0, 0, 50, 50};
  // The target is 100 wide and the source 50, so the ten columns cut from the target take 10 * 50
  // / 100 = 5 from the source.
  EXPECT_FALSE(ClipStretchRects(RECT{0, 0, 640, 480}, dest, src));
  EXPECT_EQ(src.Left, 5);
  EXPECT_EQ(dest.Left, 0);
  RECT left{-50, 0, -10, 10}, s2{0, 0, 4, 4};
  EXPECT_TRUE(ClipStretchRects(RECT{0, 0, 640, 480}, left, s2));
  EXPECT_LT(left.Right - left.Left, 0);
  // A target of zero width has no scale, as the division would be by zero, so the call reports
  // nothing to draw and leaves the source rectangle as it was.
  RECT flat{3, 3, 3, 9}, s3{0, 0, 4, 4};
  EXPECT_TRUE(ClipStretchRects(RECT{0, 0, 640, 480}, flat, s3));
  EXPECT_EQ(s3, (RECT{0, 0, 4, 4}));
}

}  // namespace
}  // namespace tw::spLibDraw
