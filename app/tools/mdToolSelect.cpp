/*
 * Turns press, drag and release into changes of the shared EditingState. A press (mL 1) keeps what
 * lies under it or starts a new selection, a drag (above 1) resizes the selection or moves the
 * paste, and a release (below 0) settles or drops the selection. OverlayState decides which branch
 * runs, so each handler relies on the state the previous one left.
 */
#include "tools/mdToolSelect.h"

#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "image/CtwBBIFunction.h"
#include "tools/StrokeState.h"
#include "util/CRect.h"

namespace tw::mdTool {
namespace {

// Null until a dialog is installed, so it is tested before use.
SelectionDialog* g_dialog = nullptr;

void ClampToImage(const BWork& d, int32_t& x, int32_t& y) {
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x >= d.b.Width()) x = d.b.Width() - 1;
  if (y >= d.b.Height()) y = d.b.Height() - 1;
}

// The drag step of both tools (also the end of a press): grows the
// selection to the pointer, clamped, or moves a floating paste.
void DragStep(BWork& d, PressPoint& p) {
  // A finished selection matches neither branch, so dragging inside it changes nothing.
  EditingState& ed = Editing();
  int32_t x = d.mx, y = d.my;
  if (ed.OverlayState == kOverlayNone || ed.OverlayState == kOverlaySelecting) {
    ClampToImage(d, x, y);
    ed.OverlayState = kOverlaySelecting;
    CRect next;
    next.CreateLine(p.x, p.y, x, y);
    CRect region;
    region.CreateCopy(next);
    // The repaint covers the old and new rectangles together, so a shrinking selection leaves no
    // stale outline; the old one must be read before it is overwritten.
    region.ExpandRect(ed.SelectionRect);
    ed.SelectionRect.CreateCopy(next);
    d.RePaintRgn(region);
  } else if (ed.OverlayState == kOverlayPaste) {
    // Moves by the distance since the last event: Left 10 with the pointer going from 50 to 53
    // gives 13. Unsigned arithmetic wraps where signed overflow would be undefined. The pointer is
    // not clamped here, so the paste may leave the image.
    ed.SelectionRect.Left = static_cast<int32_t>(static_cast<uint32_t>(ed.SelectionRect.Left) +
                                                 static_cast<uint32_t>(x) - static_cast<uint32_t>(p.x));
    ed.SelectionRect.Top = static_cast<int32_t>(static_cast<uint32_t>(ed.SelectionRect.Top) +
                                                static_cast<uint32_t>(y) - static_cast<uint32_t>(p.y));
    // The next event measures from here; otherwise the distance already moved would be added
    // again.
    p.x = x;
    p.y = y;
    d.RePaint();
  }
}

// The hit tests use the raw pointer, before clamping. A press outside a floating paste commits it
// first and then begins a selection.
void Press(BWork& d, PressPoint& p) {
  EditingState& ed = Editing();
  p.x = d.mx;
  p.y = d.my;
  if (ed.OverlayState == kOverlaySelection && ed.SelectionRect.PointIn(p.x, p.y)) return;
  if (ed.OverlayState == kOverlayPaste) {
    if (ed.SelectionRect.PointIn(p.x, p.y)) return;
    CommitPaste(&d);
  }
  ClampToImage(d, p.x, p.y);
  // DragStep starts a selection only from this state or while one is being dragged.
  ed.OverlayState = kOverlayNone;
  d.RePaint();
  d.mx = p.x;  // the drag step reads the pointer: the clamped press point
  d.my = p.y;
  DragStep(d, p);
}

// The selection is at least 2 pixels wide or high.
bool Wide(const CRect& r) { return r.Width >= 2 || r.Height >= 2; }

void Select(BWork& d, PressPoint& p, bool numeric) {
  EditingState& ed = Editing();
  if (d.mL == 0) return;
  if (d.mL == 1) {
    const int32_t keepX = d.mx, keepY = d.my;
    Press(d, p);
    // Press may have moved the document's pointer to the clamped point, so the real position is
    // put back.
    d.mx = keepX;
    d.my = keepY;
    return;
  }
  if (d.mL > 1) {
    DragStep(d, p);
    return;
  }
  // States from a finished selection upward are left as they are on release.
  if (ed.OverlayState >= kOverlaySelection) return;
  if (!numeric) {
    ed.OverlayState = Wide(ed.SelectionRect) ? kOverlaySelection : kOverlayNone;
  } else if (Wide(ed.SelectionRect)) {
    ed.OverlayState = kOverlaySelection;
    if (g_dialog != nullptr) {
      if (!g_dialog->Visible()) g_dialog->Show();
      g_dialog->Commit();
    }
  } else {
    ed.OverlayState = kOverlayNone;
  }
  d.RePaint();
}

}  // namespace

void SetSelectionDialog(SelectionDialog* dialog) { g_dialog = dialog; }
SelectionDialog* InstalledSelectionDialog() { return g_dialog; }

void ApplySelect(BWork& d, int32_t& /*tool*/) { Select(d, Strokes().Select, false); }
void ApplyNumericSelect(BWork& d, int32_t& /*tool*/) {
  Select(d, Strokes().NumericSelect, true);
}

// Leaves OverlayState alone, so the caller has to end the paste, as Press does right after.
void CommitPaste(BWork* d) {
  if (d == nullptr) return;
  const EditingState& ed = Editing();
  BBIFunction().BBIBlt(d->b, ed.PasteImage, ed.SelectionRect.Left, ed.SelectionRect.Top, 0, 0, 0,
                       0, 1.0f);
  d->History.SetUndo(u"貼り付け");
}

}  // namespace tw::mdTool
