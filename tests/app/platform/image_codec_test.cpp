// The image codec library over device contexts: PNG reading of every
// colour type, depth and layout, refusal of broken files, PNG and JPEG
// writing through a temporary file.
#include "platform/image_codec.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/codec_fixture.h"
#include "support/test_seed.h"

namespace tw::platform {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::PngPicture;

// Reading a PNG leaves 0 in the top byte of each pixel, as the round-trip test checks, so a drawn
// pixel cannot pass for an untouched one.
constexpr uint32_t kUntouched = 0xDEADBEEFu;

// Pixels with a device context over them.
struct Canvas {
  Canvas(int32_t w, int32_t h, uint32_t fill = kUntouched)
      : pixels(static_cast<size_t>(w) * h, fill), dc(pixels.data(), w, h, w), width(w) {}
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // dc is built on the address of this vector's storage. It must be declared before dc, since
  // members are initialised in that order, and must not grow while dc is in use.
  std::vector<uint32_t> pixels;
  DeviceContext dc;
  int32_t width;
};

class ImageCodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "twcodecXXXXXX").string();
    // mkdtemp writes the final name over the six X's in place, so it needs the string's own
    // buffer. If it fails, the assertion in SetUp keeps the test body from running.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form does not throw, so a folder that cannot be removed does not fail the
    // test.
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Returns the full path for the codec calls. Loops write the same name again and again, each
  // time over the last file.
  std::string Write(const std::string& name, const Bytes& bytes) const {
    test::WriteFileBytes(dir_ / name, bytes);
    return Path(name);
  }
  // Lists whatever is in the folder, so a temporary file left by a save shows up here. The order
  // is unspecified, so compare it only with lists of at most one name.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    return out;
  }
  fs::path dir_;
};

struct ReadCase {
  const char* name;
  uint8_t color;
  uint8_t depth;
  uint32_t w, h;
  bool adam7;
  // Length of the pieces the image data is split into; 0 where a case asks for no split.
  size_t idatBytes;
};

TEST_F(ImageCodecTest, ReadsEveryColourTypeDepthAndLayoutAsRGB) {
  using namespace test;
  // The odd sizes leave partly filled bytes at row ends: 13 pixels of 1 bit take two bytes with 3
  // bits unused. In the small Adam7 pictures some passes have no pixels: at 3 x 2 the second,
  // third and fifth are empty and must be stepped over without reading a filter byte.
  const ReadCase cases[] = {
      {"palette 1", kPngPalette, 1, 13, 7, false, 0},
      {"palette 2", kPngPalette, 2, 13, 7, false, 0},
      {"palette 4", kPngPalette, 4, 13, 7, false, 0},
      {"palette 8", kPngPalette, 8, 13, 7, false, 0},
      {"grey 1", kPngGrey, 1, 13, 7, false, 0},
      {"grey 2", kPngGrey, 2, 13, 7, false, 0},
      {"grey 4", kPngGrey, 4, 13, 7, false, 0},
      {"grey 8", kPngGrey, 8, 13, 7, false, 0},
      {"grey 16", kPngGrey, 16, 13, 7, false, 0},
      {"grey alpha 8", kPngGreyAlpha, 8, 13, 7, false, 0},
      {"grey alpha 16", kPngGreyAlpha, 16, 13, 7, false, 0},
      {"rgb 8", kPngRGB, 8, 13, 7, false, 0},
      {"rgb 16", kPngRGB, 16, 13, 7, false, 0},
      {"rgba 8", kPngRGBA, 8, 13, 7, false, 0},
      {"rgba 16", kPngRGBA, 16, 13, 7, false, 0},
      {"adam7 rgb 8", kPngRGB, 8, 19, 17, true, 0},
      {"adam7 palette 2", kPngPalette, 2, 19, 17, true, 0},
      {"adam7 grey 16", kPngGrey, 16, 9, 9, true, 0},
      {"adam7 rgba 1x1", kPngRGBA, 8, 1, 1, true, 0},
      {"adam7 grey alpha 3x2", kPngGreyAlpha, 8, 3, 2, true, 0},
      {"idat split 7", kPngRGB, 8, 13, 7, false, 7},
      {"idat split 1 adam7 palette 4", kPngPalette, 4, 11, 10, true, 1},
  };
  auto rng = test::TestRng(1);
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PngPicture p = RandomPicture(rng, c.w, c.h, c.color, c.depth, c.adam7, c.idatBytes);
    const std::string path = Write("in.png", EncodeTestPng(p));
    // A context larger than the picture: only the top-left is drawn.
    const auto w = static_cast<int32_t>(c.w), h = static_cast<int32_t>(c.h);
    Canvas canvas(w + 3, h + 2);
    ASSERT_EQ(DCReadPNG(path.c_str(), &canvas.dc), kCodecOk);
    for (int32_t y = 0; y < h + 2; ++y)
      for (int32_t x = 0; x < w + 3; ++x) {
        // The 3 columns to the right and the 2 rows below must keep the fill, which catches a row
        // written past the picture's width.
        const uint32_t want = x < w && y < h ? ExpectedRGB(p, x, y) : kUntouched;
        ASSERT_EQ(canvas.At(x, y), want) << x << "," << y;
      }
  }
}

