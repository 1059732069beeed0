/*
 * Checks surfaces through their public calls: pixels drawn in a device context are converted into
 * the surface's format on release, fresh surfaces hold zeros, and lost surfaces and bad requests
 * are refused with the fitting code. Lock and GetDC shut each other out, so a surface goes through
 * one pair at a time, Lock with Unlock or GetDC with ReleaseDC.
 */
#include "platform/draw_surface.h"

#include <gtest/gtest.h>

#include <utility>

namespace tw::platform {
namespace {

SurfaceRef Make(int32_t w, int32_t h, PixelFormat f) {
  SurfaceDesc d;
  d.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight | kDDSDPixelFormat;
  d.caps = kDDSCapsOffscreenPlain | kDDSCapsSystemMemory;
  d.width = w;
  d.height = h;
  d.format = f;
  DirectDraw dd;
  SurfaceRef s;
  EXPECT_EQ(dd.CreateSurface(d, s), kDDOk);
  return s;
}

TEST(DrawSurface, DeviceContextTurnsPixelsIntoTheFormatAndBack) {
  // Channels are cut to their width, not rounded. For 5-5-5, red FF gives 1F, green 40 gives 8 and
  // blue 10 gives 2: 0x7C00 + 0x100 + 2 = 0x7D02. One bit of alpha keeps the top bit of 0x80 and
  // adds 0x8000.
  struct Case {
    PixelFormat f;
    uint32_t stored;  // what 0x80FF4010 becomes in the surface
  } cases[] = {
      {{kDDPFRGB, 16, 0x7C00, 0x3E0, 0x1F, 0}, 0x7D02},
      {{kDDPFRGB, 16, 0xF800, 0x7E0, 0x1F, 0}, 0xFA02},
      {{kDDPFRGB | kDDPFAlphaPixels, 16, 0x7C00, 0x3E0, 0x1F, 0x8000}, 0xFD02},
      {{kDDPFRGB | kDDPFAlphaPixels, 16, 0xF00, 0xF0, 0xF, 0xF000}, 0x8F41},
      {{kDDPFRGB, 24, 0xFF0000, 0xFF00, 0xFF, 0}, 0xFF4010},
      {{kDDPFRGB | kDDPFAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, 0x80FF4010},
  };
  for (const Case& c : cases) {
    SurfaceRef s = Make(3, 2, c.f);
    DeviceContext* dc = nullptr;
    ASSERT_EQ(s->GetDC(dc), kDDOk);
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    EXPECT_EQ(s->Lock(mem, pitch), kDDErrSurfaceBusy);
    // The last pixel of the 3 x 2 surface, found again below at pitch + 2 * bpp.
    dc->Row(1)[2] = 0x80FF4010u;
    ASSERT_EQ(s->ReleaseDC(dc), kDDOk);
    ASSERT_EQ(s->Lock(mem, pitch), kDDOk);
    const int32_t bpp = c.f.bits / 8;
    EXPECT_GE(pitch, 3 * bpp);
    uint32_t v = 0;
    for (int32_t i = 0; i < bpp; ++i) v |= uint32_t{mem[pitch + 2 * bpp + i]} << (8 * i);
    EXPECT_EQ(v, c.stored) << c.f.bits << " " << std::hex << c.f.red;
    EXPECT_EQ(mem[0], 0);
    EXPECT_EQ(s->GetDC(dc), kDDErrSurfaceBusy);
    EXPECT_EQ(s->Unlock(), kDDOk);
    // The second Unlock has no lock left to end.
    EXPECT_EQ(s->Unlock(), kDDErrNotLocked);
  }
}

// A new surface reads as zeros, also where a dropped surface of the same
// size had its memory (small ones from the heap, large ones from the
// system), and in every depth.
TEST(DrawSurface, NewSurfacesReadAsZeros) {
  const PixelFormat formats[] = {{kDDPFRGB, 16, 0xF800, 0x7E0, 0x1F, 0},
                                 {kDDPFRGB, 24, 0xFF0000, 0xFF00, 0xFF, 0},
                                 {kDDPFRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0}};
  const std::pair<int32_t, int32_t> sizes[] = {{5, 3}, {1031, 1027}};
  for (const PixelFormat& f : formats)
    for (const auto& [w, h] : sizes) {
      SCOPED_TRACE(testing::Message() << f.bits << " bits " << w << "x" << h);
      // The first round's surface goes at the end of the loop body, filled with a non-zero colour,
      // so the second round may be handed the same memory.
      for (int round = 0; round < 2; ++round) {
        SurfaceRef s = Make(w, h, f);
        ASSERT_NE(s, nullptr);
        uint8_t* mem = nullptr;
        int32_t pitch = 0;
        ASSERT_EQ(s->Lock(mem, pitch), kDDOk);
        size_t nonZero = 0;
        // Counts over the whole pitch, so padding bytes must be zero too.
        for (size_t i = 0; i < static_cast<size_t>(pitch) * h; ++i) nonZero += mem[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        ASSERT_EQ(s->Unlock(), kDDOk);
        DeviceContext* dc = nullptr;
        ASSERT_EQ(s->GetDC(dc), kDDOk);
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) nonZero += dc->Row(y)[x] != 0;
        EXPECT_EQ(nonZero, 0u);
        ASSERT_EQ(s->ReleaseDC(dc), kDDOk);
        // Dirty the memory before the surface goes.
        ASSERT_EQ(s->BltColorFill(nullptr, 0xA5C3E1u), kDDOk);
      }
    }
}

TEST(DrawSurface, LostSurfacesRefuseLocksAndRequestsAreChecked) {
  SurfaceRef s = Make(2, 2, {kDDPFRGB, 16, 0xF800, 0x7E0, 0x1F, 0});
  s->SetLost(true);
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  EXPECT_EQ(s->IsLost(), kDDErrSurfaceLost);
  EXPECT_EQ(s->Lock(mem, pitch), kDDErrSurfaceLost);
  DeviceContext* dc = nullptr;
  EXPECT_EQ(s->GetDC(dc), kDDErrSurfaceLost);

  DirectDraw dd;
  SurfaceDesc d;
  d.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight;
  d.width = 20000;
  d.height = 20000;  // 1.6 GB at 32 bits, more than system memory has here
  // 20000 * 20000 * 4 is 1,600,000,000 bytes against a total of 1,073,741,824, so the request
  // cannot fit.
  dd.systemMemory->total = int64_t{1} << 30;
  SurfaceRef out;
  EXPECT_EQ(dd.CreateSurface(d, out), kDDErrOutOfMemory);
  d.width = 0;
  EXPECT_EQ(dd.CreateSurface(d, out), kDDErrInvalidParams);
  d.width = 4;
  d.height = 4;
  d.flags |= kDDSDPixelFormat;
  d.format.bits = 12;
  EXPECT_EQ(dd.CreateSurface(d, out), kDDErrInvalidParams);
  // The three refused calls must leave the reference as it was, null.
  EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace tw::platform
