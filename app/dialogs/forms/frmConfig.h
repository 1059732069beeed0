// The settings pop-up: its controls edit the model's copy of the settings
// record; OK assigns it back and asks for the mode job when full screen
// or single-document mode changed. Losing activation drops the copy.
#pragma once

#include <array>
#include <functional>

#include "dialogs/forms/PopupForm.h"
#include "dialogs/frmConfigModel.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tw {

class frmConfig final : public PopupForm {
 public:
  explicit frmConfig(QWidget* owner);

  // Takes a fresh copy of the settings record into the controls.
  void Reset();

  frmConfigModel model;
  // Adds the mode job to the main window's registry.
  std::function<void()> AddModeJob;

  std::array<QRadioButton*, 4> Option1{};  // right-button action
  std::array<QRadioButton*, 3> Option2{};  // fill mode
  // In the order of frmConfigModel::kChecks.
  std::array<QCheckBox*, frmConfigModel::kChecks.size()> Checks{};
  QLineEdit* Text1 = nullptr;
  QPushButton* ResetText1 = nullptr;
  QPushButton* Command1 = nullptr;

 private:
  void ShowModel();
  void Ok();
  bool showing_ = false;
};

}  // namespace tw
