/*
 * Checks the image block held by CtwBBI byte for byte: a 24-byte header of 16-bit words and a text
 * tag, then rows of 32-bit pixels. The tests build an image through CreateBBI, SetBBI or
 * CreateBBICopy, change pixels, and then compare both the raw bytes from GetBBI and the values the
 * accessors return. Small helpers read words and pixels out of a raw block or turn an image into a
 * grid. The tests share no state, since they construct their own images.
 */
#include "image/CtwBBI.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <vector>

namespace tw {
namespace {

// Reads a header word at a byte offset. Going through int16_t makes the result signed, so a stored
// 0x8000 comes back as -32768.
int32_t Word(const BBIBlock& b, size_t at) {
  int16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// Takes a byte offset into the whole block, so callers add the 24 header bytes themselves. memcpy
// avoids an unaligned read.
uint32_t PixelAt(const BBIBlock& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

BBIBlock Bytes(const CtwBBI& img) {
  BBIBlock b;
  img.GetBBI(b);
  return b;
}

// Fills the image with distinct packed values from a grid, row by row.
void Paint(CtwBBI& img, const std::vector<std::vector<uint32_t>>& grid) {
  for (size_t y = 0; y < grid.size(); ++y)
    for (size_t x = 0; x < grid[y].size(); ++x)
      img.dwSetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y),
                     static_cast<int32_t>(grid[y][x]));
}

// Needs dimensions that are not negative: they become vector sizes, where a negative value would
// turn huge. Extra columns are left out because Width() does not count them.
std::vector<std::vector<uint32_t>> Grid(const CtwBBI& img) {
  std::vector<std::vector<uint32_t>> g(img.Height(), std::vector<uint32_t>(img.Width()));
  for (int32_t y = 0; y < img.Height(); ++y)
    for (int32_t x = 0; x < img.Width(); ++x)
      g[y][x] = static_cast<uint32_t>(img.dwGetPixel(x, y));
  return g;
}

TEST(CtwBBI, NewImageIsOneTransparentBlackPixel) {
  const CtwBBI img;
  // Low byte first: 4, pixel offset 24, width 1, height 1, row length 4 bytes, 32 bits, extra
  // bytes 0, two zero words, the tag at offset 18, and one zero pixel at offset 24.
  const BBIBlock expected = {4, 0, 24, 0, 1,   0,   1,   0,   4,   0,   32,  0,  0,  0,
                             0, 0, 0,  0, '3', '2', 'b', 'i', 't', 's', 0,   0,  0,  0};
  EXPECT_EQ(Bytes(img), expected);
  EXPECT_EQ(img.dwGetPixel(0, 0), 0);
  EXPECT_EQ(img.Width(), 1);
  EXPECT_EQ(img.GetWidth(), 1);
  EXPECT_EQ(img.Height(), 1);
  EXPECT_EQ(img.GetHeight(), 1);
  EXPECT_EQ(img.GetBBIPict(), 24);
  ASSERT_NE(img.GetBBIHandle(), nullptr);
  EXPECT_EQ(0, std::memcmp(img.GetBBIHandle(), expected.data(), expected.size()));
}

// The inputs of CreateBBI (w, h, data), then the expected width, height, row length in bytes,
// extra bytes per row and total block size.
struct SizeCase {
  int32_t w, h, data;
  int32_t ew, eh, exlen, edatalen;
  size_t bytes;
};

TEST(CtwBBI, CreateBBISizesAndHeaders) {
  // Width and height below 1 become 1, and negative extra columns become 0. A row takes 4 * (w +
  // data) bytes and must fit a signed 16-bit word: 8191 columns give 32764, while 8192 give 32768
  // and are refused. The width 65538 would pass for 2 if it were cut to 16 bits before the check.
  const SizeCase cases[] = {
      {0, -5, -1, 1, 1, 4, 0, 28},
      {INT_MIN, INT_MIN, INT_MIN, 1, 1, 4, 0, 28},
      {8191, 1, 0, 8191, 1, 32764, 0, 24 + 32764},
      {10, 10, 2, 10, 10, 48, 8, 24 + 480},
      {8190, 2, 1, 8190, 2, 32764, 4, 24 + 2 * 32764},
      {1, 32767, 0, 1, 32767, 4, 0, 24 + 4 * 32767},
      {3, 7, 0, 3, 7, 12, 0, 24 + 84},
      // Sizes the header cannot describe are refused: the 1 x 1 block.
      {8192, 1, 0, 1, 1, 4, 0, 28},
      {8000, 1, 192, 1, 1, 4, 0, 28},
      {1, 32768, 0, 1, 1, 4, 0, 28},
      {1, 40000, 0, 1, 1, 4, 0, 28},
      {INT_MAX, INT_MAX, INT_MAX, 1, 1, 4, 0, 28},
      {65536 + 2, 2, 0, 1, 1, 4, 0, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " + " << c.data);
    CtwBBI img;
    // The 5 x 5 block has 124 bytes, a size no case produces, so the call under test must replace
    // it. The coloured pixel shows whether old contents survive.
    ASSERT_EQ(img.CreateBBI(5, 5, 0), 0);
    img.dwSetPixel(0, 0, 0x11223344);
    EXPECT_EQ(img.CreateBBI(c.w, c.h, c.data), 0);
    const BBIBlock b = Bytes(img);
    ASSERT_EQ(b.size(), c.bytes);
    EXPECT_EQ(img.Width(), c.ew);
    EXPECT_EQ(img.Height(), c.eh);
    EXPECT_EQ(Word(b, 0), 4);
    EXPECT_EQ(Word(b, 2), 24);
    EXPECT_EQ(Word(b, 8), c.exlen);
    EXPECT_EQ(Word(b, 10), 32);
    EXPECT_EQ(Word(b, 12), c.edatalen);
    EXPECT_EQ(Word(b, 14), 0);
    EXPECT_EQ(Word(b, 16), 0);
    EXPECT_EQ(0, std::memcmp(b.data() + 18, "32bits", 6));
    EXPECT_EQ(img.dwGetPixel(0, 0), 0);  // a new block is zeroed
  }
}

TEST(CtwBBI, CreateBBIOfTheSameByteSizeKeepsThePixels) {
  CtwBBI img;
  ASSERT_EQ(img.CreateBBI(10, 20, 0), 0);
  // Pixel number i in storage order gets the value i + 1, so a value read later tells which stored
  // pixel it came from.
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 10; ++x) img.dwSetPixel(x, y, y * 10 + x + 1);
  const BBIBlock before = Bytes(img);

