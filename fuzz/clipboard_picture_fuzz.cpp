// Another program's clipboard bytes into a picture (the picture loader's
// checks, then the decoders) on arbitrary bytes: either the sink gets
// exactly one picture within the limits and every pixel of it is written
// with alpha 0, or the read is refused as too large or unreadable. Pictures
// announced above 2^18 pixels that the damage checks would pass are
// skipped, so each run stays quick; damaged ones are refused undecoded.
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImageReader>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/gif_screen.h"
#include "platform/picture_loader_checks.h"
#include "platform/qt/picture_loader_qt.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Qt finds its image format plug-ins through the application object.
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tw::platform::ClipboardRead;
  if (fuzz::LargeGifScreen(data, size)) return 0;
  {
    QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&raw);
    buffer.open(QIODevice::ReadOnly);
    const QSize announced = QImageReader(&buffer).size();
    const std::span<const uint8_t> bytes(data, size);
    if (announced.isValid() && int64_t{announced.width()} * announced.height() > (int64_t{1} << 18) &&
        (tw::platform::IsJpeg(bytes) || tw::platform::PictureDamage(bytes).empty()))
      return 0;
  }
  std::vector<uint32_t> pixels;
  int sinks = 0;
  int32_t width = 0, height = 0;
  const ClipboardRead read = tw::platform::ReadPictureBytes(
      {data, size}, [&](int32_t w, int32_t h) -> uint32_t* {
        ++sinks;
        width = w;
        height = h;
        if (w < 1 || h < 1 || w > tw::platform::kPictureMaxWidth || h > tw::platform::kPictureMaxHeight)
          __builtin_trap();
        if (int64_t{w} * h > (int64_t{1} << 22)) return nullptr;
        // Unwritten pixels keep an alpha the sink never gets.
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFFFFFFFFu);
        return pixels.data();
      });
  switch (read) {
    case ClipboardRead::Read:
      if (sinks != 1 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        __builtin_trap();
      for (const uint32_t p : pixels)
        if ((p & 0xFF000000u) != 0) __builtin_trap();
      break;
    case ClipboardRead::TooLarge:
    case ClipboardRead::Unreadable:
      if (sinks > 1) __builtin_trap();
      break;
    default:
      __builtin_trap();  // bytes in hand are never empty or unanswered
  }
  return 0;
}
