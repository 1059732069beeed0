// The brush-size pop-up: the grid of the twenty size icons; a click picks
// the size under it and closes the pop-up, as does losing activation.
#pragma once

#include <QImage>

#include "dialogs/forms/PopupForm.h"

namespace tw {

class frmBrushSize final : public PopupForm {
 public:
  explicit frmBrushSize(QWidget* owner);
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace tw
