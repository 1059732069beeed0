// The selection-rectangle dialog's model: its five fields (left, top,
// width, height, grid) as texts and the snapping the numeric selection
// tool asks for. It installs itself as the tools' selection dialog while
// it lives; the window that shows the fields wraps it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tools/mdToolSelect.h"

namespace tw {

class frmCutSize final : public mdTool::SelectionDialog {
 public:
  frmCutSize();
  ~frmCutSize() override;
  frmCutSize(const frmCutSize&) = delete;
  frmCutSize& operator=(const frmCutSize&) = delete;

  bool Visible() override { return visible_; }
  void Show() override { visible_ = true; }
  void Hide() { visible_ = false; }
  // Snaps the shared selection to the grid field (1..10000): left and top
  // down to a multiple, width and height up to one; writes the four values
  // into their fields while Updating() is set.
  void Commit() override;
  // Set while the dialog writes its own fields.
  bool Updating() const { return updating_; }

  // Left, top, width, height, grid.
  std::array<std::u16string, 5> Text1;

 private:
  bool visible_ = false;
  bool updating_ = false;
};

}  // namespace tw
