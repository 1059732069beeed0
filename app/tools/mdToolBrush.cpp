/*
 * Turns one segment between two points into lines on the image, in the styles the freehand tools
 * use. BuildBrushShape fills the shared BrushShape from the size icon and has to run again after a
 * size change, because DrawBrushLine only replays the stored offsets. The thick line and the plain
 * form of the stroke line are built from the cross line, the smooth line from the soft line.
 * Functions that take a rect report the touched area through it, for the caller's repaint and
 * undo.
 */
#include "tools/mdToolBrush.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "documents/AppConfig.h"
#include "documents/MainWindowPort.h"
#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"
#include "util/CRect.h"
#include "util/numbers.h"

namespace tw::mdTool {

BrushShapeData BrushShape;

namespace {

// Icon pixel (15, 15) is the offset (0, 0).
constexpr int32_t kIconCentre = 15;
constexpr int32_t kBox = 32;
constexpr int32_t kBoxHalf = 16;
constexpr int32_t kStrokeGrow = 16;
constexpr int32_t kSeamlessMargin = 8;
constexpr int32_t kSeamlessCopies = 3;

// The union of the 32 x 32 boxes at both ends.
void EndBoxes(CRect& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Each box runs from -16 to +15 around its point and the shape's offsets from -14 to +15, so
  // every brush copy stays inside.
  rect.Create(WrapAdd(x2, -kBoxHalf), WrapAdd(y2, -kBoxHalf), kBox, kBox);
  rect.Expand(WrapAdd(x1, -kBoxHalf), WrapAdd(y1, -kBoxHalf), kBox, kBox);
}

void StrokeSegment(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour,
                   CRect& rect) {
  if (AppConfig.FillMode != 0) {
    // The anti-aliased line gets a top byte of 255, while the cross line below takes the colour as
    // passed.
    const int32_t opaque = static_cast<int32_t>(static_cast<uint32_t>(colour) | 0xFF000000u);
    BBIFunction().dwDrawLineAntiAreas(image, x1, y1, x2, y2, opaque, opaque);
  } else {
    DrawCrossLine(image, x1, y1, x2, y2, colour, 0);
  }
  CRect box;
  box.CreateLine(x1, y1, x2, y2);
  box.ScaleExpand(kStrokeGrow);
  rect.ExpandRect(box);
}

}  // namespace

// An offset is the black pixel's position less 15, so pixel (1, 30) gives (-14, 15). At most 30 x
// 30 = 900 entries are stored, within the arrays' 1024.
void BuildBrushShape() {
  std::unique_ptr<CtwBBI> icon = TheApp().GetToolSizeImage(AppConfig.ToolSize, kBrushIconBack);
  int32_t n = 0;
  if (icon != nullptr) {
    // An icon smaller than 32 x 32 gives only its own pixels (dwGetPixel
    // reads 0 outside an image, which would pass for black).
    const int32_t w = std::min(icon->Width(), 31), h = std::min(icon->Height(), 31);
    for (int32_t y = 1; y < h; ++y)
      for (int32_t x = 1; x < w; ++x)
        if (icon->dwGetPixel(x, y) == 0) {
          BrushShape.dx[static_cast<size_t>(n)] = x - kIconCentre;
          BrushShape.dy[static_cast<size_t>(n)] = y - kIconCentre;
          ++n;
        }
  }
  // Entries past Count may be left over from a larger shape, so readers must stop at Count.
  BrushShape.Count = n;
}

void DrawBrushLine(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour,
                   CRect& rect) {
  CtwBBIFunction& f = BBIFunction();
  for (int32_t k = 0; k < BrushShape.Count; ++k) {
    const int32_t dx = BrushShape.dx[static_cast<size_t>(k)];
    const int32_t dy = BrushShape.dy[static_cast<size_t>(k)];
    f.BBIDrawLine(image, WrapAdd(x2, dx), WrapAdd(y2, dy), WrapAdd(x1, dx), WrapAdd(y1, dy), 0, colour);
  }
  EndBoxes(rect, x1, y1, x2, y2);
}

void DrawCrossLine(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour,
                   int32_t mask) {
  CtwBBIFunction& f = BBIFunction();
  f.BBIDrawLine(image, x1, y1, x2, y2, mask, colour);
  static constexpr int32_t kShift[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (const auto& s : kShift)
    f.BBIDotThick(image, WrapAdd(x1, s[0]), WrapAdd(y1, s[1]), WrapAdd(x2, s[0]), WrapAdd(y2, s[1]), mask, colour);
}

void DrawThickLine(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  static constexpr int32_t kShift[5][2] = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (const auto& s : kShift)
    DrawCrossLine(image, WrapAdd(x1, s[0]), WrapAdd(y1, s[1]), WrapAdd(x2, s[0]), WrapAdd(y2, s[1]), colour, 0);
}

void DrawStrokeLine(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour,
                    CRect& rect) {
  if (AppConfig.Seamless == 0) {
    StrokeSegment(image, x1, y1, x2, y2, colour, rect);
    return;
  }
  const int64_t W = image.Width(), H = image.Height();
  // The image grown by 8 on every side; right and bottom edges outside.
  const int64_t left = -kSeamlessMargin, top = -kSeamlessMargin;
  const int64_t right = W + kSeamlessMargin, bottom = H + kSeamlessMargin;
  const auto inside = [&](int64_t x, int64_t y) {
    return x >= left && x < right && y >= top && y < bottom;
  };
  // Tries 7 x 7 = 49 shifted copies, in 64 bits so that adding three image widths or heights
  // cannot overflow.
  for (int64_t i = -kSeamlessCopies; i <= kSeamlessCopies; ++i) {
    for (int64_t j = -kSeamlessCopies; j <= kSeamlessCopies; ++j) {
      const int64_t ax = x1 + j * W, ay = y1 + i * H, bx = x2 + j * W, by = y2 + i * H;
      // One end within the margin is enough. With W = 100, a segment from x = 95 to 105 is drawn
      // as it stands and again from -5 to 5, which continues it at the left edge.
      if (!inside(ax, ay) && !inside(bx, by)) continue;
      // One end lies near the image, so both fit comfortably in 32 bits
      // unless the segment itself is absurd; those are clamped.
      StrokeSegment(image, ClampToInt(ax), ClampToInt(ay), ClampToInt(bx), ClampToInt(by), colour,
                    rect);
    }
  }
}

void DrawSoftLine(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  // Indexed by |ox| + |oy|: the centre line replaces the whole colour, while offset (2, -1), at
  // distance 3, keeps the top three bits of each old channel. The stroke thus fades towards its
  // rim.
  static constexpr int32_t kMask[4] = {0x000000, 0x808080, 0xC0C0C0, 0xE0E0E0};
  CtwBBIFunction& f = BBIFunction();
  for (int32_t oy = -3; oy <= 3; ++oy) {
    for (int32_t ox = -3; ox <= 3; ++ox) {
      const int32_t d = std::abs(ox) + std::abs(oy);
      if (d > 3) continue;
      f.BBIDrawLine(image, WrapAdd(x1, ox), WrapAdd(y1, oy), WrapAdd(x2, ox), WrapAdd(y2, oy), kMask[d], colour);
    }
  }
}

void DrawSmoothLine(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour,
                    CRect& rect) {
  for (int32_t oy = 0; oy <= 1; ++oy) {
    for (int32_t ox = 0; ox <= 1; ++ox) {
      // With soft lines the pen reaches offsets -3 to 4, still well inside the boxes reported
      // below.
      if (AppConfig.FillMode != 0)
        DrawSoftLine(image, WrapAdd(x2, ox), WrapAdd(y2, oy), WrapAdd(x1, ox), WrapAdd(y1, oy), colour);
      else
        BBIFunction().BBIDrawLine(image, WrapAdd(x2, ox), WrapAdd(y2, oy), WrapAdd(x1, ox), WrapAdd(y1, oy), 0,
                                  colour);
    }
  }
  EndBoxes(rect, x1, y1, x2, y2);
}

}  // namespace tw::mdTool