TEST_F(ImageCodecTest, RowsBelowTheContextAreDroppedAndWiderPicturesRefused) {
  auto rng = test::TestRng(2);
  // Adam7 spreads the upper rows over several passes, so a reader cannot simply stop after the
  // first 5 rows it decodes; it has to drop the lower rows in each pass.
  for (const bool adam7 : {false, true}) {
    SCOPED_TRACE(adam7);
    const PngPicture p = test::RandomPicture(rng, 10, 12, test::kPngRGB, 8, adam7);
    const std::string path = Write("tall.png", test::EncodeTestPng(p));
    Canvas shorter(10, 5);
    ASSERT_EQ(DCReadPNG(path.c_str(), &shorter.dc), kCodecOk);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(shorter.At(x, y), test::ExpectedRGB(p, x, y));

    // Too many rows are cut off, but one column too many is an error, and it must be found before
    // the first pixel is drawn: the whole canvas still has its fill.
    Canvas narrower(9, 12);
    EXPECT_EQ(DCReadPNG(path.c_str(), &narrower.dc), kCodecBadArguments);
    EXPECT_EQ(narrower.pixels, std::vector<uint32_t>(9 * 12, kUntouched));
  }
}

// Reads a file with both row codes into canvases of the same random
// pixels: same status, same size, same pixels (every byte, the guard
// pixels right of and below the picture included).
void ExpectBothRowCodesAlike(const std::string& path, int32_t w, int32_t h, std::mt19937& rng,
                             int16_t status) {
  Canvas own(w, h), reference(w, h);
  for (uint32_t& px : own.pixels) px = static_cast<uint32_t>(rng());
  reference.pixels = own.pixels;
  // The sizes start out different, so the comparison below fails unless both calls set them. This
  // holds for broken files too, where the status is an error.
  uint32_t ownW = 1, ownH = 1, refW = 2, refH = 2;
  EXPECT_EQ(DCReadPNGRows(path.c_str(), &own.dc, ownW, ownH, PngRows::kOwn), status);
  EXPECT_EQ(DCReadPNGRows(path.c_str(), &reference.dc, refW, refH, PngRows::kLibpng), status);
  EXPECT_EQ(ownW, refW);
  EXPECT_EQ(ownH, refH);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      ASSERT_EQ(own.At(x, y), reference.At(x, y)) << x << "," << y;
}

