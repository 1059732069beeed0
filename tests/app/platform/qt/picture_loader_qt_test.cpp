#include "platform/qt/picture_loader_qt.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <string>

namespace tw::platform {
namespace {

std::string TempPath(const char* name) {
  return testing::TempDir() + "/tw_picture_" + name;
}

TEST(QtPictureLoader, ReadsAJpegAndAGifIntoBitmapsOfTheirSize) {
  QImage img(24, 16, QImage::Format_RGB32);
  img.fill(QColor(200, 40, 10));
  for (int y = 8; y < 16; ++y)
    for (int x = 16; x < 24; ++x) img.setPixelColor(x, y, QColor(0, 0, 255));
  const std::string jpg = TempPath("a.jpg");
  ASSERT_TRUE(img.save(QString::fromStdString(jpg), "JPEG", 100));
  QtPictureLoader loader;
  std::string error;
  GdiBitmapRef b = loader.LoadPicture(jpg, error);
  ASSERT_NE(b, nullptr) << error;
  EXPECT_EQ(b->width, 24);
  EXPECT_EQ(b->height, 16);
  const uint32_t p = b->pixels[0];
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(int((p >> 16) & 0xFF), 200, 8);
  EXPECT_NEAR(int(p & 0xFF), 10, 8);
  EXPECT_GT(int(b->pixels[12 * 24 + 20] & 0xFF), 200);  // the blue corner
  std::remove(jpg.c_str());

  const std::string gif = TempPath("b.gif");
  if (QImageWriter::supportedImageFormats().contains("gif")) {
    ASSERT_TRUE(img.save(QString::fromStdString(gif), "GIF"));
    b = loader.LoadPicture(gif, error);
    ASSERT_NE(b, nullptr) << error;
    EXPECT_EQ(b->width, 24);
    std::remove(gif.c_str());
  }
}

TEST(QtPictureLoader, RefusesOversizeBrokenAndMissingPictures) {
  QtPictureLoader loader;
  std::string error;
  // A 9000 x 1 picture is wider than an image can be; the PNG is tiny,
  // the refusal comes from its announced size.
  QImage wide(9000, 1, QImage::Format_RGB32);
  wide.fill(Qt::white);
  const std::string png = TempPath("wide.png");
  ASSERT_TRUE(wide.save(QString::fromStdString(png), "PNG"));
  EXPECT_EQ(loader.LoadPicture(png, error), nullptr);
  EXPECT_EQ(error, "picture too large");
  std::remove(png.c_str());

  const std::string junk = TempPath("junk.jpg");
  QFile f(QString::fromStdString(junk));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray("\xFF\xD8\xFF\xE0 not really a jpeg"));
  f.close();
  EXPECT_EQ(loader.LoadPicture(junk, error), nullptr);
  std::remove(junk.c_str());
  EXPECT_EQ(loader.LoadPicture(TempPath("missing.jpg"), error), nullptr);
}

}  // namespace
}  // namespace tw::platform
