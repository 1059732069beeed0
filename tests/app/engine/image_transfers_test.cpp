// The image objects' surface, device-context and picture transfers over
// the engine's services.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/ImageServices.h"
#include "engine/spLibDraw.h"
#include "engine/spLibShared.h"
#include "image/CtwBBIBase.h"
#include "platform/picture_loader.h"
#include "support/image_block_fixture.h"
#include "support/test_seed.h"
#include "util/error.h"
#include "util/fs_path.h"
#include "util/tolvo_binding.h"

namespace tw {
namespace {

using platform::PixelFormat;
using test::AsBlock;
using test::TestBlock;

// Maps the tests' number codes to a surface format: the flags, the bits per pixel, then the red,
// green, blue and alpha masks. Codes without a case, such as the 8 used below, become an 8-bit
// format with no colour masks at all.
PixelFormat FormatFor(int32_t code) {
  using namespace platform;
  switch (code) {
    case 555: return {kDDPFRGB, 16, 0x7C00, 0x3E0, 0x1F, 0};
    case 565: return {kDDPFRGB, 16, 0xF800, 0x7E0, 0x1F, 0};
    case 1555: return {kDDPFRGB | kDDPFAlphaPixels, 16, 0x7C00, 0x3E0, 0x1F, 0x8000};
    case 4444: return {kDDPFRGB | kDDPFAlphaPixels, 16, 0xF00, 0xF0, 0xF, 0xF000};
    case 888: return {kDDPFRGB, 24, 0xFF0000, 0xFF00, 0xFF, 0};
    case 8888: return {kDDPFRGB | kDDPFAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    default: return {kDDPFRGB, 8, 0, 0, 0, 0};
  }
}

// What survives a trip through a format and back.
uint32_t KeptBits(int32_t code) {
  // Each channel keeps only its top bits and the lost low bits come back as zero. With 565, red
  // and blue keep five bits (0xF8) and green six (0xFC); a format without alpha bits gives alpha
  // 0, while 1555 keeps just the top alpha bit (0x80).
  switch (code) {
    case 555: return 0x00F8F8F8u;
    case 565: return 0x00F8FCF8u;
    case 1555: return 0x80F8F8F8u;
    case 4444: return 0xF0F0F0F0u;
    case 888: return 0x00FFFFFFu;
    default: return 0xFFFFFFFFu;
  }
}

// The DirectDraw object is local, so the returned surface outlives the object that made it. The
// check is an EXPECT because gtest's ASSERT macros need a function that returns void.
DDS Surface(int32_t code, int32_t w, int32_t h) {
  platform::SurfaceDesc d;
  d.flags = platform::kDDSDCaps | platform::kDDSDWidth | platform::kDDSDHeight |
            platform::kDDSDPixelFormat;
  d.caps = platform::kDDSCapsOffscreenPlain | platform::kDDSCapsSystemMemory;
  d.width = w;
  d.height = h;
  d.format = FormatFor(code);
  DDS s;
  platform::DirectDraw dd;
  EXPECT_EQ(dd.CreateSurface(d, s), 0);
  return s;
}

// Tests count on a new image being all zero: a pixel that a transfer must leave alone is expected
// to read 0.
BBIBlock Image(int32_t w, int32_t h) {
  BBIBlock b;
  CtwBBIBase().CreateBBI(b, w, h, 0);
  return b;
}

// Unsigned, so that pixels with the top alpha bit set compare equal to hex literals such as
// 0xFFAABBCC.
uint32_t Px(const BBIBlock& b, int32_t x, int32_t y) {
  return static_cast<uint32_t>(CtwBBIBase().dwGetPixel(b, x, y));
}

// Whether the raster library has the span converters of the 16- and 24-bit
// formats and of the fades.
bool HasSpanConverters() {
  // A name that cannot be resolved throws, so one missing converter is enough to answer false.
  try {
    ResolveTolvo("BBIBltToBBIGet");
    ResolveTolvo("BBIBltToF");
    return true;
  } catch (const Error&) {
    std::printf("the raster library has no span converters: 16- and 24-bit formats untested\n");
    return false;
  }
}

class ImageTransfers : public ::testing::Test {
 protected:
  // Surfaces come from the windowed set-up's DirectDraw object.
  void SetUp() override {
    spLibDraw::InstallImageServices();
    Shared().DDraw = std::make_shared<platform::DirectDraw>();
  }
  // Takes the shared object away again so that it does not reach the next test; the installed
  // services stay.
  void TearDown() override { Shared().DDraw.reset(); }
  CtwBBIBase base;
};

TEST_F(ImageTransfers, RoundTripThroughEverySurfaceFormatClipped) {
  // A fixed seed repeats the same pixels on each run, so a failure can be reproduced.
  auto rng = test::TestRng(1);
  const bool converters = HasSpanConverters();
  for (const int32_t code : {555, 565, 1555, 4444, 888, 8888}) {
    // 8888 is tested even without the converters; the other formats need them.
    if (code != 8888 && !converters) continue;
    SCOPED_TRACE(code);
    TestBlock src(7, 5);
    src.FillRandom(rng);
    BBIBlock img = AsBlock(src.Bytes());
    DDS s = Surface(code, 6, 4);
    // From image (0, 0) to surface (-2, 1), whole image: columns 2..6 of
    // the image land on surface columns 0..4, rows 0..2 on rows 1..3.
    base.BltToDDS(s, img, -2, 1, 0, 0, 0, 0);
    BBIBlock back = Image(6, 4);
    base.BltToBBIGetDDS(back, s, 0, 0, 0, 0, 0, 0);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        // Surface column 5 and row 0 get nothing from the image. Its rows 3 and 4 would fall on
        // surface rows 4 and 5, below the last one, and are cut off.
        const bool inside = x < 5 && y >= 1;
        const uint32_t want = inside ? src.At(x + 2, y - 1) & KeptBits(code) : 0u;
        ASSERT_EQ(Px(back, x, y), want) << x << "," << y;
      }

    // Reading a rectangle that starts left of the surface lands shifted.
    BBIBlock part = Image(3, 3);
    // Image column 0 would come from surface column -1 and stays 0. Image (1, 0) reads surface (0,
    // 1), which holds source (2, 0); image (2, 2) reads surface (1, 3), which holds source (3, 2).
    base.BltToBBIGetDDS(part, s, 0, 0, 3, 3, -1, 1);
    EXPECT_EQ(Px(part, 0, 0), 0u);
    EXPECT_EQ(Px(part, 1, 0), src.At(2, 0) & KeptBits(code));
    EXPECT_EQ(Px(part, 2, 2), src.At(3, 2) & KeptBits(code));
  }
}

TEST_F(ImageTransfers, OtherFormatsGoThroughTheDeviceContext) {
  BBIBlock img = AsBlock(TestBlock(2, 2, {0x11223344u, 0x00808080u, 0x00FFFFFFu, 0x00000001u}).Bytes());
  DDS s = Surface(8, 4, 4);
  base.BltToDDS(s, img, 1, 1, 0, 0, 0, 0);
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  ASSERT_EQ(s->Lock(mem, pitch), 0);
  // The image starts at (1, 1), so its first pixel, 0x11223344, is byte 1 of row 1 and leaves its
  // low byte 0x44. Rows are stepped by the pitch, which may be larger than the width.
  EXPECT_EQ(mem[pitch + 1], 0x44);  // the blue byte of an 8-bit picture
  EXPECT_EQ(mem[2 * pitch + 2], 0x01);
  EXPECT_EQ(mem[0], 0);
  s->Unlock();
}

TEST_F(ImageTransfers, StretchRefuses4444AndClipsEverywhereElse) {
  // No source pixel is zero, so anything drawn on the refused 4444 surface would show up in the
  // check below.
  TestBlock src(2, 2, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu});
  BBIBlock img = AsBlock(src.Bytes());
  DDS s4444 = Surface(4444, 8, 8);
  base.BltToDDSStretch(s4444, img, 0, 0, 0, 0, 0, 0, 0, 0);
  BBIBlock back = Image(8, 8);
  base.BltToBBIGetDDS(back, s4444, 0, 0, 0, 0, 0, 0);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(Px(back, x, y), 0u);

