// Bitmap files: the layout written at each depth, round trips, the header
// forms and orientations read, and bad files refused with the image left
// as it was. Files are built by the tests themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "image/CtwBBI.h"
#include "image/CtwBBIBase.h"
#include "platform/dialogs.h"
#include "util/fs_path.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// Puts the value together byte by byte, so it does not depend on the host's byte order or on
// alignment. The widening to uint32_t comes before the shift because a byte of 128 or more shifted
// by 24 would not fit an int. All four bytes must exist.
uint32_t Le32(const std::vector<uint8_t>& f, size_t at) {
  return uint32_t{f[at]} | uint32_t{f[at + 1]} << 8 | uint32_t{f[at + 2]} << 16 | uint32_t{f[at + 3]} << 24;
}
// Keeps only the low 16 bits. Like Put32 it overwrites in place and never grows the file.
void Put16(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  f[at] = static_cast<uint8_t>(v);
  f[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A bitmap file laid out by hand: header of `info` bytes, palette, a gap,
// then the rows as given (already padded), in file order.
std::vector<uint8_t> BitmapFile(int32_t width, int32_t height, int32_t bits, uint32_t info,
                                const std::vector<uint32_t>& palette,
                                const std::vector<uint8_t>& rows, uint32_t compression = 0,
                                size_t gap = 0, uint32_t colors_used = 0) {
  // Zero-filled, so fields not set below read as 0. info must be at least 40, because the fields
  // up to byte 49 are written whatever its value.
  std::vector<uint8_t> f(14 + info + 4 * palette.size() + gap, 0);
  // Taken before the rows are appended, so it is the offset of the first row: 54 for a 40-byte
  // header without palette or gap.
  const uint32_t off = static_cast<uint32_t>(f.size());
  f.insert(f.end(), rows.begin(), rows.end());
  // 19778 is 0x4D42, stored low byte first as the letters B and M.
  Put16(f, 0, 19778);
  Put32(f, 2, static_cast<uint32_t>(f.size()));
  Put32(f, 10, off);
  Put32(f, 14, info);
  // A negative size keeps its two's complement bits through the cast, which is how the tests ask
  // for top-down rows.
  Put32(f, 18, static_cast<uint32_t>(width));
  Put32(f, 22, static_cast<uint32_t>(height));
  Put16(f, 26, 1);
  Put16(f, 28, static_cast<uint32_t>(bits));
  Put32(f, 30, compression);
  Put32(f, 46, colors_used);
  for (size_t i = 0; i < palette.size(); ++i) Put32(f, 14 + info + 4 * i, palette[i]);
  return f;
}

// The factor grows by 1 per column and 7 per row, so neighbouring pixels differ in value and a
// swapped row or column shows. Pixel (0, 0) is 0x10203040 ^ 0x9E3779B9 = 0x8E1749F9. The
// arithmetic is unsigned so that it may wrap.
CtwBBI Picture(int32_t w, int32_t h, int32_t extra = 0) {
  CtwBBI im;
  im.CreateBBI(w, h, extra);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      im.dwSetPixel(x, y, static_cast<int32_t>(0x10203040u * static_cast<uint32_t>(1 + x + 7 * y) ^ 0x9E3779B9u));
  return im;
}

// Takes the header along with the pixels, so comparing two results also notices a changed size.
BBIBlock Block(const CtwBBI& im) {
  BBIBlock b;
  im.GetBBI(b);
  return b;
}

// Unsigned, so that shifts bring in zeros and comparisons with literals such as 0xAABBCCDDu need
// no cast.
uint32_t Px(const CtwBBI& im, int32_t x, int32_t y) { return static_cast<uint32_t>(im.dwGetPixel(x, y)); }

// Reads file bytes into a fresh image; the status.
int32_t Read(CtwBBI& im, const std::vector<uint8_t>& file) {
  CtwBBIBase base;
  // Starts from the image's present block and stores the result back even when the read fails. A
  // refused file that had altered the block would therefore show in im.
  BBIBlock b = Block(im);
  const int32_t r = base.ReadBitmapFile(b, file);
  im.SetBBI(b);
  return r;
}

// Stands in for the real message boxes: it notes the text and buttons and answers Ok at once, so a
// failing save cannot stop the test run. The two lists grow together, one entry per message.
class RecordingDialogs : public platform::Dialogs {
 public:
  platform::MessageAnswer Message(const std::u16string& text, const std::u16string&,
                                  platform::MessageButtons buttons,
                                  platform::MessageKind) override {
    texts.push_back(text);
    this->buttons.push_back(buttons);
    return platform::MessageAnswer::Ok;
  }
  std::vector<std::u16string> texts;
  std::vector<platform::MessageButtons> buttons;
};

class BitmapFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("tw_bitmap_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // Only a pointer to the member is handed over, so TearDown has to withdraw it before the
    // fixture is destroyed.
    platform::SetDialogs(&dialogs_);
  }
  void TearDown() override {
    platform::SetDialogs(nullptr);
    std::error_code ec;
    // The error_code overload does not throw, so a failed clean-up does not fail the test.
    fs::remove_all(dir_, ec);
  }
  std::u16string Name(const std::string& leaf) const { return FromNativePath((dir_ / leaf).string()); }
  // A file that cannot be opened gives an empty vector, so check the save or the size before
  // indexing the result.
  std::vector<uint8_t> Slurp(const std::string& leaf) const {
    std::ifstream in(dir_ / leaf, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir_;
  RecordingDialogs dialogs_;
};

TEST_F(BitmapFiles, HeaderFieldsAtEachDepth) {
  const CtwBBI im = Picture(3, 2);
  struct Case {
    int32_t bits;
    uint32_t off_bits, row;
  };
  // The rows start after 14 + 40 header bytes and the palette: 54 + 256 x 4 = 1078 at 8 bits, 54 +
  // 2 x 4 = 62 at 1 bit. Three pixels take 9 bytes at 24 bits and are padded to 12; at 8 bits and
  // at 1 bit they are padded to 4.
  for (const Case& c : {Case{24, 54, 12}, Case{8, 1078, 4}, Case{1, 62, 4}, Case{32, 54, 12}}) {
    SCOPED_TRACE(c.bits);
    ASSERT_EQ(im.SaveToBitmapFormat(Name("a.bmp"), c.bits, u""), 0);
    const std::vector<uint8_t> f = Slurp("a.bmp");
    ASSERT_EQ(f.size(), c.off_bits + 2 * c.row);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(Le32(f, 2), f.size());
    EXPECT_EQ(Le32(f, 10), c.off_bits);
    EXPECT_EQ(Le32(f, 14), 40u);
    EXPECT_EQ(Le32(f, 18), 3u);
    EXPECT_EQ(Le32(f, 22), 2u);
    EXPECT_EQ(f[26] | f[27] << 8, 1);
    EXPECT_EQ(f[28] | f[29] << 8, c.bits);
    // The count of colours used stays 0 even at 8 bits and 1 bit, where a palette is written.
    for (size_t at : {30u, 34u, 38u, 42u, 46u, 50u}) EXPECT_EQ(Le32(f, at), 0u) << at;
  }
  // 3 x 2 at 24 bits: 78 bytes, the bottom row first, 3 padding bytes per row.
  ASSERT_EQ(im.SaveToBitmapFormat(Name("b.bmp"), 24, u""), 0);
  const std::vector<uint8_t> f = Slurp("b.bmp");
  ASSERT_EQ(f.size(), 78u);
  for (int32_t x = 0; x < 3; ++x) {
    const uint32_t bottom = Px(im, x, 1), top = Px(im, x, 0);
    for (int k = 0; k < 3; ++k) {
      // Row 1 of the image is at byte 54 and row 0 at 54 + 12 = 66, blue first in each pixel.
      EXPECT_EQ(f[54 + 3 * x + k], (bottom >> (8 * k)) & 0xFF);
      EXPECT_EQ(f[66 + 3 * x + k], (top >> (8 * k)) & 0xFF);
    }
  }
  EXPECT_EQ(f[63] | f[64] | f[65] | f[75] | f[76] | f[77], 0);
  // The palettes: black and white; a grey ramp.
  ASSERT_EQ(im.SaveToBitmapFormat(Name("c.bmp"), 1, u""), 0);
  const std::vector<uint8_t> one = Slurp("c.bmp");
  EXPECT_EQ(Le32(one, 54), 0u);
  EXPECT_EQ(Le32(one, 58), 0xFFFFFFu);
  ASSERT_EQ(im.SaveToBitmapFormat(Name("d.bmp"), 8, u""), 0);
  const std::vector<uint8_t> eight = Slurp("d.bmp");
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(Le32(eight, 54 + 4 * i), i * 0x010101u);
}

TEST_F(BitmapFiles, RoundTripsAtEachDepth) {
  // A width of 13 needs padding at three of the depths: 39 bytes become 40 at 24 bits, 13 become
  // 16 at 8 bits, and 13 bits become 4 bytes at 1 bit.
  CtwBBI im = Picture(13, 5);
  // Only the alpha is set here, so 32 bits must bring back 0x12000000 while the other depths give
  // 0.
  im.dwSetPixel(0, 0, static_cast<int32_t>(0x12000000u));
  for (int32_t bits : {32, 24, 8, 1}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(im.SaveToBitmapFormat(Name("r.bmp"), bits, u""), 0);
    CtwBBI back;
    ASSERT_EQ(Read(back, Slurp("r.bmp")), 0);
    ASSERT_EQ(back.Width(), 13);
    ASSERT_EQ(back.Height(), 5);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 13; ++x) {
        const uint32_t p = Px(im, x, y), b = p & 0xFF;
        uint32_t want = 0;
        switch (bits) {
          case 32: want = p; break;                           // alpha kept
          case 24: want = p & 0x00FFFFFFu; break;             // alpha reads back as 0
          case 8: want = b * 0x010101u; break;                // the blue byte as grey
          default: want = b >= 128 ? 0x00FFFFFFu : 0u; break;  // white from 128
        }
        ASSERT_EQ(Px(back, x, y), want) << x << "," << y;
      }
  }
  // SaveToBitmap: 32 bits with the alpha channel, else 24.
  ASSERT_EQ(im.SaveToBitmap(Name("s.bmp"), true, u""), 0);
  // Byte 28 is the low byte of the depth field.
  EXPECT_EQ(Slurp("s.bmp")[28], 32);
  ASSERT_EQ(im.SaveToBitmap(Name("s.bmp"), false, u""), 0);
  EXPECT_EQ(Slurp("s.bmp")[28], 24);
}

TEST_F(BitmapFiles, ExtraColumnsAreNotWritten) {
  const CtwBBI im = Picture(2, 2, 3);
  ASSERT_EQ(im.SaveToBitmapFormat(Name("e.bmp"), 32, u""), 0);
  const std::vector<uint8_t> f = Slurp("e.bmp");
  // A row in memory is (2 + 3) x 4 = 20 bytes, but the file holds just the two visible pixels, 8
  // bytes per row. The top row therefore follows at byte 62.
  ASSERT_EQ(f.size(), 54u + 2 * 8);
  EXPECT_EQ(Le32(f, 54), Px(im, 0, 1));
  EXPECT_EQ(Le32(f, 58), Px(im, 1, 1));
  EXPECT_EQ(Le32(f, 62), Px(im, 0, 0));
}

TEST_F(BitmapFiles, RefusedDepthAndFailedWrites) {
  const CtwBBI im = Picture(2, 2);
  EXPECT_EQ(im.SaveToBitmapFormat(Name("x.bmp"), 16, u"書き込めません"), 1);
  // The depth is refused before a file appears under that name.
  EXPECT_FALSE(fs::exists(dir_ / "x.bmp"));
  ASSERT_EQ(dialogs_.texts.size(), 1u);
  EXPECT_EQ(dialogs_.texts[0], u"書き込めません");
  EXPECT_EQ(dialogs_.buttons[0], platform::MessageButtons::Ok);
  EXPECT_EQ(im.SaveToBitmapFormat(Name("x.bmp"), 0, u""), 1);
  EXPECT_EQ(dialogs_.texts.size(), 1u);  // silent with an empty message
  // A folder that does not exist: nothing written, the message shown.
  EXPECT_EQ(im.SaveToBitmapFormat(Name("none/x.bmp"), 24, u"err"), 1);
  EXPECT_EQ(dialogs_.texts.size(), 2u);
  // A failed save leaves the old file as it was and no temporary file.
  ASSERT_EQ(im.SaveToBitmapFormat(Name("keep.bmp"), 24, u""), 0);
  const std::vector<uint8_t> old = Slurp("keep.bmp");
  // A folder already holding the target name makes the save fail, and the folder itself must
  // survive it.
  fs::create_directory(dir_ / "keep.bmp.dir");
  EXPECT_EQ(im.SaveToBitmapFormat(Name("keep.bmp.dir"), 24, u""), 1);
  EXPECT_TRUE(fs::is_directory(dir_ / "keep.bmp.dir"));
  EXPECT_EQ(Slurp("keep.bmp"), old);
  size_t entries = 0;
  for (auto it = fs::directory_iterator(dir_); it != fs::directory_iterator(); ++it) ++entries;
  EXPECT_EQ(entries, 2u);  // keep.bmp and the folder: no temporary left behind
}

TEST_F(BitmapFiles, TopDownFilesReadLikeBottomUp) {
  // 2 x 2 at 24 bits, rows of 8 bytes; file order bottom row first.
  const std::vector<uint8_t> bottom_row = {1, 2, 3, 4, 5, 6, 0, 0}, top_row = {7, 8, 9, 10, 11, 12, 0, 0};
  std::vector<uint8_t> up = bottom_row;
  up.insert(up.end(), top_row.begin(), top_row.end());
  std::vector<uint8_t> down = top_row;
  down.insert(down.end(), bottom_row.begin(), bottom_row.end());
  for (int32_t bits : {24, 32, 8, 1}) {
    SCOPED_TRACE(bits);
    std::vector<uint32_t> palette;
    // 2 or 256 entries, one for each index the depth can express, so no pixel byte below points
    // past the palette.
    if (bits <= 8) palette.assign(size_t{1} << bits, 0);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = 0x01000000u * static_cast<uint32_t>(i) + 0x10203u * static_cast<uint32_t>(i + 1);
    // Rows of the file's length, each with its own bytes.
    const size_t row = ((static_cast<size_t>(bits) * 2 + 31) / 32) * 4;
    std::vector<uint8_t> b(row), t(row);
    // The two rows differ in their first pixel even at 1 bit: 0x41 begins with a 0 bit and 0x80
    // with a 1 bit.
    for (size_t i = 0; i < row; ++i) b[i] = static_cast<uint8_t>(0x41 + i), t[i] = static_cast<uint8_t>(0x80 >> (i % 8));
    std::vector<uint8_t> u = b, d = t;
    u.insert(u.end(), t.begin(), t.end());
    d.insert(d.end(), b.begin(), b.end());
    CtwBBI a, c;
    ASSERT_EQ(Read(a, BitmapFile(2, 2, bits, 40, palette, u)), 0);
    // A negative height means the first row in the file is the top one, so d holds the same rows
    // as u in the opposite order.
    ASSERT_EQ(Read(c, BitmapFile(2, -2, bits, 40, palette, d)), 0);
    EXPECT_EQ(Block(a), Block(c));
    // Without this, a reader that returned one row twice could still make both images equal.
    EXPECT_NE(Px(a, 0, 0), Px(a, 0, 1));
  }
  CtwBBI c;
  ASSERT_EQ(Read(c, BitmapFile(2, -2, 24, 40, {}, down)), 0);
  // File bytes 7, 8, 9 are blue, green, red. The 24-bit format has no alpha, so the top byte reads
  // 0.
  EXPECT_EQ(Px(c, 0, 0), 0x00090807u);
  EXPECT_EQ(Px(c, 1, 1), 0x00060504u);
}

TEST_F(BitmapFiles, PalettesAndOffsetsAreHonoured) {
  // One bit, white listed first: a set bit reads black.
  CtwBBI im;
  ASSERT_EQ(Read(im, BitmapFile(3, 1, 1, 40, {0xFFFFFFu, 0}, {0xA0, 0, 0, 0})), 0);
  // 0xA0 is 1010 0000, so the pixels use entries 1, 0, 1, and entry 1 is the black one.
  EXPECT_EQ(Px(im, 0, 0), 0u);
  EXPECT_EQ(Px(im, 1, 0), 0xFFFFFFu);
  EXPECT_EQ(Px(im, 2, 0), 0u);
  // Eight bits with three entries in use; the reserved byte becomes alpha;
  // pixel rows after a gap found through the offset field.
  ASSERT_EQ(Read(im, BitmapFile(2, 1, 8, 40, {0x11223344u, 0xAABBCCDDu, 5}, {1, 2, 0, 0}, 0, 10, 3)), 0);
  // Index 1 picks the second entry. The rows start at 54 + 3 x 4 + 10 = 76; a reader that skipped
  // the offset field and read straight after the palette would find zeros from the gap.
  EXPECT_EQ(Px(im, 0, 0), 0xAABBCCDDu);
  EXPECT_EQ(Px(im, 1, 0), 5u);
  // The longer headers: V4 plain, V5 with bit fields in the plain layout.
  const std::vector<uint8_t> px = {1, 2, 3, 0x80};
  ASSERT_EQ(Read(im, BitmapFile(1, 1, 32, 108, {}, px)), 0);
  EXPECT_EQ(Px(im, 0, 0), 0x80030201u);
  std::vector<uint8_t> v5 = BitmapFile(1, 1, 32, 124, {}, px, 3);
  // Compression 3 brings channel masks at bytes 54 to 69: red, green, blue, alpha. These describe
  // the order plain 32-bit files already have, so the pixel must read the same as in the V4 file
  // above.
  Put32(v5, 54, 0x00FF0000u);
  Put32(v5, 58, 0x0000FF00u);
  Put32(v5, 62, 0x000000FFu);
  Put32(v5, 66, 0xFF000000u);
  CtwBBI v;
  ASSERT_EQ(Read(v, v5), 0);
  EXPECT_EQ(Px(v, 0, 0), 0x80030201u);
}

TEST_F(BitmapFiles, BadFilesAreRefusedAndChangeNothing) {
  // 54 header bytes, 3 palette entries and two rows of 4 bytes make 74 bytes in all, with the
  // pixels at 66. The size cases below rely on this total.
  const std::vector<uint8_t> good = BitmapFile(3, 2, 8, 40, {1, 2, 3}, std::vector<uint8_t>(8, 1), 0, 0, 3);
  // Edits a copy, so each case differs from the readable file only in what its edit changes.
  auto with = [&](auto edit) {
    std::vector<uint8_t> f = good;
    edit(f);
    return f;
  };
  std::vector<uint8_t> v5_masks = BitmapFile(1, 1, 32, 124, {}, {1, 2, 3, 4}, 3);
  Put32(v5_masks, 54, 0x000000FFu);  // red and blue exchanged
  Put32(v5_masks, 58, 0x0000FF00u);
  Put32(v5_masks, 62, 0x00FF0000u);
  // The limits work out against the 74 bytes of good: 256 palette entries would end at 54 + 1024 =
  // 1078, and a third row would end at 66 + 12 = 78. The lowest 32-bit height has no positive
  // counterpart, so it must be refused before it is negated. The huge size is within the width and
  // height limits, so only the comparison with the file's length can refuse it.
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"empty", {}},
      {"not BM", with([](auto& f) { f[1] = 'A'; })},
      {"core header", with([](auto& f) { Put32(f, 14, 12); })},
      {"header size beyond the file", with([](auto& f) { Put32(f, 14, 124); })},
      {"16 bits", with([](auto& f) { Put16(f, 28, 16); })},
      {"run-length compressed", with([](auto& f) { Put32(f, 30, 1); })},
      {"bit fields at 8 bits", with([](auto& f) { Put32(f, 30, 3); })},
      {"bit fields not in the plain layout", v5_masks},
      {"width 0", with([](auto& f) { Put32(f, 18, 0); })},
      {"negative width", with([](auto& f) { Put32(f, 18, static_cast<uint32_t>(-3)); })},
      {"width 8192", with([](auto& f) { Put32(f, 18, 8192); })},
      {"height 32768", with([](auto& f) { Put32(f, 22, 32768); })},
      {"height -32768", with([](auto& f) { Put32(f, 22, static_cast<uint32_t>(-32768)); })},
      {"height of the lowest value", with([](auto& f) { Put32(f, 22, 0x80000000u); })},
      {"257 palette entries", with([](auto& f) { Put32(f, 46, 257); })},
      {"palette beyond the end", with([](auto& f) { Put32(f, 46, 256); })},
      {"pixel offset beyond the end", with([](auto& f) { Put32(f, 10, 0xFFFFFFF0u); })},
      {"rows beyond the end", with([](auto& f) { Put32(f, 22, 3); })},
      {"huge claimed size", with([](auto& f) { Put32(f, 18, 8191), Put32(f, 22, 32767); })},
  };
  for (const auto& [what, file] : cases) {
    SCOPED_TRACE(what);
    // 4 x 3 where the file says 3 x 2, so even a replaced header alone would show in the
    // comparison.
    CtwBBI im = Picture(4, 3);
    const BBIBlock before = Block(im);
    EXPECT_EQ(Read(im, file), 1);
    EXPECT_EQ(Block(im), before);
  }
  // Every shorter prefix of a good file is refused the same way.
  for (size_t n = 0; n < good.size(); ++n) {
    CtwBBI im = Picture(4, 3);
    const BBIBlock before = Block(im);
    ASSERT_EQ(Read(im, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n))), 1) << n;
    ASSERT_EQ(Block(im), before) << n;
  }
  CtwBBI im;
  // Shows that good itself is readable, so the refusals above come from the edits and the cuts.
  // All its pixels are index 1, which is palette value 2.
  ASSERT_EQ(Read(im, good), 0);
  EXPECT_EQ(Px(im, 2, 1), 2u);
}

}  // namespace
}  // namespace tw
