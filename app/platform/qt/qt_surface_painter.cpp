/*
 * Draws one shape or text run per call into the caller's own 32-bit pixels, which a QImage wraps
 * without copying. Paint checks the buffer, makes pen and brush from the draw state, then chooses
 * the QPainter call by the shape's kind; text swaps in a plain pen of its own.
 * InstallQtSurfacePainter registers one painter that lives until the program ends.
 */
#include "platform/qt/qt_surface_painter.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "platform/qt/qt_windows.h"

namespace tw::platform {
namespace {

// Coordinates far outside any surface are held where QPainter's integer
// geometry cannot overflow.
int Held(int32_t v) { return std::clamp(v, -(1 << 20), 1 << 20); }

// Red sits in the low byte: 0xFF8000 gives red 0, green 128, blue 255.
QColor WindowColor(uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

Qt::PenStyle PenStyle(int32_t drawStyle) {
  switch (drawStyle) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

// The box from (x1, y1) to (x2, y2), right and bottom excluded, in the
// form QPainter strokes and fills pixel for pixel.
QRect Box(const SurfaceShape& s) {
  // The corners may come in either order. A one-pixel outline covers one pixel more than the
  // QRect's width, so one is taken off: x from 10 to 20 gives width 9 and strokes pixels 10 to 19.
  const int l = std::min(Held(s.x1), Held(s.x2)), r = std::max(Held(s.x1), Held(s.x2));
  const int t = std::min(Held(s.y1), Held(s.y2)), b = std::max(Held(s.y1), Held(s.y2));
  return QRect(l, t, std::max(r - l - 1, 0), std::max(b - t - 1, 0));
}

}  // namespace

bool QtSurfacePainter::Paint(const SurfaceShape& shape, const SurfaceDrawState& state,
                             uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  if (pixels == nullptr || width <= 0 || height <= 0 || pitch < width) return false;
  QImage image(reinterpret_cast<uchar*>(pixels), width, height,
               static_cast<qsizetype>(pitch) * 4, QImage::Format_RGB32);
  QPainter p(&image);
  if (!p.isActive()) return false;
  p.setRenderHint(QPainter::Antialiasing, false);
  QPen pen(WindowColor(state.foreColor));
  pen.setWidth(std::clamp(state.drawWidth, 1, 1 << 12));
  pen.setStyle(PenStyle(state.drawStyle));
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  p.setBrush(state.fillStyle == 0 ? QBrush(WindowColor(state.fillColor)) : QBrush(Qt::NoBrush));
  switch (shape.kind) {
    case ShapeKind::Box: p.drawRect(Box(shape)); break;
    case ShapeKind::RoundedBox:
      // The corner sizes are full diameters, halved to the radii Qt takes: 10 becomes 5.
      p.drawRoundedRect(Box(shape), std::max(shape.cornerW, 0) / 2.0, std::max(shape.cornerH, 0) / 2.0,
                        Qt::AbsoluteSize);
      break;
    case ShapeKind::Ellipse: p.drawEllipse(Box(shape)); break;
    case ShapeKind::Line:
      p.drawLine(Held(shape.x1), Held(shape.y1), Held(shape.x2), Held(shape.y2));
      break;
    case ShapeKind::Text: {
      const SurfaceFont& f = state.font;
      QFont font(QtFamily(f.name));
      // Points to pixels at 96 per inch, the 36 rounding to nearest: size 10 gives 996 / 72, so
      // 13.
      font.setPixelSize(std::clamp(static_cast<int>((static_cast<int64_t>(f.size) * 96 + 36) / 72), 1, 4096));
      font.setBold(f.bold);
      font.setItalic(f.italic);
      font.setUnderline(f.underline);
      font.setStrikeOut(f.strikethrough);
      p.setFont(font);
      p.setBackgroundMode(state.fontTransparent ? Qt::TransparentMode : Qt::OpaqueMode);
      p.setBackground(QBrush(WindowColor(state.textBackColor)));
      // A plain pen, because drawStyle 5 would otherwise leave NoPen, with which QPainter draws no
      // text.
      p.setPen(WindowColor(state.foreColor));
      // drawText places the baseline, so the ascent is added to make y1 the top.
      p.drawText(QPoint(Held(shape.x1), Held(shape.y1) + QFontMetrics(font).ascent()),
                 QString::fromUtf16(shape.text.data(), static_cast<qsizetype>(shape.text.size())));
      break;
    }
  }
  return true;
}

void InstallQtSurfacePainter() {
  static QtSurfacePainter painter;
  SetSurfacePainter(&painter);
}

}  // namespace tw::platform
