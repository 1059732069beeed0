// The about box: the version line from the program's numbers, the text's
// lines, and a random picture under two fixed outlines.
#include "dialogs/frmVersionModel.h"

#include <gtest/gtest.h>

#include "image/CtwBBI.h"
#include "platform/random_source.h"
#include "support/test_seed.h"

namespace tw {
namespace {

// Checks the about box's static functions, with no dialog object. The minor number and the build
// are padded to two digits and not cut when longer, and a build of 0 drops its part. Pictures are
// compared inside the outlines, then along them.
TEST(FrmVersionModel, VersionLine) {
  const struct {
    platform::ProgramVersion v;
    const char16_t* line;
  } cases[] = {{{1, 2, 83}, u"version 1.02.83"}, {{1, 2, 0}, u"version 1.02"},
               {{1, 10, 0}, u"version 1.10"},    {{0, 1, 5}, u"version 0.01.05"},
               {{3, 123, 1000}, u"version 3.123.1000"}};
  for (const auto& c : cases) EXPECT_EQ(frmVersionModel::VersionLine(c.v), c.line);
  EXPECT_EQ(frmVersionModel::Text({1, 2, 83}),
            u"Tintwick\r\n(てぃんとうぃっく)\r\nversion 1.02.83\r\n\r\n2004/08/17\r\n  ネット公開\r\n\r\n");
}

TEST(FrmVersionModel, PicturesDifferInsideTheSameOutlines) {
  // A fixed seed makes the pictures repeat from run to run.
  GeneralRandom().Seed(test::SeedFor(1));
  CtwBBI a, b;
  bool differ = false;
  for (int tries = 0; tries < 4 && !differ; ++tries) {
    frmVersionModel::DrawPicture(a);
    frmVersionModel::DrawPicture(b);
    // Skips the two outline rings, which are equal by design and cannot show a difference.
    for (int32_t y = 2; y < 348 && !differ; ++y)
      for (int32_t x = 2; x < 448 && !differ; ++x) differ = a.dwGetPixel(x, y) != b.dwGetPixel(x, y);
  }
  EXPECT_TRUE(differ);
  for (const CtwBBI* p : {&a, &b}) {
    ASSERT_EQ(p->Width(), 450);
    ASSERT_EQ(p->Height(), 350);
    for (int32_t x = 0; x < 450; ++x) {
      EXPECT_EQ(p->dwGetPixel(x, 0) & 0xFFFFFF, 0x443322);
      EXPECT_EQ(p->dwGetPixel(x, 349) & 0xFFFFFF, 0x443322);
      // The inner outline is one pixel in and spans 1 to 448; columns 0 and 449 belong to the
      // outer one.
      if (x >= 1 && x <= 448) {
        EXPECT_EQ(p->dwGetPixel(x, 1) & 0xFFFFFF, 0x886644);
      }
    }
    for (int32_t y = 1; y < 349; ++y) {
      EXPECT_EQ(p->dwGetPixel(0, y) & 0xFFFFFF, 0x443322);
      EXPECT_EQ(p->dwGetPixel(448, y) & 0xFFFFFF, 0x886644);
    }
  }
}

}  // namespace
}  // namespace tw
