// Palette files: the 32 x 32 block of cells written as a 32-bit bitmap
// and read back from any picture the image readers load (larger ones
// scaled into the block, pictures without alpha taken as opaque). A file
// that does not load, or a write that fails, changes nothing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/PaletteFile.h"
#include "image/CtwBBI.h"
#include "support/failing_writes.h"
#include "support/saved_files.h"
#include "support/scratch_dir.h"
#include "support/test_seed.h"
#include "util/fs_path.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

using test::ReadAll;

void WriteAll(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A palette list as the window sizes it: indices 0..10000, all empty.
ConfigStringArray NewCells() {
  ConfigStringArray cells;
  cells.Resize(0, kPaletteCells);
  return cells;
}

std::u16string& At(ConfigStringArray& cells, int row, int column) {
  return *cells.At(row * 100 + column);
}

std::u16string Text(int32_t v) { return PaletteCellText(v); }

// Cells outside the block that a read must leave alone.
void MarkOutside(ConfigStringArray& cells) {
  At(cells, 0, 32) = u"marker-a";
  At(cells, 32, 0) = u"marker-b";
  At(cells, 99, 99) = u"marker-c";
  *cells.At(10000) = u"marker-d";
}

// A block of 32 x 32 cells all "stale", with the outside marked: a read
// must overwrite every block cell and keep the rest.
ConfigStringArray StaleCells() {
  ConfigStringArray cells = NewCells();
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 32; ++c) At(cells, r, c) = u"stale";
  MarkOutside(cells);
  return cells;
}

void ExpectOutsideKept(ConfigStringArray& cells) {
  EXPECT_EQ(At(cells, 0, 32), u"marker-a");
  EXPECT_EQ(At(cells, 32, 0), u"marker-b");
  EXPECT_EQ(At(cells, 99, 99), u"marker-c");
  EXPECT_EQ(*cells.At(10000), u"marker-d");
}

class PaletteFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::MakeScratchDir("twpalfile");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    test::RemoveScratchDir(dir);
  }
  std::u16string Name(const std::string& leaf) const { return FromNativePath((dir / leaf).string()); }

  // Writes a picture of w x h pixels given by pixel(x, y) as a bitmap of
  // the given depth.
  template <class F>
  std::u16string WritePicture(const std::string& leaf, int32_t w, int32_t h, int32_t bits, F pixel) {
    CtwBBI im;
    im.CreateBBI(w, h, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) im.dwSetPixel(x, y, static_cast<int32_t>(pixel(x, y)));
    const std::u16string name = Name(leaf);
    EXPECT_EQ(im.SaveToBitmapFormat(name, bits, u""), 0);
    return name;
  }

  fs::path dir;
};

TEST(PaletteCells, TextsReadAsTheirLeadingNumber) {
  struct Case {
    std::u16string text;
    int32_t color;
  } cases[] = {
      {u"16711680", 0xFF0000}, {u"0", 0},         {u"255abc", 255},
      {u"red", 0},             {u"", 0},          {u" 12 34", 1234},
      {u"1e30", INT32_MAX},    {u"-1e30", INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(PaletteCellColor(c.text), c.color) << std::string(c.text.begin(), c.text.end());
  EXPECT_EQ(PaletteCellText(0xFFFFFF), u"16777215");
}

TEST_F(PaletteFiles, SaveThenLoadKeepsEveryCellOfTheBlock) {
  std::mt19937 gen(test::SeedFor(1));
  ConfigStringArray cells = NewCells();
  for (int r = 0; r < 32; ++r) {
    for (int c = 0; c < 32; ++c) {
      const uint32_t pick = gen() % 4;
      if (pick == 0) continue;  // empty
      const int32_t color = pick == 1 ? 0 : pick == 2 ? 0xFFFFFF : static_cast<int32_t>(gen() & 0xFFFFFF);
      At(cells, r, c) = Text(color);
    }
  }
  At(cells, 31, 31) = Text(0);  // black is a colour, not an empty cell
  At(cells, 31, 30).clear();
  const std::u16string file = Name("a.pal");
  ASSERT_TRUE(WritePaletteFile(file, cells));

  // The file itself: a 32-bit bitmap, opaque colours, empty cells 0.
  const std::vector<uint8_t> bytes = ReadAll(dir / "a.pal");
  ASSERT_GE(bytes.size(), 30u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[28] | bytes[29] << 8, 32);
  CtwBBI picture;
  ASSERT_EQ(picture.Load(file, u""), 0);
  ASSERT_EQ(picture.Width(), 32);
  ASSERT_EQ(picture.Height(), 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const std::u16string& t = At(cells, y, x);
      const uint32_t want = t.empty() ? 0u : 0xFF000000u | static_cast<uint32_t>(PaletteCellColor(t));
      ASSERT_EQ(static_cast<uint32_t>(picture.dwGetPixel(x, y)), want) << x << "," << y;
    }
  }

  ConfigStringArray back = StaleCells();
  ASSERT_TRUE(ReadPaletteFile(file, back));
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 32; ++c) ASSERT_EQ(At(back, r, c), At(cells, r, c)) << r << "," << c;
  ExpectOutsideKept(back);
}

