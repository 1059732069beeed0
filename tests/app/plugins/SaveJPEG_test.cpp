// The PNG and JPEG codec module: statuses, the road through a 24-bit
// surface (colours only out, alpha 0 in), reading that replaces the image
// only when it succeeded, the PNG header reader, and the codec seam.
#include "plugins/SaveJPEG.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/codec_fixture.h"
#include "engine/ImageServices.h"
#include "engine/spLibShared.h"
#include "platform/image_codec.h"
#include "support/block_fixture.h"
#include "support/test_seed.h"
#include "util/fs_path.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using platform::DeviceContext;
using test::Bytes;

// Every pixel of an image as 0xAARRGGBB.
std::vector<uint32_t> Pixels(const CtwBBI& image) {
  // Row by row from the top, so pixel (x, y) is at y * width + x. Two lists can be equal for
  // images of different shape, which is why tests that expect a new size check width and height as
  // well.
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x)
      out.push_back(static_cast<uint32_t>(image.dwGetPixel(x, y)));
  return out;
}

// Works on its own copy, so the caller's list keeps its alpha. Needed wherever an image is
// compared with its saved file, which holds colours alone.
std::vector<uint32_t> WithoutAlpha(std::vector<uint32_t> px) {
  for (uint32_t& p : px) p &= 0x00FFFFFFu;
  return px;
}

