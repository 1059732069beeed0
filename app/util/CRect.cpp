/*
 * Implements the integer rectangle as arithmetic on four plain fields, with no allocation and no
 * state beyond them. Edges are half-open: the right edge is Left + Width and the bottom edge Top +
 * Height, and neither belongs to the rectangle. The variants that take another rectangle unpack
 * its fields and hand them to the coordinate versions, so each rule is written once. Zero width or
 * height counts as empty, and several methods test for that before they compute.
 */
#include "util/CRect.h"

#include <algorithm>
#include <cstdio>

#include "util/numbers.h"

namespace tw {

void CRect::Create(int32_t x, int32_t y, int32_t w, int32_t h) {
  Left = x;
  Top = y;
  Width = w;
  Height = h;
}

void CRect::CreateLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 < x2) {
    // The 1 added counts both end columns: x1 = 5 and x2 = 2 give Left 2 and Width 4, for columns
    // 2 to 5.
    Left = x1;
    Width = WrapAdd(WrapSub(x2, x1), 1);
  } else {
    Left = x2;
    Width = WrapAdd(WrapSub(x1, x2), 1);
  }
  if (y1 < y2) {
    Top = y1;
    Height = WrapAdd(WrapSub(y2, y1), 1);
  } else {
    Top = y2;
    Height = WrapAdd(WrapSub(y1, y2), 1);
  }
}

void CRect::Delete() { Create(0, 0, 0, 0); }

void CRect::ScaleSize(double s) {
  // All four first: an overflow leaves the rectangle as it was.
  const int32_t left = RoundToInt(Left * s);
  const int32_t top = RoundToInt(Top * s);
  const int32_t width = RoundToInt(Width * s);
  const int32_t height = RoundToInt(Height * s);
  Create(left, top, width, height);
}

void CRect::ScaleExpand(int32_t s) {
  Left = WrapSub(Left, s);
  Top = WrapSub(Top, s);
  Width = WrapAdd(Width, WrapMul(2, s));
  Height = WrapAdd(Height, WrapMul(2, s));
}

void CRect::Expand(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (w == 0 || h == 0) return;
  if (IsZero()) {
    Create(x, y, w, h);
    return;
  }
  // Both far edges are taken before Top and Left move, as they depend on the old values. Left 2,
  // Width 3 joined with x 4, w 5 gives right = max(5, 9) = 9, so Width becomes 7.
  const int32_t right = std::max(WrapAdd(Left, Width), WrapAdd(x, w));
  const int32_t bottom = std::max(WrapAdd(Top, Height), WrapAdd(y, h));
  Top = std::min(Top, y);
  Left = std::min(Left, x);
  Width = WrapSub(right, Left);
  Height = WrapSub(bottom, Top);
}

void CRect::Trim(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (IsZero()) return;
  if (w == 0 || h == 0) {
    Delete();
    return;
  }
  const int32_t right = std::min(WrapAdd(Left, Width), WrapAdd(x, w));
  const int32_t bottom = std::min(WrapAdd(Top, Height), WrapAdd(y, h));
  Top = std::max(Top, y);
  Left = std::max(Left, x);
  Width = WrapSub(right, Left);
  Height = WrapSub(bottom, Top);
  // Rectangles that don't meet give a negative size, cut to 0 here: Left 0, Width 5 trimmed to x
  // 10, w 5 gives right 5, Left 10 and Width -5. Left and Top keep their moved values.
  if (Width < 0) Width = 0;
  if (Height < 0) Height = 0;
}

void CRect::Zoom(int32_t /*x*/, int32_t /*y*/, int32_t w, int32_t h) {
  if (IsZero()) return;
  if (w == 0 || h == 0) {
    Delete();
    return;
  }
  // The zero checks above keep both divisions defined. In a 200 by 100 box with w : h = 1 : 1, r =
  // 2 exceeds a = 1, so Height stays 100, Width becomes 100 and Left becomes 50.
  const double r = static_cast<double>(Width) / Height;
  const double a = static_cast<double>(w) / h;
  // Both results are rounded before any field changes, so an overflow
  // leaves the rectangle as it was.
  if (r > a) {
    const int32_t left = RoundToInt((Width - Height * a) / 2);
    const int32_t width = RoundToInt(Height * a);
    Left = left;
    Top = 0;
    Width = width;
  } else {
    const int32_t top = RoundToInt((Height - Width / a) / 2);
    const int32_t height = RoundToInt(Width / a);
    Left = 0;
    Top = top;
    Height = height;
  }
}

void CRect::CreateCopy(const CRect& RgnCRect) {
  Create(RgnCRect.Left, RgnCRect.Top, RgnCRect.Width, RgnCRect.Height);
}

void CRect::ExpandRect(const CRect& RgnCRect) {
  Expand(RgnCRect.Left, RgnCRect.Top, RgnCRect.Width, RgnCRect.Height);
}

void CRect::TrimRect(const CRect& RgnCRect) {
  Trim(RgnCRect.Left, RgnCRect.Top, RgnCRect.Width, RgnCRect.Height);
}

void CRect::ZoomRect(const CRect& RgnCRect) {
  Zoom(RgnCRect.Left, RgnCRect.Top, RgnCRect.Width, RgnCRect.Height);
}

std::string CRect::DebugText() const {
  return "Left=" + std::to_string(Left) + " Top=" + std::to_string(Top) +
         " Width=" + std::to_string(Width) + " Height=" + std::to_string(Height);
}

void CRect::DebugPrint() const { std::fprintf(stderr, "%s\n", DebugText().c_str()); }

bool CRect::RectCompare(const CRect& TestRect) const {
  return Left == TestRect.Left && Top == TestRect.Top && Width == TestRect.Width &&
         Height == TestRect.Height;
}

bool CRect::IsZero() const { return Width == 0 || Height == 0; }

bool CRect::PointIn(int32_t x, int32_t y) const {
  return Left <= x && x < WrapAdd(Left, Width) && Top <= y && y < WrapAdd(Top, Height);
}

}  // namespace tw
