/*
 * Draws shapes and text on memory surfaces through the Qt painter and checks the resulting pixels.
 * The fixture installs the painter before a test and takes it out after. A drawing test makes a
 * surface, sets its colours, draws, and reads the pixels back row by row, so pixel (x, y) is at y
 * * width + x. Colours go in with red in the low byte and come out in the surface's own format,
 * with red in the high bits.
 */
#include "platform/qt/qt_surface_painter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qt_app.h"

namespace tw::platform {
namespace {

class QtSurfaces : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    InstallQtSurfacePainter();
  }
  void TearDown() override { SetSurfacePainter(nullptr); }
  // A bits value of 16 gives 5-6-5 pixels; any other value gives 32-bit ones.
  SurfaceRef Make(int32_t w, int32_t h, int32_t bits) {
    SurfaceDesc d;
    d.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight | kDDSDPixelFormat;
    d.caps = kDDSCapsSystemMemory;
    d.width = w;
    d.height = h;
    d.format = bits == 16 ? PixelFormat{kDDPFRGB, 16, 0xF800, 0x7E0, 0x1F, 0}
                          : PixelFormat{kDDPFRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0};
    SurfaceRef s;
    EXPECT_EQ(dd.CreateSurface(d, s), kDDOk);
    return s;
  }
  // Pixel values of a surface, RGB only.
  static std::vector<uint32_t> Read(const SurfaceRef& s) {
    SurfaceDesc d;
    s->GetSurfaceDesc(d);
    std::vector<uint32_t> out;
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    EXPECT_EQ(s->Lock(mem, pitch), kDDOk);
    const int32_t bytes = s->BytesPerPixel();
    for (int32_t y = 0; y < d.height; ++y)
      for (int32_t x = 0; x < d.width; ++x) {
        uint32_t v = 0;
        // Copies two or four bytes, so v has to start at 0: the upper half stays clear for a
        // 16-bit pixel.
        std::memcpy(&v, mem + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes, bytes);
        out.push_back(bytes == 4 ? v & 0xFFFFFF : v);
      }
    s->Unlock();
    return out;
  }
  DirectDraw dd;
};

TEST_F(QtSurfaces, FilledBoxHasItsOutlineInsideTheCorners) {
  SurfaceRef s = Make(12, 10, 32);
  s->SetForeColor(0x0000FF);  // window order: red
  s->SetFillStyle(0);
  s->SetFillColor(0xFF0000);  // blue
  // The right and bottom coordinates are exclusive: the box covers x 2 to 8 and y 3 to 7, so (9,
  // 5) and (5, 8) stay black.
  ASSERT_EQ(s->DrawBox(2, 3, 9, 8), kDDOk);
  const std::vector<uint32_t> p = Read(s);
  auto at = [&](int x, int y) { return p[static_cast<size_t>(y) * 12 + x]; };
  EXPECT_EQ(at(2, 3), 0xFF0000u);
  EXPECT_EQ(at(8, 7), 0xFF0000u) << "right and bottom edges are the last pixels inside";
  EXPECT_EQ(at(5, 5), 0x0000FFu);
  EXPECT_EQ(at(9, 5), 0u);
  EXPECT_EQ(at(5, 8), 0u);
  EXPECT_EQ(at(1, 3), 0u);
}

TEST_F(QtSurfaces, SixteenBitSurfacesDrawThroughAThirtyTwoBitCopy) {
  SurfaceRef s = Make(9, 5, 16);
  s->SetForeColor(0x0000FF);
  ASSERT_EQ(s->DrawLine(0, 2, 9, 2), kDDOk);
  const std::vector<uint32_t> p = Read(s);
  for (int32_t x = 0; x < 9; ++x) {
    // Full red fills the top five bits: 31 << 11 = 0xF800.
    EXPECT_EQ(p[2 * 9 + x], 0xF800u) << x;
    EXPECT_EQ(p[1 * 9 + x], 0u) << x;
  }
}

TEST_F(QtSurfaces, RoundedCornersAndEllipsesLeaveTheBoxCorners) {
  for (const bool ellipse : {false, true}) {
    SurfaceRef s = Make(40, 40, 32);
    s->SetForeColor(0xFFFFFF);
    ASSERT_EQ(ellipse ? s->DrawEllipse(0, 0, 40, 40) : s->DrawRoundedBox(0, 0, 40, 40, 16, 16), kDDOk);
    const std::vector<uint32_t> p = Read(s);
    EXPECT_EQ(p[0], 0u) << ellipse;
    // With corners 16 wide, x 20 is on the straight part of the top edge; for the ellipse it is
    // the topmost point.
    EXPECT_EQ(p[20], 0xFFFFFFu) << ellipse;  // the middle of the top edge
  }
}

TEST_F(QtSurfaces, TextIsOpaqueOnlyWhenAsked) {
  for (const bool opaque : {false, true}) {
    SurfaceRef s = Make(80, 24, 32);
    s->SetForeColor(0xFFFFFF);
    s->SetFontBackColor(0x00FF00);
    s->SetFontTransparency(!opaque);
    ASSERT_EQ(s->DrawText(2, 2, u"Ａbc 表示"), kDDOk);
    int fore = 0, back = 0;
    for (uint32_t v : Read(s)) {
      // Only exact matches count, so a pixel blended between the two colours adds to neither sum.
      fore += v == 0xFFFFFF;
      back += v == 0x00FF00;
    }
    EXPECT_GT(fore, 5) << opaque;
    EXPECT_EQ(back > 20, opaque);
  }
}

TEST_F(QtSurfaces, FarCoordinatesAndBadPixelsAreRefusedOrHeld) {
  SurfaceRef s = Make(8, 8, 32);
  // INT32_MAX - INT32_MIN does not fit in 32 bits, and the pen is 2^30 wide. The calls must still
  // report success; the pixels are not looked at.
  s->SetDrawWidth(1 << 30);
  EXPECT_EQ(s->DrawBox(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), kDDOk);
  EXPECT_EQ(s->DrawLine(INT32_MIN, 0, INT32_MAX, 0), kDDOk);
  QtSurfacePainter painter;
  uint32_t px = 0;
  // Called directly, without a surface: a null pixel pointer, or a first size of 2 or 0 over this
  // single pixel, makes Paint return false.
  EXPECT_FALSE(painter.Paint({}, {}, nullptr, 1, 1, 1));
  EXPECT_FALSE(painter.Paint({}, {}, &px, 2, 1, 1));
  EXPECT_FALSE(painter.Paint({}, {}, &px, 0, 1, 1));
}

}  // namespace
}  // namespace tw::platform