  // Both shapes need 800 pixel bytes, so the call returns 1 and rewrites only the header; the
  // pixels are not rearranged.
  EXPECT_EQ(img.CreateBBI(20, 10, 0), 1);
  const BBIBlock after = Bytes(img);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(0, std::memcmp(after.data() + 24, before.data() + 24, 800));
  EXPECT_EQ(img.Width(), 20);
  EXPECT_EQ(img.Height(), 10);
  EXPECT_EQ(Word(after, 8), 80);
  EXPECT_EQ(img.dwGetPixel(19, 0), 20);  // row 1's first pixel, now at the end of row 0
  EXPECT_EQ(img.dwGetPixel(0, 1), 21);

  // Same bytes with extra columns: 5 + 5 columns x 20 rows.
  EXPECT_EQ(img.CreateBBI(5, 20, 5), 1);
  EXPECT_EQ(Word(Bytes(img), 12), 20);
  // The row is again 10 pixels long, 5 visible and 5 extra, so row 1 starts at stored pixel 10,
  // whose value is 11.
  EXPECT_EQ(img.dwGetPixel(0, 1), 11);

  // Another size starts from zero bytes.
  EXPECT_EQ(img.CreateBBI(10, 21, 0), 0);
  EXPECT_EQ(img.dwGetPixel(0, 0), 0);
  EXPECT_EQ(img.dwGetPixel(9, 19), 0);
}

TEST(CtwBBI, CreateBBIOfOneByOneOnAOneByOneBlockKeepsItsPixel) {
  CtwBBI img;
  img.dwSetPixel(0, 0, 0x7F010203);
  // The arguments are clamped to 1 x 1 before sizes are compared, so this counts as the same 28
  // bytes and keeps the pixel.
  EXPECT_EQ(img.CreateBBI(0, -5, -1), 1);
  EXPECT_EQ(img.dwGetPixel(0, 0), 0x7F010203);
  // A refused size is the fresh, zeroed 1 x 1 block.
  EXPECT_EQ(img.CreateBBI(9000, 1, 0), 0);
  EXPECT_EQ(img.dwGetPixel(0, 0), 0);
}

struct ChannelCase {
  int32_t r, g, b, a;
  uint32_t packed;
};

TEST(CtwBBI, SetPixelClampsEachChannel) {
  // Packed values are alpha, red, green, blue from the high byte down. In the last case INT_MIN
  // and -1 clamp to 0, and INT_MAX and 256 to 255, giving 0x0000FFFF.
  const ChannelCase cases[] = {
      {300, 128, -4, 255, 0xFFFF8000},
      {0, 0, 0, 0, 0x00000000},
      {255, 255, 255, 255, 0xFFFFFFFF},
      {1, 2, 3, 4, 0x04010203},
      {INT_MIN, INT_MAX, 256, -1, 0x0000FFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b << "," << c.a);
    CtwBBI img;
    img.CreateBBI(2, 2, 0);
    img.SetPixel(1, 1, c.r, c.g, c.b, c.a);
    const BBIBlock b = Bytes(img);
    // Pixel (1, 1) of a 2-wide image: 24 header bytes, one row of 8, one pixel of 4.
    EXPECT_EQ(PixelAt(b, 24 + 8 + 4), c.packed);
    EXPECT_EQ(static_cast<uint32_t>(img.dwGetPixel(1, 1)), c.packed);
    uint8_t r = 0, g = 0, bl = 0, a = 0;
    img.GetPixel(1, 1, r, g, bl, a);
    EXPECT_EQ(r, (c.packed >> 16) & 0xFF);
    EXPECT_EQ(g, (c.packed >> 8) & 0xFF);
    EXPECT_EQ(bl, c.packed & 0xFF);
    EXPECT_EQ(a, c.packed >> 24);
  }
}

TEST(CtwBBI, PixelsAreStoredBlueGreenRedAlphaAtTheirRow) {
  CtwBBI img;
  img.CreateBBI(3, 2, 1);  // 16 bytes per row
  img.SetPixel(2, 1, 0x30, 0x20, 0x10, 0x40);
  const BBIBlock b = Bytes(img);
  // The header, one full row including its extra column, then two pixels.
  const size_t at = 24 + 16 + 8;
  EXPECT_EQ(b[at], 0x10);
  EXPECT_EQ(b[at + 1], 0x20);
  EXPECT_EQ(b[at + 2], 0x30);
  EXPECT_EQ(b[at + 3], 0x40);
  img.dwSetPixel(0, 1, static_cast<int32_t>(0xC0A0B0D0u));
  EXPECT_EQ(PixelAt(Bytes(img), 24 + 16), 0xC0A0B0D0u);
  EXPECT_EQ(img.dwGetPixel(0, 1), static_cast<int32_t>(0xC0A0B0D0u));
}

TEST(CtwBBI, PixelAccessOutsideTheImageIsIgnored) {
  CtwBBI img;
  img.CreateBBI(3, 2, 1);  // one extra column per row
  Paint(img, {{1, 2, 3}, {4, 5, 6}});
  const BBIBlock before = Bytes(img);
  // Several points would still land inside the block if only the byte offset were checked. Column
  // 3 is the extra column, and (2, -1) works out to 24 - 16 + 8 = 16, which is in the header.
  const struct {
    int32_t x, y;
  } points[] = {{-1, 0}, {3, 0}, {0, 2}, {0, -1}, {3, 1}, {-1, 1},
                {INT_MIN, INT_MIN}, {INT_MAX, 0}, {0, INT_MAX}, {2, -1}};
  for (const auto& p : points) {
    SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ")");
    EXPECT_EQ(img.dwGetPixel(p.x, p.y), 0);
    img.dwSetPixel(p.x, p.y, -1);
    img.SetPixel(p.x, p.y, 9, 9, 9, 9);
    EXPECT_EQ(Bytes(img), before);
    // The 7s are markers: GetPixel must leave its outputs untouched for a point outside, not set
    // them to zero.
    uint8_t r = 7, g = 7, b = 7, a = 7;
    img.GetPixel(p.x, p.y, r, g, b, a);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(g, 7);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(a, 7);
  }
}

