// The image and canvas size pop-up over frmSizeModel: preset list, the two
// size fields, the scale check with its interpolation frame, the anchor
// grid and OK. Losing activation closes it without changes.
#pragma once

#include <array>

#include "dialogs/forms/PopupForm.h"
#include "dialogs/frmSizeModel.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tw {

class frmSize final : public PopupForm {
 public:
  // Loads from the active document.
  explicit frmSize(QWidget* owner);

  frmSizeModel model;
  QListWidget* List1 = nullptr;
  std::array<QLineEdit*, 2> Text1{};
  QCheckBox* Check0 = nullptr;  // ratio lock, never shown
  QCheckBox* Check1 = nullptr;
  QGroupBox* Frame1 = nullptr;
  std::array<QRadioButton*, 3> Option2{};
  std::array<QPushButton*, 9> Option1{};
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;

 private:
  void ShowFields();
  void Ok();
  bool showing_ = false;
};

}  // namespace tw