template <class Gen>
CtwBBI RandomImage(Gen& gen, int32_t w, int32_t h) {
  // The third argument is the extra size of the block, zero here. The cast further down hands the
  // 32 pixel bits over unchanged, alpha included.
  CtwBBI image;
  image.CreateBBI(w, h, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      image.dwSetPixel(x, y, static_cast<int32_t>(test::BiasedPixel(gen)));
  return image;
}

// A codec that records what it was given and answers a set status; a
// read draws a colour into the context first.
class FakeCodec : public platform::ImageCodec {
 public:
  int16_t DCSavetoJPEG(DeviceContext* dc, int32_t width, int32_t height, const char* filename,
                       int32_t quality, int32_t options) override {
    // Recorded before the status is returned, so a call that is set to fail is counted and can be
    // inspected too.
    Record(dc, width, height, filename);
    value = quality;
    // The parameter hides the field of the same name, so the assignment needs this-> to reach the
    // field.
    this->options = options;
    return status;
  }
  int16_t DCSavetoPNG(DeviceContext* dc, int32_t width, int32_t height, const char* filename,
                      int32_t level) override {
    Record(dc, width, height, filename);
    value = level;
    return status;
  }
  int16_t DCReadPNG(const char* filename, DeviceContext* dc) override {
    // No size is passed to a read, so the context's own size is recorded. That lets a test see
    // that the surface was already made to the file's size before the codec was called.
    Record(dc, dc->Width(), dc->Height(), filename);
    // The drawing happens whatever the status is. A failing read therefore leaves a changed
    // surface behind, and a test can prove that none of it reaches the image.
    for (int32_t y = 0; y < dc->Height(); ++y)
      for (int32_t x = 0; x < dc->Width(); ++x) dc->Row(y)[x] = 0x00112233u;
    return status;
  }

  int16_t status = 0;
  int calls = 0;
  // The options start at -1, so a recorded 0 must have come from a call.
  int32_t dcWidth = 0, dcHeight = 0, width = 0, height = 0, value = 0, options = -1;
  std::string name;

 private:
  void Record(DeviceContext* dc, int32_t w, int32_t h, const char* filename) {
    ++calls;
    dcWidth = dc->Width();
    dcHeight = dc->Height();
    width = w;
    height = h;
    // Copied into a string, because the pointer need not stay valid after the call.
    name = filename;
  }
};

class SaveJPEGTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spLibDraw::InstallImageServices();
    // Surfaces come from the windowed set-up's DirectDraw object.
    Shared().DDraw = std::make_shared<platform::DirectDraw>();
    std::string tmpl = (fs::temp_directory_path() / "twsavejpegXXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and the path is taken from it afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    cwd_ = fs::current_path();
  }
  void TearDown() override {
    // A test's own codec is a local of the test body and is already destroyed here. The linked
    // codec must be put back before anything uses the pointer again.
    platform::SetImageCodec(&platform::LinkedImageCodec());
    Shared().DDraw.reset();
    // No call ever changes the current folder.
    EXPECT_EQ(fs::current_path(), cwd_);
    // The form with an error code does not throw, so a folder that cannot be removed does not end
    // the test run.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The system's name of a file in the folder.
  std::u16string Name(const std::string& file) const {
    return FromNativePath((dir_ / file).string());
  }
  std::u16string Write(const std::string& file, const Bytes& bytes) const {
    test::WriteFileBytes(dir_ / file, bytes);
    return Name(file);
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    // The directory gives its entries in no set order. The tests compare this list with one name
    // at most; a longer comparison would have to sort it first.
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    return out;
  }
  Bytes ValidPng(uint32_t w, uint32_t h, test::PngPicture* picture = nullptr) {
    auto rng = test::TestRng(100 + w * 7 + h);
    // The seed is made from the size, for example 100 + 6 * 7 + 6 = 148 for 6 x 6, so calls with
    // one size start from the same seed.
    const test::PngPicture p = test::RandomPicture(rng, w, h, test::kPngPalette, 4);
    if (picture != nullptr) *picture = p;
    return test::EncodeTestPng(p);
  }

  fs::path dir_, cwd_;
};

TEST_F(SaveJPEGTest, RefusedArgumentsGive1AndTouchNothing) {
  auto rng = test::TestRng(1);
  CtwBBI image = RandomImage(rng, 5, 4);
  const std::vector<uint32_t> before = Pixels(image);
  FakeCodec codec;
  platform::SetImageCodec(&codec);
  // The name itself is usable, so in the cases that pass it the number must be what is refused. 0
  // and 101 lie just outside the accepted range of 1 to 100.
  const std::u16string out = Name("out");
  const struct {
    const char* name;
    bool png;
    std::u16string file;
    int32_t value;
  } cases[] = {
      {"jpeg quality 0", false, out, 0},     {"jpeg quality 101", false, out, 101},
      {"jpeg quality -5", false, out, -5},   {"jpeg empty name", false, u"", 50},
      {"png level 0", true, out, 0},         {"png level 101", true, out, 101},
      {"png empty name", true, u"", 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int16_t r = c.png ? SaveJPEG::SaveToPNG(image, c.file, c.value)
                            : SaveJPEG::SaveToJPEG(image, c.file, c.value);
    EXPECT_EQ(r, 1);
  }
  // No call at all: the arguments are checked before the codec is reached, so nothing can have
  // been written.
  EXPECT_EQ(codec.calls, 0);
  EXPECT_EQ(SaveJPEG::ReadPNG(image, u""), 1);
  EXPECT_EQ(codec.calls, 0);
  EXPECT_EQ(Pixels(image), before);
  EXPECT_TRUE(Files().empty());
}

TEST_F(SaveJPEGTest, NoSurfaceGives1AndTouchesNothing) {
  auto rng = test::TestRng(9);
  CtwBBI image = RandomImage(rng, 5, 4);
  const std::vector<uint32_t> before = Pixels(image);
  // A valid file and a working codec are in place, so the missing surface is the one cause left
  // for status 1.
  const std::u16string png = Write("in.png", ValidPng(6, 6));
  FakeCodec codec;
  platform::SetImageCodec(&codec);
  Shared().DDraw.reset();  // no DirectDraw object: no surface can be made
  EXPECT_EQ(SaveJPEG::SaveToJPEG(image, Name("x.jpg"), 50), 1);
  EXPECT_EQ(SaveJPEG::SaveToPNG(image, Name("x.png"), 50), 1);
  EXPECT_EQ(SaveJPEG::ReadPNG(image, png), 1);
  EXPECT_EQ(codec.calls, 0);
  EXPECT_EQ(Pixels(image), before);
  // The input file is still alone in the folder: neither save created its output.
  EXPECT_EQ(Files(), std::vector<std::string>{"in.png"});
}

TEST_F(SaveJPEGTest, TheCodecGetsTheSurfaceContextSizesNameAndValue) {
  auto rng = test::TestRng(2);
  CtwBBI image = RandomImage(rng, 6, 3);
  FakeCodec codec;
  codec.status = 0;
  platform::SetImageCodec(&codec);
  ASSERT_EQ(SaveJPEG::SaveToJPEG(image, Name("a.jpg"), 77), 0);
  // The size reaches the codec twice, as that of the context and as arguments, and both have to
  // match the image. Sides of 6 and 3 would show a swap.
  EXPECT_EQ(codec.dcWidth, 6);
  EXPECT_EQ(codec.dcHeight, 3);
  EXPECT_EQ(codec.width, 6);
  EXPECT_EQ(codec.height, 3);
  EXPECT_EQ(codec.value, 77);
  EXPECT_EQ(codec.options, 0);
  EXPECT_EQ(codec.name, (dir_ / "a.jpg").string());
  ASSERT_EQ(SaveJPEG::SaveToPNG(image, Name("b.png"), 3), 0);
  EXPECT_EQ(codec.value, 3);
  EXPECT_EQ(codec.name, (dir_ / "b.png").string());
}

TEST_F(SaveJPEGTest, TheCodecsStatusIsPassedOnAndAFailedReadLeavesTheImage) {
  auto rng = test::TestRng(3);
  CtwBBI image = RandomImage(rng, 4, 4);
  const std::vector<uint32_t> before = Pixels(image);
  // 9 x 2 differs from the 4 x 4 image, so the context sizes checked below must come from the
  // file's header and not from the image.
  const std::u16string png = Write("in.png", ValidPng(9, 2));
  FakeCodec codec;
  platform::SetImageCodec(&codec);
  // Arbitrary numbers, one of them negative: the module hands the codec's status on without
  // mapping it to codes of its own.
  for (const int16_t status : {int16_t{4}, int16_t{42}, int16_t{-7}}) {
    SCOPED_TRACE(status);
    codec.status = status;
    EXPECT_EQ(SaveJPEG::SaveToJPEG(image, Name("x.jpg"), 50), status);
    EXPECT_EQ(SaveJPEG::SaveToPNG(image, Name("x.png"), 50), status);
    // The codec drew into the surface, but failed: the image stays.
    EXPECT_EQ(SaveJPEG::ReadPNG(image, png), status);
    EXPECT_EQ(codec.dcWidth, 9);
    EXPECT_EQ(codec.dcHeight, 2);
    EXPECT_EQ(Pixels(image), before);
  }
  // A read that succeeds takes the surface, alpha 0.
  codec.status = 0;
  ASSERT_EQ(SaveJPEG::ReadPNG(image, png), 0);
  EXPECT_EQ(image.Width(), 9);
  EXPECT_EQ(image.Height(), 2);
  // 9 * 2 = 18 pixels, each in the colour the fake codec drew.
  EXPECT_EQ(Pixels(image), std::vector<uint32_t>(18, 0x00112233u));
}

TEST_F(SaveJPEGTest, AMissingCodecGivesMinus1AndChangesNothing) {
  auto rng = test::TestRng(4);
  CtwBBI image = RandomImage(rng, 3, 3);
  const std::vector<uint32_t> before = Pixels(image);
  const std::u16string png = Write("in.png", ValidPng(5, 5));
  // With false as the second argument the answer is 0 just for the codec's own name, in any letter
  // case, and while a codec is installed. With true the calls here give 0 in each case, even for
  // another name or with no codec.
  EXPECT_EQ(SaveJPEG::FindDLL(u"TransG32.DLL", false), 0);
  EXPECT_EQ(SaveJPEG::FindDLL(u"transg32.dll", false), 0);
  EXPECT_EQ(SaveJPEG::FindDLL(u"Other.DLL", false), -1);
  EXPECT_EQ(SaveJPEG::FindDLL(u"Other.DLL", true), 0);

  platform::SetImageCodec(nullptr);
  EXPECT_EQ(SaveJPEG::FindDLL(u"TransG32.DLL", false), -1);
  EXPECT_EQ(SaveJPEG::FindDLL(u"TransG32.DLL", true), 0);
  // The arguments are valid, so -1 can be told apart from the 1 that refused arguments give.
  EXPECT_EQ(SaveJPEG::SaveToJPEG(image, Name("x.jpg"), 50), -1);
  EXPECT_EQ(SaveJPEG::SaveToPNG(image, Name("x.png"), 50), -1);
  EXPECT_EQ(SaveJPEG::ReadPNG(image, png), -1);
  EXPECT_EQ(Pixels(image), before);
  EXPECT_EQ(Files(), std::vector<std::string>{"in.png"});
}

TEST_F(SaveJPEGTest, PngRoundTripsAreExactInRGBWithAlpha0) {
  auto rng = test::TestRng(5);
  // The last two sizes are the limits for width and height, each with the other side at 1 to keep
  // the image small.
  const std::initializer_list<std::pair<int32_t, int32_t>> sizes = {
      {1, 1}, {3, 2}, {8191, 1}, {1, 32767}};
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    CtwBBI image = RandomImage(rng, w, h);
    const std::u16string file = Name("round.png");
    ASSERT_EQ(SaveJPEG::SaveToPNG(image, file, 1 + static_cast<int32_t>(rng() % 100)), 0);
    // Colours only: an RGB file of 8 bits.
    const Bytes bytes = test::ReadFileBytes(dir_ / "round.png");
    // The signature takes 8 bytes, the chunk's length and type 8 more, then width and height 4
    // each. That puts the bit depth at offset 24 and the colour type at 25.
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], test::kPngRGB);
    int32_t fw = 0, fh = 0;
    ASSERT_TRUE(SaveJPEG::GetPNGSize(file, fw, fh));
    EXPECT_EQ(fw, w);
    EXPECT_EQ(fh, h);
    CtwBBI back;
    // Starts with a size that none of the files has, so the read must replace the size as well as
    // the pixels.
    back.CreateBBI(2, 5, 0);
    ASSERT_EQ(SaveJPEG::ReadPNG(back, file), 0);
    ASSERT_EQ(back.Width(), w);
    ASSERT_EQ(back.Height(), h);
    EXPECT_EQ(Pixels(back), WithoutAlpha(Pixels(image)));
  }
  // Each round wrote over the same name, and no temporary file was left beside it.
  EXPECT_EQ(Files(), std::vector<std::string>{"round.png"});
}

