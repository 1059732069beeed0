#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace tw::platform {
namespace {

QClipboard* System() {
  return QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

bool QtClipboard::Clear() {
  QClipboard* c = System();
  if (c == nullptr) return false;
  c->clear();
  return true;
}

bool QtClipboard::HasBitmap() {
  QClipboard* c = System();
  if (c == nullptr) return false;
  const QMimeData* data = c->mimeData();
  return data != nullptr && data->hasImage();
}

bool QtClipboard::Place(const PixelView& view) {
  QClipboard* c = System();
  if (c == nullptr || !Usable(view)) return false;
  // The last picture's pixels are written over once the clipboard let go
  // of them (cleared or replaced): no new memory to fault in.
  if (placed_.width() != view.width || placed_.height() != view.height ||
      placed_.format() != QImage::Format_RGB32 || !placed_.isDetached()) {
    placed_ = QImage();
    placed_ = QImage(view.width, view.height, QImage::Format_RGB32);
  }
  if (placed_.isNull()) return false;
  auto* first = reinterpret_cast<uint32_t*>(placed_.bits());
  const auto pitch = static_cast<size_t>(placed_.bytesPerLine()) / 4;
  for (int32_t y = 0; y < view.height; ++y) {
    uint32_t* dst = first + static_cast<size_t>(y) * pitch;
    const uint32_t* src = view.pixels + static_cast<size_t>(y) * view.pitch;
    // RGB32 keeps 0xFF in the unused byte.
    for (int32_t x = 0; x < view.width; ++x) dst[x] = src[x] | 0xFF000000u;
  }
  c->setImage(placed_);
  return true;
}

bool QtClipboard::Read(const PictureSink& sink) {
  QClipboard* c = System();
  if (c == nullptr) return false;
  const QMimeData* data = c->mimeData();
  if (data == nullptr || !data->hasImage()) return false;
  QImage image = c->image();
  if (image.isNull() || image.width() < 1 || image.height() < 1) return false;
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
    image = image.convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return false;
  uint32_t* out = sink(image.width(), image.height());
  if (out == nullptr) return false;
  const int32_t w = image.width();
  for (int32_t y = 0; y < image.height(); ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    uint32_t* dst = out + static_cast<size_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) dst[x] = src[x] & 0x00FFFFFFu;
  }
  return true;
}

}  // namespace tw::platform