  DDS s = Surface(8888, 8, 8);
  base.BltToDDSStretch(s, img, 0, 0, 0, 0, 0, 0, 0, 0);  // whole surface
  back = Image(8, 8);
  base.BltToBBIGetDDS(back, s, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Px(back, 0, 0), src.At(0, 0));
  EXPECT_EQ(Px(back, 7, 0), src.At(1, 0));
  EXPECT_EQ(Px(back, 7, 7), src.At(1, 1));
  // Far beyond the surface and the image: only what lies inside is drawn.
  base.BltToDDSStretch(s, img, -50, -3, 1000, 30, -1, 0, 4, 3);
  // Twice 0x40000000 no longer fits a signed 32-bit integer, so scaling this size by the 2-pixel
  // image strains the clipping arithmetic. These last stretches have no expectations: they only
  // have to return.
  base.BltToDDSStretch(s, img, 6, 6, 0x40000000, 0x40000000, 0, 0, 0, 0);
  platform::DeviceContext dc;
  dc.SelectObject(platform::CreateBitmap(3, 3));
  base.BltToDIBStretch(&dc, img, -4, -4, 100, 100, 1, 1, 5, 5);
}

TEST_F(ImageTransfers, LevelTablesAndTheFadePath) {
  uint8_t t[256];
  CtwBBIBase::MakeLevelTable(t, 0.5f, 0.5f);
  // 0.5 * 255 is 127.5, which rounds to the even 128. With both ends equal there is no ramp, only
  // a step just above 128.
  for (int n = 0; n < 256; ++n) ASSERT_EQ(t[n], n <= 128 ? 0 : 255) << n;
  CtwBBIBase::MakeLevelTable(t, 0.0f, 1.0f);
  for (int n = 0; n < 256; ++n) ASSERT_EQ(t[n], n) << n;
  CtwBBIBase::MakeLevelTable(t, 0.2f, 0.6f);  // lo 51, hi 153
  EXPECT_EQ(t[51], 0);
  EXPECT_EQ(t[102], 128);  // 51 * 255 / 102 = 127.5, halves to even
  EXPECT_EQ(t[153], 255);
  // The upper end (51) lies below the lower one (204), so the table again steps from 0 to 255
  // right after 204.
  CtwBBIBase::MakeLevelTable(t, 0.8f, 0.2f);  // a step at lo
  EXPECT_EQ(t[204], 0);
  EXPECT_EQ(t[205], 255);

  // The level tables need no converters, so they are checked before the test can skip.
  if (!HasSpanConverters()) GTEST_SKIP() << "no fade converters in the raster library";
  BBIBlock img = AsBlock(TestBlock(2, 1, {0x10203040u, 0x50607080u}).Bytes());
  DDS s = Surface(8888, 3, 1);
  // At strength 0.0 nothing of the image is left: both its pixels take the given colour, alpha
  // included. Surface column 0 lies left of the target and stays 0.
  base.BltToDDSColor(s, img, 1, 0, 0, 0, 0, 0, 0.0f, static_cast<int32_t>(0xFFAABBCCu));
  BBIBlock back = Image(3, 1);
  base.BltToBBIGetDDS(back, s, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Px(back, 0, 0), 0u);
  EXPECT_EQ(Px(back, 1, 0), 0xFFAABBCCu);
  EXPECT_EQ(Px(back, 2, 0), 0xFFAABBCCu);
  // Levels with red cut at one half: only the red byte changes.
  base.BltToDDSEfect(s, img, 0, 0, 0, 0, 0, 0, 1.0f, 0, 1.0f, 0.5f, 0, 0, 0.5f, 1.0f, 1.0f);
  base.BltToBBIGetDDS(back, s, 0, 0, 0, 0, 0, 0);
  // The red bytes 0x20 (32) and 0x60 (96) are both below the step at 128 and become 0. Alpha,
  // green and blue keep their values.
  EXPECT_EQ(Px(back, 0, 0), 0x10003040u);
  EXPECT_EQ(Px(back, 1, 0), 0x50007080u);
}

TEST_F(ImageTransfers, ZBufferValuesOnlyWithSixteenBitSurfaces) {
  // Three pixels of 4 bytes make a row of 12 bytes, or six 16-bit values, starting 24 bytes into
  // the block.
  BBIBlock img = Image(3, 2);  // 6 values per row
  for (int32_t i = 0; i < 12; ++i) {
    // Each value tells its index: number 1 is 0x201, number 7 is 0x807.
    const uint16_t v = static_cast<uint16_t>(0x100 * (i + 1) + i);
    std::memcpy(img.data() + 24 + 2 * i, &v, 2);
  }
  DDS s32 = Surface(8888, 4, 4);
  base.BltToDDSZBuffer(s32, img, 0, 0, 0, 0, 0, 0);
  BBIBlock back = Image(4, 4);
  base.BltToBBIGetDDS(back, s32, 0, 0, 0, 0, 0, 0);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(Px(back, x, y), 0u);

  DDS z = Surface(565, 2, 2);
  base.BltToDDSZBuffer(z, img, -1, 0, 0, 0, 0, 0);  // values 1..2 of each row to column 0..1
  BBIBlock got = Image(2, 2);
  base.BltToBBIGetDDSZBuffer(got, z, 0, 0, 0, 0, 0, 0);
  auto value = [](const BBIBlock& b, int row, int i) {
    uint16_t v;
    std::memcpy(&v, b.data() + 24 + row * 8 + 2 * i, 2);
    return v;
  };
  // Moving the image one value to the left drops the first of each row, so row 0 starts with value
  // 1 and row 1 with value 7 (6 + 1).
  EXPECT_EQ(value(got, 0, 0), 0x201);
  EXPECT_EQ(value(got, 0, 1), 0x302);
  EXPECT_EQ(value(got, 1, 0), 0x807);
  // The image row has room for four values but the surface is only two wide, so the third stays 0.
  EXPECT_EQ(value(got, 0, 2), 0);
}

TEST_F(ImageTransfers, DeviceContextCopiesClipToTheImage) {
  TestBlock src(4, 20);
  auto rng = test::TestRng(2);
  src.FillRandom(rng);
  BBIBlock img = AsBlock(src.Bytes());
  platform::DeviceContext dc;
  dc.SelectObject(platform::CreateBitmap(4, 20));
  // Ten rows from row 15 would run to row 24; the image ends at 19, so five rows arrive, at the
  // top of the bitmap.
  base.BltToDIB(&dc, img, 0, 0, 0, 10, 0, 15);  // rows 15..19 only
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 4; ++x)
      ASSERT_EQ(dc.Row(y)[x], y < 5 ? src.At(x, y + 15) : 0u) << x << "," << y;