TEST_F(SaveJPEGTest, ReadPNGGivesThePicturesRGBWithAlpha0) {
  test::PngPicture p;
  const std::u16string file = Write("palette.png", ValidPng(13, 6, &p));
  CtwBBI image;
  image.CreateBBI(40, 40, 0);
  // An opaque drawing colour is chosen beforehand to show that it has no influence: the pixels
  // come from the file and carry alpha 0.
  image.ChooseColor(1, 2, 3, 255);
  ASSERT_EQ(SaveJPEG::ReadPNG(image, file), 0);
  ASSERT_EQ(image.Width(), 13);
  ASSERT_EQ(image.Height(), 6);
  for (uint32_t y = 0; y < 6; ++y)
    for (uint32_t x = 0; x < 13; ++x)
      ASSERT_EQ(static_cast<uint32_t>(image.dwGetPixel(x, y)), test::ExpectedRGB(p, x, y));
}

// An RGB PNG whose first row is a ramp and every later row the same
// (filter Up, all zeros), deflated a band at a time: tiny for its size.
Bytes RepeatedRowPng(uint32_t w, uint32_t h) {
  // A row is one filter byte and three bytes a pixel. The first row keeps filter 0, so its bytes
  // are stored as they are.
  Bytes first(1 + size_t{w} * 3, 0), same(1 + size_t{w} * 3, 0);
  for (uint32_t x = 0; x < w; ++x) {
    first[1 + x * 3] = static_cast<uint8_t>(x * 4);
    first[2 + x * 3] = static_cast<uint8_t>(x * 7);
    first[3 + x * 3] = static_cast<uint8_t>(x * 13);
  }
  // Filter 2 adds the row above, and adding zeros repeats that row exactly.
  same[0] = 2;
  Bytes band;
  // The rows are fed 256 at a time. Unpacked, the largest picture is 32767 * 24574 bytes, about
  // 805 million, which is never held in memory here.
  for (int i = 0; i < 256; ++i) band.insert(band.end(), same.begin(), same.end());
  z_stream z{};
  deflateInit(&z, 1);
  Bytes data;
  std::vector<uint8_t> out(1 << 16);
  const auto feed = [&](const uint8_t* in, size_t n, int flush) {
    // The cast is needed where zlib declares its input pointer without const; deflate does not
    // write through it.
    z.next_in = const_cast<uint8_t*>(in);
    z.avail_in = static_cast<uInt>(n);
    // A full output buffer means that more output may be waiting, so deflate is called again until
    // some room is left. Stopping early would lose bytes of the stream.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      data.insert(data.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0);
  };
  feed(first.data(), first.size(), Z_NO_FLUSH);
  // The first row has already been fed, so h - 1 remain. For 32767 rows that is 127 bands of 256
  // and a last one of 254.
  for (uint32_t left = h - 1; left > 0;) {
    const uint32_t rows = std::min<uint32_t>(left, 256);
    feed(band.data(), size_t{rows} * same.size(), Z_NO_FLUSH);
    left -= rows;
  }
  // No new input: this call writes out what deflate still holds, along with the end of the stream.
  // It has to come before deflateEnd.
  feed(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  Bytes png = test::PngSignature();
  for (const Bytes& chunk : {test::PngChunk("IHDR", test::PngHeaderData(w, h, 8, test::kPngRGB)),
                             test::PngChunk("IDAT", data), test::PngChunk("IEND", {})})
    png.insert(png.end(), chunk.begin(), chunk.end());
  return png;
}

// Bytes of memory the system could still give, 0 when unknown.
int64_t MemoryAvailable() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  // An unknown amount counts as no room, so the test accepts a refused read where this file cannot
  // be opened.
  if (f == nullptr) return 0;
  char line[128];
  long long kib = 0;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "MemAvailable: %lld kB", &kib) == 1) break;
  std::fclose(f);
  return kib * 1024;
}

