/*
 * Runs the pen, pencil and line tools from mouse events: mL is 1 on the press, larger during the
 * drag, negative on the release and 0 when there is nothing to do. The freehand tools draw each
 * step straight into the image, repaint it and add its rectangle to the stroke's, which the
 * release hands to undo. The line tool keeps only its two ends while dragging, shows an overlay
 * and draws into the image on the release. Progress lives in the shared Strokes() record, so the
 * press must reset it.
 */
#include "tools/mdToolPen.h"

#include <cmath>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "image/CtwBBIFunction.h"
#include "tools/mdTool.h"
#include "tools/mdToolBrush.h"
#include "tools/StrokeSteps.h"
#include "util/ApiMath.h"
#include "util/ApiStrings.h"
#include "util/CRect.h"
#include "util/numbers.h"

namespace tw::mdTool {
namespace {

constexpr int32_t kStepGrow = 10;
constexpr int32_t kToolPenP = 60;
constexpr int32_t kToolPenW = 61;
// Right-button drag events of tools 60 and 61 that do not pan yet.
constexpr int32_t kPanFirstPhase = 21;

// Weighted mean of the five newest entries, weights 5..1 over 15, summed
// in 32-bit floats.
int32_t Smoothed(const std::vector<int32_t>& ring) {
  // The nested loops add entry 0 five times and entry 4 once. A newest value of 40 after four of
  // 10 gives (200 + 100) / 15 = 20. The ring needs at least five entries.
  float sum = 0.0f;
  int32_t terms = 0;
  for (size_t i = 0; i < 5; ++i)
    for (size_t j = 0; j <= i; ++j) {
      sum += static_cast<float>(ring[j]);
      ++terms;
    }
  const float mean = sum / static_cast<float>(terms);
  return NearestInt(mean);
}

std::u16string Caption(int32_t tool) { return ToolName(tool); }

// ---- Pencil family ----
enum class Edge { Brush, Thick, Smooth };

// Sets one pencil tool apart from the others: its own stroke record, the greatest width of its
// mark and the way its edges are drawn.
struct PencilKind {
  PencilStroke& state;
  int32_t limit;
  Edge edge;
};

void DrawEdge(const PencilKind& k, CtwBBI& im, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              int32_t colour, CRect& step) {
  CRect r;
  switch (k.edge) {
    case Edge::Brush:
      DrawBrushLine(im, x1, y1, x2, y2, colour, r);
      step.ExpandRect(r);  // brush offsets reach 15 pixels from the path
      break;
    case Edge::Thick:
      DrawThickLine(im, x1, y1, x2, y2, colour);
      break;
    case Edge::Smooth:
      // The rectangle is not needed here: soft lines reach 4 pixels at most, within the 10-pixel
      // margin step already has.
      DrawSmoothLine(im, x1, y1, x2, y2, colour, r);
      break;
  }
}

// Draws the bend between the last three smoothed points. q lies w pixels from the middle point p1
// towards the midpoint of p0 and p2, and the triangles p2-p1-q and p0-p1-q fill the mark. With p2
// (0, 0), p1 (10, 10), p0 (20, 0) and a limit of 4, the midpoint is (10, 0) and q is (10, 6). On a
// straight, even stroke w is 0 and q falls on p1, which leaves just the edges.
void PencilStep(BWork& d, const PencilKind& k) {
  PencilStroke& s = k.state;
  s.raw.Push(d.mx, d.my);
  s.smooth.Push(Smoothed(s.raw.x), Smoothed(s.raw.y));
  const int32_t p0x = s.smooth.x[0], p0y = s.smooth.y[0];
  const int32_t p1x = s.smooth.x[1], p1y = s.smooth.y[1];
  const int32_t p2x = s.smooth.x[2], p2y = s.smooth.y[2];
  const float mx = (static_cast<float>(p0x) + static_cast<float>(p2x)) / 2.0f;
  const float my = (static_cast<float>(p0y) + static_cast<float>(p2y)) / 2.0f;
  const float fx = static_cast<float>(p1x), fy = static_cast<float>(p1y);
  const float e = ApiMath::Math_HomingRadian(fx, fy, mx, my);
  const int32_t w = MarkWidth(ApiMath::Math_Length(fx, fy, mx, my), k.limit);
  const int32_t qx = NearestInt(w * std::cos(static_cast<double>(e)) + p1x);
  // The sine is subtracted because image y grows downwards while the angle counts upwards.
  const int32_t qy = NearestInt(p1y - w * std::sin(static_cast<double>(e)));

  const int32_t colour = AppConfig.Color;
  CtwBBIFunction& f = BBIFunction();
  f.BBIDrawTriangle(d.b, p2x, p2y, p1x, p1y, qx, qy, 0, colour);
  f.BBIDrawTriangle(d.b, p0x, p0y, p1x, p1y, qx, qy, 0, colour);

  CRect step;
  step.CreateLine(p2x, p2y, p1x, p1y);
  CRect other;
  other.CreateLine(qx, qy, p0x, p0y);
  step.ExpandRect(other);
  // The margin is added before the edges are drawn, so that brush boxes join the rectangle without
  // being grown themselves.
  step.ScaleExpand(kStepGrow);
  DrawEdge(k, d.b, p2x, p2y, p1x, p1y, colour, step);
  DrawEdge(k, d.b, p2x, p2y, qx, qy, colour, step);
  DrawEdge(k, d.b, p0x, p0y, p1x, p1y, colour, step);
  DrawEdge(k, d.b, p0x, p0y, qx, qy, colour, step);
  RepaintStep(d, step);
  s.stroke.ExpandRect(step);
}

void ApplyPencilKind(BWork& d, int32_t tool, const PencilKind& k) {
  PencilStroke& s = k.state;
  if (d.mL == 0) return;
  if (d.mL < 0) {
    EndStroke(d, tool, s.stroke);
    return;
  }
  if (d.mL == 1) {
    // Filling the whole ring removes the previous stroke's points from the mean. The two smooth
    // pushes below and the one in PencilStep then set all three smoothed points to the press
    // point, so the stroke starts as a dot.
    for (int32_t i = 0; i < kRawRing; ++i) s.raw.Push(d.mx, d.my);
    s.stroke.Delete();
    s.smooth.Push(d.mx, d.my);
    s.smooth.Push(d.mx, d.my);
  }
  PencilStep(d, k);
}

// The right button pans, but drag events 2 to 20 are skipped; the press, the release and events
// from 21 on reach Hand. Otherwise the colour picks the tool: anything but black draws with the
// pencil, black with the soft pencil or the smooth pen. The colour's top byte is ignored.
void ApplyCombined(BWork& d, int32_t& tool, bool soft) {
  if (d.mB == kButtonRight) {
    if (d.mL >= 2 && d.mL < kPanFirstPhase) return;
    d.Hand();
    return;
  }
  if ((AppConfig.Color & 0xFFFFFF) != 0)
    ApplyPencil(d, tool);
  else if (soft)
    ApplySoftPencil(d, tool);
  else
    ApplySmoothPen(d, tool);
}

// ---- Line ----
// Client position of an image coordinate: round(t * v / size + origin).
int32_t ClientPos(int32_t t, int32_t v, int32_t size, int32_t origin) {
  if (size <= 0) return origin;
  // A view 800 wide at origin 10 puts coordinate 50 of a 100-pixel image at 410.
  return NearestInt(static_cast<double>(int64_t{t} * v) / size + origin);
}

void LinePreview(BWork& d) {
  if (Editing().OverlayState == kOverlayNone) return;
  platform::PictureBox* c = d.Client();
  if (c == nullptr) return;
  int32_t width = 1, h = 0;
  LinePreviewPen(d.Zoom(), AppConfig.ToolSize, width, h);
  const int32_t W = d.b.Width(), H = d.b.Height();
  const int32_t tw = d.tw(), th = d.th(), tx = d.tx(), ty = d.ty();
  const LineStroke& s = Strokes().Line;
  // h is half a zoomed pixel, which moves the line from the pixel's corner to its centre.
  const int64_t x1 = int64_t{ClientPos(tw, s.pressX, W, tx)} + h;
  const int64_t y1 = int64_t{ClientPos(th, s.pressY, H, ty)} + h;
  const int64_t x2 = int64_t{ClientPos(tw, s.endX, W, tx)} + h;
  const int64_t y2 = int64_t{ClientPos(th, s.endY, H, ty)} + h;
  // Exclusive-or with white inverts the view beneath the line; the image itself is not touched.
  c->DrawMode = platform::kDrawXorPen;
  c->DrawStyle = platform::kStyleSolid;
  c->DrawWidth = width;
  c->Line(ClampToInt(x1), ClampToInt(y1), ClampToInt(x2), ClampToInt(y2), 0xFFFFFF);
}

}  // namespace

int32_t MarkWidth(float length, int32_t limit) {
  int32_t w = NearestInt(length);
  ApiMath::Math_Bound(w, 0, limit);
  return w;
}

// At zoom 400 and size 3 the width is 12 - 1 = 11 and the half pixel 2. A width below 1 becomes 1.
void LinePreviewPen(int32_t zoom, int32_t size, int32_t& width, int32_t& half) {
  width = NearestInt(static_cast<double>(zoom) * size / 100.0 - 1.0);
  if (width < 1) width = 1;
  half = NearestInt(static_cast<double>(zoom) / 100.0 / 2.0);
}

void ApplyPen(BWork& d, int32_t& tool) {
  PenStroke& s = Strokes().Pen;
  if (d.mL == 0) return;
  if (d.mL < 0) {
    EndStroke(d, tool, s.stroke);
    return;
  }
  if (d.mL == 1) {
    // Together with the push below this puts the press point in both entries, so the first segment
    // is a dot and does not join the previous stroke.
    s.ring.Push(d.mx, d.my);
    s.stroke.Delete();
  }
  s.ring.Push(d.mx, d.my);
  CRect step;
  DrawBrushLine(d.b, s.ring.x[1], s.ring.y[1], s.ring.x[0], s.ring.y[0], AppConfig.Color, step);
  RepaintStep(d, step);
  s.stroke.ExpandRect(step);
}

void ApplySmoothPen(BWork& d, int32_t& tool) {
  SmoothPenStroke& s = Strokes().SmoothPen;
  if (d.mL == 0) return;
  if (d.mL < 0) {
    EndStroke(d, tool, s.stroke);
    return;
  }
  if (d.mL == 1) {
    for (int32_t i = 0; i < kRawRing; ++i) s.ring.Push(d.mx, d.my);
    s.stroke.Delete();
    s.lastX = d.mx;
    s.lastY = d.my;
  }
  s.ring.Push(d.mx, d.my);
  // The drawn point trails the pointer: after a jump of 30 pixels it moves 10 at once and catches
  // up over the next four events if the pointer rests there.
  const int32_t sx = Smoothed(s.ring.x), sy = Smoothed(s.ring.y);
  CRect step;
  DrawSmoothLine(d.b, sx, sy, s.lastX, s.lastY, AppConfig.Color, step);
  RepaintStep(d, step);
  s.stroke.ExpandRect(step);
  s.lastX = sx;
  s.lastY = sy;
}

void ApplyPencil(BWork& d, int32_t& tool) {
  ApplyPencilKind(d, tool, {Strokes().Pencil, kPencilLimit, Edge::Brush});
}

void ApplyChopsticks(BWork& d, int32_t& tool) {
  ApplyPencilKind(d, tool, {Strokes().Chopsticks, kChopsticksLimit, Edge::Thick});
}

void ApplySoftPencil(BWork& d, int32_t& tool) {
  ApplyPencilKind(d, tool, {Strokes().SoftPencil, kSoftPencilLimit, Edge::Smooth});
}

void ApplyPenP(BWork& d, int32_t& tool) { ApplyCombined(d, tool, false); }
void ApplyPenW(BWork& d, int32_t& tool) { ApplyCombined(d, tool, true); }

void ApplyLine(BWork& d, int32_t& tool, int32_t phase) {
  // A preview only draws the overlay and returns, since the RePaint at the end can lead back here.
  if (phase == kOverlayPreview) {
    LinePreview(d);
    return;
  }
  if (phase != 0 || d.mL == 0) return;
  LineStroke& s = Strokes().Line;
  EditingState& ed = Editing();
  if (d.mL == 1) {
    s.pressX = s.endX = d.mx;
    s.pressY = s.endY = d.my;
  } else {
    s.endX = d.mx;
    s.endY = d.my;
    // Shift alone makes the line horizontal or vertical along its longer extent: (10, 10) to (40,
    // 25) ends at (40, 10). Equal extents give a horizontal line.
    if (d.mS == kModShift) {
      const int64_t ax = std::llabs(int64_t{s.endX} - s.pressX);
      const int64_t ay = std::llabs(int64_t{s.endY} - s.pressY);
      if (ax < ay)
        s.endX = s.pressX;
      else
        s.endY = s.pressY;
    }
  }
  if (d.mL < 0) {
    // Cleared before the repaints so that the preview is not drawn over the finished line.
    ed.OverlayState = kOverlayNone;
    CRect r;
    DrawBrushLine(d.b, s.pressX, s.pressY, s.endX, s.endY, AppConfig.Color, r);
    RepaintStep(d, r);
    d.RePaintView();
    d.History.SetUndoRgn(Caption(tool), r);
    return;
  }
  // The state and both ends must be set before RePaint, because the preview reads them.
  ed.OverlayState = kOverlayPreview;
  ed.SelectionRect.CreateLine(s.pressX, s.pressY, s.endX, s.endY);
  d.RePaint();
}

}  // namespace tw::mdTool