TEST_F(ImageCodecTest, OwnRowsReadLikeLibpngTransforms) {
  auto rng = test::TestRng(7);
  const uint32_t widths[] = {1, 2, 3, 4, 5, 7, 15, 16, 17, 33, 100, 257};
  for (const uint8_t color : {test::kPngRGB, test::kPngRGBA})
    for (const uint32_t w : widths) {
      const uint32_t h = 1 + rng() % 9;
      SCOPED_TRACE(testing::Message() << "colour " << int{color} << " " << w << "x" << h);
      // The split is 0 about half the time and otherwise 1 to 64 bytes, so rows often run across
      // the border of two image data chunks.
      const PngPicture p = test::RandomPicture(rng, w, h, color, 8, false, rng() % 2 * (1 + rng() % 64));
      const std::string path = Write("in.png", test::EncodeTestPng(p));
      const auto iw = static_cast<int32_t>(w), ih = static_cast<int32_t>(h);
      // Exactly the picture, wider and taller, and shorter (rows dropped).
      ExpectBothRowCodesAlike(path, iw, ih, rng, kCodecOk);
      ExpectBothRowCodesAlike(path, iw + 3, ih + 2, rng, kCodecOk);
      // A picture of height 1 would give an empty canvas, so the height is kept at 1 or more; a
      // height of 7 gives 3 rows.
      ExpectBothRowCodesAlike(path, iw + 1, std::max(1, ih / 2), rng, kCodecOk);
      // And the pixels are the picture's.
      Canvas canvas(iw, ih);
      ASSERT_EQ(DCReadPNG(path.c_str(), &canvas.dc), kCodecOk);
      for (int32_t y = 0; y < ih; ++y)
        for (int32_t x = 0; x < iw; ++x) ASSERT_EQ(canvas.At(x, y), test::ExpectedRGB(p, x, y));
    }
}

TEST_F(ImageCodecTest, BrokenRGBFilesFailAlikeWithBothRowCodes) {
  auto rng = test::TestRng(8);
  for (const uint8_t color : {test::kPngRGB, test::kPngRGBA}) {
    SCOPED_TRACE(testing::Message() << "colour " << int{color});
    // Several image data chunks, so a fault can fall after some rows.
    const Bytes file =
        test::EncodeTestPng(test::RandomPicture(rng, 21, 13, color, 8, false, 97));
    size_t firstData = 0;
    std::vector<size_t> crcs;  // offset of each image data chunk's CRC
    // Chunks follow the 8-byte signature, each made of a 4-byte length with the high byte first, a
    // 4-byte type, the data and a 4-byte CRC. The length counts the data alone, so the next chunk
    // is 12 + len further on. The condition makes sure that length and type can be read.
    for (size_t at = 8; at + 8 <= file.size();) {
      const uint32_t len = uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 |
                           uint32_t{file[at + 2]} << 8 | file[at + 3];
      if (std::string(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "IDAT") {
        if (firstData == 0) firstData = at;
        crcs.push_back(at + 8 + len);
      }
      at += 12 + len;
    }
    // With three or more chunks a bad CRC is tried at the start, inside and at the end of the
    // image data.
    ASSERT_GT(crcs.size(), 2u);
    // Cuts fall 1 to 29 bytes apart, from just before the first image data chunk up to at most one
    // byte short of the end. Even a file that lacks only part of its end chunk must be refused.
    for (size_t n = firstData; n < file.size(); n += 1 + rng() % 29) {
      SCOPED_TRACE(testing::Message() << "cut at " << n);
      const std::string path =
          Write("cut.png", Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));
      // The canvas is 2 larger each way than the 21 x 13 picture. Rows drawn before the fault was
      // met may stay, but both row codes must leave the very same ones.
      ExpectBothRowCodesAlike(path, 23, 15, rng, kCodecBadData);
    }
    for (const size_t at : crcs) {
      SCOPED_TRACE(testing::Message() << "CRC at " << at);
      Bytes bad = file;
      // Changes one bit of the stored CRC and leaves the chunk's data intact, so nothing but the
      // CRC check can notice.
      bad[at + 1] ^= 0x10;
      const std::string path = Write("crc.png", bad);
      ExpectBothRowCodesAlike(path, 23, 15, rng, kCodecBadData);
    }
  }
}

// A valid palette picture and the offsets of its chunks.
struct Layout {
  Bytes file;
  // These are set only when the chunk is met, so the file must hold all five before they are used.
  size_t ihdr, plte, trns, idat, iend;  // offset of each chunk's length field
};