// The largest image there is, 8191 x 32767, read through a 24-bit surface
// (800 MB) and its 32-bit device context. Where memory is short it may be
// refused, the image kept; never a crash.
TEST_F(SaveJPEGTest, ThePngOfTheLargestImageReads) {
  constexpr uint32_t kW = 8191, kH = 32767;
  const std::u16string file = Write("largest.png", RepeatedRowPng(kW, kH));
  // 8191 * 32767 * 4 is 1,073,577,988 bytes. Three times that no longer fits 32 bits, hence the
  // 64-bit type.
  const int64_t image_bytes = int64_t{kW} * kH * 4;
  // Measured before the read, since the read itself uses up the memory in question.
  const bool room = MemoryAvailable() > 3 * image_bytes;
  CtwBBI image;
  image.CreateBBI(2, 2, 0);
  const int16_t status = SaveJPEG::ReadPNG(image, file);
  if (status != 0) {
    // A refusal passes just when memory was short beforehand, and the 2 x 2 image must still be
    // there.
    EXPECT_FALSE(room) << "refused with " << MemoryAvailable() / (1 << 20) << " MiB free";
    EXPECT_EQ(image.Width(), 2);
    return;
  }
  ASSERT_EQ(image.Width(), static_cast<int32_t>(kW));
  ASSERT_EQ(image.Height(), static_cast<int32_t>(kH));
  std::string wrong;
  for (const uint32_t y : {0u, kH / 2, kH - 1})
    for (const uint32_t x : {0u, 1u, 100u, kW / 2, kW - 1}) {
      // The same ramp as in RepeatedRowPng, cut to bytes. For x = 100 the products are 400, 700
      // and 1300, which leave 0x90, 0xBC and 0x14, so 0x90BC14 is expected in each sampled row.
      const uint32_t want = (x * 4 & 0xFF) << 16 | (x * 7 & 0xFF) << 8 | (x * 13 & 0xFF);
      if (static_cast<uint32_t>(image.dwGetPixel(x, y)) != want)
        wrong += " " + std::to_string(x) + "," + std::to_string(y);
    }
  EXPECT_EQ(wrong, "");
}

