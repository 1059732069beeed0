/*
 * Exercises CtwBBIBase on raw blocks: header reads, pixel access, channel fills and block
 * creation. The blocks are built byte by byte, so their headers can lie about where the pixels
 * are. The rule under test is that reads outside the block give zero and writes outside it change
 * nothing. The last two tests cover what CreateBBI itself guarantees about header, alignment and
 * zeroed pixels.
 */
#include "image/CtwBBIBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "support/image_block_fixture.h"

namespace tw {
namespace {

using test::AsBlock;
using test::RawBlock;

// PutWord gets a bare pointer and cannot know the size, so the caller keeps at + 2 within the
// block.
void Put16(BBIBlock& b, size_t at, int32_t v) { test::PutWord(b.data(), at, v); }

TEST(CtwBBIBase, HeaderFieldsAreFoundThroughHeadNotFixedOffsets) {
  // Header moved to byte 8, pixels to byte 40.
  BBIBlock b(40 + 2 * 12, 0);
  Put16(b, 0, 8);
  Put16(b, 2, 40);
  const int32_t words[] = {3, 2, 12, 32, 0, 7, -9};
  for (int i = 0; i < 7; ++i) Put16(b, 8 + 2 * i, words[i]);
  const CtwBBIBase base;
  EXPECT_EQ(base.GetBBIHead(b), 8);
  EXPECT_EQ(base.GetBBIPict(b), 40);
  EXPECT_EQ(base.GetWidth(b), 3);
  EXPECT_EQ(base.GetHeight(b), 2);
  EXPECT_EQ(base.GetXLen(b), 12);
  EXPECT_EQ(base.GetXFormat(b), 32);
  EXPECT_EQ(base.GetDataLen(b), 0);
  EXPECT_EQ(base.GetDataFormat(b), 7);
  EXPECT_EQ(base.GetDataResult(b), -9);
  // GetHead counts from Head: 8 + 2 is byte 10, the height.
  EXPECT_EQ(base.GetHead(b, 2), 2);

  base.dwSetPixel(b, 2, 1, 0x0A0B0C0D);
  // Row 1 starts at 40 + 12 and column 2 is 8 bytes further, so the pixel fills bytes 60 to 63,
  // lowest byte first.
  EXPECT_EQ(b[40 + 12 + 8], 0x0D);
  EXPECT_EQ(b[40 + 12 + 11], 0x0A);
  EXPECT_EQ(base.dwGetPixel(b, 2, 1), 0x0A0B0C0D);
}

TEST(CtwBBIBase, HeaderReadsOutsideTheBlockGiveZero) {
  const CtwBBIBase base;
  const BBIBlock empty;
  EXPECT_EQ(base.GetBBIHandle(empty), nullptr);
  EXPECT_EQ(base.GetBBIHead(empty), 0);
  EXPECT_EQ(base.GetBBIPict(empty), 0);
  EXPECT_EQ(base.GetWidth(empty), 0);

  const BBIBlock far = AsBlock(RawBlock(28, 100, 24, 1, 1, 4));
  EXPECT_EQ(base.GetBBIHead(far), 100);
  EXPECT_EQ(base.GetWidth(far), 0);
  EXPECT_EQ(base.GetHead(far, -100), 100);  // byte 0 again
  // Head is 100 here, so adding it to INT_MAX would overflow 32 bits; the read has to give 0 and
  // not wrap to some offset inside the block.
  EXPECT_EQ(base.GetHead(far, INT_MAX), 0);
  EXPECT_EQ(base.GetHead(far, INT_MIN), 0);

  BBIBlock odd(3, 0xFF);
  EXPECT_EQ(base.GetBBIHead(odd), -1);
  EXPECT_EQ(base.GetBBIPict(odd), 0);  // byte 2 only: no whole word
}

struct BrokenCase {
  const char* what;
  BBIBlock block;
  int32_t x, y;
};

// Headers that claim pixels the block does not hold: every access is
// ignored (AddressSanitizer catches a stray read or write).
TEST(CtwBBIBase, PixelsTheBlockDoesNotHoldAreOutside) {
  // x and y name a pixel that the header claims and the bytes do not hold. With width 5 and a row
  // of 4 bytes, pixel (4, 0) would sit at 24 + 16 = 40 in a block of 28; with a row length of -32,
  // row 1 would start at -8.
  const BrokenCase cases[] = {
      {"pixels start past the end", AsBlock(RawBlock(28, 4, 30000, 1, 1, 4)), 0, 0},
      {"negative pixel offset", AsBlock(RawBlock(28, 4, -24, 1, 1, 4)), 0, 0},
      {"row longer than the block", AsBlock(RawBlock(28, 4, 24, 1, 2, 32000)), 0, 1},
      {"width larger than the row", AsBlock(RawBlock(28, 4, 24, 5, 1, 4)), 4, 0},
      {"last pixel cut short", AsBlock(RawBlock(26, 4, 24, 1, 1, 4)), 0, 0},
      {"row before the block", AsBlock(RawBlock(40, 4, 24, 1, 2, -32)), 0, 1},
  };
  const CtwBBIBase base;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BBIBlock b = c.block;
    base.dwSetPixel(b, c.x, c.y, -1);
    base.SetPixel(b, c.x, c.y, 1, 2, 3, 4);
    EXPECT_EQ(b, c.block);
    EXPECT_EQ(base.dwGetPixel(b, c.x, c.y), 0);
    uint8_t r = 9, g = 9, bl = 9, a = 9;
    base.GetPixel(b, c.x, c.y, r, g, bl, a);
    // Four times 9: GetPixel leaves its outputs alone when the pixel is outside, whereas
    // dwGetPixel returns 0.
    EXPECT_EQ(r + g + bl + a, 36);
  }
}

TEST(CtwBBIBase, ChooseColorLeavesABlockWithABrokenHeaderAlone) {
  const BBIBlock broken[] = {
      AsBlock(RawBlock(28, 4, 24, 2, 2, 8)),       // claims 16 pixel bytes, holds 4
      AsBlock(RawBlock(28, 4, 24000, 1, 1, 4)),    // pixels past the end
      AsBlock(RawBlock(28, 30, 24, 1, 1, 4)),      // header past the end
      BBIBlock(3, 0),
      BBIBlock(),
  };
  const CtwBBIBase base;
  for (const auto& block : broken) {
    BBIBlock b = block;
    // Called with four, three and one channel, since the channels given may select different fills
    // and each must check the header.
    base.ChooseColor(b, 1, 2, 3, 4);
    base.ChooseColor(b, 1, 2, 3);
    base.ChooseColor(b, 1);
    EXPECT_EQ(b, block);
  }
}

TEST(CtwBBIBase, CreateBBIWritesTheWholeHeader) {
  const CtwBBIBase base;
  // Old contents of another size, which creation must replace completely.
  BBIBlock b(7, 0xEE);
  EXPECT_EQ(base.CreateBBI(b, 2, 3, 1), 0);
  // The width word stays 2 while the row length counts the extra column: (2 + 1) x 4 = 12, and
  // three such rows give the 36 pixel bytes.
  const uint8_t header[24] = {4, 0, 24, 0, 2, 0, 3, 0, 12, 0, 32, 0,
                              4, 0, 0,  0, 0, 0, '3', '2', 'b', 'i', 't', 's'};
  ASSERT_EQ(b.size(), 24u + 36u);
  EXPECT_EQ(0, std::memcmp(b.data(), header, 24));
  for (size_t i = 24; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << i;
}

TEST(CtwBBIBase, PixelRowsStartOnALineAndNewBlocksAreZero) {
  const CtwBBIBase base;
  BBIBlock b;
  // Small blocks, mapped ones, one made again over a written one.
  for (const auto& [w, h] : {std::pair{1, 1}, {3, 5}, {1024, 1024}, {4096, 2100}, {5, 7}, {4096, 2100}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    // Dirties the pixels of the previous round, so memory that is reused without clearing fails
    // the zero count below.
    if (!b.empty()) std::memset(b.data() + kBBIPictOffset, 0x5A, b.size() - kBBIPictOffset);
    base.CreateBBI(b, w, h, 0);
    ASSERT_EQ(b.size(), size_t{24} + size_t{4} * w * h);
    // It is the first row that is aligned, not the block: with the rows at byte 24, the block
    // itself starts 40 bytes past a multiple of 64.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data() + kBBIPictOffset) % 64, 0u);
    EXPECT_EQ(std::count(b.begin() + kBBIPictOffset, b.end(), 0), std::ssize(b) - kBBIPictOffset);
  }
}

}  // namespace
}  // namespace tw
