#include "platform/picture_loader_checks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/picture_loader.h"
#include "support/picture_files.h"

namespace tw::platform {
namespace {

using test::PictureBytes;

PictureBytes Cut(const PictureBytes& file, size_t size) {
  return PictureBytes(file.begin(), file.begin() + size);
}

struct Whole {
  const char* name;
  PictureBytes file;
  // Cuts from this size on may pass: what they leave out is not needed.
  size_t cuts_pass_from;
};

std::vector<Whole> WholeFiles() {
  const PictureBytes gif = test::MakeGif(37, 23), bmp = test::MakeBitmap24(37, 23),
                     rle = test::MakeBitmapRle8(37, 23);
  return {
      {"gif", gif, gif.size() - 1},  // the trailer alone
      {"bitmap", bmp, bmp.size()},
      {"run-length bitmap", rle, rle.size() - 2},  // the end mark after every row's end
  };
}

TEST(PictureDamage, WholeFilesPassAndEveryCutIsRefused) {
  for (const Whole& w : WholeFiles()) {
    EXPECT_EQ(PictureDamage(w.file), "") << w.name;
    std::string failed;
    for (size_t n = 6; n < w.file.size(); ++n) {
      const bool damaged = !PictureDamage(Cut(w.file, n)).empty();
      if (damaged != (n < w.cuts_pass_from)) failed += " " + std::to_string(n);
    }
    EXPECT_EQ(failed, "") << w.name << ": cut sizes judged wrongly";
  }
}

TEST(PictureDamage, CorruptGifCodesAreRefused) {
  const PictureBytes gif = test::MakeGif(37, 23);
  const size_t data = 13 + 768 + 10;  // the minimum code size of the picture
  // A first code beyond the literals (data + 1 is the sub-block length).
  PictureBytes bad = gif;
  bad[data + 2] = 0xFF;
  bad[data + 3] = 0xFF;
  EXPECT_NE(PictureDamage(bad), "");
  bad = gif;
  bad[data] = 12;  // no such code size
  EXPECT_NE(PictureDamage(bad), "");
  // The end code (257) right after the clear code (256), nine bits each
  // from the stream's first bit: no pixels at all.
  bad = gif;
  bad[data + 2] = 0x00;
  bad[data + 3] = 0x03;
  bad[data + 4] = static_cast<uint8_t>((bad[data + 4] & 0xFC) | 0x02);
  EXPECT_NE(PictureDamage(bad), "");
}

TEST(PictureDamage, LaterGifFramesNeedOnlyBeWhole) {
  const PictureBytes gif = test::MakeGif(37, 23);
  const PictureBytes frame(gif.begin() + 13 + 768, gif.end() - 1);
  PictureBytes two = Cut(gif, gif.size() - 1);
  two.insert(two.end(), frame.begin(), frame.end());
  two.push_back(0x3B);
  EXPECT_EQ(PictureDamage(two), "");
  EXPECT_NE(PictureDamage(Cut(two, two.size() - frame.size() / 2)), "") << "second frame cut";
}

TEST(PictureDamage, OtherFormatsAreLeftToTheReader) {
  const PictureBytes png = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0};
  EXPECT_EQ(PictureDamage(png), "");
  EXPECT_EQ(PictureDamage({}), "");
}

// Within JPEG's loss of the smooth pattern.
bool Near(uint32_t got, uint32_t want, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>((got >> shift) & 0xFF) -
                 static_cast<int>((want >> shift) & 0xFF)) > tolerance)
      return false;
  return (got >> 24) == 0xFF;
}

TEST(DecodeJpeg, DecodesEveryColourSpace) {
  const struct {
    test::JpegKind kind;
    const char* name;
  } kinds[] = {{test::JpegKind::Rgb, "rgb"},
               {test::JpegKind::Grey, "grey"},
               {test::JpegKind::Cmyk, "cmyk"},
               {test::JpegKind::Progressive, "progressive"}};
  for (const auto& k : kinds) {
    std::string error;
    const GdiBitmapRef b = DecodeJpeg(test::MakeJpeg(37, 23, k.kind), error);
    ASSERT_NE(b, nullptr) << k.name << ": " << error;
    ASSERT_EQ(b->width, 37);
    ASSERT_EQ(b->height, 23);
    int wrong = 0;
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) {
        uint32_t want = test::Pattern(x, y);
        if (k.kind == test::JpegKind::Grey) want = ((want >> 8) & 0xFF) * 0x010101u;
        wrong += Near(b->pixels[static_cast<size_t>(y) * 37 + x], want, 24) ? 0 : 1;
      }
    EXPECT_EQ(wrong, 0) << k.name;
  }
}

TEST(DecodeJpeg, EveryCutAndCorruptDataIsRefused) {
  const PictureBytes jpeg = test::MakeJpeg(37, 23, test::JpegKind::Rgb);
  std::string passed;
  for (size_t n = 0; n < jpeg.size(); ++n) {
    std::string error;
    if (DecodeJpeg(Cut(jpeg, n), error) != nullptr)
      passed += " " + std::to_string(n);
    else if (error.empty())
      passed += " (no reason at " + std::to_string(n) + ")";
  }
  EXPECT_EQ(passed, "") << "cut sizes that decoded";
  // Bytes lost from the middle of the scan: the data runs out before the
  // last blocks.
  PictureBytes bad = jpeg;
  bad.erase(bad.begin() + static_cast<ptrdiff_t>(bad.size() * 2 / 3),
            bad.begin() + static_cast<ptrdiff_t>(bad.size() * 2 / 3 + 24));
  std::string error;
  EXPECT_EQ(DecodeJpeg(bad, error), nullptr);
  EXPECT_NE(error, "");
}

TEST(DecodeJpeg, RefusesAPictureTallerThanAllowedBeforeDecoding) {
  PictureBytes jpeg = test::MakeJpeg(37, 23, test::JpegKind::Rgb);
  // The frame header: FF C0, length, precision, height, width.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = (kPictureMaxHeight + 1) >> 8;
      jpeg[i + 6] = (kPictureMaxHeight + 1) & 0xFF;
      break;
    }
  std::string error;
  EXPECT_EQ(DecodeJpeg(jpeg, error), nullptr);
  EXPECT_EQ(error, "picture too large");
}

}  // namespace
}  // namespace tw::platform