Layout PaletteFile() {
  auto rng = test::TestRng(3);
  Layout l;
  l.file = test::EncodeTestPng(test::RandomPicture(rng, 16, 16, test::kPngPalette, 8));
  for (size_t at = 8; at + 8 <= l.file.size();) {
    const uint32_t len = uint32_t{l.file[at]} << 24 | uint32_t{l.file[at + 1]} << 16 |
                         uint32_t{l.file[at + 2]} << 8 | l.file[at + 3];
    const std::string type(l.file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           l.file.begin() + static_cast<std::ptrdiff_t>(at + 8));
    // If a type came more than once, the last offset would stay. The image data cases count on a
    // single IDAT chunk right before IEND.
    if (type == "IHDR") l.ihdr = at;
    if (type == "PLTE") l.plte = at;
    if (type == "tRNS") l.trns = at;
    if (type == "IDAT") l.idat = at;
    if (type == "IEND") l.iend = at;
    at += 12 + len;
  }
  return l;
}

// A file with a header of the given fields and a little image data.
Bytes WithHeader(uint32_t w, uint32_t h, uint8_t depth, uint8_t color, uint8_t compression,
                 uint8_t filter, uint8_t interlace) {
  // The cases that use this vary the header fields, while the rest of the file keeps its normal
  // shape.
  Bytes out = test::PngSignature();
  Bytes d;
  test::PutBE32(d, w);
  test::PutBE32(d, h);
  d.insert(d.end(), {depth, color, compression, filter, interlace});
  // 64 zero bytes are enough for a 4 x 4 RGB picture, which needs 4 rows of 1 filter byte and 12
  // colour bytes, 52 in all. A refusal of such a file therefore comes from its header and not from
  // short data.
  for (const Bytes& c : {test::PngChunk("IHDR", d), test::PngChunk("IDAT", test::Deflate(Bytes(64, 0))),
                         test::PngChunk("IEND", {})})
    out.insert(out.end(), c.begin(), c.end());
  return out;
}

TEST_F(ImageCodecTest, BrokenFilesAreRefused) {
  const Layout l = PaletteFile();
  // Flips the lowest bit of one byte in a copy. An offset just before a chunk's length field is
  // the last CRC byte of the chunk ahead of it, so flip(l.plte - 1) breaks the header's CRC. This
  // needs the order IHDR, PLTE, tRNS, IDAT, IEND.
  auto flip = [&](size_t at) {
    Bytes b = l.file;
    b[at] ^= 0x01;
    return b;
  };
  auto cut = [&](size_t n) { return Bytes(l.file.begin(), l.file.begin() + static_cast<std::ptrdiff_t>(n)); };
  // The image data of the 16 x 16 picture short by its last rows.
  Bytes shortData = test::PngSignature();
  {
    const Bytes head = cut(l.idat);
    shortData.assign(head.begin(), head.end());
    // A row is 1 filter byte and 16 palette indices, 17 bytes, and the picture needs 16 of them.
    // Ten are given in a complete zlib stream, so only the count of rows is wrong.
    Bytes rows(17 * 10, 0);
    for (const Bytes& c : {test::PngChunk("IDAT", test::Deflate(rows)), test::PngChunk("IEND", {})})
      shortData.insert(shortData.end(), c.begin(), c.end());
  }
  Bytes noData = cut(l.idat);
  {
    const Bytes end = test::PngChunk("IEND", {});
    noData.insert(noData.end(), end.begin(), end.end());
  }
  // Data starts 8 bytes into a chunk, so l.idat + 10 is the first byte after the 2-byte zlib
  // header. The cut at 20 comes right after the width: 8 bytes of signature, 8 of length and type,
  // 4 of width.
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"wrong signature", flip(1)},
      {"header CRC", flip(l.plte - 1)},
      {"palette CRC", flip(l.trns - 1)},
      {"image data CRC", flip(l.iend - 1)},
      {"image data byte", flip(l.idat + 10)},
      {"cut in the header", cut(20)},
      {"cut in the image data", cut(l.idat + 20)},
      {"cut before the end chunk", cut(l.iend)},
      {"image data short", shortData},
      {"no image data", noData},
      {"depth 3", WithHeader(4, 4, 3, 0, 0, 0, 0)},
      {"colour type 1", WithHeader(4, 4, 8, 1, 0, 0, 0)},
      {"palette at 16 bits", WithHeader(4, 4, 16, 3, 0, 0, 0)},
      {"palette missing", WithHeader(4, 4, 8, 3, 0, 0, 0)},
      {"compression 1", WithHeader(4, 4, 8, 2, 1, 0, 0)},
      {"filter method 1", WithHeader(4, 4, 8, 2, 0, 1, 0)},
      {"interlace 2", WithHeader(4, 4, 8, 2, 0, 0, 2)},
      {"width 0", WithHeader(0, 4, 8, 2, 0, 0, 0)},
      {"width past 8191", WithHeader(8192, 1, 8, 2, 0, 0, 0)},
      {"height past 32767", WithHeader(1, 32768, 8, 2, 0, 0, 0)},
      {"width past 2^31", WithHeader(0x80000000u, 1, 8, 2, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("bad.png", c.file);
    // Large enough for the 16 x 16 and 4 x 4 pictures. The 8192 wide picture does not fit, yet the
    // answer must be bad data and not bad arguments, so the size limits have to be checked before
    // the width is held against the context.
    Canvas canvas(32, 32);
    EXPECT_EQ(DCReadPNG(path.c_str(), &canvas.dc), kCodecBadData);
  }
}

