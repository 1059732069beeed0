// The common press / drag / preview / release protocol of the effect tools
// and the ring effects: 土星, 球, コロナ, 粒子 and 円柱.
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

using Outline = Polyline;

// The ring of radius dx through byte angles 0, 4, ..., 256 with vertical
// factor k, sheared by dy.
Outline RingOutline(const EffectPoints& p, float dx, float dy, double k) {
  // The point at 256 closes the curve, which makes 64 segments. dy enters through the cosine, so
  // the two ends move in opposite directions: with the press point at (100, 100), dx = 40 and dy =
  // 10 the curve starts at (140, 110) and passes (60, 90) half way round.
  Outline o;
  for (int32_t a = 0; a <= 256; a += 4) {
    double s = LookupSin(a), c = LookupCos(a);
    o.push_back({static_cast<float>(c * dx + p.PressX),
                 static_cast<float>(k * s * dx + c * dy + p.PressY)});
  }
  return o;
}

// Selects how RingLoop spaces, flattens and colours its rings.
enum class Ring { Saturn, Sphere, Corona, Particles };

// Rings from r0 to r1 in steps of s around the press point.
void RingLoop(CtwBBI& w, float scale, const EffectPoints& p, const Extent& e, Ring kind) {
  const float adx = std::fabs(e.dx);
  const bool fine = AppConfig.FillMode != 0;
  // A strong shear pulls neighbouring rings apart vertically, so beyond 50 pixels of dy the radius
  // advances in half steps.
  float s = std::fabs(e.dy) > 50.0f ? 0.5f : 1.0f;
  float r0 = 0.0f, r1 = adx;
  double k = 1.0;
  int32_t step = 4;
  if (kind == Ring::Saturn) {
    k = 0.33;
    // The tool size sets the width of the band: size 1 leaves a single ring at adx and size 20
    // starts at the centre. With adx = 95 and size 10, r0 = 95 * 10 / 19 = 50.
    r0 = static_cast<float>(static_cast<double>(adx) * (20 - e.size) / 19.0);
  }
  if (kind == Ring::Sphere || kind == Ring::Corona) {
    r1 = static_cast<float>(Nearest(adx));
    // At scale 2 one radius step spans twice as many work pixels; halving it keeps the ring
    // spacing there.
    if (scale == 2.0f) s /= 2.0f;
  }
  // A vertex at each byte angle, because each one draws its own random opacity.
  if (kind == Ring::Particles) step = 1;
  const float R = r1;
  for (float r = r0; r <= r1; r += s) {
    float t = 0.0f, u = 0.0f;
    int32_t ringColor = kOpaqueBlack;
    switch (kind) {
      case Ring::Saturn:
        // Runs from 0 at the inner edge to 1 at the outer edge. Size 1 makes both edges equal, and
        // the division would be 0 / 0.
        t = adx == r0 ? 1.0f : static_cast<float>((r - r0) / static_cast<double>(adx - r0));
        break;
      case Ring::Sphere:
        t = static_cast<float>(static_cast<double>(r) / R);
        // Opacity falls from 255 at the centre to 0 at the rim; t = 0.5 gives 127.5, which rounds
        // to the even 128.
        if (fine) ringColor = AlphaColor(Nearest((1.0 - t) * 255.0));
        break;
      case Ring::Corona:
        t = static_cast<float>(static_cast<double>(r) / R);
        // One value serves the whole ring, so the opacity varies between rings and not along one.
        u = NextRandomSingle();
        if (fine)
          ringColor = AlphaColor(Nearest((1.0 - t) * 255.0 * u));
        else
          ringColor = u < 0.5f ? kOpaqueBlack : 0;
        break;
      case Ring::Particles: {
        float u0 = NextRandomSingle();
        t = static_cast<float>(static_cast<double>(u0) * r / adx);
        // Lifts the factor into the upper half, 0.5 to 1, so no ring limits its vertices to less
        // than about half opacity.
        t = static_cast<float>(t * 0.5 + 0.5);
        break;
      }
    }
    int32_t px = 0, py = 0, pc = 0;
    for (int32_t a = 0; a <= 256; a += step) {
      const double sn = LookupSin(a), cs = LookupCos(a);
      const float x = static_cast<float>(cs * r + p.PressX);
      // Dividing by the signed dx keeps the shear on the previewed side for drags to the left.
      // With dx = -10, dy = 5 and r = 10, the vertex at angle 0 lies at (+10, -5) from the press
      // point, which is the outline's point at angle 128.
      const float y =
          static_cast<float>((k * sn * e.dx + cs * e.dy) * (static_cast<double>(r) / e.dx) +
                             p.PressY);
      const int32_t ix = Nearest(static_cast<double>(x) * scale);
      const int32_t iy = Nearest(static_cast<double>(y) * scale);
      int32_t color = ringColor;
      // The sine shades around the ring: opacity is 0 where sn = -1 and reaches t * 255 where sn =
      // 1.
      if (kind == Ring::Saturn && fine) color = AlphaColor(Nearest((sn + 1.0) / 2.0 * t * 255.0));
      if (kind == Ring::Particles) {
        const float pu = NextRandomSingle();
        if (fine)
          color = AlphaColor(Nearest(static_cast<double>(t) * 255.0 * pu));
        else
          color = pu < 0.5f ? 0 : kOpaqueBlack;
      }
      // The vertex at angle 0 has no predecessor; it only fills px, py and pc for the first
      // segment.
      if (a != 0) {
        if (kind == Ring::Saturn && fine)
          DrawLine5Color(w, ix, iy, px, py, color, pc);
        else if (kind == Ring::Particles && fine)
          BBIFunction().dwDrawLineAntiAreas(w, ix, iy, px, py, color, pc);
        else
          DrawLine5(w, ix, iy, px, py, color);
      }
      px = ix;
      py = iy;
      pc = color;
    }
    // Past 2^24 the step no longer moves the radius.
    if (r + s == r) break;
  }
}

