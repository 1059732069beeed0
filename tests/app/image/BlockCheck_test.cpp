/*
 * Checks BlockFits, which decides from a block's own header words whether the pixels they describe
 * lie inside the block and clear of the header. Two tables of hand-made blocks pin down the
 * accepted and the refused edges. The last test then draws random headers and passes the accepted
 * ones to the operations library, so a block that is accepted too freely shows up as a stray
 * access or a changed byte.
 */
#include "image/BlockCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "support/block_fixture.h"
#include "support/test_seed.h"
#include "util/tolvo_binding.h"

namespace tw {
namespace {

using test::RawBlock;
using test::TestBlock;

// Sign-extends a 16-bit word, so a stored -4 compares equal to the int32_t it was made from. There
// is no bounds check: at + 2 must not exceed the size.
int32_t Word(const std::vector<uint8_t>& b, size_t at) {
  int16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

struct Case {
  const char* what;
  std::vector<uint8_t> block;
};

// The last row needs only its pixels, not its extra columns.
std::vector<uint8_t> LastRowWithoutExtra(size_t cut) {
  // 24 header bytes, one full row of 12 (two pixels and one extra column), then only the 8 pixel
  // bytes of the last row: 44 bytes. Any cut above 0 takes away part of the last pixel.
  return RawBlock(24 + 12 + 8 - cut, 4, 24, 2, 2, 12);
}

TEST(BlockFits, WellFormedBlocksFit) {
  // The widest rows follow from the row length being a signed word: 8191 x 4 = 32764 still fits
  // below 32767. Extra columns count towards it, hence 8000 + 191.
  const Case cases[] = {
      {"1 x 1", TestBlock(1, 1).Bytes()},
      {"extra columns and a gap before the rows", TestBlock(3, 2, 2, 3).Bytes()},
      {"no columns", TestBlock(0, 5).Bytes()},
      {"no rows", TestBlock(4, 0).Bytes()},
      {"no columns, only extra ones", TestBlock(0, 2, 3).Bytes()},
      {"8191 columns", TestBlock(8191, 1).Bytes()},
      {"8191 columns counting the extra ones", TestBlock(8000, 2, 191).Bytes()},
      {"32767 rows", TestBlock(1, 32767).Bytes()},
      {"header moved to byte 8", RawBlock(40 + 24, 8, 40, 3, 2, 12)},
      {"last row without its extra columns", LastRowWithoutExtra(0)},
      {"rows before the header", RawBlock(64, 40, 4, 2, 2, 8)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(BlockFits(c.block)) << c.what;
  }
}

TEST(BlockFits, BadHeadersDoNotFit) {
  // Mostly one fault per block. For the rows around the header, the two rows take bytes 4 to 7 and
  // 44 to 47 and miss the header at 24, yet the block is refused because the pixel area as a whole
  // spans it.
  const Case cases[] = {
      {"empty", {}},
      {"shorter than Head and Pict", {4, 0, 24}},
      {"negative Head", RawBlock(28, -4, 24, 1, 1, 4)},
      {"Head not a multiple of 4", RawBlock(30, 6, 24, 1, 1, 4)},
      {"Head past the end", RawBlock(28, 28, 24, 1, 1, 4)},
      {"bytes per row cut off", RawBlock(28, 24, 24, 0, 0, 0)},
      {"negative Pict", RawBlock(28, 4, -24, 1, 1, 4)},
      {"Pict not a multiple of 4", RawBlock(30, 4, 26, 1, 1, 4)},
      {"Pict past the end", RawBlock(28, 4, 30000, 1, 1, 4)},
      {"negative width", RawBlock(28, 4, 24, -1, 1, 4)},
      {"negative height", RawBlock(28, 4, 24, 1, -1, 4)},
      {"negative row length", RawBlock(28, 4, 24, 0, 1, -4)},
      {"row shorter than the width", RawBlock(32, 4, 24, 2, 1, 4)},
      {"row length not a multiple of 4", RawBlock(40, 4, 24, 1, 2, 6)},
      {"last pixel cut short", RawBlock(27, 4, 24, 1, 1, 4)},
      {"one row too many", RawBlock(24 + 8, 4, 24, 1, 3, 4)},
      {"last row cut by one byte", LastRowWithoutExtra(1)},
      {"rows far past the end", RawBlock(28, 4, 24, 1, 2, 32000)},
      {"pixels over Head and Pict", RawBlock(28, 4, 0, 1, 1, 4)},
      {"pixels over the size words", RawBlock(28, 4, 8, 1, 1, 4)},
      {"rows around the header", RawBlock(64, 24, 4, 1, 2, 40)},
      // Sizes past the limits wrap to negative words.
      {"8192 columns", RawBlock(24 + 8192 * 4, 4, 24, 8192, 1, 8192 * 4)},
      {"32768 rows", RawBlock(24 + 32768 * 4, 4, 24, 1, 32768, 4)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(BlockFits(c.block)) << c.what;
  }
}

// Random small headers: whatever fits, the library can clear and mirror
// in a buffer of exactly the block's size (AddressSanitizer reports any
// access past it), and only the described pixels change.
TEST(BlockFits, WhatFitsTheLibraryStaysInside) {
  std::mt19937 rng = test::TestRng(1);
  int fitting = 0;
  for (int i = 0; i < 3000; ++i) {
    const auto pick = [&rng](int32_t lo, int32_t hi) {
      // Both ends are included, so pick(1, 7) * 4 gives 4 to 28.
      return lo + static_cast<int32_t>(rng() % static_cast<uint32_t>(hi - lo + 1));
    };
    int32_t head = pick(1, 7) * 4 + (rng() % 8 == 0 ? 2 : 0);
    if (rng() % 10 == 0) head = -head;
    const int32_t pict = pick(-1, 12) * 4 + (rng() % 8 == 0 ? 2 : 0);
    const int32_t w = pick(-1, 5), h = pick(-1, 4);
    const int32_t xlen = pick(-1, 8) * 4 + (rng() % 8 == 0 ? 1 : 0);
    const auto size = static_cast<size_t>(pick(0, 96));
    const std::vector<uint8_t> block = RawBlock(size, head, pict, w, h, xlen);
    // Must come before the reads of Word below, since a size of 0 to 3 does not hold both words.
    if (!BlockFits(block)) continue;
    ++fitting;
    SCOPED_TRACE(testing::Message() << "head=" << head << " pict=" << pict << " w=" << w
                                    << " h=" << h << " xlen=" << xlen << " size=" << size);
    // The words as written: Head may overlap Head and Pict.
    ASSERT_EQ(Word(block, 0), head);
    ASSERT_EQ(Word(block, 2), pict);
    // A heap buffer of exactly the block's size.
    auto copy = std::make_unique<uint8_t[]>(size);
    std::copy(block.begin(), block.end(), copy.get());
    const int32_t status = Tolvo().BBIClear(copy.get(), 1, 2, 3, 4);
    // A block with no columns or no rows may fit, but clearing it reports 1 because there is
    // nothing to fill.
    EXPECT_EQ(status, w > 0 && h > 0 ? 0 : 1);
    Tolvo().BBIMirror(copy.get());
    // Only pixel bytes of described rows differ from the original.
    std::vector<bool> pixel(size, false);
    // With pict 24, xlen 12 and w 2, row 1 marks bytes 36 to 43. Bytes 32 to 35, the extra column
    // of row 0, stay unmarked, so a write there fails the comparison.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t k = 0; k < 4 * w; ++k) pixel[static_cast<size_t>(pict + y * xlen + k)] = true;
    for (size_t k = 0; k < size; ++k)
      if (!pixel[k]) {
        ASSERT_EQ(copy[k], block[k]) << "byte " << k;
      }
  }
  // Keeps the test from passing emptily if BlockFits refused nearly everything.
  EXPECT_GT(fitting, 100);
}

}  // namespace
}  // namespace tw