TEST_F(PaletteFiles, AlphaDecidesEmptyCellsWhateverItsHighBit) {
  // Alpha 0 empties a cell; any other alpha keeps the colour, 0x80 and
  // above included.
  const uint32_t alphas[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
  const std::u16string file = WritePicture("alpha.bmp", 6, 1, 32, [&](int32_t x, int32_t) {
    return alphas[x] << 24 | 0x123456u;
  });
  ConfigStringArray cells = NewCells();
  ASSERT_TRUE(ReadPaletteFile(file, cells));
  EXPECT_EQ(At(cells, 0, 0), u"");
  for (int x = 1; x < 6; ++x) EXPECT_EQ(At(cells, 0, x), Text(0x123456)) << "alpha " << alphas[x];
}

TEST_F(PaletteFiles, TwentyFourBitPictureHasNoEmptyCellInItsArea) {
  // Black pixels included: without alpha every pixel is a colour. The
  // block outside the picture's 10 x 5 area is emptied.
  const std::u16string file = WritePicture("rgb.bmp", 10, 5, 24, [](int32_t x, int32_t y) {
    return (x + y) % 3 == 0 ? 0u : static_cast<uint32_t>(x * 0x10203 + y * 0x300000);
  });
  ConfigStringArray cells = StaleCells();
  ASSERT_TRUE(ReadPaletteFile(file, cells));
  for (int r = 0; r < 32; ++r) {
    for (int c = 0; c < 32; ++c) {
      if (r < 5 && c < 10) {
        const int32_t want = (c + r) % 3 == 0 ? 0 : c * 0x10203 + r * 0x300000;
        EXPECT_EQ(At(cells, r, c), Text(want)) << r << "," << c;
      } else {
        EXPECT_EQ(At(cells, r, c), u"") << r << "," << c;
      }
    }
  }
  ExpectOutsideKept(cells);
}

TEST_F(PaletteFiles, LargerPictureIsScaledIntoTheBlock) {
  // 64 x 48 in 2 x 2 squares of one colour: the half-size copy fills rows
  // 0..23 and the rows below are empty.
  auto square = [](int32_t x, int32_t y) { return static_cast<uint32_t>((x / 2) * 0x0701 + (y / 2) * 0x0A0000); };
  const std::u16string file = WritePicture("big.bmp", 64, 48, 32, [&](int32_t x, int32_t y) {
    return 0xFF000000u | square(x, y);
  });
  ConfigStringArray cells = StaleCells();
  ASSERT_TRUE(ReadPaletteFile(file, cells));
  for (int r = 0; r < 32; ++r) {
    for (int c = 0; c < 32; ++c) {
      if (r < 24) {
        EXPECT_EQ(At(cells, r, c), Text(static_cast<int32_t>(square(2 * c, 2 * r)))) << r << "," << c;
      } else {
        EXPECT_EQ(At(cells, r, c), u"") << r << "," << c;
      }
    }
  }
  ExpectOutsideKept(cells);
}

TEST_F(PaletteFiles, ExtremeShapesKeepAtLeastOneRow) {
  // 2000 x 1 scales to 32 x 1 (not to nothing, not to the whole block).
  const std::u16string file = WritePicture("line.bmp", 2000, 1, 32, [](int32_t, int32_t) {
    return 0xFF00FF00u;
  });
  ConfigStringArray cells = NewCells();
  ASSERT_TRUE(ReadPaletteFile(file, cells));
  for (int c = 0; c < 32; ++c) EXPECT_EQ(At(cells, 0, c), Text(0x00FF00)) << c;
  for (int r = 1; r < 32; ++r) EXPECT_EQ(At(cells, r, 0), u"") << r;
}

TEST_F(PaletteFiles, FilesThatDoNotLoadChangeNothing) {
  const std::u16string good = WritePicture("good.bmp", 4, 4, 32, [](int32_t, int32_t) {
    return 0xFF112233u;
  });
  std::vector<uint8_t> bmp = ReadAll(dir / "good.bmp");
  ASSERT_GT(bmp.size(), 60u);
  WriteAll(dir / "cut.pal", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 60));
  WriteAll(dir / "empty.pal", {});
  WriteAll(dir / "text.pal", {'J', 'A', 'S', 'C', '-', 'P', 'A', 'L', '\n'});
  std::vector<uint8_t> huge = bmp;
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width 2^31 - 1
  WriteAll(dir / "huge.pal", huge);
  fs::create_directory(dir / "folder.pal");

  const char* names[] = {"missing.pal", "cut.pal", "empty.pal", "text.pal", "huge.pal", "folder.pal"};
  for (const char* n : names) {
    ConfigStringArray cells = NewCells();
    At(cells, 0, 0) = Text(0xABCDEF);
    At(cells, 5, 7) = u"";
    MarkOutside(cells);
    const ConfigStringArray before = cells;
    EXPECT_FALSE(ReadPaletteFile(Name(n), cells)) << n;
    EXPECT_EQ(cells, before) << n;
  }
}

