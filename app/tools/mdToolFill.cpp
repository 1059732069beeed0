/*
 * Recolours areas of the image from the pixel under the pointer. Replace and the borders act once,
 * on the press, through one whole-image edit. The fill spans a drag: the press stores the picked
 * colour in the shared stroke state, later events fill from there, and the release records one
 * undo region.
 */
#include "tools/mdToolFill.h"

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "image/CtwBBIFunction.h"
#include "tools/StrokeState.h"
#include "tools/mdTool.h"
#include "util/CRect.h"

namespace tw::mdTool {
namespace {

// Types of the whole-image colour edit.
constexpr int32_t kChooseReplace = 0;
constexpr int32_t kChooseInner = 3;
constexpr int32_t kChooseOuter = 4;

bool Inside(const BWork& d) {
  return d.mx >= 0 && d.mx < d.b.Width() && d.my >= 0 && d.my < d.b.Height();
}

// Replace and borders: on the press only, inside the image.
void ChooseOnPress(BWork& d, int32_t tool, int32_t type) {
  if (d.mL != 1 || !Inside(d)) return;
  const int32_t c = d.b.dwGetPixel(d.mx, d.my);
  BBIFunction().BBIPaintChoose(d.b, type, AppConfig.Color, c, 0, 0);
  d.RePaint();
  d.History.SetUndo(ToolName(tool));
}

}  // namespace

void ApplyFill(BWork& d, int32_t& tool) {
  FillStroke& s = Strokes().Fill;
  if (d.mL == 0) return;
  if (d.mL < 0) {
    d.RePaint();
    d.History.SetUndoRgn(ToolName(tool), s.stroke);
    return;
  }
  if (d.mL == 1) {
    s.picked = d.b.dwGetPixel(d.mx, d.my);  // 0 outside the image
    s.stroke.Delete();
  }
  // Dragging over an area already filled does nothing, since its pixels no longer match the picked
  // colour, unless that is also the fill colour.
  if (!Inside(d) || d.b.dwGetPixel(d.mx, d.my) != s.picked) return;
  CtwBBIFunction& f = BBIFunction();
  f.BBIPaint(d.b, d.mx, d.my, AppConfig.Color);
  CRect filled;
  if (const CRect* rgn = f.Rgn()) filled.CreateCopy(*rgn);
  // RePaintRgn aligns the rectangle it is given, so it gets a copy and the undo region keeps the
  // exact bounds.
  CRect repaint;
  repaint.CreateCopy(filled);
  d.RePaintRgn(repaint);
  s.stroke.ExpandRect(filled);
}

void ApplyReplace(BWork& d, int32_t& tool) { ChooseOnPress(d, tool, kChooseReplace); }
void ApplyBorderInner(BWork& d, int32_t& tool) { ChooseOnPress(d, tool, kChooseInner); }
void ApplyBorderOuter(BWork& d, int32_t& tool) { ChooseOnPress(d, tool, kChooseOuter); }

}  // namespace tw::mdTool