  // Grabbing a rectangle rewrites the whole image: outside it is zero.
  BBIBlock grab = Image(4, 20);
  // Filled with nines first, so that the zeros outside the rectangle prove they were written.
  base.ChooseColor(grab, 9, 9, 9, 9);
  base.BltToBBIGetDIB(&dc, grab, 1, 1, 2, 2, 0, 0);
  EXPECT_EQ(Px(grab, 1, 1), src.At(0, 15));
  EXPECT_EQ(Px(grab, 2, 2), src.At(1, 16));
  EXPECT_EQ(Px(grab, 0, 0), 0u);
  EXPECT_EQ(Px(grab, 3, 19), 0u);
  // Without a device context the call only has to return.
  base.BltToDIB(nullptr, img, 0, 0, 0, 0, 0, 0);
}

TEST_F(ImageTransfers, LostSurfacesBrokenBlocksAndCompatibleSurfaces) {
  TestBlock src(3, 2, {1, 2, 3, 4, 5, 6});
  BBIBlock img = AsBlock(src.Bytes());
  DDS s;
  // With a width and height of 0 the surface takes the size of the image, 3 x 2.
  EXPECT_EQ(base.CreateCompatibleDDS(s, img, 0, 0, false, false, 0, 0, 0, 0), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(spLibDraw::GetDDSInfo(s).Width, 3);
  BBIBlock back = Image(3, 2);
  base.BltToBBIGetDDS(back, s, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Px(back, 2, 1), 6u);  // the display format keeps 32 bits

  s->SetLost(true);
  // A fresh image, since the one read before already holds 6 at (2, 1); the 0 there shows that a
  // lost surface gives nothing.
  BBIBlock other = Image(3, 2);
  base.BltToBBIGetDDS(other, s, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Px(other, 2, 1), 0u);
  // Usable again, so that the broken header alone accounts for the unchanged block below.
  s->SetLost(false);

  // A header that claims more rows than the block holds: nothing happens.
  BBIBlock broken = img;
  test::PutWord(broken.data(), 6, 200);
  const BBIBlock before = broken;
  base.BltToBBIGetDDS(broken, s, 0, 0, 0, 0, 0, 0);
  base.BltToDDS(s, broken, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(broken, before);
  DDS none;
  base.BltToDDS(none, img, 0, 0, 0, 0, 0, 0);
}

// A loader that hands out a fixed bitmap.
class FixedLoader : public platform::PictureLoader {
 public:
  // Records the path even when it refuses, so a test can tell a refusal from never having been
  // asked.
  platform::GdiBitmapRef LoadPicture(const std::string& path, std::string& error) override {
    seen = path;
    if (bitmap == nullptr) error = "refused";
    return bitmap;
  }
  platform::GdiBitmapRef bitmap;
  std::string seen;
};

TEST_F(ImageTransfers, PictureFilesGiveAlphaZeroAndLeaveTheBoxEmpty) {
  const std::string path = testing::TempDir() + "/tw_picture_fixture.jpg";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The content does not matter, because the loader never opens the file; it only has to exist.
  std::fputs("stands in for a picture", f);
  std::fclose(f);
  FixedLoader loader;
  loader.bitmap = platform::CreateBitmap(3, 2);
  loader.bitmap->pixels = {0xFF102030u, 0x80405060u, 0xFFFFFFFFu, 1, 2, 0xFF000000u};
  platform::SetPictureLoader(&loader);
  // Puts a picture in the box beforehand, so that finding it empty after the read means something.
  EnginePort()->Picture() = platform::CreateBitmap(1, 1);

  BBIBlock img = Image(1, 1);
  const std::u16string name = FromNativePath(path);
  ASSERT_EQ(base.ReadPictureFile(img, name), 0);
  EXPECT_EQ(base.GetWidth(img), 3);
  EXPECT_EQ(base.GetHeight(img), 2);
  for (int32_t i = 0; i < 6; ++i)
    EXPECT_EQ(Px(img, i % 3, i / 3), loader.bitmap->pixels[i] & 0x00FFFFFFu) << i;
  EXPECT_EQ(EnginePort()->Picture(), nullptr);

  // Refused, too large for an image, or missing: the image stays.
  const BBIBlock kept = img;
  loader.bitmap = nullptr;
  EXPECT_EQ(base.ReadPictureFile(img, name), 1);
  loader.bitmap = platform::CreateBitmap(9000, 1);
  EXPECT_EQ(base.ReadPictureFile(img, name), 1);
  // Earlier reads left a path here; cleared, it shows that a missing file fails before the loader
  // is called.
  loader.seen.clear();
  EXPECT_EQ(base.ReadPictureFile(img, FromNativePath("/no/such/picture.jpg")), 1);
  EXPECT_TRUE(loader.seen.empty());
  EXPECT_EQ(img, kept);
  // The loader is a local registered by address, so it is withdrawn before it goes out of scope.
  platform::SetPictureLoader(nullptr);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tw
