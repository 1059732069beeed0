// The brush shape and the line helpers the freehand tools draw through:
// each turns one segment between two points into calls of the operations
// library and reports the rectangle it may have touched. Points may lie
// anywhere; the library clips.
#pragma once

#include <array>
#include <cstdint>

namespace tw {
class CtwBBI;
class CRect;
}  // namespace tw

namespace tw::mdTool {

// Offsets of the brush shape, row-major from the size icon's black pixels.
struct BrushShapeData {
  int32_t Count = 0;
  std::array<int32_t, 1024> dx{};
  std::array<int32_t, 1024> dy{};
};
extern BrushShapeData BrushShape;

// Back colour the brush-size icon is drawn on to build the shape.
inline constexpr int32_t kBrushIconBack = 0xC0C0C0;

// Rebuilds the shape from the icon of AppConfig.ToolSize (pixels of packed
// value 0 in rows and columns 1 to 30); no icon gives an empty shape.
void BuildBrushShape();

// The shape once per offset, as one-pixel lines; rect becomes the union
// of the 32 x 32 boxes at both ends (also for an empty shape).
void DrawBrushLine(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour,
                   CRect& rect);
// A one-pixel line and four gap-filling passes beside it.
void DrawCrossLine(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour,
                   int32_t mask);
// Five cross lines: the segment and its four 4-neighbour shifts.
void DrawThickLine(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
// Anti-aliased and opaque (FillMode not 0) or a cross line; with Seamless
// repeated on the wrapped copies near the image. rect grows by each drawn
// copy's box grown by 16.
void DrawStrokeLine(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour,
                    CRect& rect);
// A diamond of 25 one-pixel lines, the outer ones keeping the old pixel's
// top bits.
void DrawSoftLine(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
// A 2 x 2 pen of plain lines (FillMode 0) or soft lines; rect as the
// brush line's.
void DrawSmoothLine(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour,
                    CRect& rect);

}  // namespace tw::mdTool
