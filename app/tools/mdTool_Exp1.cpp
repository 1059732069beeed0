/*
 * Provides the tables, thick lines and render stage that the effect tools share. A tool opens the
 * stage with phase 0, draws into the work image at the returned scale, then closes it with phase 1
 * and the same pointer. The tables and the point records are process-wide, and the tables must be
 * built before the first lookup.
 */
#include "tools/mdTool_Exp1.h"

#include <cmath>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"
#include "tools/mdTool.h"
#include "util/numbers.h"

namespace tw::mdTool_Exp1 {

namespace {

// All zero until InitTrigTables runs, so an earlier lookup returns 0 for every angle.
std::array<float, 256> g_sin{};
std::array<float, 256> g_cos{};

// Largest image side that can still be doubled into a work image.
constexpr int32_t kMaxScaledWidth = 4095;
constexpr int32_t kMaxScaledHeight = 16383;

constexpr int32_t kAlphaMask = static_cast<int32_t>(0xFF000000u);

// The five pen offsets, in drawing order.
constexpr int32_t kShiftX[5] = {1, 0, -1, 0, 0};
// The unshifted line comes last, so in a two-colour line its pixels win where the five overlap.
constexpr int32_t kShiftY[5] = {0, 1, 0, -1, 0};

}  // namespace

// Every caller gets the same record, created on the first call.
EffectStateRecord& EffectState() {
  static EffectStateRecord state;
  return state;
}

void InitTrigTables() {
  EffectStateRecord& s = EffectState();
  if (s.Built == 1) return;
  for (int32_t i = 0; i < 256; ++i) {
    // Entry 64 is a quarter turn, with sine about 1 and cosine about 0.
    double a = static_cast<double>(i) * static_cast<double>(kTrigStep);
    g_sin[static_cast<size_t>(i)] = static_cast<float>(std::sin(a));
    g_cos[static_cast<size_t>(i)] = static_cast<float>(std::cos(a));
  }
  s.Built = 1;
}

// The mask keeps the index within the table: 256 reads entry 0, 300 reads 44 and -1 reads 255.
float LookupSin(int32_t angle) { return g_sin[static_cast<size_t>(angle & 255)]; }

float LookupCos(int32_t angle) { return g_cos[static_cast<size_t>(angle & 255)]; }

void DrawLine5(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color) {
  CtwBBIFunction& f = BBIFunction();
  for (int i = 0; i < 5; ++i)
    f.BBIDrawLine(image, x1 + kShiftX[i], y1 + kShiftY[i], x2 + kShiftX[i], y2 + kShiftY[i], 0,
                  color);
}

void DrawLine5Color(CtwBBI& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c1,
                    int32_t c2) {
  CtwBBIFunction& f = BBIFunction();
  for (int i = 0; i < 5; ++i)
    f.dwDrawLine(image, x1 + kShiftX[i], y1 + kShiftY[i], x2 + kShiftX[i], y2 + kShiftY[i], c1,
                 c2);
}

// One side over its limit is enough to turn doubling off; the largest doubled image is 8190 x
// 32766.
float EffectScale(const BWork& document) {
  if (AppConfig.FillMode != 2) return 1.0f;
  if (document.b.Width() > kMaxScaledWidth || document.b.Height() > kMaxScaledHeight) return 1.0f;
  return 2.0f;
}

void RunEffectStage(int32_t phase, BWork& document, int32_t& tool, CtwBBI*& work, float& scale) {
  // Worked out again in both phases, so the fill mode and image size must stay the same between
  // them, or the work image would be read at the wrong scale.
  scale = EffectScale(document);
  CtwBBIFunction& f = BBIFunction();
  if (phase == 0) {
    const int32_t w =
        NearestInt(static_cast<double>(static_cast<float>(document.b.Width())) * scale);
    const int32_t h =
        NearestInt(static_cast<double>(static_cast<float>(document.b.Height())) * scale);
    // The work image is shared, not owned by the tool, and is cleared because it may hold earlier
    // drawing.
    work = &f.Wrk(w, h);
    f.BBIClear(*work, 0, 0, 0, 0);
    return;
  }
  // Closing without an open stage changes nothing and records no undo step.
  if (phase != 1 || work == nullptr) return;
  // Halves in place: a 300 x 200 document was drawn at 600 x 400, and the result ends up in the
  // top left 300 x 200, where the stamp below reads it.
  if (scale > 1.0f)
    f.BBIBltHalfSize(*work, *work, 0, 0, work->Width() / 2, work->Height() / 2, 0, 0);
  int32_t W = document.b.Width();
  int32_t H = document.b.Height();
  if (AppConfig.FillMode > 0 && AppConfig.AddBlend > 0) {
    f.BBIStencilAddSigned(document.b, *work, 0, 0, W, H, 0, 0, 1.0f, AppConfig.Color);
  } else {
    f.BBIExpandChooseBlt(document.b, *work, 0, 0, W, H, 0, 0, W, H, 1.0f, true, false, false,
                         false, 1.0f, 0, 0xFFFFFF, kAlphaMask, kAlphaMask, AppConfig.Color, 0);
  }
  // Cleared before the repaint, so that no preview outline is drawn over the finished effect.
  Editing().OverlayState = kOverlayNone;
  document.RePaint();
  document.History.SetUndo(mdTool::ToolName(tool), false);
}

}  // namespace tw::mdTool_Exp1
