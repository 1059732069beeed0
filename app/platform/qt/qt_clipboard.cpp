#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstring>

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

bool QtClipboard::SetBitmap(const ClipboardPicture& picture) {
  QClipboard* c = System();
  if (c == nullptr || picture.width < 1 || picture.height < 1 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height))
    return false;
  QImage image(picture.width, picture.height, QImage::Format_RGB32);
  if (image.isNull()) return false;
  for (int32_t y = 0; y < picture.height; ++y) {
    auto* dst = reinterpret_cast<uint32_t*>(image.scanLine(y));
    const uint32_t* src = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
    // RGB32 keeps 0xFF in the unused byte.
    for (int32_t x = 0; x < picture.width; ++x) dst[x] = src[x] | 0xFF000000u;
  }
  c->setImage(image);
  return true;
}

std::optional<ClipboardPicture> QtClipboard::GetBitmap() {
  QClipboard* c = System();
  if (c == nullptr) return std::nullopt;
  const QMimeData* data = c->mimeData();
  if (data == nullptr || !data->hasImage()) return std::nullopt;
  QImage image = c->image();
  if (image.isNull() || image.width() < 1 || image.height() < 1) return std::nullopt;
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
    image = image.convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;
  ClipboardPicture picture;
  picture.width = image.width();
  picture.height = image.height();
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int32_t y = 0; y < picture.height; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    uint32_t* dst = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
    for (int32_t x = 0; x < picture.width; ++x) dst[x] = src[x] & 0x00FFFFFFu;
  }
  return picture;
}

}  // namespace tw::platform
