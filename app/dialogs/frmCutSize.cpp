/*
 * Keeps the dialog's fields and the shared selection rectangle in step, in both directions. Typed
 * text goes through Text1_Change into the rectangle of Editing(), and a nudge button rewrites one
 * field and then takes the same path. Commit runs the other way: it snaps the rectangle to the
 * grid and writes the result back into the fields. updating_ is set during those writes, so a
 * change event they raise returns at once instead of reading half-written fields.
 */
#include "dialogs/frmCutSize.h"

#include <algorithm>

#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "documents/MainWindowPort.h"
#include "util/ApiStrings.h"
#include "util/numbers.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

// v less its remainder by g, the remainder taking v's sign.
int32_t Down(int32_t v, int32_t g) { return v - v % g; }

// v + g - 1 less its remainder by g: v raised to a multiple of g (the
// sum held within 32 bits first).
int32_t Up(int32_t v, int32_t g) {
  // The sum is taken in 64 bits because v + g - 1 can pass the 32-bit limit. With g = 8, 17 gives
  // 24 and stays 24, while 16 gives 23 and falls back to 16.
  const int32_t s = ClampToInt(int64_t{v} + g - 1);
  return s - s % g;
}

// Button index: the field it changes and the direction.
struct Nudge {
  int32_t field;
  int32_t sign;
};
// Indexed by button: button 0 is {1, -1}, so it lowers field 1 (top) by the grid, and button 3 is
// {0, 1}, so it raises field 0 (left).
constexpr Nudge kNudges[8] = {{1, -1}, {1, 1}, {0, -1}, {0, 1}, {2, -1}, {2, 1}, {3, -1}, {3, 1}};

}  // namespace

frmCutSize::frmCutSize() {
  Text1[4].assign(1, u'1');
  mdTool::SetSelectionDialog(this);
}

frmCutSize::~frmCutSize() {
  // Another dialog may have been installed since; that one must stay installed.
  if (mdTool::InstalledSelectionDialog() == this) mdTool::SetSelectionDialog(nullptr);
}

void frmCutSize::Form_Load(int32_t* keptGrid) {
  kept_grid_ = keptGrid;
  updating_ = true;
  // A null pointer or a kept value of 0 gives "1".
  Text1[4] = DecimalText(std::max(1, kept_grid_ ? *kept_grid_ : 0));
  updating_ = false;
  Commit();
}

void frmCutSize::Commit() {
  updating_ = true;
  // g is a divisor in Down and Up, so it must not be 0.
  const int32_t g = std::max(ApiStrings::LValBound(Text1[4], 1, kGridMax), 1);
  CRect& r = Editing().SelectionRect;
  r.Left = Down(r.Left, g);
  r.Top = Down(r.Top, g);
  r.Width = Up(r.Width, g);
  r.Height = Up(r.Height, g);
  Text1[0] = DecimalText(r.Left);
  Text1[1] = DecimalText(r.Top);
  Text1[2] = DecimalText(r.Width);
  Text1[3] = DecimalText(r.Height);
  updating_ = false;
  if (FieldsWritten) FieldsWritten();
}

void frmCutSize::Text1_Change(int32_t Index) {
  if (updating_ || Index < 0 || Index > 4) return;
  BWork* doc = TheApp().Act();
  if (doc == nullptr) return;
  EditingState& e = Editing();
  e.OverlayState = kOverlaySelection;
  e.SelectionRect.Left = ApiStrings::LValBound(Text1[0], 0, kFieldMax);
  e.SelectionRect.Top = ApiStrings::LValBound(Text1[1], 0, kFieldMax);
  e.SelectionRect.Width = ApiStrings::LValBound(Text1[2], 0, kFieldMax);
  e.SelectionRect.Height = ApiStrings::LValBound(Text1[3], 0, kFieldMax);
  if (e.SelectionRect.Width <= 0 || e.SelectionRect.Height <= 0) e.OverlayState = kOverlayNone;
  if (Index == 4) {
    Commit();
    // Snapping accepts a larger grid than is kept: 5000 snaps by 5000 but is stored as 1000.
    const int32_t kept = ApiStrings::LValBound(Text1[4], 1, kKeptGridMax);
    if (kept_grid_) *kept_grid_ = std::max(kept, 1);
  }
  doc->RePaint();
}

void frmCutSize::Command1_Click(int32_t Index) {
  if (Index < 0 || Index > 7) return;
  const Nudge n = kNudges[Index];
  // Both numbers are widened first so the sum cannot overflow: top "16" with grid "8" and button 0
  // gives "8".
  const int64_t v = int64_t{ApiStrings::LVal(Text1[n.field])} +
                    n.sign * int64_t{ApiStrings::LVal(Text1[4])};
  Text1[n.field] = DecimalText(ClampToInt(v));
  // Text1_Change reports written fields through Commit for the grid field alone, so a nudge has to
  // report its own write.
  if (FieldsWritten) FieldsWritten();
  Text1_Change(n.field);
}

}  // namespace tw