TEST_F(PaletteFiles, ListWithoutTheBlockIsLeftAlone) {
  const std::u16string file = WritePicture("p.bmp", 2, 2, 32, [](int32_t, int32_t) { return 0xFF010203u; });
  ConfigStringArray never;  // never sized
  EXPECT_FALSE(ReadPaletteFile(file, never));
  EXPECT_FALSE(never.Sized);
  ConfigStringArray shorter;
  shorter.Resize(0, 3000);  // ends before row 31 column 31
  const ConfigStringArray before = shorter;
  EXPECT_FALSE(ReadPaletteFile(file, shorter));
  EXPECT_EQ(shorter, before);

  // Writing such a list writes the cells it holds; the rest are empty.
  *shorter.At(1) = Text(0x010203);
  ASSERT_TRUE(WritePaletteFile(Name("short.pal"), shorter));
  ConfigStringArray back = NewCells();
  ASSERT_TRUE(ReadPaletteFile(Name("short.pal"), back));
  EXPECT_EQ(At(back, 0, 1), Text(0x010203));
  EXPECT_EQ(At(back, 31, 31), u"");
}

TEST_F(PaletteFiles, FailedWriteKeepsTheOldFile) {
  ConfigStringArray cells = NewCells();
  At(cells, 0, 0) = Text(0xFF0000);
  const std::u16string file = Name("keep.pal");
  ASSERT_TRUE(WritePaletteFile(file, cells));
  const std::vector<uint8_t> old = ReadAll(dir / "keep.pal");
  At(cells, 0, 0) = Text(0x00FF00);

  bool written = false;
  {
    test::FailingWrites failing(dir);
    ASSERT_TRUE(failing.Ready());
    written = WritePaletteFile(file, cells);
  }

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadAll(dir / "keep.pal"), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  EXPECT_FALSE(WritePaletteFile(Name("no-such-folder/x.pal"), cells));
}

}  // namespace
}  // namespace tw