TEST_F(SaveJPEGTest, BadFilesGiveANonZeroStatusAndLeaveTheImage) {
  auto rng = test::TestRng(6);
  CtwBBI image = RandomImage(rng, 4, 3);
  const std::vector<uint32_t> before = Pixels(image);
  Bytes valid = ValidPng(16, 16);
  Bytes crc = valid;
  // The file ends with a 12-byte IEND chunk, so the 13th byte from the end is the last byte of the
  // CRC before it.
  crc[crc.size() - 13] ^= 0x40;  // the last IDAT's CRC
  Bytes cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2));
  Bytes signature = valid;
  signature[0] = 'x';
  // Just a signature and a header, with no picture data. Status 1 shows that the size is refused
  // from the header, before decoding could report bad data.
  Bytes wide = test::PngSignature();
  const Bytes ihdr = test::PngChunk("IHDR", test::PngHeaderData(8192, 1, 8, test::kPngRGB));
  wide.insert(wide.end(), ihdr.begin(), ihdr.end());
  Bytes tall = test::PngSignature();
  const Bytes ihdr2 = test::PngChunk("IHDR", test::PngHeaderData(1, 32768, 8, test::kPngRGB));
  tall.insert(tall.end(), ihdr2.begin(), ihdr2.end());
  const struct {
    const char* name;
    Bytes file;
    int16_t status;
  } cases[] = {
      {"wrong signature", signature, 1},
      {"wider than 8191", wide, 1},
      {"taller than 32767", tall, 1},
      {"CRC error", crc, platform::kCodecBadData},
      {"cut in half", cut, platform::kCodecBadData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes over the same file. Status 1 marks a file refused by its header, and the
    // bad-data code one that failed while it was decoded.
    EXPECT_EQ(SaveJPEG::ReadPNG(image, Write("bad.png", c.file)), c.status);
    EXPECT_EQ(Pixels(image), before);
  }
  EXPECT_EQ(SaveJPEG::ReadPNG(image, Name("missing.png")), 1);
  EXPECT_EQ(Pixels(image), before);
}

