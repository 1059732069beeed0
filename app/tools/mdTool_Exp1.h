// The drag-shaped effect tools: byte-angle sine and cosine tables, the
// five-line drawing helpers, the per-tool point record and the effect
// stage that renders into the work image and stamps its alpha onto the
// document in the foreground colour as one undo step.
#pragma once

#include <array>
#include <cstdint>

namespace tw {
class BWork;
class CtwBBI;
}  // namespace tw

namespace tw::mdTool_Exp1 {

// 256 units make one turn; entry i is the angle i x kTrigStep.
inline constexpr float kTrigStep = static_cast<float>(3.141592 / 128.0);

// One tool's press point and current point, in image pixels.
struct EffectPoints {
  int32_t PressX = 0;
  int32_t PressY = 0;
  int32_t CurrentX = 0;
  int32_t CurrentY = 0;
};

// Process-wide, all zero at start and never reset: the tables' built flag
// and the points of each effect tool.
struct EffectStateRecord {
  int32_t Built = 0;
  EffectPoints Saturn;     // 31
  EffectPoints Sphere;     // 32
  EffectPoints Corona;     // 50
  EffectPoints Ray;        // 33
  EffectPoints Particles;  // 51
  EffectPoints Cylinder;   // 40
  EffectPoints Flash;      // 41
  EffectPoints Beam;       // 42
};
EffectStateRecord& EffectState();

// Builds the tables once; later calls return at once.
void InitTrigTables();
// The entry of angle AND 255 (negative angles wrap).
float LookupSin(int32_t angle);
float LookupCos(int32_t angle);

// Five lines shifted by (+1, 0), (0, +1), (-1, 0), (0, -1), (0, 0): a line
// three pixels thick with a plus-shaped pen. The colour replaces the
// pixels, alpha included; DrawLine5Color runs from c1 to c2.
void DrawLine5(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color);
void DrawLine5Color(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c1,
                    int32_t c2);

// The supersampling factor of the document: 2 at fill mode 2, else 1. An
// image wider than 4095 or taller than 16383 runs at 1, since its doubled
// work image could not be made.
float EffectScale(const BWork& document);

// Phase 0 opens the stage: work becomes the shared work image at the
// document's size times scale, cleared to (0, 0, 0, 0). Phase 1 closes
// it: averages a doubled work image down, stamps its alpha onto the image
// in the foreground colour (signed add when fill mode and add blend are
// both on), clears the overlay, repaints and records one undo step
// captioned with the tool's name. Any other phase only sets scale.
void RunEffectStage(int32_t phase, BWork& document, int32_t& tool, CtwBBI*& work, float& scale);

// The ring effects. Phase 0: a left-button mouse event (press, drag with
// preview, release renders); any other phase draws the XOR outline.
void ApplySaturn(BWork& document, int32_t& tool, int32_t phase);     // 31
void ApplySphere(BWork& document, int32_t& tool, int32_t phase);     // 32
void ApplyCylinder(BWork& document, int32_t& tool, int32_t phase);   // 40
void ApplyCorona(BWork& document, int32_t& tool, int32_t phase);     // 50
void ApplyParticles(BWork& document, int32_t& tool, int32_t phase);  // 51

// The light effects. 光線 renders on every release (no extent test) and
// previews one line; 閃光 and ビーム follow the ring effects' protocol.
void ApplyRay(BWork& document, int32_t& tool, int32_t phase);    // 33
void ApplyFlash(BWork& document, int32_t& tool, int32_t phase);  // 41
void ApplyBeam(BWork& document, int32_t& tool, int32_t phase);   // 42

}  // namespace tw::mdTool_Exp1
