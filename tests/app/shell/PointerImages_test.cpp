/*
 * Checks the pointer pictures by index: each valid index gives a kPointerSide square whose pixels
 * are black, white or clear, no two are alike, and an index just outside the range gives null.
 */
#include "shell/PointerImages.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace tw {
namespace {

TEST(PointerImages, FiveDistinctPicturesTransparentAroundTheirDrawing) {
  std::set<std::vector<uint32_t>> seen;
  for (int32_t i = 0; i < kPointerImages; ++i) {
    const platform::GdiBitmapRef p = PointerImage(i);
    ASSERT_NE(p, nullptr) << i;
    ASSERT_EQ(p->width, kPointerSide);
    ASSERT_EQ(p->height, kPointerSide);
    size_t black = 0, white = 0, clear = 0;
    for (uint32_t px : p->pixels) {
      black += px == 0xFF000000u;
      white += px == 0xFFFFFFFFu;
      clear += px == 0;
    }
    EXPECT_EQ(black + white + clear, p->pixels.size()) << i << ": only black, white and clear";
    EXPECT_GT(black, 10u) << i;
    EXPECT_GT(clear, p->pixels.size() / 2) << i;
    EXPECT_EQ(p->pixels[0], 0u) << i << ": a clear corner";
    seen.insert(p->pixels);
  }
  // The set drops equal pixel vectors, so two identical pictures would leave it smaller than
  // kPointerImages.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kPointerImages));
  EXPECT_EQ(PointerImage(-1), nullptr);
  EXPECT_EQ(PointerImage(kPointerImages), nullptr);
}

}  // namespace
}  // namespace tw
