// The colour-code pop-up: a hexadecimal code field, 28 swatches and the
// swap box. Enter, a swatch, the swap box or losing activation close it;
// every close applies the field (see frmColorCodeModel).
#pragma once

#include <array>

#include "dialogs/forms/PopupForm.h"
#include "dialogs/frmColorCodeModel.h"

class QLineEdit;

namespace tw {

class frmColorCode final : public PopupForm {
 public:
  explicit frmColorCode(QWidget* owner);
  ~frmColorCode() override;

  // Shows the pop-up with the field focused and its text selected.
  void ShowFocused(int32_t x, int32_t y);

  frmColorCodeModel model;
  QLineEdit* Text1 = nullptr;
  ClickBox* Picture2 = nullptr;  // the swap box
  std::array<ClickBox*, 28> Picture1{};

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace tw
