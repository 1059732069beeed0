// The system clipboard through QClipboard on the offscreen platform:
// pictures go out as opaque RGB32 images, come back with alpha 0, and a
// picture another program placed is read as it is.
#include "platform/qt/qt_clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <vector>

#include "qt_app.h"

namespace tw::platform {
namespace {

TEST(QtClipboard, PicturesRoundTripAsColourOnly) {
  test::QtApp();
  QtClipboard clip;
  ASSERT_TRUE(clip.Clear());
  EXPECT_FALSE(clip.HasBitmap());
  EXPECT_FALSE(clip.GetBitmap());
  const ClipboardPicture picture{3, 2, {0x00102030u, 0xFF405060u, 0x80708090u, 0x01A0B0C0u,
                                        0x7FD0E0F0u, 0xFFFFFFFFu}};
  ASSERT_TRUE(clip.SetBitmap(picture));
  EXPECT_TRUE(clip.HasBitmap());
  // Other programs see an opaque picture: a 24-bit document's alpha 0 is
  // no transparency.
  const QImage shown = QGuiApplication::clipboard()->image();
  ASSERT_EQ(shown.size(), QSize(3, 2));
  EXPECT_FALSE(shown.hasAlphaChannel());
  EXPECT_EQ(shown.pixel(0, 0), 0xFF102030u);
  const auto back = clip.GetBitmap();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->pixels, BitmapForm(picture).pixels);
  ASSERT_TRUE(clip.Clear());
  EXPECT_FALSE(clip.HasBitmap());
}

TEST(QtClipboard, AForeignPictureIsReadAsColourWithAlphaZero) {
  test::QtApp();
  QImage image(2, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, 0x80112233u);
  image.setPixel(1, 0, 0xFF445566u);
  QGuiApplication::clipboard()->setImage(image);
  QtClipboard clip;
  ASSERT_TRUE(clip.HasBitmap());
  const auto back = clip.GetBitmap();
  ASSERT_TRUE(back);
  ASSERT_EQ(back->pixels.size(), 2u);
  EXPECT_EQ(back->pixels[1], 0x00445566u);
  EXPECT_EQ(back->pixels[0] >> 24, 0u);
}

// Places of pictures of one size in a row, every other one also held as
// the QImage the clipboard gave out: no held picture changes, and each
// read is the latest one, whether the clipboard was cleared, still held
// the last picture, or another program's picture sat between.
TEST(QtClipboard, PlacesOfOneSizeLeaveEarlierPicturesAlone) {
  test::QtApp();
  QtClipboard clip;
  QClipboard* system = QGuiApplication::clipboard();
  constexpr int32_t kW = 5, kH = 3;
  std::vector<QImage> held;
  std::vector<std::vector<uint32_t>> placed;
  for (uint32_t n = 0; n < 8; ++n) {
    SCOPED_TRACE(n);
    ClipboardPicture picture{kW, kH, {}};
    for (uint32_t i = 0; i < kW * kH; ++i) picture.pixels.push_back(0x01000000u * n + 0x00010203u * (i + 1) + n);
    if (n % 3 == 0) {
      ASSERT_TRUE(clip.Clear());
    }
    if (n == 4) system->setImage(QImage(kW, kH, QImage::Format_RGB32));
    ASSERT_TRUE(clip.SetBitmap(picture));
    const auto back = clip.GetBitmap();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, BitmapForm(picture).pixels);
    if (n % 2 == 1) continue;
    held.push_back(system->image());
    placed.push_back(BitmapForm(picture).pixels);
  }
  ASSERT_TRUE(clip.Clear());
  for (size_t n = 0; n < held.size(); ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(held[n].size(), QSize(kW, kH));
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        EXPECT_EQ(held[n].pixel(x, y) & 0x00FFFFFFu, placed[n][static_cast<size_t>(y * kW + x)]);
  }
}

TEST(QtClipboard, MalformedPicturesAreRefused) {
  test::QtApp();
  QtClipboard clip;
  EXPECT_FALSE(clip.SetBitmap(ClipboardPicture{2, 2, {1, 2, 3}}));
  EXPECT_FALSE(clip.SetBitmap(ClipboardPicture{0, 1, {}}));
  MemoryClipboard memory;
  EXPECT_FALSE(memory.SetBitmap(ClipboardPicture{2, 2, {1, 2, 3}}));
  EXPECT_FALSE(memory.HasBitmap());
}

}  // namespace
}  // namespace tw::platform
