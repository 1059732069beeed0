// The picture loader (JPEG through libjpeg-turbo, the damage checks, then
// Qt's image reader) on arbitrary file bytes: it either gives a bitmap of
// the picture's size within the limits, every pixel there, or refuses with
// a reason. Pictures announced above 2^18 pixels are skipped, so each run
// stays quick.
#include <QCoreApplication>
#include <QImageReader>
#include <QString>
#include <cstdint>
#include <string>

#include "fuzz/gif_screen.h"
#include "fuzz/scratch_file.h"
#include "platform/qt/picture_loader_qt.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Qt finds its image format plug-ins through the application object.
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::LargeGifScreen(data, size)) return 0;
  const char* path = fuzz::WriteScratch("twpicture", data, size);
  if (path == nullptr) return 0;
  const QSize announced = QImageReader(QString::fromUtf8(path)).size();
  if (announced.isValid() && int64_t{announced.width()} * announced.height() > (int64_t{1} << 18))
    return 0;
  tw::platform::QtPictureLoader loader;
  std::string error;
  const tw::platform::GdiBitmapRef b = loader.LoadPicture(path, error);
  if (b == nullptr) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (b->width < 1 || b->height < 1 || b->width > tw::platform::kPictureMaxWidth ||
      b->height > tw::platform::kPictureMaxHeight ||
      b->pixels.size() != static_cast<size_t>(b->width) * static_cast<size_t>(b->height))
    __builtin_trap();
  return 0;
}
