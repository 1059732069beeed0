// The selection tools (tool 2 drags a rectangle, tool 3 also snaps it in
// the selection dialog), moving a floating paste and committing it into a
// document.
#pragma once

#include <cstdint>

namespace tw {
class BWork;
}

namespace tw::mdTool {

// What the numeric selection tool asks of the selection dialog; the
// dialogs install it (not owned). Without one the tool only selects.
class SelectionDialog {
 public:
  virtual ~SelectionDialog() = default;
  virtual bool Visible() = 0;
  // Shows the dialog modeless, owned by the main window.
  virtual void Show() = 0;
  // Snaps the shared selection to the dialog's grid and shows it.
  virtual void Commit() = 0;
};
void SetSelectionDialog(SelectionDialog* dialog);
SelectionDialog* InstalledSelectionDialog();

void ApplySelect(BWork& document, int32_t& tool);
void ApplyNumericSelect(BWork& document, int32_t& tool);
// Copies the floating paste into the document at the selection's corner
// and records "貼り付け"; nothing without a document.
void CommitPaste(BWork* document);

}  // namespace tw::mdTool