TEST_F(SaveJPEGTest, GetPNGSizeReadsTheHeadersNumbers) {
  auto file = [](const Bytes& head) {
    Bytes b = head;
    // Pads with zeros to 40 bytes, so a case fails because of its header fields and not because
    // the file is too short.
    b.resize(std::max<size_t>(b.size(), 40), 0);
    return b;
  };
  auto header = [](uint32_t w, uint32_t h, const char* type = "IHDR", uint32_t length = 13) {
    // Exactly 24 bytes: signature, chunk length, type, width and height. No CRC follows, and the
    // padded cases still succeed, so the reader does not check it.
    Bytes b = test::PngSignature();
    test::PutBE32(b, length);
    b.insert(b.end(), type, type + 4);
    test::PutBE32(b, w);
    test::PutBE32(b, h);
    return b;
  };
  Bytes signature = header(3, 3);
  signature[7] = 0;
  Bytes short23 = header(3, 3);
  // One byte less than the header needs; the last byte of the height is missing.
  short23.resize(23);
  const struct {
    const char* name;
    Bytes bytes;
    bool ok;
    int32_t w, h;
  } cases[] = {
      {"300 x 200", file(header(300, 200)), true, 300, 200},
      {"65536 wide", file(header(65536, 1)), true, 65536, 1},
      {"whole valid file", ValidPng(7, 9), true, 7, 9},
      {"width 0", file(header(0, 5)), false, 0, 0},
      {"height 0", file(header(5, 0)), false, 0, 0},
      {"width past 2^31", file(header(0x80000000u, 5)), false, 0, 0},
      {"first chunk not IHDR", file(header(3, 3, "IDAT")), false, 0, 0},
      {"header length 12", file(header(3, 3, "IHDR", 12)), false, 0, 0},
      {"wrong signature", file(signature), false, 0, 0},
      {"only 23 bytes", short23, false, 0, 0},
      {"empty", {}, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t w = -1, h = -1;
    // The reader gives the numbers as they stand: 65536 is accepted here although ReadPNG refuses
    // such a width. Zero is refused, and so is 0x80000000, which does not fit a signed 32-bit
    // number.
    EXPECT_EQ(SaveJPEG::GetPNGSize(Write("size.png", c.bytes), w, h), c.ok);
    if (c.ok) {
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
    }
  }
  int32_t w = 0, h = 0;
  EXPECT_FALSE(SaveJPEG::GetPNGSize(Name("missing.png"), w, h));
  EXPECT_FALSE(SaveJPEG::GetPNGSize(u"", w, h));
  // A folder can be named like a file but holds no header, so it must give false as well.
  EXPECT_FALSE(SaveJPEG::GetPNGSize(FromNativePath(dir_.string()), w, h));
}

TEST_F(SaveJPEGTest, JpegAtQuality96KeepsAGradientAndIgnoresAlpha) {
  CtwBBI image;
  image.CreateBBI(64, 64, 0);
  // All the values stay within a byte: 63 * 4 = 252 at the most, and 255 - 126 * 2 = 3 at the
  // least.
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x)
      image.SetPixel(x, y, x * 4, y * 4, 255 - (x + y) * 2, (x * y) % 256);  // alpha varies
  const std::u16string file = Name("gradient.jpg");
  ASSERT_EQ(SaveJPEG::SaveToJPEG(image, file, 96), 0);
  const test::DecodedJpeg d = test::DecodeJpeg((dir_ / "gradient.jpg").string());
  ASSERT_EQ(d.w, 64);
  ASSERT_EQ(d.h, 64);
  double error[3] = {0, 0, 0};
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      uint8_t r, g, b, a;
      image.GetPixel(x, y, r, g, b, a);
      // The decoded rows follow each other without padding, three bytes a pixel.
      const uint8_t* got = d.rgb.data() + (static_cast<size_t>(y) * 64 + x) * 3;
      error[0] += std::abs(r - got[0]);
      error[1] += std::abs(g - got[1]);
      error[2] += std::abs(b - got[2]);
    }
  // JPEG loses detail, so the mean difference over the 4096 pixels is limited to 2 levels in each
  // channel, and no single pixel is checked. Alpha leaking into the colours would raise it.
  for (int c = 0; c < 3; ++c) EXPECT_LE(error[c] / (64 * 64), 2.0) << "channel " << c;
  int32_t w = 0, h = 0;
  EXPECT_FALSE(SaveJPEG::GetPNGSize(file, w, h));  // not a PNG
}

TEST_F(SaveJPEGTest, AJapaneseFileNameWorks) {
  auto rng = test::TestRng(7);
  CtwBBI image = RandomImage(rng, 7, 5);
  const std::u16string png = Name("画像テスト.png");
  // This name also holds a full-width space, which must survive the conversion to the native path.
  const std::u16string jpg = Name("写真　テスト.jpg");
  ASSERT_EQ(SaveJPEG::SaveToPNG(image, png, 100), 0);
  ASSERT_EQ(SaveJPEG::SaveToJPEG(image, jpg, 80), 0);
  // Checked through the file system with UTF-8 names, because a read through the module could hide
  // a wrong conversion that is made the same way both times.
  EXPECT_TRUE(fs::is_regular_file(dir_ / u8"画像テスト.png"));
  EXPECT_TRUE(fs::is_regular_file(dir_ / u8"写真　テスト.jpg"));
  int32_t w = 0, h = 0;
  ASSERT_TRUE(SaveJPEG::GetPNGSize(png, w, h));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 5);
  CtwBBI back;
  ASSERT_EQ(SaveJPEG::ReadPNG(back, png), 0);
  EXPECT_EQ(Pixels(back), WithoutAlpha(Pixels(image)));
}

