// Reading the shape texts: the letter scripts (grid and offset) into the
// list store, and the cell scripts into rows of cells for one shape.
#include <algorithm>
#include <limits>
#include <string>

#include "scene/CIMArk.h"
#include "scene/CIMArkPrimitive.h"
#include "util/ApiStrings.h"

namespace tw {

namespace {

// Letter classes.
constexpr uint8_t kU = 1, kV = 2, kA = 3, kE = 4, kR = 5, kX = 6, kY = 7, kW = 11, kH = 12, kC = 21,
                  kF = 22, kQ = 23, kI = 24;

// Entries not set here stay 0 because the array is value-initialised. Only lower-case letters are
// entered, so U does not select the list that u does.
constexpr std::array<uint8_t, 256> MakeCharClass() {
  std::array<uint8_t, 256> t{};
  for (char c = '0'; c <= '9'; ++c) t[static_cast<uint8_t>(c)] = CIMArkPrimitive::kClassDigit;
  const std::pair<char, uint8_t> letters[] = {{'u', kU}, {'v', kV}, {'a', kA}, {'e', kE}, {'r', kR},
                                              {'x', kX}, {'y', kY}, {'w', kW}, {'h', kH}, {'c', kC},
                                              {'f', kF}, {'q', kQ}, {'i', kI}};
  for (const auto& [c, k] : letters) t[static_cast<uint8_t>(c)] = k;
  return t;
}

// One pass over a letter script: file(letter, digits) for every number,
// letter 0 when none is current yet.
template <typename File>
void WalkLetterScript(std::u16string_view s, File file) {
  // Stays in force until another letter replaces it, so several numbers in a row go to the same
  // list. Numbers before the first letter are filed under 0, which both parsers ignore.
  uint8_t letter = 0;
  size_t start = 0, len = 0;
  // Runs one step past the text so that a number at the very end is still closed and filed.
  for (size_t p = 0; p <= s.size(); ++p) {
    const uint8_t cls =
        p < s.size() ? CIMArkPrimitive::CharClass(s[p]) : CIMArkPrimitive::kClassEnd;
    // A finished number must be filed before the new letter is stored below. In u10v30 the v first
    // files 10 under kU, then becomes current, and the end of the text files 30 under kV.
    if (cls != CIMArkPrimitive::kClassDigit && len > 0) {
      file(letter, s.substr(start, len));
      len = 0;
    }
    if (cls == CIMArkPrimitive::kClassDigit) {
      if (len++ == 0) start = p;
    } else if (cls == CIMArkPrimitive::kClassEnd) {
      break;
    } else if (cls != CIMArkPrimitive::kClassSeparator) {
      letter = cls;
    }
  }
}

// The number clamped to Min..Max. A number too large for a float reads 0,
// which the lower bound then lifts.
float Bounded(std::u16string_view digits, float Min, float Max) {
  return std::clamp(ApiStrings::SValBound(digits, Min, Max), Min, Max);
}

// The digits read as a hexadecimal number; past eight digits, the last
// eight.
int32_t HexDigits(std::u16string_view digits) {
  // Only 0-9 have the digit class in a letter script, so c80 arrives here as 80, becomes &H80& and
  // gives 128. With nine digits, 123456789 is cut to 23456789.
  if (digits.size() > 8) digits = digits.substr(digits.size() - 8);
  std::u16string text = u"&H";
  text += digits;
  text += u'&';
  return ApiStrings::LVal(text);
}

}  // namespace

const std::array<uint8_t, 256> CIMArkPrimitive::ScriptCharClass = MakeCharClass();

// Creates the primitive on the first call and returns the same one afterwards. The reference is
// valid only while the object lives, which primitive_ ensures as long as it holds it.
CIMArkPrimitive& CIMArk::Primitive() {
  if (!primitive_) primitive_ = std::make_shared<CIMArkPrimitive>();
  return *primitive_;
}

// Empties the grid lists, files the script's numbers, then pads each list to the size the grid
// needs, so a short or empty script still gives a complete grid. Letters with no case here, such
// as x or i, are accepted and their numbers dropped.
void CIMArkPrimitive::ParseGridScript(std::u16string_view Script, float FillValue,
                                      int32_t FillColour) {
  ScriptLists& L = lists_;
  for (int32_t* n : {&L.w.count, &L.h.count, &L.gridU.count, &L.gridV.count, &L.a.count, &L.c.count,
                     &L.e.count, &L.r.count})
    *n = 0;
  L.f = 80;
  WalkLetterScript(Script, [&](uint8_t letter, std::u16string_view digits) {
    // Scales a number to 0..1 by the f in force at that moment. With the initial 80, u40 gives
    // 0.5; after f100, u50 gives 0.5 too. A later f does not change values already filed.
    auto fraction = [&] { return Bounded(digits, 0, L.f) / L.f; };
    switch (letter) {
      case kU: L.gridU.Add(fraction(), 2500); break;
      case kV: L.gridV.Add(fraction(), 2500); break;
      case kA: L.a.Add(fraction(), 2500); break;
      case kE: L.e.Add(fraction(), 50); break;
      case kR: L.r.Add(fraction(), 50); break;
      case kW: L.w.Add(fraction(), 50); break;
      case kH: L.h.Add(fraction(), 50); break;
      case kC: L.c.Add(HexDigits(digits), 2500); break;
      // The lower bound of 1 keeps the division in fraction() away from zero.
      case kF: L.f = Bounded(digits, 1, 10000); break;
      case kQ: L.q = static_cast<int32_t>(Bounded(digits, 0, 1)); break;
      default: break;
    }
  });
  while (L.w.count < 3) L.w.Add(static_cast<float>(L.w.count) / 2.0f, 3);
  while (L.h.count < 2) L.h.Add(static_cast<float>(L.h.count), 2);
  // The two loops above guarantee at least 3 columns and 2 rows. With no w or h in the script they
  // supply 0, 0.5, 1 and 0, 1.
  L.W = L.w.count;
  L.H = L.h.count;
  L.N = L.W * L.H;
  // Neither span can be 0, since W is at least 3 and H at least 2. The loops below continue from
  // the current count, so given values keep the first places. For W 3 and H 2 with nothing given,
  // u runs 0, 0.5, 1, 0, 0.5, 1 and v runs 1, 1, 1, 0, 0, 0. The e list is padded per row and r
  // per column, the others per grid point.
  const float wd = static_cast<float>(L.W - 1), hd = static_cast<float>(L.H - 1);
  while (L.gridU.count < L.N) L.gridU.Add(static_cast<float>(L.gridU.count % L.W) / wd, L.N);
  while (L.gridV.count < L.N) L.gridV.Add(1.0f - static_cast<float>(L.gridV.count / L.W) / hd, L.N);
  while (L.a.count < L.N) L.a.Add(FillValue, L.N);
  while (L.c.count < L.N) L.c.Add(FillColour, L.N);
  while (L.e.count < L.H) L.e.Add(FillValue, L.H);
  while (L.r.count < L.W) L.r.Add(FillValue, L.W);
}

// Works in the same store as ParseGridScript and overwrites its w and h lists and f, so a grid's w
// and h entries must be used before this runs. W, H, N and the other grid lists stay. Nothing is
// padded: a letter missing from the script leaves its list at count 0.
void CIMArkPrimitive::ParseOffsetScript(std::u16string_view Script) {
  ScriptLists& L = lists_;
  for (int32_t* n : {&L.w.count, &L.h.count, &L.x.count, &L.y.count, &L.i.count, &L.offsetU.count,
                     &L.offsetV.count})
    *n = 0;
  L.f = 80;
  WalkLetterScript(Script, [&](uint8_t letter, std::u16string_view digits) {
    auto fraction = [&] { return Bounded(digits, 0, L.f) / L.f; };
    switch (letter) {
      case kU: L.offsetU.Add(fraction(), 200); break;
      case kV: L.offsetV.Add(fraction(), 200); break;
      case kX: L.x.Add(fraction(), 100); break;
      case kY: L.y.Add(fraction(), 100); break;
      // Unlike in the grid script, w and h are plain sizes from 1 to 1024 here and are not divided
      // by f.
      case kW: L.w.Add(Bounded(digits, 1, 1024), 100); break;
      case kH: L.h.Add(Bounded(digits, 1, 1024), 100); break;
      case kI: L.i.Add(static_cast<int32_t>(Bounded(digits, 0, 999)), 100); break;
      case kF: L.f = Bounded(digits, 1, 10000); break;
      default: break;
    }
  });
}

// ---- Cell scripts ----

namespace {

// Each default must itself pass the size test in FillTable, because the readers call themselves
// with it and would otherwise never return. The lathe texts therefore have three cells in a row,
// the others two, and all have two rows.
constexpr std::u16string_view kLatheDefault = u"808080 808080";
constexpr std::u16string_view kSheetDefault = u"0000 0000";
constexpr std::u16string_view kTerrainDefault = u"4040 4040";
constexpr std::u16string_view kLathe2Default = u"FFFFF FFFFF FFFFF : FFFFF FFFFF FFFFF";
constexpr std::u16string_view kSheet2Default = u"0FFFF 0FFFF : 0FFFF 0FFFF";

// The non-empty runs of a text between its separators.
std::vector<std::u16string_view> SplitNonEmpty(std::u16string_view s, char16_t sep) {
  // The parts are views into s, so they are valid only while the text behind s is.
  std::vector<std::u16string_view> out;
  size_t p = 0;
  while (p <= s.size()) {
    size_t q = s.find(sep, p);
    if (q == std::u16string_view::npos) q = s.size();
    // An empty run, as between two adjacent separators or at either end, is skipped.
    if (q > p) out.push_back(s.substr(p, q - p));
    p = q + 1;
  }
  return out;
}

// Gives the number of parts SplitNonEmpty would return, without building the list.
int32_t CountNonEmpty(std::u16string_view s, char16_t sep) {
  int32_t n = 0;
  bool in = false;
  for (char16_t c : s) {
    if (c == sep) {
      in = false;
    } else if (!in) {
      in = true;
      ++n;
    }
  }
  return n;
}

}  // namespace

// Rows may hold fewer cells than W, so any position outside the stored cells reads as an empty
// view instead of failing.
std::u16string_view CIMArkPrimitive::CellTable::Cell(int32_t b, int32_t k) const {
  if (b < 0 || static_cast<size_t>(b) >= rows.size() || k < 0) return {};
  const auto& row = rows[static_cast<size_t>(b)];
  return static_cast<size_t>(k) < row.size() ? row[static_cast<size_t>(k)] : std::u16string_view{};
}

// Works in 64 bits because FitCells calls it with sizes not yet cut down, whose products can be
// large. For 4 by 2 a lathe gives 8; for 2 by 2 a sheet gives 12, a terrain 9 and a dense terrain
// 25.
int64_t CIMArkPrimitive::CellVertexCount(CellShape shape, int64_t W, int64_t H) {
  switch (shape) {
    case CellShape::Lathe: return 2 * W * (H - 1);
    case CellShape::Sheet: return 12 * (W - 1) * (H - 1);
    case CellShape::Terrain: return (2 * W - 1) * (2 * H - 1);
    case CellShape::TerrainDense: return 6 * W * H + 1;
  }
  return 0;
}

namespace {

// Rows dropped from the end of the reading order, then columns from the
// end of every row, until the shape's vertex count fits.
template <typename CountFn>
void FitCells(int32_t& W, int32_t& H, CountFn count) {
  while (H > 2 && count(W, H) > CIMArkPrimitive::kMaxCellVertices) --H;
  while (W > 2 && count(W, H) > CIMArkPrimitive::kMaxCellVertices) --W;
}

// The table of rows (in text order, C cells in the longest) for a shape:
// W = C (C + 1 for a lathe, read from the last row), fitted to the vertex
// count; cellsOf(row, W) gives a row's first W cells. False when the
// script is too small for the shape.
template <typename Table, typename CountFn, typename CellsOf>
bool FillTable(Table& t, std::vector<std::u16string_view>& rows, int64_t C, bool lathe,
               CountFn count, CellsOf cellsOf) {
  // A lathe gets one column more than its longest row has pairs or words. Where a row has no cell
  // for it, Cell() returns an empty view, which CellLatheRadii takes as a repeat of the previous
  // radius.
  const int64_t W = lathe ? C + 1 : C;
  const int64_t H = static_cast<int64_t>(rows.size());
  if (W <= (lathe ? 3 : 1) || H <= 1) return false;
  // Must come before the fitting: rows are cut from the end of this order, so a lathe loses the
  // first rows of its text and the other shapes lose the last.
  if (lathe) std::reverse(rows.begin(), rows.end());
  // Limiting the 64-bit sizes first makes the narrowing to 32 bits exact and bounds the one-by-one
  // loops in FitCells.
  t.W = static_cast<int32_t>(std::min<int64_t>(W, CIMArkPrimitive::kMaxCellVertices));
  t.H = static_cast<int32_t>(std::min<int64_t>(H, CIMArkPrimitive::kMaxCellVertices));
  FitCells(t.W, t.H, count);
  t.rows.resize(static_cast<size_t>(t.H));
  for (int32_t b = 0; b < t.H; ++b)
    t.rows[static_cast<size_t>(b)] = cellsOf(rows[static_cast<size_t>(b)], t.W);
  return true;
}

}  // namespace

// Words separated by spaces are the rows and each two characters a cell. The table holds views,
// not copies, so Script must outlive it.
CIMArkPrimitive::CellTable CIMArkPrimitive::ReadCellScript(std::u16string_view Script,
                                                           CellShape shape) {
  std::vector<std::u16string_view> words = SplitNonEmpty(Script, u' ');
  size_t longest = 0;
  // An odd last character does not count towards the width, but may still become a one-character
  // cell in a shorter row: 8080 808 as a sheet has width 2 and a second row of 80 and 8.
  for (auto w : words) longest = std::max(longest, w.size() / 2);
  CellTable t;
  auto count = [shape](int64_t w, int64_t h) { return CellVertexCount(shape, w, h); };
  auto pairs = [](std::u16string_view word, int32_t W) {
    std::vector<std::u16string_view> cells;
    for (size_t k = 0; k < static_cast<size_t>(W) && 2 * k < word.size(); ++k)
      cells.push_back(word.substr(2 * k, 2));
    return cells;
  };
  if (FillTable(t, words, static_cast<int64_t>(longest), shape == CellShape::Lathe, count, pairs))
    return t;
  return ReadCellScript(shape == CellShape::Lathe   ? kLatheDefault
                        : shape == CellShape::Sheet ? kSheetDefault
                                                    : kTerrainDefault,
                        shape);
}

// Here colons separate the rows and spaces the cells, so cells may have any length. As in
// ReadCellScript, the cells are views into Script2.
CIMArkPrimitive::CellTable CIMArkPrimitive::ReadCellScript2(std::u16string_view Script2,
                                                            CellShape shape) {
  std::vector<std::u16string_view> rows;
  int64_t C = 0;
  for (std::u16string_view row : SplitNonEmpty(Script2, u':')) {
    const int32_t cells = CountNonEmpty(row, u' ');
    if (cells == 0) continue;  // only spaces
    rows.push_back(row);
    C = std::max<int64_t>(C, cells);
  }
  CellTable t;
  auto count = [shape](int64_t w, int64_t h) { return CellVertexCount(shape, w, h); };
  auto cellsOf = [](std::u16string_view row, int32_t W) {
    auto cells = SplitNonEmpty(row, u' ');
    // W can be smaller than the row's cell count once FitCells has removed columns.
    if (cells.size() > static_cast<size_t>(W)) cells.resize(static_cast<size_t>(W));
    return cells;
  };
  if (FillTable(t, rows, C, shape == CellShape::Lathe, count, cellsOf)) return t;
  return ReadCellScript2(shape == CellShape::Lathe ? kLathe2Default : kSheet2Default, shape);
}

std::vector<float> CIMArkPrimitive::CellLatheRadii(const CellTable& t, float MinRadius) {
  std::vector<float> out(static_cast<size_t>(t.W) * static_cast<size_t>(t.H));
  // Carried from cell to cell and across row ends, so an empty cell or _ repeats the last radius.
  // Raising it to MinRadius changes the carried value too. With a minimum of 0.2, the cells 80, _,
  // 16 give 0.5, 0.5, 0.2.
  float rho = 0;
  size_t o = 0;
  for (int32_t a = 0; a < t.H; ++a)
    for (int32_t k = 0; k < t.W; ++k) {
      const std::u16string_view cell = t.Cell(a, k);
      if (!cell.empty() && cell != u"_") rho = CellNumber(cell) / 160.0f;
      if (rho < MinRadius) rho = MinRadius;
      out[o++] = rho;
    }
  return out;
}

// The bounds are the full float range, so they do not restrict the cell's number.
float CIMArkPrimitive::CellNumber(std::u16string_view cell) {
  return ApiStrings::SValBound(cell, std::numeric_limits<float>::lowest(),
                               std::numeric_limits<float>::max());
}

// Missing characters and those that are not hexadecimal count as 0, and characters after the fifth
// are ignored: 0F8 gives 0, 15, 8, 0, 0.
std::array<int32_t, 5> CIMArkPrimitive::Cell2Digits(std::u16string_view cell) {
  std::array<int32_t, 5> d{};
  for (size_t k = 0; k < 5 && k < cell.size(); ++k) {
    const char16_t c = cell[k];
    if (c >= u'0' && c <= u'9')
      d[k] = c - u'0';
    else if (c >= u'A' && c <= u'F')
      d[k] = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f')
      d[k] = c - u'a' + 10;
  }
  return d;
}

// Multiplying by 17 doubles a hexadecimal digit into a byte, so 8 becomes 0x88 and 15 becomes
// 0xFF. Digit 0 is not part of the colour: 0F80C gives 0xFF8800CC. Unsigned values keep the shift
// into the top byte well defined.
int32_t CIMArkPrimitive::Cell2Colour(const std::array<int32_t, 5>& d) {
  const uint32_t a = 17u * static_cast<uint32_t>(d[1]), r = 17u * static_cast<uint32_t>(d[2]),
                 g = 17u * static_cast<uint32_t>(d[3]), b = 17u * static_cast<uint32_t>(d[4]);
  return static_cast<int32_t>((a << 24) | (r << 16) | (g << 8) | b);
}

}  // namespace tw
