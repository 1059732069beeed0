// The about box: a borderless 450 x 350 window centred on its owner with
// a random picture, the program icon and the product text. A click on the
// icon draws a new picture; a click anywhere else closes the box.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/process.h"

class QLabel;

namespace tw {

class ClickBox;

class frmVersion final : public QWidget {
 public:
  explicit frmVersion(QWidget* owner, const platform::ProgramVersion& version);
  // Centred on the owner (the screen when there is none).
  void ShowCentred();
  // A new random picture, shown at once.
  void NewPicture();
  const QImage& Picture() const { return picture_; }

  ClickBox* Image1 = nullptr;
  QLabel* Label1 = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace tw
