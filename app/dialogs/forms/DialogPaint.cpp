/*
 * Draws images and routes box events for the filter dialogs. DrawBBI checks an image's header
 * against its block before painting straight from that memory, and PictureBox clears itself, then
 * hands painting, left-button mouse and resizing to callbacks, which may be unset.
 */
#include "dialogs/forms/DialogPaint.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <cstring>
#include <string>

#include "documents/MainWindowPort.h"
#include "image/BBIHeader.h"
#include "platform/qt/qt_windows.h"
#include "util/ApiDialogs.h"

namespace tw {

void DrawBBI(QPainter& p, const CtwBBI& im, const QRect& target, const QRect& source) {
  const auto block = im.Block();
  if (block.size() < sizeof(BBIHeader) || target.isEmpty()) return;
  BBIHeader h;
  std::memcpy(&h, block.data(), sizeof h);
  const int w = im.Width(), rows = im.Height();
  // The last row needs only w * 4 bytes, not a full xlen: with w = 10, 3 rows and xlen = 48, the
  // pixels take 2 * 48 + 40 = 136 bytes after pict.
  if (w <= 0 || rows <= 0 || h.xlen < w * 4 || h.pict < 0 ||
      static_cast<size_t>(h.pict) + static_cast<size_t>(h.xlen) * (rows - 1) + w * 4u >
          block.size())
    return;
  // The QImage wraps the block without copying it, so it must not outlive im.
  const QImage view(block.data() + h.pict, w, rows, h.xlen, QImage::Format_RGB32);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(target, view, source.isEmpty() ? view.rect() : source);
}

PictureBox::PictureBox(QWidget* parent, const QColor& back) : QWidget(parent), back_(back) {
  // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
  // box itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), back_);
  if (Paint) Paint(p);
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && Mouse) Mouse(0, e->position());
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
  // In a move event button() is always NoButton; the held buttons are in buttons().
  if ((e->buttons() & Qt::LeftButton) && Mouse) Mouse(1, e->position());
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && Mouse) Mouse(2, e->position());
}

void PictureBox::resizeEvent(QResizeEvent*) {
  if (Resized) Resized();
}

QColor WorkspaceColor() { return QColor(0xAB, 0xAB, 0xAB); }

void PlaceAtMainWindow(QWidget* dialog, int32_t fontSize, const char16_t* fontName) {
  if (platform::Form* main = TheApp().MainForm()) {
    int32_t x = 0, y = 0;
    ApiDialogs::FormOnPosition(*main, x, y);
    dialog->move(x, y);
  }
  // Without a main window the dialog keeps its position, but the font is still set.
  platform::QtForm form(dialog);
  ApiDialogs::SetupForm(&form, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, fontSize, std::u16string(fontName));
}

}  // namespace tw
