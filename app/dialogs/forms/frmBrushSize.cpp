/*
 * Draws the size grid once into a picture when the pop-up is built, then paints that picture and
 * turns a click into a tool size.
 */
#include "dialogs/forms/frmBrushSize.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "dialogs/frmBrushSizeModel.h"
#include "documents/MainWindowPort.h"
#include "image/CtwBBI.h"

namespace tw {

frmBrushSize::frmBrushSize(QWidget* owner) : PopupForm(owner) {
  setObjectName(QStringLiteral("frmBrushSize"));
  setFixedSize(frmBrushSizeModel::kWidth, frmBrushSizeModel::kHeight);
  SetupDialogFont(this);
  CtwBBI grid;
  frmBrushSizeModel::DrawGrid(grid, TheApp().ToolSizeImage());
  picture_ = ToQImage(grid);
}

void frmBrushSize::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, picture_);
}

void frmBrushSize::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  // Flooring keeps a position such as -0.5 outside the grid as -1, where a plain cast would give
  // 0.
  const auto size = frmBrushSizeModel::SizeAt(static_cast<int32_t>(std::floor(at.x())),
                                              static_cast<int32_t>(std::floor(at.y())));
  // A click that hits no size changes nothing but still closes the pop-up.
  if (size) TheApp().SetToolSize(*size);
  close();
}

}  // namespace tw