TEST(CtwBBI, HeaderWordsAreSigned) {
  CtwBBI img;
  BBIBlock b = Bytes(img);
  const uint16_t height = 40000;  // reads as -25536
  std::memcpy(b.data() + 6, &height, 2);
  const uint16_t width = 0x8000;
  std::memcpy(b.data() + 4, &width, 2);
  img.SetBBI(b);
  EXPECT_EQ(img.Height(), -25536);
  EXPECT_EQ(img.GetHeight(), -25536);
  EXPECT_EQ(img.Width(), -32768);
  // With negative dimensions no coordinate is inside, so the write must be dropped and the block
  // stay as it was set.
  img.dwSetPixel(0, 0, -1);
  EXPECT_EQ(img.dwGetPixel(0, 0), 0);
  EXPECT_EQ(Bytes(img), b);
}

TEST(CtwBBI, BlocksAreCopiedNeverShared) {
  CtwBBI src;
  src.CreateBBI(2, 1, 0);
  Paint(src, {{0xAA, 0xBB}});

  BBIBlock out;
  src.GetBBI(out);
  // Offset 24 is the blue byte of the first pixel, so a shared buffer would turn the source's 0xAA
  // into 0x55.
  out[24] = 0x55;
  EXPECT_EQ(src.dwGetPixel(0, 0), 0xAA);

  CtwBBI copy;
  copy.CreateBBICopy(src);
  EXPECT_EQ(Bytes(copy), Bytes(src));
  EXPECT_NE(copy.GetBBIHandle(), src.GetBBIHandle());
  src.dwSetPixel(1, 0, 0xCC);
  EXPECT_EQ(copy.dwGetPixel(1, 0), 0xBB);
  // Copying an image onto itself must not empty it first.
  copy.CreateBBICopy(copy);
  EXPECT_EQ(copy.Width(), 2);

  CtwBBI set;
  set.SetBBI(out);
  out[24] = 0x66;
  EXPECT_EQ(set.dwGetPixel(0, 0), 0x55);
  EXPECT_EQ(set.Width(), 2);
}

