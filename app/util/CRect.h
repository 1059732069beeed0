// The integer rectangle passed around the editor: dirty regions, the
// selection, glyph boxes. Empty when Width or Height is exactly 0; negative
// sizes stay as given and follow the same formulas. Field sums wrap in
// 32 bits; results that go through floating point are rounded half to
// even and raise the overflow error when they do not fit.
#pragma once

#include <cstdint>
#include <string>

namespace tw {

class CRect {
 public:
  int32_t Top = 0;
  int32_t Left = 0;
  int32_t Width = 0;
  int32_t Height = 0;

  void Create(int32_t x, int32_t y, int32_t w, int32_t h);
  // The rectangle spanned by two corners, both included.
  void CreateLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Delete();
  // Each field times s, rounded; a result outside 32 bits raises the
  // overflow error and leaves the rectangle unchanged.
  void ScaleSize(double s);
  // Grows by s on every side (a negative s shrinks).
  void ScaleExpand(int32_t s);
  // Union; a rectangle of zero width or height adds nothing.
  void Expand(int32_t x, int32_t y, int32_t w, int32_t h);
  // Intersection; an empty rectangle stays as it is.
  void Trim(int32_t x, int32_t y, int32_t w, int32_t h);
  // Largest rectangle of aspect w : h centred in the box (0, 0, Width,
  // Height); x and y are not used.
  void Zoom(int32_t x, int32_t y, int32_t w, int32_t h);
  void CreateCopy(const CRect& RgnCRect);
  void ExpandRect(const CRect& RgnCRect);
  void TrimRect(const CRect& RgnCRect);
  void ZoomRect(const CRect& RgnCRect);
  // Writes DebugText() to the debug output (stderr).
  void DebugPrint() const;
  std::string DebugText() const;
  bool RectCompare(const CRect& TestRect) const;
  bool IsZero() const;
  // Right and bottom edges are outside.
  bool PointIn(int32_t x, int32_t y) const;
};

}  // namespace tw
