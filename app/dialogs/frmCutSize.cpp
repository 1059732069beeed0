#include "dialogs/frmCutSize.h"

#include <algorithm>

#include "documents/EditingState.h"
#include "util/ApiStrings.h"
#include "util/numbers.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

constexpr int32_t kGridMax = 10000;

// v less its remainder by g, the remainder taking v's sign.
int32_t Down(int32_t v, int32_t g) { return v - v % g; }

// v + g - 1 less its remainder by g: v raised to a multiple of g (the
// sum held within 32 bits first).
int32_t Up(int32_t v, int32_t g) {
  const int32_t s = ClampToInt(int64_t{v} + g - 1);
  return s - s % g;
}

}  // namespace

frmCutSize::frmCutSize() {
  Text1[4].assign(1, u'1');
  mdTool::SetSelectionDialog(this);
}

frmCutSize::~frmCutSize() {
  if (mdTool::InstalledSelectionDialog() == this) mdTool::SetSelectionDialog(nullptr);
}

void frmCutSize::Commit() {
  updating_ = true;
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
}

}  // namespace tw
