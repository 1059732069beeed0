/*
 * Checks the readers that turn script text into numbers for the shape generator. Grid and offset
 * scripts go character by character through a class table, where a letter picks a list and digits
 * fill it; the lists belong to the generator and are reused by its next parse. Cell scripts are
 * instead cut into a table of short texts, one row per word or colon section, which static helpers
 * turn into radii, digits and colours. The last tests check that long scripts are cut to a vertex
 * limit and that the scene manager hands out one generator.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CIMArkPrimitiveProbe.h"
#include "scene/CIMArk.h"

namespace tw {
namespace {

using test::PrimitiveProbe;
using test::Values;
using Floats = std::vector<float>;

TEST(PrimitiveCharClass, OnlyAsciiDigitsAndTheScriptLettersCount) {
  for (char16_t c = u'0'; c <= u'9'; ++c) EXPECT_EQ(CIMArkPrimitive::CharClass(c), 254);
  const std::pair<char16_t, int> letters[] = {
      {u'u', 1},  {u'v', 2},  {u'a', 3},  {u'e', 4},  {u'r', 5},  {u'x', 6}, {u'y', 7},
      {u'w', 11}, {u'h', 12}, {u'c', 21}, {u'f', 22}, {u'q', 23}, {u'i', 24}};
  // Going through the whole table also catches an extra letter, which checking the known thirteen
  // alone would miss.
  int letterCount = 0;
  for (int c = 0; c < 256; ++c) {
    const uint8_t k = CIMArkPrimitive::ScriptCharClass[static_cast<size_t>(c)];
    if (k != 0 && k != 254) ++letterCount;
  }
  EXPECT_EQ(letterCount, 13);
  for (auto [c, k] : letters) EXPECT_EQ(CIMArkPrimitive::CharClass(c), k) << char(c);
  // Upper case, other letters, and units above 255 whose low byte is a
  // script letter.
  for (char16_t c : {u'W', u'U', u'b', u'z', u'-', u'.', u' ', u'\n', u'\u00e9', u'\u0177',
                     u'\uff57', u'\u3042'})
    EXPECT_EQ(CIMArkPrimitive::CharClass(c), 0) << int(c);
}

TEST(PrimitiveGridScript, EmptyScriptTakesEveryDefault) {
  PrimitiveProbe p;
  // With no numbers, W is 3 and H is 2. The lists then differ in length: gridU, gridV, a and c
  // have one entry per grid point, e one per row and r one per column.
  p.ParseGridScript(u"", 0.75f, 0x11223344);
  const auto& L = p.Lists();
  EXPECT_EQ(L.W, 3);
  EXPECT_EQ(L.H, 2);
  EXPECT_EQ(L.N, 6);
  EXPECT_EQ(Values(L.w), (Floats{0, 0.5f, 1}));
  EXPECT_EQ(Values(L.h), (Floats{0, 1}));
  EXPECT_EQ(Values(L.gridU), (Floats{0, 0.5f, 1, 0, 0.5f, 1}));
  // v runs against h: row 0 has h = 0 and v = 1.
  EXPECT_EQ(Values(L.gridV), (Floats{1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(Values(L.a), Floats(6, 0.75f));
  EXPECT_EQ(Values(L.e), Floats(2, 0.75f));
  EXPECT_EQ(Values(L.r), Floats(3, 0.75f));
  EXPECT_EQ(Values(L.c), std::vector<int32_t>(6, 0x11223344));
}

struct WCase {
  std::u16string script;
  Floats w;
  Floats h;
};

class PrimitiveGridW : public ::testing::TestWithParam<WCase> {};

TEST_P(PrimitiveGridW, FilesFractionsOfTheScale) {
  PrimitiveProbe p;
  p.ParseGridScript(GetParam().script, 1, 0);
  // Numbers are divided by 80 unless f sets another divisor, and the result is held at 1: w10
  // gives 0.125 and w200 gives 1. Places without a number keep their even spacing, so w200 alone
  // yields 1, 0.5, 1.
  EXPECT_EQ(Values(p.Lists().w), GetParam().w);
  EXPECT_EQ(Values(p.Lists().h), GetParam().h);
}

const std::u16string kHuge(40, u'9');  // beyond a 32-bit float

INSTANTIATE_TEST_SUITE_P(
    Cases, PrimitiveGridW,
    ::testing::Values(
        WCase{u"w10 20 30 40", {0.125f, 0.25f, 0.375f, 0.5f}, {0, 1}},
        WCase{u"f10 w10 20", {1, 1, 1}, {0, 1}}, WCase{u"w200", {1, 0.5f, 1}, {0, 1}},
        WCase{u"w0.5", {0, 0.0625f, 1}, {0, 1}}, WCase{u"w-5,x10 u1", {0.0625f, 0.5f, 1}, {0, 1}},
        WCase{u"W10", {0, 0.5f, 1}, {0, 1}}, WCase{u"h8W16", {0, 0.5f, 1}, {0.1f, 0.2f}},
        WCase{u"h8\u017716", {0, 0.5f, 1}, {0.1f, 0.2f}},
        WCase{u"10 20 w40", {0.5f, 0.5f, 1}, {0, 1}}, WCase{u"f0 w40", {1, 0.5f, 1}, {0, 1}},
        WCase{u"w" + kHuge + u" 40", {0, 0.5f, 1}, {0, 1}},
        WCase{u"f" + kHuge + u" w1", {1, 0.5f, 1}, {0, 1}},
        WCase{u"w" + std::u16string(38, u'9'), {1, 0.5f, 1}, {0, 1}}));

TEST(PrimitiveGridScript, ColoursAreHexadecimalDigits) {
  struct Case {
    std::u16string script;
    std::vector<int32_t> c;
  } cases[] = {
      {u"c808080", {0x808080, 7, 7, 7, 7, 7}},
      {u"c80 80 80", {0x80, 0x80, 0x80, 7, 7, 7}},
      {u"c80808080", {static_cast<int32_t>(0x80808080u), 7, 7, 7, 7, 7}},
      {u"c8080", {0x8080, 7, 7, 7, 7, 7}},
      {u"c123456789", {0x23456789, 7, 7, 7, 7, 7}},
  };
  for (const auto& k : cases) {
    PrimitiveProbe p;
    p.ParseGridScript(k.script, 1, 7);
    EXPECT_EQ(Values(p.Lists().c), k.c);
  }
}

TEST(PrimitiveGridScript, FullListsDropAndOldSlotsStay) {
  std::u16string script = u"w";
  // One number more than the list can hold; the last is dropped, leaving 50 columns, and two rows
  // make 100 grid points.
  for (int k = 1; k <= 51; ++k) script += u" 1";
  PrimitiveProbe p;
  p.ParseGridScript(script, 1, 0);
  EXPECT_EQ(p.Lists().W, 50);
  EXPECT_EQ(p.Lists().N, 100);
  EXPECT_EQ(p.Lists().gridU.count, 100);
  p.ParseGridScript(u"w10 20 30 40 50 h40", 1, 0);
  p.ParseGridScript(u"u8", 1, 0);
  const auto& L = p.Lists();
  EXPECT_EQ(L.W, 3);
  EXPECT_EQ(Values(L.w), (Floats{0, 0.5f, 1}));
  EXPECT_EQ(L.w.value[3], 0.5f) << "slots past the count keep the earlier parse";
  EXPECT_EQ(L.w.value[4], 0.625f);
  EXPECT_EQ(Values(L.gridU), (Floats{0.1f, 0.5f, 1, 0, 0.5f, 1}));
  // That parse had five columns and two rows, so slot 6 is row 1, column 1, with the value 20 /
  // 80. Readers must therefore go by count, never by what a slot contains.
  EXPECT_EQ(L.gridU.value[6], 0.25f) << "the second parse filled ten slots";
}

TEST(PrimitiveGridScript, OtherLettersAndTheFlag) {
  PrimitiveProbe p;
  // q is a switch and ignores its 5, while x, y and i have no use in a grid script and their
  // numbers are dropped.
  p.ParseGridScript(u"x10 y20 i30 q5 a40 e8 r80 v0 80", 1, 0);
  const auto& L = p.Lists();
  EXPECT_EQ(L.q, 1);
  EXPECT_EQ(L.x.count, 0);
  EXPECT_EQ(L.i.count, 0);
  EXPECT_EQ(Values(L.a), (Floats{0.5f, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Values(L.e), (Floats{0.1f, 1}));
  EXPECT_EQ(Values(L.r), (Floats{1, 1, 1}));
  EXPECT_EQ(Values(L.gridV), (Floats{0, 1, 1, 0, 0, 0}));
}

TEST(PrimitiveOffsetScript, SizesCentresTexturesAndCaps) {
  PrimitiveProbe p;
  // Sizes are held between 1 and 1024 and picture numbers at 999. f10 changes the divisor for the
  // texture numbers after it, so u5 is 0.5 and v20 is held at 1.
  p.ParseOffsetScript(u"w0 2000 h16 i1000 5 x40 y20 f10 u5 v10 20 a1 c2");
  const auto& L = p.Lists();
  EXPECT_EQ(Values(L.w), (Floats{1, 1024}));
  EXPECT_EQ(Values(L.h), (Floats{16}));
  EXPECT_EQ(Values(L.i), (std::vector<int32_t>{999, 5}));
  EXPECT_EQ(Values(L.x), (Floats{0.5f}));
  EXPECT_EQ(Values(L.y), (Floats{0.25f}));
  EXPECT_EQ(Values(L.offsetU), (Floats{0.5f}));
  EXPECT_EQ(Values(L.offsetV), (Floats{1, 1}));
  EXPECT_EQ(L.a.count, 0);

  // One number too many for each list: x and w stop at 100, the texture lists at 200.
  std::u16string many = u"x";
  for (int k = 0; k < 101; ++k) many += u" 8";
  many += u" u";
  for (int k = 0; k < 201; ++k) many += u" 8";
  many += u" w";
  for (int k = 0; k < 101; ++k) many += u" 8";
  p.ParseOffsetScript(many);
  EXPECT_EQ(L.x.count, 100);
  EXPECT_EQ(L.offsetU.count, 200);
  EXPECT_EQ(L.w.count, 100);
  EXPECT_EQ(L.i.count, 0);
  EXPECT_EQ(L.i.value[0], 999) << "an old value stays in its slot";
}

// ---- Cell scripts ----

std::vector<std::vector<std::u16string>> Cells(const PrimitiveProbe::CellTable& t) {
  std::vector<std::vector<std::u16string>> out;
  for (const auto& row : t.rows) {
    out.emplace_back();
    for (auto c : row) out.back().emplace_back(c);
  }
  return out;
}

TEST(PrimitiveCellScript, TooSmallScriptsTakeTheDefaultText) {
  using S = PrimitiveProbe::CellShape;
  using Rows = std::vector<std::vector<std::u16string>>;
  const Rows lathe{{u"80", u"80", u"80"}, {u"80", u"80", u"80"}};
  const Rows sheet{{u"00", u"00"}, {u"00", u"00"}};
  const Rows terrain{{u"40", u"40"}, {u"40", u"40"}};
  struct Case {
    std::u16string script;
    S shape;
    int W, H;
    Rows rows;
  } cases[] = {
      {u"80", S::Lathe, 4, 2, lathe},      {u"8080 8080", S::Lathe, 4, 2, lathe},
      {u"", S::Lathe, 4, 2, lathe},        {u"0000", S::Sheet, 2, 2, sheet},
      {u"0 0", S::Sheet, 2, 2, sheet},     {u"40 40", S::Terrain, 2, 2, terrain},
      {u"   ", S::Terrain, 2, 2, terrain},
  };
  for (const auto& k : cases) {
    const auto t = PrimitiveProbe::ReadCellScript(k.script, k.shape);
    EXPECT_EQ(t.W, k.W) << std::string(k.script.begin(), k.script.end());
    EXPECT_EQ(t.H, k.H);
    EXPECT_EQ(Cells(t), k.rows);
  }
  const Rows lathe2{{u"FFFFF", u"FFFFF", u"FFFFF"}, {u"FFFFF", u"FFFFF", u"FFFFF"}};
  const Rows sheet2{{u"0FFFF", u"0FFFF"}, {u"0FFFF", u"0FFFF"}};
  struct Case2 {
    std::u16string script;
    S shape;
    Rows rows;
  } cases2[] = {
      {u"FFFFF FFFFF : 1 2", S::Lathe, lathe2},
      {u"1 2 3 :   : ", S::Lathe, lathe2},
      {u"0FFFF", S::Sheet, sheet2},
      {u"1 : 2", S::Sheet, sheet2},
  };
  for (const auto& k : cases2)
    EXPECT_EQ(Cells(PrimitiveProbe::ReadCellScript2(k.script, k.shape)), k.rows);
}

TEST(PrimitiveCellScript, WordsSplitIntoPairsAndRowsFollowTheReadingOrder) {
  using S = PrimitiveProbe::CellShape;
  // Only spaces separate words, so the tab stays inside its word. The longest word has nine
  // characters, four whole pairs, and the closing column makes W 5; the odd 8 lands in that
  // column. Lathe rows are stored from the last word up.
  const auto lathe = PrimitiveProbe::ReadCellScript(u"  1234567\t8 ab  9012 ", S::Lathe);
  EXPECT_EQ(lathe.W, 5);
  EXPECT_EQ(lathe.H, 3);
  EXPECT_EQ(Cells(lathe), (std::vector<std::vector<std::u16string>>{
                              {u"90", u"12"}, {u"ab"}, {u"12", u"34", u"56", u"7\t", u"8"}}));
  EXPECT_EQ(lathe.Cell(1, 3), u"");
  // Two whole pairs give W = 2, so the odd 5 has no column and is left out. A sheet keeps the
  // reading order.
  const auto sheet = PrimitiveProbe::ReadCellScript(u"12345 67", S::Sheet);
  EXPECT_EQ(sheet.W, 2);
  EXPECT_EQ(Cells(sheet), (std::vector<std::vector<std::u16string>>{{u"12", u"34"}, {u"67"}}));
  const auto sheet2 = PrimitiveProbe::ReadCellScript2(u" A  B : \t: C D E :", S::Sheet);
  EXPECT_EQ(sheet2.W, 3);
  EXPECT_EQ(Cells(sheet2),
            (std::vector<std::vector<std::u16string>>{{u"A", u"B"}, {u"\t"}, {u"C", u"D", u"E"}}));
  const auto lathe2 = PrimitiveProbe::ReadCellScript2(u"A B C : D", S::Lathe);
  EXPECT_EQ(lathe2.W, 4);
  EXPECT_EQ(Cells(lathe2), (std::vector<std::vector<std::u16string>>{{u"D"}, {u"A", u"B", u"C"}}));
}

TEST(PrimitiveCellScript, CellNumbers) {
  // The longest number at the front of the cell counts, after skipped white space; a cell that
  // does not start with one is 0.
  const std::pair<std::u16string, float> cases[] = {
      {u"80", 80}, {u"5x", 5},    {u"x5", 0},  {u"-5", -5}, {u"", 0},   {u"_5", 0},
      {u"_", 0},   {u".5", 0.5f}, {u"7\t", 7}, {u"\t7", 7}, {u"&H", 0}, {u"1e", 1}};
  for (const auto& [cell, v] : cases)
    EXPECT_EQ(PrimitiveProbe::CellNumber(cell), v) << std::string(cell.begin(), cell.end());
}

TEST(PrimitiveCellScript, LatheRadiusRunsThroughTheCells) {
  using S = PrimitiveProbe::CellShape;
  struct Case {
    std::u16string script;
    Floats radii;  // row-major from the bottom row
  } cases[] = {
      {u"504030 20", {0.125f, 0.125f, 0.125f, 0.125f, 0.3125f, 0.25f, 0.1875f, 0.1875f}},
      {u"504030 5040_ 20",
       {0.125f, 0.125f, 0.125f, 0.125f, 0.3125f, 0.25f, 0.25f, 0.25f, 0.3125f, 0.25f, 0.1875f,
        0.1875f}},
      {u"_5_5_5 404040", {0.25f, 0.25f, 0.25f, 0.25f, 0, 0, 0, 0}},
      {u"4040405 _ ", {0, 0, 0, 0, 0.25f, 0.25f, 0.25f, 0.03125f}},
  };
  for (const auto& k : cases) {
    const auto t = PrimitiveProbe::ReadCellScript(k.script, S::Lathe);
    // The second argument is the smallest radius allowed; -1000 is low enough to leave all of
    // these values alone.
    EXPECT_EQ(PrimitiveProbe::CellLatheRadii(t, -1000), k.radii)
        << std::string(k.script.begin(), k.script.end());
  }
  // The cell -8 would give a negative radius and 00 gives zero, so both rows are raised to the
  // minimum.
  const auto t = PrimitiveProbe::ReadCellScript(u"-80000 000000", S::Lathe);
  EXPECT_EQ(PrimitiveProbe::CellLatheRadii(t, 0.000001f),
            (Floats{0.000001f, 0.000001f, 0.000001f, 0.000001f, 0.000001f, 0.000001f, 0.000001f,
                    0.000001f}));
}

TEST(PrimitiveCellScript, Script2CellsAreFiveHexDigits) {
  struct Case {
    std::u16string cell;
    std::array<int32_t, 5> digits;
    uint32_t colour;
  } cases[] = {
      {u"FF0F0", {15, 15, 0, 15, 0}, 0xFF00FF00u},
      {u"7", {7, 0, 0, 0, 0}, 0},
      {u"0a1b2c", {0, 10, 1, 11, 2}, 0xAA11BB22u},
      {u"Gg-9z", {0, 0, 0, 9, 0}, 0x00009900u},
  };
  for (const auto& k : cases) {
    const auto d = PrimitiveProbe::Cell2Digits(k.cell);
    EXPECT_EQ(d, k.digits);
    EXPECT_EQ(static_cast<uint32_t>(PrimitiveProbe::Cell2Colour(d)), k.colour);
  }
}

// A script of `rows` words of `cells` two-character cells; word b holds
// the number b % 100 in every cell.
std::u16string Words(int rows, int cells) {
  std::u16string s;
  for (int b = 0; b < rows; ++b) {
    const char16_t d1 = static_cast<char16_t>(u'0' + (b / 10) % 10),
                   d2 = static_cast<char16_t>(u'0' + b % 10);
    for (int k = 0; k < cells; ++k) s += {d1, d2};
    s += u' ';
  }
  return s;
}

TEST(PrimitiveCellScript, LongScriptsKeepTheirShapeWithin32768Vertices) {
  using S = PrimitiveProbe::CellShape;
  struct Case {
    S shape;
    int rows, cells;
    int W, H;
    std::u16string firstCell;  // row 0, cell 0
  } cases[] = {
      {S::Terrain, 300, 300, 300, 27, u"00"},     {S::Lathe, 2, 500, 501, 2, u"01"},
      {S::Lathe, 100, 500, 501, 33, u"99"},       {S::Lathe, 2, 20000, 16384, 2, u"01"},
      {S::Sheet, 3, 5000, 2731, 2, u"00"},        {S::Sheet, 60, 60, 60, 47, u"00"},
      {S::TerrainDense, 2, 3000, 2730, 2, u"00"}, {S::TerrainDense, 100, 100, 100, 54, u"00"},
  };
  for (const auto& k : cases) {
    const std::u16string script = Words(k.rows, k.cells);
    const auto t = PrimitiveProbe::ReadCellScript(script, k.shape);
    EXPECT_EQ(t.W, k.W) << k.rows << "x" << k.cells;
    EXPECT_EQ(t.H, k.H) << k.rows << "x" << k.cells;
    EXPECT_LE(PrimitiveProbe::CellVertexCount(k.shape, t.W, t.H), 32768);
    // Rows are given up from the far end of the table. The lathe's row 0 is the last word, so 99
    // survives and the words at the start are lost.
    EXPECT_EQ(t.Cell(0, 0), k.firstCell);
    EXPECT_EQ(t.rows.size(), static_cast<size_t>(t.H));
    for (const auto& row : t.rows) EXPECT_LE(row.size(), static_cast<size_t>(t.W));
  }
  // In this form a colon ends a row, and 16384 columns by one band use the limit exactly: 2 *
  // 16384 = 32768.
  std::u16string wide2;
  for (int b = 0; b < 2; ++b) {
    for (int k = 0; k < 20000; ++k) wide2 += u"F ";
    wide2 += u":";
  }
  const auto t2 = PrimitiveProbe::ReadCellScript2(wide2, S::Lathe);
  EXPECT_EQ(t2.W, 16384);
  EXPECT_EQ(t2.H, 2);
}

TEST(PrimitiveShared, TheSceneManagerMakesOneGeneratorAtItsFirstUse) {
  CIMArk ark;
  CIMArkPrimitive& p = ark.Primitive();
  // Both calls must return the same object, so whoever parses through it replaces the lists that
  // others see.
  EXPECT_EQ(&p, &ark.Primitive());
  EXPECT_EQ(p.Lists().w.count, 0);
}

}  // namespace
}  // namespace tw
