// What the effect tool files share: rounding, the XOR outline pen and the
// press / drag / preview / release protocol of the drag-shaped effects.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "image/CtwBBI.h"
#include "platform/picture_box.h"
#include "tools/mdTool_Exp1.h"
#include "util/numbers.h"

namespace tw::mdTool_Exp1 {

using Polyline = std::vector<std::pair<float, float>>;

inline constexpr int32_t kOpaqueBlack = static_cast<int32_t>(0xFF000000u);

// Nearest integer, ties to even; out-of-range values give the nearest end.
inline int32_t Nearest(double v) { return NearestInt(v); }

inline int32_t AlphaColor(int32_t a) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) << 24);
}

inline void XorPen(platform::PictureBox& c) {
  c.DrawMode = platform::kDrawXorPen;
  c.DrawStyle = platform::kStyleSolid;
  c.DrawWidth = 1;
}

// Draws each polyline in white XOR on the client, image pixels mapped to
// client pixels through the zoomed size and origin.
inline void DrawOutlines(BWork& d, const std::vector<Polyline>& lines) {
  if (Editing().OverlayState == kOverlayNone) return;
  platform::PictureBox* c = d.Client();
  if (c == nullptr || d.b.Width() <= 0 || d.b.Height() <= 0) return;
  const float sx = static_cast<float>(static_cast<double>(d.tw()) / d.b.Width());
  const float sy = static_cast<float>(static_cast<double>(d.th()) / d.b.Height());
  const float tx = static_cast<float>(d.tx()), ty = static_cast<float>(d.ty());
  XorPen(*c);
  for (const Polyline& o : lines) {
    for (size_t i = 1; i < o.size(); ++i) {
      const float x1 = sx * o[i - 1].first + tx, y1 = sy * o[i - 1].second + ty;
      const float x2 = sx * o[i].first + tx, y2 = sy * o[i].second + ty;
      c->Line(Nearest(x1), Nearest(y1), Nearest(x2), Nearest(y2), 0xFFFFFF);
    }
  }
}

// The drag from the stored press point to the stored current point, taken
// before this event's pointer is stored, with the tool size in 1..20.
struct Extent {
  float dx, dy;
  int32_t size;
};

// The protocol every effect tool but the ray shares. outline gives the
// preview from the extent, passes the release test, render draws into the
// work image.
template <class OutlineFn, class PassFn, class RenderFn>
void RunEffectTool(BWork& d, int32_t& tool, int32_t phase, EffectPoints& p, OutlineFn outline,
                   PassFn passes, RenderFn render) {
  InitTrigTables();
  Extent e{};
  e.size = AppConfig.ToolSize < 1 ? 1 : (AppConfig.ToolSize > 20 ? 20 : AppConfig.ToolSize);
  e.dx = static_cast<float>(int64_t{p.CurrentX} - p.PressX);
  e.dy = static_cast<float>(int64_t{p.CurrentY} - p.PressY);
  if (phase != 0) {
    DrawOutlines(d, outline(e));
    return;
  }
  p.CurrentX = d.mx;
  p.CurrentY = d.my;
  if (d.mS == kModShift &&
      std::llabs(int64_t{p.CurrentX} - p.PressX) >= std::llabs(int64_t{p.CurrentY} - p.PressY))
    p.CurrentY = p.PressY;
  if (d.mL == 1) {
    p.PressX = d.mx;
    p.PressY = d.my;
  }
  if (d.mL >= 1) {
    Editing().OverlayState = kOverlayPreview;
    d.RePaint();
  } else if (d.mL < 0) {
    if (!passes(e)) return;
    CtwBBI* work = nullptr;
    float scale = 1.0f;
    RunEffectStage(0, d, tool, work, scale);
    if (work != nullptr) render(*work, scale, e);
    RunEffectStage(1, d, tool, work, scale);
  }
}

}  // namespace tw::mdTool_Exp1
