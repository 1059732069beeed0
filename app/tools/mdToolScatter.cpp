/*
 * Draws random and image-derived marks straight into the document's pixels, one step per mouse
 * event. Each Apply function branches on d.mL: zero is ignored, a negative value ends the stroke,
 * and 1 starts one before drawing its first step. Fork, pinch and Moira repaint a step's rectangle
 * and merge it into a stroke rectangle kept in Strokes(), which EndStroke receives on release.
 * Bling changes the whole image, so it keeps no rectangle and records its own undo step.
 */
#include "tools/mdToolScatter.h"

#include <cmath>
#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"
#include "platform/random_source.h"
#include "tools/mdTool.h"
#include "tools/mdToolBrush.h"
#include "tools/mdTool_Exp1.h"
#include "tools/StrokeSteps.h"
#include "util/ApiMath.h"
#include "util/ApiStrings.h"
#include "util/CRect.h"
#include "util/numbers.h"

namespace tw::mdTool {
namespace {

constexpr int32_t kOpaque = static_cast<int32_t>(0xFF000000u);

double Random() { return static_cast<double>(NextRandomSingle()); }

// Width and height are exclusive bounds, so a 100 pixel wide image accepts x from 0 to 99.
bool Inside(const CtwBBI& im, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < im.Width() && y < im.Height();
}

// ---- Fork ----
void ForkStep(BWork& d) {
  // Entries 1 and 0 of the ring are the two ends of the latest movement, and the ring outlives the
  // call so that the next event continues from here.
  ForkStroke& s = Strokes().Fork;
  s.ring.Push(d.mx, d.my);
  const int32_t ax = s.ring.x[1], ay = s.ring.y[1];
  const int32_t bx = s.ring.x[0], by = s.ring.y[0];
  const int32_t size = AppConfig.ToolSize;
  const double reach = size - 0.6;
  // Counted in 64 bits so that doubling a large size cannot overflow. Size 5 gives 12 lines with
  // offsets up to 4.4 x 24 = 105.6 pixels; size -1 gives none.
  const int64_t strokes = 2 * int64_t{size} + 2;
  const int32_t colour = AppConfig.Color;
  CRect step;
  for (int64_t k = 0; k < strokes; ++k) {
    const float a = static_cast<float>(Random() * 6.283);
    // Both axes share the angle but draw their own random radius, so the offsets fill an area
    // instead of lying on a circle.
    const int32_t dx = NearestInt(reach * Random() * std::cos(static_cast<double>(a)) * kForkReach);
    const int32_t dy = NearestInt(reach * Random() * std::sin(static_cast<double>(a)) * kForkReach);
    // Both ends get the same offset, which keeps every line parallel to the movement and equally
    // long unless a coordinate has to be clamped.
    DrawStrokeLine(d.b, ClampToInt(int64_t{ax} + dx), ClampToInt(int64_t{ay} + dy),
                   ClampToInt(int64_t{bx} + dx), ClampToInt(int64_t{by} + dy), colour, step);
  }
  RepaintStep(d, step);
  s.stroke.ExpandRect(step);
}

// ---- Pinch ----
void PinchStep(BWork& d) {
  // Each pass picks a random radius up to 10 x size, reads the colour there and draws it inward to
  // 0.8 of that radius. With size 3 and r = 5 the line runs from 15 pixels out to 12. The passes
  // read the image they are drawing into, so later ones can pick up colours already moved.
  const double cx = d.mx, cy = d.my;
  const double size = AppConfig.ToolSize;
  const bool smooth = AppConfig.FillMode != 0;
  CtwBBI& im = d.b;
  int32_t ix = 0, iy = 0, ox = 0, oy = 0;
  const float end = 6.283f;
  const float inc = 0.006283f;
  for (float t = 0.0f; t <= end; t += inc) {
    const float r = static_cast<float>(Random() * 10.0);
    const double c = std::cos(static_cast<double>(t)), sn = std::sin(static_cast<double>(t));
    const double rs = static_cast<double>(r) * size;
    ox = NearestInt(cx + rs * c);
    oy = NearestInt(rs * sn + cy);
    ix = NearestInt(cx + rs * 0.8 * c);
    iy = NearestInt(rs * 0.8 * sn + cy);
    if (smooth) {
      // The smoothed line needs both ends inside the image, while the plain one tests only the
      // outer point, the one whose pixel is read.
      if (Inside(im, ix, iy) && Inside(im, ox, oy)) {
        // The smoothed line is drawn fully opaque, whatever alpha the sampled pixel had; the plain
        // line passes the pixel's own alpha on.
        const int32_t colour = im.dwGetPixel(ox, oy) | kOpaque;
        BBIFunction().dwDrawLineAntiAreas(im, ix, iy, ox, oy, colour, colour);
      }
    } else if (Inside(im, ox, oy)) {
      mdTool_Exp1::DrawLine5(im, ix, iy, ox, oy, im.dwGetPixel(ox, oy));
    }
  }
  // These four values come from the last pass, even if that pass drew nothing, which is why they
  // are declared outside the loop.
  const CRect step = PinchStepRect(ix, iy, ox, oy, AppConfig.ToolSize);
  RepaintStep(d, step);
  CRect& stroke = Strokes().Pinch.stroke;
  stroke.ExpandRect(step);
  // The repaint box can miss the ring's right and bottom rim; the undo
  // region also takes every pixel the passes can reach (radius 10 x size,
  // the plus pen or the smoothed line one pixel more), so that redoing
  // the step brings back all of it.
  const int64_t reach = 10 * int64_t{AppConfig.ToolSize} + 2;
  // With size 3 the reach is 32 and the side 65, which covers the pointer's pixel and 32 pixels on
  // every side.
  stroke.Expand(ClampToInt(d.mx - reach), ClampToInt(d.my - reach), ClampToInt(2 * reach + 1),
                ClampToInt(2 * reach + 1));
}

// ---- Bling ----

// Size growth and opacity of the three blends, in order.
struct BlingPass {
  // Pixels added on each side of a rectangle that is twice the image size.
  int32_t grow;
  float opacity;
};
constexpr BlingPass kBlingPasses[] = {{5, 0.18f}, {15, 0.06f}, {45, 0.02f}};
constexpr int64_t kKeptCopyPixels = int64_t{2048} * 2048;

void BlingStep(BWork& d) {
  CtwBBI& im = d.b;
  const int64_t W = im.Width(), H = im.Height();
  const int64_t x = d.mx, y = d.my;
  if (y > H || x > W || y < 0 || x < 0) return;
  // The copy the blends read. Up to 2048 x 2048 it is kept between
  // events, so that a drag does not allocate a whole image every time.
  CtwBBI local;
  // An image above the limit uses the local copy, which is freed on return.
  CtwBBI& copy = W * H <= kKeptCopyPixels ? Strokes().Bling.copy : local;
  // Refreshed at every event, so all three blends read the image as it was before this step and
  // not each other's output.
  copy.CreateBBICopy(im);
  // x and y lie in 0..W and 0..H, which keeps every term within 32 bits.
  const auto i32 = [](int64_t v) { return static_cast<int32_t>(v); };
  CtwBBIFunction& f = BBIFunction();
  for (const BlingPass& p : kBlingPasses) {
    const int64_t g = p.grow;
    // Source and target share the pointer as their centre. For W = 100, x = 30 and g = 5 the
    // source spans -70 to 130 and the target -75 to 135, an enlargement of 1.05 about x = 30.
    f.BBIExpandChooseBlt(im, copy, i32(x - W - g), i32(y - H - g), i32(2 * W + 2 * g),
                         i32(2 * H + 2 * g), i32(x - W), i32(y - H), i32(2 * W), i32(2 * H),
                         p.opacity, false, false, false, false, 1.0f, 0, 0xFFFFFF, 0, -1, 0, 0);
  }
  d.RePaint();
}

// ---- Moira scribble ----
// Weighted mean of a 5-entry ring, weights 5..1 from entry 0.
int32_t Smoothed5(const std::vector<int32_t>& ring) {
  // The weights add up to 15. Entries 10, 10, 10, 10, 40 give 180 / 15 = 12, so the last entry
  // pulls least.
  int64_t sum = 0;
  for (size_t k = 0; k < 5; ++k) sum += static_cast<int64_t>(5 - k) * ring[k];
  return NearestInt(static_cast<double>(sum) / 15.0);
}

void MoiraStep(BWork& d) {
  MoiraStroke& s = Strokes().Moira;
  s.ring.Push(d.mx, d.my);
  const int32_t px = s.ring.x[1], py = s.ring.y[1];
  const int32_t cx = s.ring.x[0], cy = s.ring.y[0];
  // The movement's length scales the jitter: each pass shifts either axis by at most len / 8, so a
  // move of 80 pixels wanders up to 10 per pass and a resting pointer does not wander at all.
  const double len = ApiMath::Math_Length(static_cast<float>(px), static_cast<float>(py),
                                          static_cast<float>(cx), static_cast<float>(cy));
  float x = static_cast<float>(px), y = static_cast<float>(py);
  // The smoothing ring starts afresh at each step, so no average mixes in points of an earlier
  // walk.
  Ring walk{5};
  int32_t lastX = 0, lastY = 0;
  const int32_t colour = AppConfig.Color;
  CRect step;
  for (int32_t i = 0; i < kMoiraPasses; ++i) {
    x = static_cast<float>((Random() - 0.5) * len / 4.0 + x);
    y = static_cast<float>((Random() - 0.5) * len / 4.0 + y);
    walk.Push(NearestInt(x), NearestInt(y));
    const int32_t mx = Smoothed5(walk.x), my = Smoothed5(walk.y);
    // Five pushes fill the ring, so pass 4 yields the first full average and pass 5 draws the
    // first line from it. Starting earlier would draw lines from averages of unfilled entries.
    if (i > 4) DrawStrokeLine(d.b, lastX, lastY, mx, my, colour, step);
    lastX = mx;
    lastY = my;
  }
  step.ScaleExpand(30);
  RepaintStep(d, step);
  s.stroke.ExpandRect(step);
}

}  // namespace

// The corners are computed in 64 bits and clamped. With size 3 each square is 60 wide, and the one
// at the origin starts at -30.
CRect PinchStepRect(int32_t ix, int32_t iy, int32_t ox, int32_t oy, int32_t size) {
  const int64_t d = 10 * int64_t{size};
  const int32_t side = ClampToInt(2 * d);
  CRect r;
  r.Create(ClampToInt(ix - d), ClampToInt(iy - d), side, side);
  r.Expand(ClampToInt(ox - d), ClampToInt(oy - d), side, side);
  r.Expand(ClampToInt(-d), ClampToInt(-d), side, side);
  return r;
}

void ApplyFork(BWork& d, int32_t& tool) {
  ForkStroke& s = Strokes().Fork;
  if (d.mL == 0) return;
  if (d.mL < 0) {
    EndStroke(d, tool, s.stroke);
    return;
  }
  // The press point replaces the previous stroke's end in the ring; otherwise the first spray
  // would copy a jump from there to here.
  if (d.mL == 1) {
    s.ring.Push(d.mx, d.my);
    s.ring.Push(d.mx, d.my);
    s.stroke.Delete();
  }
  ForkStep(d);
}

void ApplyPinch(BWork& d, int32_t& tool) {
  PinchStroke& s = Strokes().Pinch;
  if (d.mL == 0) return;
  if (d.mL < 0) {
    EndStroke(d, tool, s.stroke);
    return;
  }
  if (d.mL == 1) s.stroke.Delete();
  PinchStep(d);
}

// A release draws nothing more; it only refreshes the view and records the steps already in the
// image.
void ApplyBling(BWork& d, int32_t& tool) {
  if (d.mL == 0) return;
  if (d.mL < 0) {
    d.RePaintView();
    d.History.SetUndo(ToolName(tool), false);
    return;
  }
  BlingStep(d);
}

void ApplyMoira(BWork& d, int32_t& tool) {
  MoiraStroke& s = Strokes().Moira;
  if (d.mL == 0) return;
  if (d.mL < 0) {
    EndStroke(d, tool, s.stroke);
    return;
  }
  // This push and the one in MoiraStep put the press point at both ends, so the first step has
  // length zero and marks only that point.
  if (d.mL == 1) {
    s.ring.Push(d.mx, d.my);
    s.stroke.Delete();
  }
  MoiraStep(d);
}

}  // namespace tw::mdTool
