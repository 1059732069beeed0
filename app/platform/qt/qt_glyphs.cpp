/*
 * Draws text with Qt's font engine into the caller's square 32-bit buffer, and installs the Qt
 * versions of the platform services. Draw needs room for side * side pixels and overwrites them
 * all, or leaves them untouched when it returns false.
 */
#include "platform/qt/qt_glyphs.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cstring>

#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_surface_painter.h"
#include "platform/qt/qt_windows.h"

namespace tw::platform {

bool QtGlyphRasterizer::Draw(std::u16string_view face, int32_t pixelHeight,
                             std::u16string_view text, int32_t side, uint32_t* pixels) {
  if (pixelHeight <= 0 || side <= 0 || side > 4096 || pixels == nullptr) return false;
  QFont font(QtFamily(face));
  font.setStyleStrategy(QFont::PreferAntialias);
  // The height asked for is the whole cell, ascent plus descent, as a
  // device font's height is; Qt's pixel size is the em.
  font.setPixelSize(pixelHeight);
  const int cell = QFontMetrics(font).ascent() + QFontMetrics(font).descent();
  // Scales the em by the asked height over the measured cell: asked 20, measured 25 gives 20 * 20
  // / 25 = 16. The product is 64-bit so that it cannot overflow.
  if (cell > 0 && cell != pixelHeight)
    font.setPixelSize(std::max(1, static_cast<int>(static_cast<int64_t>(pixelHeight) * pixelHeight / cell)));
  QImage img(side, side, QImage::Format_RGB32);
  img.fill(Qt::black);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(QPoint(0, QFontMetrics(font).ascent()),
               QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  }
  for (int y = 0; y < side; ++y)
    std::memcpy(pixels + static_cast<size_t>(y) * side, img.constScanLine(y), static_cast<size_t>(side) * 4);
  return true;
}

void InstallQtPlatform() {
  // Static, because the setters are handed plain pointers to these objects.
  static QtDialogs dialogs;
  static QtDesktop desktop;
  static QtGlyphRasterizer glyphs;
  SetDialogs(&dialogs);
  SetDesktop(&desktop);
  SetGlyphRasterizer(&glyphs);
  InstallQtSurfacePainter();
}

}  // namespace tw::platform
