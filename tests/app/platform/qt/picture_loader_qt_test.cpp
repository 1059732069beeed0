#include "platform/qt/picture_loader_qt.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "engine/ImageServices.h"
#include "engine/spLibShared.h"
#include "image/CtwBBIBase.h"
#include "support/picture_files.h"
#include "util/fs_path.h"

namespace tw::platform {
namespace {

std::string TempPath(const char* name) { return testing::TempDir() + "/tw_picture_" + name; }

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

// Clipboard bytes read into a sink that counts how often it is asked for
// pixels.
ClipboardRead ReadCountingAsks(std::span<const uint8_t> bytes, int& asked) {
  std::vector<uint32_t> pixels;
  return ReadPictureBytes(bytes, [&](int32_t w, int32_t h) {
    ++asked;
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    return pixels.data();
  });
}

// 60 bytes of a bitmap whose header claims to be 50 MB long: Qt's reader
// takes it for a small header of a 28416 x -2560 picture (a negative
// height, so no size is announced) and took 291 MB before the refusal.
// Found by fuzzing. Both roads refuse it as damaged, before decoding.
TEST(QtPictureLoader, ABitmapHeaderLongerThanTheFileIsRefusedUndecoded) {
  const unsigned char bytes[] = {
      0x42, 0x4d, 0x3a, 0x80, 0xfd, 0x3f, 0x00, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0xff,
      0x1f, 0x00, 0x03, 0x00, 0x6f, 0x00, 0xf6, 0x01, 0x00, 0x20, 0x00, 0x04, 0x37, 0x00, 0x15,
      0x2f, 0x2d, 0xf5, 0x0a, 0xb3, 0xf6, 0x09, 0xba, 0xf7, 0x08, 0xc1, 0xf8, 0x07, 0xc8, 0xf9,
      0x06, 0xcf, 0xfa, 0x05, 0xd6, 0xfb, 0x04, 0xdd, 0xfc, 0x03, 0xe4, 0xfd, 0x02, 0xeb, 0xfe};
  int asked = 0;
  EXPECT_EQ(ReadCountingAsks(bytes, asked), ClipboardRead::Unreadable);
  EXPECT_EQ(asked, 0);

  const std::string path = TempPath("long_header.bmp");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  QtPictureLoader loader;
  std::string error;
  EXPECT_EQ(loader.LoadPicture(path, error), nullptr);
  EXPECT_EQ(error, "picture file cut short");
  std::remove(path.c_str());
}

// A one-pixel GIF frame on a logical screen of the given size.
std::vector<uint8_t> GifOnScreen(int width, int height) {
  std::vector<uint8_t> f = {'G', 'I', 'F', '8', '9', 'a'};
  for (const int v : {width, height}) {
    f.push_back(static_cast<uint8_t>(v));
    f.push_back(static_cast<uint8_t>(v >> 8));
  }
  for (const int b : {0x80, 0, 0, 0, 0, 0, 255, 255, 255,  // two colours
                      0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,     // a 1 x 1 frame
                      2, 2, 0x44, 0x01, 0, 0x3B})
    f.push_back(static_cast<uint8_t>(b));
  return f;
}

// Qt announces the frame's size but decodes onto the whole screen: a
// 30-byte GIF took 1 GB before the refusal, or failed as unreadable where
// the screen passed Qt's own allocation limit. Found by fuzzing.
TEST(QtPictureLoader, AGifScreenBeyondTheLimitsIsRefusedAsTooLarge) {
  struct Case {
    int width, height;
    ClipboardRead read;
  };
  const Case cases[] = {{38416, 6761, ClipboardRead::TooLarge},
                        {65535, 65535, ClipboardRead::TooLarge},
                        {8192, 1, ClipboardRead::TooLarge},
                        {1, 32768, ClipboardRead::TooLarge},
                        {3, 2, ClipboardRead::Read}};
  QtPictureLoader loader;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::vector<uint8_t> gif = GifOnScreen(c.width, c.height);
    int asked = 0;
    EXPECT_EQ(ReadCountingAsks(gif, asked), c.read);
    EXPECT_EQ(asked, c.read == ClipboardRead::Read ? 1 : 0);

    const std::string path = TempPath("screen.gif");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
    std::string error;
    const GdiBitmapRef bitmap = loader.LoadPicture(path, error);
    if (c.read == ClipboardRead::Read) {
      ASSERT_NE(bitmap, nullptr) << error;
      EXPECT_EQ(bitmap->width, c.width);
      EXPECT_EQ(bitmap->height, c.height);
    } else {
      EXPECT_EQ(bitmap, nullptr);
      EXPECT_EQ(error, "picture too large");
    }
    std::remove(path.c_str());
  }
}

void WriteFile(const std::string& path, const test::PictureBytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// JPEG is decoded here rather than by Qt's reader: the pictures must come
// out as Qt's reader gives them.
TEST(QtPictureLoader, JpegReadsAsQtsReaderReadsIt) {
  const struct {
    test::JpegKind kind;
    const char* name;
  } kinds[] = {{test::JpegKind::Rgb, "rgb"},
               {test::JpegKind::Grey, "grey"},
               {test::JpegKind::Cmyk, "cmyk"},
               {test::JpegKind::Progressive, "progressive"}};
  QtPictureLoader loader;
  for (const auto& k : kinds) {
    const std::string path = TempPath((std::string(k.name) + ".jpg").c_str());
    WriteFile(path, test::MakeJpeg(41, 29, k.kind));
    std::string error;
    const GdiBitmapRef b = loader.LoadPicture(path, error);
    ASSERT_NE(b, nullptr) << k.name << ": " << error;
    const QImage qt = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(qt.size(), QSize(b->width, b->height)) << k.name;
    int differ = 0;
    for (int y = 0; y < qt.height(); ++y)
      for (int x = 0; x < qt.width(); ++x)
        differ += qt.pixel(x, y) != b->pixels[static_cast<size_t>(y) * 41 + x];
    EXPECT_EQ(differ, 0) << k.name << ": pixels unlike Qt's";
    std::remove(path.c_str());
  }
}

struct PictureCase {
  const char* name;
  test::PictureBytes file;
  // Colour of pixel (x, y) as 0xRRGGBB; none for JPEG (lossy).
  uint32_t (*colour)(int x, int y);
};

std::vector<PictureCase> PictureCases() {
  const auto indexed = [](int x, int y) { return test::PaletteColour(test::PatternIndex(x, y)); };
  const auto runs = [](int x, int y) {
    return test::PaletteColour(test::PatternIndex(x / 4 * 4, y));
  };
  return {
      {"a.jpg", test::MakeJpeg(37, 23, test::JpegKind::Rgb), nullptr},
      {"b.gif", test::MakeGif(37, 23), indexed},
      {"c.bmp", test::MakeBitmap24(37, 23), test::Pattern},
      {"d.bmp", test::MakeBitmapRle8(37, 23), runs},
  };
}

// Whole pictures read with their colours; cut ones are refused, where
// Qt's readers alone fill the missing rows and report nothing.
TEST(QtPictureLoader, WholePicturesReadAndCutOnesAreRefused) {
  QtPictureLoader loader;
  for (const PictureCase& c : PictureCases()) {
    const std::string path = TempPath(c.name);
    WriteFile(path, c.file);
    std::string error;
    const GdiBitmapRef b = loader.LoadPicture(path, error);
    ASSERT_NE(b, nullptr) << c.name << ": " << error;
    ASSERT_EQ(b->width, 37);
    ASSERT_EQ(b->height, 23);
    if (c.colour != nullptr) {
      int differ = 0;
      for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
          differ += b->pixels[static_cast<size_t>(y) * 37 + x] != (0xFF000000u | c.colour(x, y));
      EXPECT_EQ(differ, 0) << c.name;
    }
    for (const size_t keep : {c.file.size() / 3, c.file.size() * 2 / 3, c.file.size() - 3}) {
      WriteFile(path,
                test::PictureBytes(c.file.begin(), c.file.begin() + static_cast<ptrdiff_t>(keep)));
      error.clear();
      EXPECT_EQ(loader.LoadPicture(path, error), nullptr)
          << c.name << " cut to " << keep << " bytes";
      EXPECT_NE(error, "");
    }
    std::remove(path.c_str());
  }
}

// The image layer's file road: a bitmap its own reader refuses reaches
// the picture loader, which must refuse it too; the image stays.
TEST(QtPictureLoader, TheImageFileRoadRefusesCutPictures) {
  spLibDraw::InstallImageServices();
  Shared().DDraw = std::make_shared<DirectDraw>();
  QtPictureLoader loader;
  SetPictureLoader(&loader);
  CtwBBIBase base;
  for (const PictureCase& c : PictureCases()) {
    const std::string path = TempPath(c.name);
    BBIBlock image;
    base.CreateBBI(image, 2, 2, 0);
    WriteFile(path, c.file);
    ASSERT_EQ(base.CreateBBIfromFile(image, FromNativePath(path), u""), 0) << c.name;
    EXPECT_EQ(base.GetWidth(image), 37) << c.name;
    const BBIBlock kept = image;
    WriteFile(path, test::PictureBytes(c.file.begin(), c.file.end() - 3));
    EXPECT_EQ(base.CreateBBIfromFile(image, FromNativePath(path), u""), 1) << c.name;
    EXPECT_EQ(image, kept) << c.name;
    std::remove(path.c_str());
  }
  SetPictureLoader(nullptr);
  Shared().DDraw.reset();
}

}  // namespace
}  // namespace tw::platform