TEST_F(ImageCodecTest, AnAncillaryChunkTooLargeToInflateIsSkipped) {
  auto rng = test::TestRng(4);
  PngPicture p = test::RandomPicture(rng, 5, 4, test::kPngRGB, 8);
  // 8 MiB of text compressed into a few kilobytes.
  Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  // The bytes already in text are the zTXt keyword, the zero that ends it and compression method
  // 0; the zlib stream comes after them.
  const Bytes z = test::Deflate(Bytes(size_t{8} << 20, 'a'), 9);
  text.insert(text.end(), z.begin(), z.end());
  p.extraChunks = test::PngChunk("zTXt", text);
  // The chunk as stored is below the limit, so its compressed size alone gives no reason to skip
  // it. The picture must still be read in full.
  ASSERT_LT(p.extraChunks.size(), kPngChunkMemoryMax);
  const std::string path = Write("text.png", test::EncodeTestPng(p));
  Canvas canvas(5, 4);
  ASSERT_EQ(DCReadPNG(path.c_str(), &canvas.dc), kCodecOk);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(canvas.At(x, y), test::ExpectedRGB(p, x, y));
}

TEST_F(ImageCodecTest, ReadRefusesMissingFilesFoldersAndBadArguments) {
  Canvas canvas(4, 4);
  EXPECT_EQ(DCReadPNG(Path("missing.png").c_str(), &canvas.dc), kCodecCannotOpen);
  // On Linux a folder can be opened for reading like a file, so opening it is not enough to tell;
  // the answer must still be that it cannot be opened.
  EXPECT_EQ(DCReadPNG(dir_.string().c_str(), &canvas.dc), kCodecCannotOpen);
  EXPECT_EQ(DCReadPNG("", &canvas.dc), kCodecBadArguments);
  EXPECT_EQ(DCReadPNG(nullptr, &canvas.dc), kCodecBadArguments);
  // The file is missing as well, so this fixes the order: arguments are checked before the file is
  // looked for.
  EXPECT_EQ(DCReadPNG(Path("missing.png").c_str(), nullptr), kCodecBadArguments);
  EXPECT_EQ(canvas.pixels, std::vector<uint32_t>(16, kUntouched));
}

// The IHDR fields and the first two bytes of the zlib stream of a file.
struct Written {
  uint8_t depth = 0, color = 0, interlace = 0;
  uint8_t zlibFlags = 0;
};

Written Inspect(const Bytes& f) {
  Written w;
  // 45 bytes are the signature, the IHDR chunk and the 12 bytes of an empty chunk. Anything
  // shorter gives a result of zeros instead of a read past the end.
  if (f.size() < 45) return w;
  // The header's data starts at 16, after the signature, length and type. Width and height take 8
  // bytes, so depth is at 24, colour type at 25 and interlace at 28, with compression and filter
  // method between.
  w.depth = f[24];
  w.color = f[25];
  w.interlace = f[28];
  // Signature, IHDR (25 bytes), then the first IDAT: the stream's second
  // byte sits after its length and type.
  w.zlibFlags = f[33 + 8 + 1];
  return w;
}

