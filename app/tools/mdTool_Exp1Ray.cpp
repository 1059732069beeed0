// The light effects: 光線 (a sheaf of random rays toward the area around
// the current point, with its own event handling), 閃光 (random strokes
// from the centre, ring by ring from the outside in) and ビーム (a
// four-armed cross of tapered gradient boxes).
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"
#include "platform/picture_box.h"
#include "platform/random_source.h"
#include "tools/mdTool_Exp1.h"
#include "tools/mdTool_Exp1_p.h"

namespace tw::mdTool_Exp1 {

namespace {

using Point = std::pair<float, float>;

constexpr int32_t kOpaqueWhite = static_cast<int32_t>(0xFFFFFFFFu);
constexpr uint32_t kOutlineColor = 0xFFFFFF;

// A coordinate of the effect drawn into the work image.
int32_t Scaled(double v, float scale) { return Nearest(v * scale); }

int32_t ClampedSize() {
  return AppConfig.ToolSize < 1 ? 1 : (AppConfig.ToolSize > 20 ? 20 : AppConfig.ToolSize);
}

// ---- 光線 ----

void DrawRays(CtwBBI& w, float scale, const EffectPoints& p) {
  const int64_t size = AppConfig.ToolSize;  // unclamped
  const int64_t n = 10 * size + 10;
  const double L = static_cast<double>(50 * size + 5);
  const int32_t color = AppConfig.Color | kOpaqueBlack;
  const bool fine = AppConfig.FillMode != 0;
  const int32_t x1 = Scaled(p.PressX, scale), y1 = Scaled(p.PressY, scale);
  for (int64_t i = 0; i <= n; ++i) {
    const double c = LookupCos(Nearest(NextRandomSingle() * 255.0));
    const float ex = static_cast<float>(c * L * NextRandomSingle() + p.CurrentX);
    const double s = LookupSin(Nearest(NextRandomSingle() * 255.0));
    const float ey = static_cast<float>(p.CurrentY - s * L * NextRandomSingle());
    const int32_t x2 = Scaled(static_cast<double>(ex), scale);
    const int32_t y2 = Scaled(static_cast<double>(ey), scale);
    if (fine)
      BBIFunction().dwDrawLineAntiAreas(w, x1, y1, x2, y2, color, AppConfig.Color);
    else
      DrawLine5(w, x1, y1, x2, y2, color);
  }
}

// One white XOR line from the press point to the current point, both in
// the middle of their zoomed pixels.
void RayPreview(BWork& d, const EffectPoints& p) {
  if (Editing().OverlayState == kOverlayNone) return;
  platform::PictureBox* c = d.Client();
  const int32_t W = d.b.Width(), H = d.b.Height();
  if (c == nullptr || W <= 0 || H <= 0) return;
  const int64_t half = Nearest(static_cast<double>(d.Zoom()) / 100.0 / 2.0);
  const int64_t tw = d.tw(), th = d.th();
  const auto X = [&](int32_t x) {
    return Nearest(static_cast<double>(x * tw) / W + d.tx()) + half;
  };
  const auto Y = [&](int32_t y) {
    return Nearest(static_cast<double>(y * th) / H + d.ty()) + half;
  };
  XorPen(*c);
  c->Line(ClampToInt(X(p.PressX)), ClampToInt(Y(p.PressY)), ClampToInt(X(p.CurrentX)),
          ClampToInt(Y(p.CurrentY)), kOutlineColor);
}

// ---- 閃光 ----

void DrawFlash(CtwBBI& w, float scale, const EffectPoints& p, float dx, float dy) {
  const float R = static_cast<float>(Nearest(std::fabs(dx)));
  float s = std::fabs(dy) > 50.0f ? 0.5f : 1.0f;
  if (scale == 2.0f) s /= 2.0f;
  const bool fine = AppConfig.FillMode != 0;
  const int32_t cx = Scaled(p.PressX, scale), cy = Scaled(p.PressY, scale);
  for (float r = R; r >= 0.0f;) {
    const float t = static_cast<float>(static_cast<double>(r) / R);
    const int32_t color = fine ? AlphaColor(Nearest((1.0 - t) * 255.0)) : kOpaqueBlack;
    for (float k = 0.0f; k <= 3.0f; k += 1.0f) {
      const float theta = static_cast<float>(NextRandomSingle() * 6.289);
      const float f = static_cast<float>(NextRandomSingle() * 0.5 + 1.0);
      const double sn = std::sin(static_cast<double>(theta));
      const double cs = std::cos(static_cast<double>(theta));
      const float x = static_cast<float>(cs * r * f + p.PressX);
      const float y = static_cast<float>((sn * dx + dy * cs) * (static_cast<double>(r) / dx) * f +
                                         p.PressY);
      DrawLine5(w, cx, cy, Scaled(x, scale), Scaled(y, scale), color);
    }
    // A radius too large for the step to move it ends the loop rather
    // than repeating the same ring for ever.
    const float next = r - s;
    if (next == r) break;
    r = next;
  }
}

// The ring outline of the sphere, the angle counted in floats.
Polyline FlashOutline(const EffectPoints& p, float dx, float dy) {
  Polyline o;
  for (float a = 0.0f; a <= 256.0f; a += 4.0f) {
    const double sn = LookupSin(static_cast<int32_t>(a));
    const double cs = LookupCos(static_cast<int32_t>(a));
    o.push_back({static_cast<float>(cs * dx + p.PressX),
                 static_cast<float>(sn * dx + cs * dy + p.PressY)});
  }
  return o;
}

// ---- ビーム ----

// Arm half-width and length from the stored points.
struct BeamExtent {
  float W, L;
};

BeamExtent BeamOf(const EffectPoints& p) {
  const int64_t ady = std::llabs(int64_t{p.CurrentY} - p.PressY);
  const int64_t extra = ady > 100 ? (ady - 100) / 4 : 0;
  return {static_cast<float>(ClampedSize() + extra),
          static_cast<float>(std::llabs(int64_t{p.CurrentX} - p.PressX))};
}

struct BeamBox {
  // Corners as (centre offset in W, in L) pairs: x = px + xw * W + xl * L.
  int8_t x1w, x1l, y1w, y1l, x2w, x2l, y2w, y2l;
  int32_t c1, c2, c3, c4;
};

// The arms' halves and the centre square, in drawing order; only the
// corner on an arm's axis next to the centre is opaque.
constexpr int32_t k0 = 0;
constexpr int32_t kF = kOpaqueWhite;
constexpr BeamBox kBeamBoxes[12] = {
    {-1, 0, 0, -1, 0, 0, -1, 0, k0, k0, k0, kF},  // upper arm, left half
    {0, 0, 0, -1, 1, 0, -1, 0, k0, k0, kF, k0},   // upper arm, right half
    {-1, 0, 0, 1, 0, 0, 1, 0, k0, k0, k0, kF},    // lower arm, left half
    {0, 0, 0, 1, 1, 0, 1, 0, k0, k0, kF, k0},     // lower arm, right half
    {0, -1, -1, 0, -1, 0, 0, 0, k0, k0, k0, kF},  // left arm, upper half
    {0, -1, 0, 0, -1, 0, 1, 0, k0, kF, k0, k0},   // left arm, lower half
    {0, 1, -1, 0, 1, 0, 0, 0, k0, k0, k0, kF},    // right arm, upper half
    {0, 1, 0, 0, 1, 0, 1, 0, k0, kF, k0, k0},     // right arm, lower half
    {-1, 0, -1, 0, 0, 0, 0, 0, k0, kF, kF, kF},   // centre, upper left
    {-1, 0, 0, 0, 0, 0, 1, 0, kF, kF, k0, kF},    // centre, lower left
    {0, 0, 0, 0, 1, 0, 1, 0, kF, kF, kF, k0},     // centre, lower right
    {0, 0, -1, 0, 1, 0, 0, 0, kF, k0, kF, kF},    // centre, upper right
};

void DrawBeam(CtwBBI& w, float scale, const EffectPoints& p, const BeamExtent& e) {
  CtwBBIFunction& f = BBIFunction();
  const auto at = [&](int32_t origin, int8_t kw, int8_t kl) {
    return Scaled(origin + static_cast<double>(kw) * e.W + static_cast<double>(kl) * e.L, scale);
  };
  for (const BeamBox& b : kBeamBoxes)
    f.dwDrawMap(w, at(p.PressX, b.x1w, b.x1l), at(p.PressY, b.y1w, b.y1l),
                at(p.PressX, b.x2w, b.x2l), at(p.PressY, b.y2w, b.y2l), b.c1, b.c2, b.c3, b.c4);
  if (AppConfig.FillMode != 0) return;
  // Hard edges: every channel below 128 becomes 0, the rest 255. The map
  // is written pixel by pixel: a gradient box of one colour truncates some
  // of its columns to 254, which would leave the edges almost opaque.
  CtwBBI& pen = f.Pen();
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 256; ++x) pen.dwSetPixel(x, y, x < 128 ? k0 : kF);
  f.BBIMapUC(w, w, pen, 0, 0, 0, 0, 0, 0);
}

// Two vertical and two horizontal segments along the arms' edges.
std::vector<Polyline> BeamOutline(const EffectPoints& p, const BeamExtent& e) {
  std::vector<Polyline> o;
  const double px = p.PressX, py = p.PressY, W = e.W, L = e.L;
  for (float k = 0.0f; k <= 1.0f; k += 1.0f) {
    const float x = static_cast<float>(px - W + 2.0 * k * W);
    o.push_back({{x, static_cast<float>(py - L)}, {x, static_cast<float>(py + L)}});
  }
  for (float k = 0.0f; k <= 1.0f; k += 1.0f) {
    const float y = static_cast<float>(py - W + 2.0 * k * W);
    o.push_back({{static_cast<float>(px - L), y}, {static_cast<float>(px + L), y}});
  }
  return o;
}

}  // namespace

