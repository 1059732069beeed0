// The selection-rectangle dialog's model: its five fields (left, top,
// width, height, grid) as texts, the snapping the numeric selection tool
// asks for, typed numbers and the eight nudge buttons. It installs itself
// as the tools' selection dialog while it lives; the window that shows
// the fields wraps it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/mdToolSelect.h"

namespace tw {

class frmCutSize final : public mdTool::SelectionDialog {
 public:
  // Grid kept between openings: fields use 1..10000, 1..1000 is kept.
  static constexpr int32_t kGridMax = 10000;
  static constexpr int32_t kKeptGridMax = 1000;
  static constexpr int32_t kFieldMax = 10000;

  frmCutSize();
  ~frmCutSize() override;
  frmCutSize(const frmCutSize&) = delete;
  frmCutSize& operator=(const frmCutSize&) = delete;

  bool Visible() override { return visible_; }
  void Show() override {
    visible_ = true;
    if (ShowRequested) ShowRequested();
  }
  void Hide() { visible_ = false; }
  // Snaps the shared selection to the grid field (1..10000): left and top
  // down to a multiple, width and height up to one; writes the four values
  // into their fields while Updating() is set.
  void Commit() override;
  // Set while the dialog writes its own fields.
  bool Updating() const { return updating_; }

  // The grid field from the kept grid (at least 1), then Commit. The kept
  // grid (not owned) lives with the main window and outlives the dialog.
  void Form_Load(int32_t* keptGrid);
  // A field's text changed (the caller has stored it in Text1): with an
  // active document the selection takes the four fields (0..10000),
  // hidden when its width or height is 0; the grid field also snaps and
  // is kept. Nothing while Updating() or without a document.
  void Text1_Change(int32_t Index);
  // Buttons 0..7: top -/+ grid, left -/+, width -/+, height -/+ (the sum
  // held within 32 bits); the field is written and its change runs.
  void Command1_Click(int32_t Index);

  // Left, top, width, height, grid.
  std::array<std::u16string, 5> Text1;
  // After the dialog wrote fields itself (Commit, nudges).
  std::function<void()> FieldsWritten;
  // When the numeric selection tool asks to show the hidden dialog.
  std::function<void()> ShowRequested;

 private:
  bool visible_ = false;
  bool updating_ = false;
  int32_t* kept_grid_ = nullptr;
};

}  // namespace tw