TEST_F(ImageCodecTest, PngSaveRoundTripsRGBAndDropsAlpha) {
  auto rng = test::TestRng(5);
  for (const auto& [w, h] : std::initializer_list<std::pair<int32_t, int32_t>>{{1, 1}, {3, 2}, {17, 5}, {64, 3}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    // The context is wider and taller than what is saved.
    Canvas src(w + 2, h + 1, 0);
    // The top bytes are random too, so the comparison below shows that alpha is dropped and not
    // mixed into the colours.
    for (uint32_t& px : src.pixels) px = static_cast<uint32_t>(rng());
    const std::string path = Path("out.png");
    ASSERT_EQ(DCSavetoPNG(&src.dc, w, h, path.c_str(), 50), kCodecOk);
    const Written info = Inspect(test::ReadFileBytes(path));
    EXPECT_EQ(info.depth, 8);
    EXPECT_EQ(info.color, test::kPngRGB);
    EXPECT_EQ(info.interlace, 0);
    Canvas back(w, h);
    ASSERT_EQ(DCReadPNG(path.c_str(), &back.dc), kCodecOk);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) ASSERT_EQ(back.At(x, y), src.At(x, y) & 0x00FFFFFFu);
    // One name in the folder means that no temporary file stays behind and that later sizes
    // replace the file of the earlier ones.
    EXPECT_EQ(Names(), std::vector<std::string>{"out.png"});
  }
}

TEST_F(ImageCodecTest, OwnRowsWriteTheBytesOfLibpngTransforms) {
  auto rng = test::TestRng(9);
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {2, 3}, {3, 2}, {5, 4},
                                               {17, 5}, {33, 7}, {100, 3}, {257, 2}};
  // These stand for zlib levels 1, 4, 6 and 9, as the table in LevelPicksTheZlibLevel shows.
  for (const int32_t level : {1, 50, 63, 100})
    for (const auto& [w, h] : sizes) {
      SCOPED_TRACE(testing::Message() << "level " << level << " " << w << "x" << h);
      // The context is wider and taller than what is saved; a few flat
      // runs so the filters and zlib see more than noise.
      Canvas src(w + 3, h + 1, 0);
      for (uint32_t& px : src.pixels) px = rng() % 4 == 0 ? 0x12345678u : static_cast<uint32_t>(rng());
      const std::string own = Path("own.png"), reference = Path("reference.png");
      ASSERT_EQ(DCSavetoPNGRows(&src.dc, w, h, own.c_str(), level, PngRows::kOwn), kCodecOk);
      ASSERT_EQ(DCSavetoPNGRows(&src.dc, w, h, reference.c_str(), level, PngRows::kLibpng),
                kCodecOk);
      const Bytes ownBytes = test::ReadFileBytes(own);
      // Without this, two empty files would count as equal.
      ASSERT_GT(ownBytes.size(), 8u);
      ASSERT_EQ(ownBytes, test::ReadFileBytes(reference));
      // DCSavetoPNG is the own row code.
      ASSERT_EQ(DCSavetoPNG(&src.dc, w, h, own.c_str(), level), kCodecOk);
      ASSERT_EQ(test::ReadFileBytes(own), ownBytes);
    }
}

TEST_F(ImageCodecTest, LevelPicksTheZlibLevel) {
  // level -> zlib level -> the FLEVEL bits zlib writes for it.
  const struct {
    int32_t level, zlib, flevel;
  } cases[] = {{1, 1, 0}, {13, 1, 0}, {14, 2, 1}, {50, 4, 1}, {62, 5, 1},
               {63, 6, 2}, {75, 6, 2}, {76, 7, 3}, {100, 9, 3}};
  Canvas src(40, 40, 0);
  for (size_t i = 0; i < src.pixels.size(); ++i) src.pixels[i] = static_cast<uint32_t>(i * 2654435761u);
  // 13 and 14, 62 and 63, and 75 and 76 lie on either side of a step from one zlib level to the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(PngZlibLevel(c.level), c.zlib);
    const std::string path = Path("level.png");
    ASSERT_EQ(DCSavetoPNG(&src.dc, 40, 40, path.c_str(), c.level), kCodecOk);
    // FLEVEL is the top two bits of the stream's second byte. zlib writes 0 for level 1, 1 for
    // levels 2 to 5, 2 for level 6 and 3 for 7 to 9, so this shows that the level reached zlib,
    // while the check of PngZlibLevel pins the exact one.
    EXPECT_EQ(Inspect(test::ReadFileBytes(path)).zlibFlags >> 6, c.flevel);
  }
}

