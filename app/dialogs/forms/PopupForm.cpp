/*
 * Supplies the behaviour that the small windows build on: pixel conversion, the shared font,
 * select-on-focus fields, pop-ups that close on deactivation, and a box with paint and click
 * hooks. A pop-up is created hidden, placed and activated by ShowAt, and deleted through the event
 * loop after it closes.
 */
#include "dialogs/forms/PopupForm.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <optional>

#include "image/CtwBBI.h"
#include "platform/qt/qt_windows.h"
#include "util/ApiDialogs.h"

namespace tw {

QImage ToQImage(const CtwBBI& image) {
  const int32_t w = image.Width(), h = image.Height();
  QImage q(w, h, QImage::Format_RGB32);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(q.scanLine(y));
    // The top byte is forced to FF, so pixel 0x00123456 becomes 0xFF123456.
    for (int32_t x = 0; x < w; ++x) row[x] = 0xFF000000u | static_cast<uint32_t>(image.dwGetPixel(x, y));
  }
  return q;
}

void SetupDialogFont(QWidget* window) {
  platform::QtForm form(window);
  ApiDialogs::SetupForm(&form, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, 9, std::u16string(u"MS UI Gothic"));
}

namespace {

class SelectAllFilter final : public QObject {
 public:
  explicit SelectAllFilter(QLineEdit* field) : QObject(field) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Selecting at once covers focus gained by keyboard. The timer is bound to the field, so it
    // does not fire if the field is destroyed first.
    if (event->type() == QEvent::FocusIn) {
      auto* e = static_cast<QLineEdit*>(watched);
      e->selectAll();
      // Again after the click that gave the focus has placed the caret.
      QTimer::singleShot(0, e, [e] { e->selectAll(); });
    }
    // False lets the field still handle the event itself.
    return false;
  }
};

}  // namespace

// The field is the filter's parent and frees it.
void SelectAllOnFocus(QLineEdit* field) { field->installEventFilter(new SelectAllFilter(field)); }

PopupForm::PopupForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_DeleteOnClose);
}

void PopupForm::ShowAt(int32_t x, int32_t y) {
  QWidget* owner = parentWidget();
  move(owner ? owner->mapToGlobal(QPoint(x, y)) : QPoint(x, y));
  show();
  raise();
  activateWindow();
}

bool PopupForm::event(QEvent* event) {
  // Closing hides the window, which can deactivate it again; the visibility test stops a second
  // close.
  if (event->type() == QEvent::WindowDeactivate && isVisible()) {
    close();
    return true;
  }
  return QWidget::event(event);
}

void ClickBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A Paint hook replaces the plain fill, so Color is then unused.
  if (Paint) {
    Paint(p);
    return;
  }
  p.fillRect(rect(), Color);
}

void ClickBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && Clicked) Clicked();
}

}  // namespace tw
