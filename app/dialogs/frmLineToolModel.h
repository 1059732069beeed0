// The coordinate-line dialog's model: two points, a grid of columns and
// rows between them and one of five line patterns drawn in every cell
// with the current brush and foreground colour, as one undo step named
// after the pattern.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "util/CRect.h"

namespace tw {

class CtwBBI;

class frmLineToolModel {
 public:
  static constexpr int32_t kPatterns = 5;
  static constexpr int32_t kPointMax = 10000;
  static constexpr int32_t kDivisionsMax = 100;

  // Option captions, which also name the undo step.
  static const std::array<const char16_t*, kPatterns> kPatternCaptions;

  // All six fields emptied.
  void Form_Load();
  // Draws the grid into the active document and records one step;
  // nothing without a document.
  void Command1_Click();

  // Draws pattern over an nx x ny grid from (X1, Y1) to (X2, Y2) into the
  // image with the brush line; returns the union of the segments' boxes.
  static CRect DrawGrid(CtwBBI& image, int32_t pattern, int32_t X1, int32_t Y1, int32_t X2,
                        int32_t Y2, int32_t nx, int32_t ny, int32_t colour);

  // X1, Y1, X2, Y2, rows ("Y分割"), columns ("X分割").
  std::array<std::u16string, 6> Text1;
  // Index of the selected option, 0 "線分" at start.
  int32_t Pattern = 0;
};

}  // namespace tw
