// What the painting tools keep between the mouse events of one stroke:
// the rings of recent points, the stroke's rectangle for undo, the line's
// ends, the colour the fill picked and the selection tools' press points.
// One record, owned by the tool table; InitToolTable starts it afresh.
#pragma once

#include <cstdint>
#include <vector>

#include "image/CtwBBI.h"
#include "util/ApiStrings.h"
#include "util/CRect.h"

namespace tw::mdTool {

// A pair of rings: entry 0 the newest point.
struct Ring {
  std::vector<int32_t> x, y;
  explicit Ring(int32_t n) : x(static_cast<size_t>(n)), y(static_cast<size_t>(n)) {}
  void Push(int32_t px, int32_t py) {
    ApiStrings::ArrayCue(x, 0, static_cast<int32_t>(x.size()) - 1, px);
    ApiStrings::ArrayCue(y, 0, static_cast<int32_t>(y.size()) - 1, py);
  }
};

// Ring lengths: the raw points the smoothing reads, the smoothed points of
// the pencil family, the pen's last two points.
inline constexpr int32_t kRawRing = 16;
inline constexpr int32_t kSmoothRing = 3;
inline constexpr int32_t kPenRing = 2;

struct PenStroke {  // 10
  Ring ring{kPenRing};
  CRect stroke;
};

struct SmoothPenStroke {  // the smooth pen of 60 and 61
  Ring ring{kRawRing};
  CRect stroke;
  int32_t lastX = 0, lastY = 0;
};

struct PencilStroke {  // 11, 12 and the soft pencil of 61
  Ring raw{kRawRing};
  Ring smooth{kSmoothRing};
  CRect stroke;
};

struct LineStroke {  // 13
  int32_t pressX = 0, pressY = 0, endX = 0, endY = 0;
};

struct FillStroke {  // 20
  int32_t picked = 0;
  CRect stroke;
};

struct ForkStroke {  // 30
  Ring ring{3};
  CRect stroke;
};

struct PinchStroke {  // 43
  CRect stroke;
};

struct BlingStroke {  // 52
  // The copy the blends read, kept between events up to 2048 x 2048.
  CtwBBI copy;
};

struct MoiraStroke {  // 53
  Ring ring{2};
  CRect stroke;
};

struct PressPoint {  // 2 and 3
  int32_t x = 0, y = 0;
};

struct StrokeStateRecord {
  PenStroke Pen;
  SmoothPenStroke SmoothPen;
  PencilStroke Pencil, Chopsticks, SoftPencil;
  LineStroke Line;
  FillStroke Fill;
  ForkStroke Fork;
  PinchStroke Pinch;
  BlingStroke Bling;
  MoiraStroke Moira;
  PressPoint Select, NumericSelect;
};

// The tool table's record.
StrokeStateRecord& Strokes();

}  // namespace tw::mdTool
