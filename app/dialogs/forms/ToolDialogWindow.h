// The two modeless tool dialogs of the main window: the selection
// rectangle ("選択範囲") over frmCutSize and the coordinate lines
// ("座標指定") over frmLineToolModel. Fixed frames without a close box;
// the main window opens and closes them with the tool choice.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

#include "dialogs/frmCutSize.h"
#include "dialogs/frmLineToolModel.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tw {

// A small fixed tool window of the owner; entering a field selects it.
class ToolDialogWindow : public QWidget {
 public:
  explicit ToolDialogWindow(QWidget* owner);

 protected:
  // A field whose whole text is selected when it gets the focus.
  QLineEdit* NewField(const char* name, int32_t index);
};

class frmCutSizeWindow final : public ToolDialogWindow {
 public:
  // keptGrid: the grid kept between openings (not owned).
  frmCutSizeWindow(QWidget* owner, int32_t* keptGrid);

  frmCutSize model;
  std::array<QLineEdit*, 5> Text1{};
  std::array<QPushButton*, 8> Command1{};

 private:
  void ShowFields();
  bool showing_ = false;
};

class frmLineTool final : public ToolDialogWindow {
 public:
  explicit frmLineTool(QWidget* owner);

  frmLineToolModel model;
  std::array<QLineEdit*, 6> Text1{};
  std::array<QRadioButton*, 5> Option1{};
  QPushButton* Command1 = nullptr;
};

}  // namespace tw