TEST(CtwBBI, SetBBITakesAnyBytesAsTheyAre) {
  CtwBBI img;
  // Too short to hold even the header, so pixel reads must give 0 and a fill must change nothing.
  const BBIBlock junk = {1, 2, 3};
  img.SetBBI(junk);
  EXPECT_EQ(Bytes(img), junk);
  EXPECT_EQ(img.dwGetPixel(0, 0), 0);
  img.ChooseColor(1, 2, 3, 4);
  EXPECT_EQ(Bytes(img), junk);

  img.SetBBI({});
  EXPECT_EQ(img.GetBBIHandle(), nullptr);
  EXPECT_EQ(img.Width(), 0);
  // An empty block has a different size from the 28 bytes needed, so even 1 x 1 allocates afresh
  // and returns 0.
  EXPECT_EQ(img.CreateBBI(1, 1, 0), 0);
  EXPECT_NE(img.GetBBIHandle(), nullptr);
  EXPECT_EQ(Bytes(img).size(), 28u);
}

using Opt = std::optional<int32_t>;

// An empty optional means that channel keeps its value in every pixel.
struct FillCase {
  const char* what;
  Opt r, g, b, a;
  std::vector<std::vector<uint32_t>> expected;
};

TEST(CtwBBI, ChooseColorFillsTheGivenChannels) {
  // All sixteen bytes differ, so a channel that is swapped or taken from the wrong pixel shows up
  // in the result.
  const std::vector<std::vector<uint32_t>> start = {{0x11223344, 0x55667788},
                                                    {0x99AABBCC, 0x00DDEEFF}};
  const FillCase cases[] = {
      {"all four", 0x10, 0x20, 0x30, 0x40, {{0x40102030, 0x40102030}, {0x40102030, 0x40102030}}},
      {"clamped", 300, -5, 128, 255, {{0xFFFF0080, 0xFFFF0080}, {0xFFFF0080, 0xFFFF0080}}},
      {"alpha omitted", 1, 2, 3, {}, {{0x11010203, 0x55010203}, {0x99010203, 0x00010203}}},
      {"red omitted", {}, 2, 3, 4, {{0x04220203, 0x04660203}, {0x04AA0203, 0x04DD0203}}},
      {"green and alpha omitted", 1, {}, 3, {},
       {{0x11013303, 0x55017703}, {0x9901BB03, 0x0001EE03}}},
      {"only blue given", {}, {}, 0xFE, {}, {{0x112233FE, 0x556677FE}, {0x99AABBFE, 0x00DDEEFE}}},
      {"all omitted", {}, {}, {}, {}, start},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CtwBBI img;
    img.CreateBBI(2, 2, 1);
    Paint(img, start);
    img.ChooseColor(c.r, c.g, c.b, c.a);
    EXPECT_EQ(Grid(img), c.expected);
    // The extra column of each row is not part of the image.
    const BBIBlock b = Bytes(img);
    // Rows are 12 bytes long, and the extra column sits 8 bytes into each. It starts at zero and
    // Paint does not touch it, so a nonzero value means the fill ran past the width.
    EXPECT_EQ(PixelAt(b, 24 + 8), 0u);
    EXPECT_EQ(PixelAt(b, 24 + 12 + 8), 0u);
  }
}

TEST(CtwBBI, ChooseColorWithTrailingChannelsOmitted) {
  CtwBBI img;
  img.CreateBBI(1, 1, 0);
  img.dwSetPixel(0, 0, 0x7F445566);
  // Only red is given, so 0x44 becomes 0xAB and the other three bytes stay. The call without
  // arguments then changes nothing.
  img.ChooseColor(0xAB);
  EXPECT_EQ(img.dwGetPixel(0, 0), 0x7FAB5566);
  img.ChooseColor();
  EXPECT_EQ(img.dwGetPixel(0, 0), 0x7FAB5566);
}

}  // namespace
}  // namespace tw
