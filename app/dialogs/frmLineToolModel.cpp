/*
 * Draws one line pattern into each cell of a grid stretched between two typed points.
 * Command1_Click turns the texts into bounded numbers and hands them to DrawGrid, which draws into
 * the active document's image and returns the box around all its segments. That box then limits
 * the repaint and is passed to the undo step, so the drawing has to come first.
 */
#include "dialogs/frmLineToolModel.h"

#include <algorithm>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/MainWindowPort.h"
#include "tools/mdToolBrush.h"
#include "util/ApiStrings.h"
#include "util/numbers.h"

namespace tw {

// The order must match the pattern numbers in DrawGrid's switch, where 0 is the default branch;
// the same index also picks the undo caption.
const std::array<const char16_t*, frmLineToolModel::kPatterns> frmLineToolModel::kPatternCaptions = {
    u"線分", u"四角", u"横線", u"縦線", u"逆向き"};

void frmLineToolModel::Form_Load() {
  for (std::u16string& t : Text1) t.clear();
}

CRect frmLineToolModel::DrawGrid(CtwBBI& image, int32_t pattern, int32_t X1, int32_t Y1,
                                 int32_t X2, int32_t Y2, int32_t nx, int32_t ny, int32_t colour) {
  // DrawGrid is public and static, so it guards its own divisions against a count of 0 or less.
  nx = std::max(nx, 1);
  ny = std::max(ny, 1);
  // Cell sizes stay fractional and each corner is rounded from X1 or Y1, so rounding errors do not
  // add up. From 0 to 100 in 3 columns the edges are 0, 33, 67 and 100, and neighbouring cells
  // meet exactly.
  const double gw = static_cast<double>(X2 - X1) / nx;
  const double gh = static_cast<double>(Y2 - Y1) / ny;
  CRect all;
  auto segment = [&](int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
    CRect dirty;
    mdTool::DrawBrushLine(image, xa, ya, xb, yb, colour, dirty);
    all.ExpandRect(dirty);
  };
  for (int32_t i = 0; i < ny; ++i) {
    for (int32_t j = 0; j < nx; ++j) {
      const int32_t x0 = NearestInt(X1 + gw * j);
      const int32_t y0 = NearestInt(Y1 + gh * i);
      const int32_t x1 = NearestInt(X1 + gw * (j + 1));
      const int32_t y1 = NearestInt(Y1 + gh * (i + 1));
      // Patterns 1 to 3 draw both sides of a cell, so an edge shared by two cells is drawn twice.
      switch (pattern) {
        case 1:
          segment(x0, y0, x0, y1);
          segment(x0, y0, x1, y0);
          segment(x1, y0, x1, y1);
          segment(x0, y1, x1, y1);
          break;
        case 2:
          segment(x0, y0, x1, y0);
          segment(x0, y1, x1, y1);
          break;
        case 3:
          segment(x0, y0, x0, y1);
          segment(x1, y0, x1, y1);
          break;
        case 4:
          segment(x0, y1, x1, y0);
          break;
        default:
          segment(x0, y0, x1, y1);
          break;
      }
    }
  }
  return all;
}

void frmLineToolModel::Command1_Click() {
  BWork* doc = TheApp().Act();
  if (doc == nullptr) return;
  const int32_t pattern = std::clamp(Pattern, 0, kPatterns - 1);
  const int32_t X1 = ApiStrings::LValBound(Text1[0], -kPointMax, kPointMax);
  const int32_t Y1 = ApiStrings::LValBound(Text1[1], -kPointMax, kPointMax);
  const int32_t X2 = ApiStrings::LValBound(Text1[2], -kPointMax, kPointMax);
  const int32_t Y2 = ApiStrings::LValBound(Text1[3], -kPointMax, kPointMax);
  // The fields hold rows before columns, so nx comes from field 5 and ny from field 4.
  const int32_t nx = ApiStrings::LValBound(Text1[5], 1, kDivisionsMax);
  const int32_t ny = ApiStrings::LValBound(Text1[4], 1, kDivisionsMax);
  CRect all = DrawGrid(doc->b, pattern, X1, Y1, X2, Y2, nx, ny, AppConfig.Color);
  // A separate copy goes to the repaint, so the undo step gets the box as drawn even if RePaintRgn
  // alters its argument.
  CRect shown = all;
  doc->RePaintRgn(shown);
  doc->RePaintView();
  doc->History.SetUndoRgn(kPatternCaptions[static_cast<size_t>(pattern)], all, false);
}

}  // namespace tw