// Stacks flattened rings one image pixel apart, from the end with the larger y towards the
// smaller. With PressY = 100, dy = 30 runs from 130 to 100 and dy = -30 from 100 to 70; dy = 0
// still draws one ring.
void CylinderLoop(CtwBBI& w, float scale, const EffectPoints& p, const Extent& e) {
  const float adx = std::fabs(e.dx);
  const bool fine = AppConfig.FillMode != 0;
  const float base = e.dy > 0 ? static_cast<float>(p.PressY + static_cast<double>(e.dy))
                              : static_cast<float>(p.PressY);
  const float top = std::fabs(e.dy);
  for (float h = 0.0f; h <= top; h += 1.0f) {
    int32_t px = 0, py = 0, pc = 0;
    for (int32_t a = 0; a <= 256; a += 4) {
      const double sn = LookupSin(a), cs = LookupCos(a);
      const float x = static_cast<float>(adx * cs + p.PressX);
      const float y = static_cast<float>(0.33 * adx * sn + (static_cast<double>(base) - h));
      const int32_t ix = Nearest(static_cast<double>(x) * scale);
      const int32_t iy = Nearest(static_cast<double>(y) * scale);
      const int32_t color = fine ? AlphaColor(Nearest((sn + 1.0) / 2.0 * 255.0)) : kOpaqueBlack;
      if (a != 0) {
        if (fine)
          DrawLine5Color(w, ix, iy, px, py, color, pc);
        else
          DrawLine5(w, ix, iy, px, py, color);
      }
      px = ix;
      py = iy;
      pc = color;
    }
    // Adding 1 to a float has no effect from 2^24 on, so the loop would not end by itself.
    if (h + 1.0f == h) break;
  }
}

// Extents are whole numbers, so this refuses -1 and 0 and keeps RingLoop from dividing by zero.
bool NotWithinMinusOneAndOne(const Extent& e) { return !(e.dx >= -1.0f && e.dx < 1.0f); }
// RingLoop rounds the radius of spheres and coronas and divides by it, so the rounded value is
// what must not be zero.
bool RoundsAwayFromZero(const Extent& e) { return Nearest(std::fabs(e.dx)) != 0; }

}  // namespace

// The preview shows only the outer edge, flattened by the same 0.33 as the rings; the inner radius
// from the tool size appears on release.
void ApplySaturn(BWork& d, int32_t& tool, int32_t phase) {
  EffectPoints& p = EffectState().Saturn;
  RunEffectTool(
      d, tool, phase, p,
      [&](const Extent& e) { return std::vector<Outline>{RingOutline(p, e.dx, e.dy, 0.33)}; },
      NotWithinMinusOneAndOne,
      [&](CtwBBI& w, float scale, const Extent& e) { RingLoop(w, scale, p, e, Ring::Saturn); });
}

void ApplySphere(BWork& d, int32_t& tool, int32_t phase) {
  EffectPoints& p = EffectState().Sphere;
  RunEffectTool(
      d, tool, phase, p,
      [&](const Extent& e) { return std::vector<Outline>{RingOutline(p, e.dx, e.dy, 1.0)}; },
      RoundsAwayFromZero,
      [&](CtwBBI& w, float scale, const Extent& e) { RingLoop(w, scale, p, e, Ring::Sphere); });
}

void ApplyCorona(BWork& d, int32_t& tool, int32_t phase) {
  EffectPoints& p = EffectState().Corona;
  RunEffectTool(
      d, tool, phase, p,
      [&](const Extent& e) { return std::vector<Outline>{RingOutline(p, e.dx, e.dy, 1.0)}; },
      RoundsAwayFromZero,
      [&](CtwBBI& w, float scale, const Extent& e) { RingLoop(w, scale, p, e, Ring::Corona); });
}

void ApplyParticles(BWork& d, int32_t& tool, int32_t phase) {
  EffectPoints& p = EffectState().Particles;
  RunEffectTool(
      d, tool, phase, p,
      [&](const Extent& e) { return std::vector<Outline>{RingOutline(p, e.dx, e.dy, 1.0)}; },
      NotWithinMinusOneAndOne,
      [&](CtwBBI& w, float scale, const Extent& e) { RingLoop(w, scale, p, e, Ring::Particles); });
}

// Previews both end rings without shear, since dy is the height here.
void ApplyCylinder(BWork& d, int32_t& tool, int32_t phase) {
  EffectPoints& p = EffectState().Cylinder;
  RunEffectTool(
      d, tool, phase, p,
      [&](const Extent& e) {
        EffectPoints top = p;
        // The sum is formed in 64 bits, then narrowed to the coordinate type.
        top.PressY = static_cast<int32_t>(p.PressY + static_cast<int64_t>(e.dy));
        return std::vector<Outline>{RingOutline(p, e.dx, 0.0f, 0.33),
                                    RingOutline(top, e.dx, 0.0f, 0.33)};
      },
      [](const Extent& e) { return std::fabs(e.dx) >= 1.0f; },
      [&](CtwBBI& w, float scale, const Extent& e) { CylinderLoop(w, scale, p, e); });
}

}  // namespace tw::mdTool_Exp1