TEST_F(ImageCodecTest, SavesRefuseBadArgumentsAndWriteNothing) {
  Canvas src(4, 3, 0);
  const std::string path = Path("x.out");
  const struct {
    const char* name;
    DeviceContext* dc;
    int32_t w, h;
    const char* file;
    int32_t value;
  } cases[] = {
      {"no context", nullptr, 4, 3, path.c_str(), 50},
      {"width 0", &src.dc, 0, 3, path.c_str(), 50},
      {"height -1", &src.dc, 4, -1, path.c_str(), 50},
      {"wider than the context", &src.dc, 5, 3, path.c_str(), 50},
      {"taller than the context", &src.dc, 4, 4, path.c_str(), 50},
      {"value 0", &src.dc, 4, 3, path.c_str(), 0},
      {"value 101", &src.dc, 4, 3, path.c_str(), 101},
      {"empty name", &src.dc, 4, 3, "", 50},
      {"no name", &src.dc, 4, 3, nullptr, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both savers share the same checks: sizes from 1 up to the context's own, a value from 1 to
    // 100 and a name that is not empty. The folder must stay empty after each refusal.
    EXPECT_EQ(DCSavetoPNG(c.dc, c.w, c.h, c.file, c.value), kCodecBadArguments);
    EXPECT_EQ(DCSavetoJPEG(c.dc, c.w, c.h, c.file, c.value, 0), kCodecBadArguments);
    EXPECT_TRUE(Names().empty());
  }
  // The arguments are fine here, but the parent folder does not exist, which is reported as a file
  // that cannot be opened.
  EXPECT_EQ(DCSavetoPNG(&src.dc, 4, 3, Path("no/such/folder.png").c_str(), 50), kCodecCannotOpen);
  EXPECT_EQ(DCSavetoJPEG(&src.dc, 4, 3, Path("no/such/folder.jpg").c_str(), 50, 0),
            kCodecCannotOpen);
  EXPECT_TRUE(Names().empty());
}

// Lowers the file-size limit for the life of the object, so a write past
// it fails (with the signal ignored) instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // The signal has to be ignored before the limit drops, since its default action ends the
    // process. With it ignored, a write past the limit returns an error that the codec can report.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = old_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without special rights.
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    // Restored in reverse order, so the old handler is not back while the low limit is still in
    // force. Both settings belong to the whole process, so keep the object's scope short.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST_F(ImageCodecTest, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  auto rng = test::TestRng(6);
  // Random pixels hardly compress: 96 * 96 * 3 is 27,648 bytes of colour, far above the limit used
  // below.
  Canvas noise(96, 96, 0);
  for (uint32_t& px : noise.pixels) px = static_cast<uint32_t>(rng());
  const Bytes old = {'o', 'l', 'd'};
  for (const bool png : {true, false}) {
    SCOPED_TRACE(png ? "png" : "jpeg");
    const std::string path = Write("keep.img", old);
    auto save = [&](const std::string& to) {
      return png ? DCSavetoPNG(&noise.dc, 96, 96, to.c_str(), 50)
                 : DCSavetoJPEG(&noise.dc, 96, 96, to.c_str(), 90, 0);
    };
    {
      // The picture needs far more than 2000 bytes: the write fails
      // part-way.
      FileSizeLimit limit(2000);
      EXPECT_EQ(save(path), kCodecWriteFailed);
    }
    // The old bytes are still there, so a save must not write into the target itself; the new
    // picture may take its place only once it is complete.
    EXPECT_EQ(test::ReadFileBytes(path), old);
    EXPECT_EQ(Names(), std::vector<std::string>{"keep.img"});

    // A folder in the way: the file is complete but cannot replace it.
    fs::create_directory(dir_ / "folder");
    // No size limit applies any more, so this reaches the other way to fail: the last step,
    // putting the finished file in place. The temporary file must be removed here too.
    EXPECT_EQ(save(Path("folder")), kCodecWriteFailed);
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    fs::remove(dir_ / "folder");
    EXPECT_EQ(Names(), std::vector<std::string>{"keep.img"});

    // And a save that works replaces the file.
    ASSERT_EQ(save(path), kCodecOk);
    // Larger than the limit of 2000 bytes, which confirms that the limited save above had to stop
    // part-way.
    EXPECT_GT(test::ReadFileBytes(path).size(), 2000u);
    EXPECT_EQ(Names(), std::vector<std::string>{"keep.img"});
    fs::remove(path);
  }
}

