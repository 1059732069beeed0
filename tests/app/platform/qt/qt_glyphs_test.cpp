/*
 * Draws a short mixed string on a 32-bit memory surface with the whole Qt platform installed, then
 * locks the surface and counts the pixels that have any colour. The fixture makes the application
 * before it installs the platform, and clears the four global hooks afterwards, so a later test
 * does not inherit them.
 */
#include "platform/qt/qt_glyphs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/dialogs.h"
#include "platform/draw_surface.h"
#include "platform/window.h"
#include "qt_app.h"

namespace tw::platform {
namespace {

// Everything the program installs, put back to the headless forms after.
class InstalledPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    InstallQtPlatform();
  }
  void TearDown() override {
    SetDialogs(nullptr);
    SetDesktop(nullptr);
    SetGlyphRasterizer(nullptr);
    SetSurfacePainter(nullptr);
  }
};

TEST_F(InstalledPlatform, TextDrawnOnASurfaceChangesPixels) {
  DirectDraw dd;
  SurfaceDesc d;
  d.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight | kDDSDPixelFormat;
  d.caps = kDDSCapsSystemMemory;
  d.width = 64;
  d.height = 24;
  d.format = PixelFormat{kDDPFRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0};
  SurfaceRef s;
  ASSERT_EQ(dd.CreateSurface(d, s), kDDOk);
  s->SetForeColor(0xFFFFFF);
  ASSERT_EQ(s->DrawText(2, 2, u"Ab表"), kDDOk);
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  ASSERT_EQ(s->Lock(mem, pitch), kDDOk);
  int lit = 0;
  for (int32_t y = 0; y < d.height; ++y)
    for (int32_t x = 0; x < d.width; ++x) {
      uint32_t v = 0;
      // pitch counts bytes and can be larger than width * 4, so the row offset is y * pitch.
      std::memcpy(&v, mem + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4, 4);
      // The top byte is outside the three colour masks and must not count as a lit pixel.
      lit += (v & 0xFFFFFF) != 0;
    }
  s->Unlock();
  EXPECT_GT(lit, 10);
}

}  // namespace
}  // namespace tw::platform