TEST_F(SaveJPEGTest, AFailedSaveKeepsWhatWasThere) {
  auto rng = test::TestRng(8);
  CtwBBI image = RandomImage(rng, 8, 8);
  // A folder that is not empty cannot be replaced by a file, so the save fails with the write
  // status. A missing parent folder is a different failure, with the status for a file that cannot
  // be opened.
  fs::create_directory(dir_ / "taken");
  test::WriteFileBytes(dir_ / "taken" / "inside", {1, 2, 3});
  EXPECT_EQ(SaveJPEG::SaveToPNG(image, Name("taken"), 50), platform::kCodecWriteFailed);
  EXPECT_EQ(SaveJPEG::SaveToJPEG(image, Name("taken"), 50), platform::kCodecWriteFailed);
  EXPECT_EQ(test::ReadFileBytes(dir_ / "taken" / "inside"), (Bytes{1, 2, 3}));
  EXPECT_EQ(Files(), std::vector<std::string>{"taken"});
  EXPECT_EQ(SaveJPEG::SaveToPNG(image, Name("no folder/x.png"), 50),
            platform::kCodecCannotOpen);
}

// The linked codec reached through a codec of another type: the module
// then takes the road through the 24-bit surface and its context, the
// reference for the rows the linked codec works on directly.
class SurfaceRoadCodec : public platform::ImageCodec {};

CtwBBI RandomImageWithExtra(std::mt19937& gen, int32_t w, int32_t h, int32_t extra) {
  CtwBBI image;
  image.CreateBBI(w, h, extra);
  uint8_t* block = image.GetBBIHandle();
  // The random words run from the start of the pixels to the end of the block, so the extra part
  // is filled too. memcpy stores each word without asking for alignment.
  const size_t pict = static_cast<size_t>(image.GetBBIPict());
  for (size_t i = pict; i < image.Block().size(); i += 4) {
    const uint32_t v = test::BiasedPixel(gen);
    std::memcpy(block + i, &v, 4);
  }
  return image;
}

// A copy of the whole block, header and extra part included. It is stricter than Pixels and stays
// as it was when the image changes later.
std::vector<uint8_t> BlockBytes(const CtwBBI& image) {
  return {image.Block().begin(), image.Block().end()};
}

TEST_F(SaveJPEGTest, SavesWriteTheBytesOfTheSurfaceRoad) {
  std::mt19937 gen(test::SeedFor(31));
  // Declared outside the loop, since the module keeps using the installed object until another one
  // is set.
  SurfaceRoadCodec road;
  const struct {
    int32_t w, h, extra;
  } sizes[] = {{1, 1, 0}, {3, 2, 0}, {17, 9, 3}, {64, 33, 0}, {257, 5, 1}, {31, 70, 2}};
  for (const auto& s : sizes) {
    const CtwBBI image = RandomImageWithExtra(gen, s.w, s.h, s.extra);
    CtwBBI work;
    // Saves are given this copy, so the original can show afterwards that not even a header byte
    // was changed.
    work.CreateBBICopy(image);
    for (const bool png : {true, false}) {
      // Drawn once and used on both roads; with different values the two files could not be
      // expected to match. The range is the accepted 1 to 100.
      const int32_t value = 1 + static_cast<int32_t>(gen() % 100);
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " extra " << s.extra
                                      << (png ? " png level " : " jpeg quality ") << value);
      auto save = [&](const char* file) {
        return png ? SaveJPEG::SaveToPNG(work, Name(file), value)
                   : SaveJPEG::SaveToJPEG(work, Name(file), value);
      };
      ASSERT_EQ(save("direct"), 0);
      platform::SetImageCodec(&road);
      ASSERT_EQ(save("surface"), 0);
      // Put back at once, because the next save named "direct" must go through the linked codec
      // again.
      platform::SetImageCodec(&platform::LinkedImageCodec());
      EXPECT_EQ(test::ReadFileBytes(dir_ / "direct"), test::ReadFileBytes(dir_ / "surface"));
      EXPECT_EQ(BlockBytes(work), BlockBytes(image));  // the image is only read
    }
  }
}

