#include "platform/qt/picture_loader_qt.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstring>

namespace tw::platform {
namespace {

bool SizeAllowed(const QSize& s) {
  return s.width() >= 1 && s.height() >= 1 && s.width() <= kPictureMaxWidth &&
         s.height() <= kPictureMaxHeight;
}

}  // namespace

GdiBitmapRef QtPictureLoader::LoadPicture(const std::string& path, std::string& error) {
  QImageReader reader(QString::fromStdString(path));
  // The largest picture allowed, 32-bit, fits in this many MiB.
  reader.setAllocationLimit(1024);
  const QSize announced = reader.size();
  if (announced.isValid() && !SizeAllowed(announced)) {
    error = "picture too large";
    return nullptr;
  }
  QImage image;
  if (!reader.read(&image)) {
    error = reader.errorString().toStdString();
    return nullptr;
  }
  if (!SizeAllowed(image.size())) {
    error = "picture too large";
    return nullptr;
  }
  image = image.convertToFormat(QImage::Format_ARGB32);
  GdiBitmapRef bitmap = CreateBitmap(image.width(), image.height());
  if (bitmap == nullptr || image.isNull()) {
    error = "out of memory";
    return nullptr;
  }
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(bitmap->pixels.data() + static_cast<size_t>(y) * image.width(),
                image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
  }
  return bitmap;
}

}  // namespace tw::platform