TEST_F(ImageCodecTest, AReplacedFileKeepsItsPermissions) {
  Canvas src(2, 2, 0x00123456u);
  const std::string path = Write("mode.png", {'x'});
  // Set with chmod, because the umask can change the mode a new file gets. 0640 differs from the
  // 0600 mkstemp gives and from the usual 0644, so neither can pass for the kept mode.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(DCSavetoPNG(&src.dc, 2, 2, path.c_str(), 10), kCodecOk);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ImageCodecTest, JpegAtQuality96KeepsAGradientWithinAMeanErrorOf2) {
  Canvas src(64, 64, 0);
  // Red runs from 0 to 255 across and green from 0 to 255 down. Blue is at most (63 + 63) * 2 =
  // 252, so no channel spills into the next.
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x)
      src.pixels[static_cast<size_t>(y) * 64 + x] =
          static_cast<uint32_t>((x * 255 / 63) << 16 | (y * 255 / 63) << 8 | ((x + y) * 2)) |
          0x80000000u;  // alpha is not written
  const std::string path = Path("gradient.jpg");
  ASSERT_EQ(DCSavetoJPEG(&src.dc, 64, 64, path.c_str(), 96, 0), kCodecOk);
  const test::DecodedJpeg d = test::DecodeJpeg(path);
  ASSERT_EQ(d.w, 64);
  ASSERT_EQ(d.h, 64);
  EXPECT_EQ(d.components, 3);
  double error[3] = {0, 0, 0};
  for (int32_t i = 0; i < 64 * 64; ++i)
    for (int c = 0; c < 3; ++c) {
      // The shift is 16, 8 and 0 for c = 0, 1 and 2, which matches the order red, green, blue in
      // the decoded bytes. Each channel has its own sum, so a swapped pair would show.
      const int want = static_cast<int>(src.pixels[i] >> (16 - 8 * c) & 0xFF);
      error[c] += std::abs(want - d.rgb[static_cast<size_t>(i) * 3 + c]);
    }
  for (int c = 0; c < 3; ++c) EXPECT_LE(error[c] / (64 * 64), 2.0) << "channel " << c;

  // The quality reaches the encoder: a low one makes a smaller file.
  const std::string low = Path("low.jpg");
  ASSERT_EQ(DCSavetoJPEG(&src.dc, 64, 64, low.c_str(), 10, 0), kCodecOk);
  EXPECT_LT(fs::file_size(low), fs::file_size(path));
}

TEST_F(ImageCodecTest, TheCodecSeamCanBeMissingAndRestored) {
  // Holds only if each test that changes the current codec puts the linked one back.
  EXPECT_EQ(CurrentImageCodec(), &LinkedImageCodec());
  SetImageCodec(nullptr);
  EXPECT_EQ(CurrentImageCodec(), nullptr);
  // The current codec outlives this test, so leaving it null would reach later tests in the same
  // process.
  SetImageCodec(&LinkedImageCodec());
  Canvas src(3, 1, 0x00A0B0C0u);
  const std::string path = Path("seam.png");
  ASSERT_EQ(CurrentImageCodec()->DCSavetoPNG(&src.dc, 3, 1, path.c_str(), 1), kCodecOk);
  Canvas back(3, 1);
  ASSERT_EQ(CurrentImageCodec()->DCReadPNG(path.c_str(), &back.dc), kCodecOk);
  // The fill has a top byte of 0, so whole words can be compared although saving drops that byte.
  EXPECT_EQ(back.pixels, src.pixels);
}

}  // namespace
}  // namespace tw::platform