TEST_F(SaveJPEGTest, ReadsGiveTheBlockOfTheSurfaceRoad) {
  std::mt19937 gen(test::SeedFor(32));
  SurfaceRoadCodec road;
  const struct {
    const char* name;
    uint8_t color, depth;
    bool adam7;
  } kinds[] = {
      {"rgb 8", test::kPngRGB, 8, false},       {"rgb 16", test::kPngRGB, 16, false},
      {"rgba 8", test::kPngRGBA, 8, false},     {"grey 1", test::kPngGrey, 1, false},
      {"grey 4", test::kPngGrey, 4, false},     {"grey 16", test::kPngGrey, 16, false},
      {"grey alpha", test::kPngGreyAlpha, 8, false}, {"palette 2", test::kPngPalette, 2, false},
      {"palette 8", test::kPngPalette, 8, false}, {"rgb 8 interlaced", test::kPngRGB, 8, true},
      {"palette 4 interlaced", test::kPngPalette, 4, true},
  };
  // Small sizes matter for the interlaced kinds: a 1 x 1 picture has pixels in the first pass
  // alone, and the later passes are empty.
  const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {7, 3}, {33, 17}, {5, 40}};
  for (const auto& k : kinds)
    for (const auto& [w, h] : sizes) {
      SCOPED_TRACE(testing::Message() << k.name << " " << w << "x" << h);
      const std::u16string file = Write(
          "in.png", test::EncodeTestPng(test::RandomPicture(gen, w, h, k.color, k.depth, k.adam7,
                                                            1 + gen() % 64)));
      // Twice each way: the second direct read takes the block the first
      // one replaced, pixels of another picture still in it.
      for (int round = 0; round < 2; ++round) {
        // This image begins with the file's size and random pixels, the other one empty. Equal
        // blocks at the end mean that nothing of the old contents shows through.
        CtwBBI direct = RandomImageWithExtra(gen, static_cast<int32_t>(w),
                                             static_cast<int32_t>(h), 0);
        CtwBBI surface;
        ASSERT_EQ(SaveJPEG::ReadPNG(direct, file), 0);
        platform::SetImageCodec(&road);
        ASSERT_EQ(SaveJPEG::ReadPNG(surface, file), 0);
        platform::SetImageCodec(&platform::LinkedImageCodec());
        // Whole blocks are compared, so a difference in the header or in an alpha byte also fails.
        ASSERT_EQ(BlockBytes(direct), BlockBytes(surface));
      }
    }
}

TEST_F(SaveJPEGTest, FailedReadsLeaveTheImageOnBothRoads) {
  std::mt19937 gen(test::SeedFor(33));
  SurfaceRoadCodec road;
  const Bytes valid = test::EncodeTestPng(test::RandomPicture(gen, 21, 13, test::kPngRGB, 8));
  const Bytes interlaced =
      test::EncodeTestPng(test::RandomPicture(gen, 21, 13, test::kPngRGB, 8, true));
  Bytes crc = valid;
  crc[crc.size() - 13] ^= 0x40;
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"cut after the header", Bytes(valid.begin(), valid.begin() + 40)},
      {"cut in half", Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2))},
      {"cut before the end", Bytes(valid.begin(), valid.end() - 12)},
      {"interlaced cut", Bytes(interlaced.begin(), interlaced.begin() + static_cast<std::ptrdiff_t>(interlaced.size() * 3 / 4))},
      {"CRC error", crc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string file = Write("bad.png", c.file);
    // An image of the file's size and one of another size.
    for (const int32_t w : {21, 4}) {
      // With width 21 the image already has the file's size, so a read that reused its block could
      // spoil it. The extra part is there to be checked as well.
      CtwBBI image = RandomImageWithExtra(gen, w, 13, 1);
      const std::vector<uint8_t> before = BlockBytes(image);
      const int16_t direct = SaveJPEG::ReadPNG(image, file);
      // Checked before the other road runs, so that damage can be traced to the direct read.
      EXPECT_EQ(BlockBytes(image), before);
      platform::SetImageCodec(&road);
      // Both roads must agree on the status itself, not just on failing.
      EXPECT_EQ(SaveJPEG::ReadPNG(image, file), direct);
      platform::SetImageCodec(&platform::LinkedImageCodec());
      EXPECT_NE(direct, 0);
      EXPECT_EQ(BlockBytes(image), before);
    }
  }
  // A good read after the failures still gives the whole picture.
  CtwBBI image, reference;
  // Both reads take the same file into empty images, the first directly and the second through the
  // surface, so anything left over from the failed reads would show as a difference.
  ASSERT_EQ(SaveJPEG::ReadPNG(image, Write("good.png", valid)), 0);
  platform::SetImageCodec(&road);
  ASSERT_EQ(SaveJPEG::ReadPNG(reference, Name("good.png")), 0);
  EXPECT_EQ(BlockBytes(image), BlockBytes(reference));
}

}  // namespace
}  // namespace tw
