// Surface records keep their word order, and the 16-bit mask words come
// out as the two layouts need them.
#include "surface_p.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace tolvo {
namespace {

// Offsets are written as word index times 4, so 5 * 4u is the sixth 32-bit word. A field added,
// removed or moved shifts those behind it and fails here.
TEST(SurfaceRecords, WordOrder) {
  EXPECT_EQ(offsetof(SurfaceParam, BytesPerPixel), 0u);
  EXPECT_EQ(offsetof(SurfaceParam, Width), 5 * 4u);
  EXPECT_EQ(offsetof(SurfaceParam, KeyColor), 7 * 4u);
  EXPECT_EQ(offsetof(SurfaceParam, RMask), 10 * 4u);
  // Both x values before both y values.
  EXPECT_EQ(offsetof(SurfaceParam, DstX1), 13 * 4u);
  EXPECT_EQ(offsetof(SurfaceParam, DstX2), 14 * 4u);
  EXPECT_EQ(offsetof(SurfaceParam, DstY1), 15 * 4u);
  EXPECT_EQ(offsetof(SurfaceParam, SrcY2), 20 * 4u);
  EXPECT_EQ(offsetof(SurfaceParam, Color4), 24 * 4u);
  EXPECT_EQ(offsetof(SurfaceDesc, RunBytes), 4u);
  EXPECT_EQ(offsetof(SurfaceDesc, Width), 4 * 4u);
  EXPECT_EQ(offsetof(SurfaceDesc, BytesPerPixel), 7 * 4u);
  EXPECT_EQ(offsetof(SurfaceDesc, BMask), 11 * 4u);
}

TEST(SurfaceRecords, MaskWords) {
  struct Case {
    uint32_t r, g, b, half, top, sub;
  } const cases[] = {
      {0xF800, 0x07E0, 0x001F, 0x7BEF, 0x8410, 0x7BCF},
      {0x7C00, 0x03E0, 0x001F, 0x3DEF, 0x4210, 0x3DEF},
  };
  for (const Case& c : cases) {
    // For 5-6-5, half drops each channel's top bit: 0x7800 | 0x03E0 | 0x000F = 0x7BEF. Sub differs
    // in the six-bit green alone, which also loses bit 0x0020, giving 0x7BCF.
    EXPECT_EQ(HalfMask16(c.r, c.g, c.b), c.half);
    EXPECT_EQ(TopBitMask16(c.r, c.g, c.b), c.top);
    EXPECT_EQ(SubHalfMask16(c.r, c.g, c.b), c.sub);
  }
}

TEST(SurfaceRecords, OpaqueFieldScaling) {
  EXPECT_EQ(OpaqueTo16(0xFFFFFFFFu, 0xF800, 0x07E0, 0x001F), 0xFFFFu);
  EXPECT_EQ(OpaqueTo16(0xFF000000u, 0xF800, 0x07E0, 0x001F), 0u);
  // 128 of 255 is 15.56 of 31, so the expected 15 pins rounding down; rounding to nearest would
  // give 16.
  EXPECT_EQ(ScaleToField(128, 0xF800) >> 11, 15u);
  EXPECT_EQ(OpaqueTo16(0x00FFFFFFu, 0x7C00, 0x03E0, 0x001F), 0x7FFFu);
}

}  // namespace
}  // namespace tolvo
