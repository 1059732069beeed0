// What the main window's small windows share: the frameless pop-up that
// closes once it loses activation, a clickable colour box, an image as a
// toolkit picture and the dialogs' font.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

class QLineEdit;

namespace tw {

class CtwBBI;


// The image's pixels (alpha ignored) as a toolkit picture.
QImage ToQImage(const CtwBBI& image);
// "MS UI Gothic" at 9 points for the window and all its controls.
void SetupDialogFont(QWidget* window);
// The field's whole text is selected whenever it gets the focus.
void SelectAllOnFocus(QLineEdit* field);

// A frameless window of its owner, out of the task bar, deleted once
// closed; it closes when it loses activation.
class PopupForm : public QWidget {
 public:
  explicit PopupForm(QWidget* owner);
  // Shows the window with its top-left at the owner's client point
  // (x, y) (the screen point when there is no owner) and activates it.
  void ShowAt(int32_t x, int32_t y);

 protected:
  bool event(QEvent* event) override;
};

// A box filled with one colour (or painted by Paint) that reports clicks.
class ClickBox final : public QWidget {
 public:
  explicit ClickBox(QWidget* parent) : QWidget(parent) {}
  QColor Color;
  std::function<void(QPainter&)> Paint;
  std::function<void()> Clicked;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace tw