void ApplyRay(BWork& d, int32_t& tool, int32_t phase) {
  InitTrigTables();
  EffectPoints& p = EffectState().Ray;
  if (phase != 0) {
    RayPreview(d, p);
    return;
  }
  p.CurrentX = d.mx;
  p.CurrentY = d.my;
  Editing().OverlayState = kOverlayNone;
  if (d.mS == kModShift) {
    if (std::llabs(int64_t{p.CurrentX} - p.PressX) < std::llabs(int64_t{p.CurrentY} - p.PressY))
      p.CurrentX = p.PressX;
    else
      p.CurrentY = p.PressY;
  }
  if (d.mL == 1) {
    p.PressX = d.mx;
    p.PressY = d.my;
  }
  if (d.mL >= 1) {
    Editing().OverlayState = kOverlayPreview;
    Editing().SelectionRect.CreateLine(p.PressX, p.PressY, p.CurrentX, p.CurrentY);
    d.RePaint();
  } else if (d.mL < 0) {
    CtwBBI* work = nullptr;
    float scale = 1.0f;
    RunEffectStage(0, d, tool, work, scale);
    if (work != nullptr) DrawRays(*work, scale, p);
    RunEffectStage(1, d, tool, work, scale);
  }
}

void ApplyFlash(BWork& d, int32_t& tool, int32_t phase) {
  EffectPoints& p = EffectState().Flash;
  RunEffectTool(
      d, tool, phase, p,
      [&](const Extent& e) { return std::vector<Polyline>{FlashOutline(p, e.dx, e.dy)}; },
      [](const Extent& e) { return Nearest(std::fabs(e.dx)) != 0; },
      [&](CtwBBI& w, float scale, const Extent& e) { DrawFlash(w, scale, p, e.dx, e.dy); });
}

void ApplyBeam(BWork& d, int32_t& tool, int32_t phase) {
  EffectPoints& p = EffectState().Beam;
  const BeamExtent b = BeamOf(p);  // from the points before this event
  RunEffectTool(
      d, tool, phase, p, [&](const Extent&) { return BeamOutline(p, b); },
      [&](const Extent&) { return !(b.L < b.W); },
      [&](CtwBBI& w, float scale, const Extent&) { DrawBeam(w, scale, p, b); });
}

}  // namespace tw::mdTool_Exp1
