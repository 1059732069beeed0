// Small helpers the filter dialogs share: an image drawn onto a widget
// through a view of its pixel rows, a picture box that paints and reports
// its mouse through callbacks, and the placement at the main window.
#pragma once

#include <QRect>
#include <QWidget>
#include <functional>

#include "image/CtwBBI.h"

class QMouseEvent;
class QPainter;

namespace tw {

// The source rectangle of im (empty: the whole image) stretched onto
// target, nearest pixel, colour only.
void DrawBBI(QPainter& p, const CtwBBI& im, const QRect& target, const QRect& source = {});

// A borderless box whose paint and left-button mouse go to callbacks.
class PictureBox final : public QWidget {
 public:
  explicit PictureBox(QWidget* parent, const QColor& back);
  std::function<void(QPainter&)> Paint;
  // Phase 0 press, 1 move with the left button held, 2 release.
  std::function<void(int phase, QPointF at)> Mouse;
  std::function<void()> Resized;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QColor back_;
};

// The system's application-workspace colour.
QColor WorkspaceColor();

// Places the dialog's top-left at the main window's client origin and
// sets the font of all its controls; failures leave that step out.
void PlaceAtMainWindow(QWidget* dialog, int32_t fontSize, const char16_t* fontName);

}  // namespace tw
