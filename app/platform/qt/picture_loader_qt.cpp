#include "platform/qt/picture_loader_qt.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <span>
#include <vector>

#include "platform/picture_loader_checks.h"

namespace tw::platform {
namespace {

bool SizeAllowed(const QSize& s) {
  return s.width() >= 1 && s.height() >= 1 && s.width() <= kPictureMaxWidth &&
         s.height() <= kPictureMaxHeight;
}

// Qt announces a GIF's first frame but decodes the picture onto its
// logical screen, whatever the frame's size: a screen beyond the limits
// is refused before anything is decoded.
bool GifScreenTooLarge(std::span<const uint8_t> f) {
  if (f.size() < 10 || (std::memcmp(f.data(), "GIF87a", 6) != 0 && std::memcmp(f.data(), "GIF89a", 6) != 0))
    return false;
  const int width = f[6] | f[7] << 8, height = f[8] | f[9] << 8;
  return width > kPictureMaxWidth || height > kPictureMaxHeight;
}

// The whole file, or false when it cannot be read.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > static_cast<uintmax_t>(std::numeric_limits<qsizetype>::max())) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.resize(static_cast<size_t>(size));
  // A file that shrank meanwhile reads short: refused.
  return static_cast<bool>(
      in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)));
}

// Copies the decoded picture into a bitmap of its own. 32-bit pictures go
// row by row; others are converted a strip at a time, so no second
// full-size picture is made.
GdiBitmapRef ToBitmap(const QImage& image) {
  GdiBitmapRef bitmap = CreateBitmap(image.width(), image.height());
  if (bitmap == nullptr) return nullptr;
  const size_t width = static_cast<size_t>(image.width());
  const auto copy_rows = [&](const QImage& from, int top) {
    for (int y = 0; y < from.height(); ++y)
      std::memcpy(bitmap->pixels.data() + static_cast<size_t>(top + y) * width,
                  from.constScanLine(y), width * 4);
  };
  // RGB32 keeps 0xFF in the alpha byte, so it reads as ARGB32 does.
  if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32) {
    copy_rows(image, 0);
    return bitmap;
  }
  constexpr int kStrip = 256;
  for (int top = 0; top < image.height(); top += kStrip) {
    const int rows = std::min(kStrip, image.height() - top);
    const QImage strip =
        image.copy(0, top, image.width(), rows).convertToFormat(QImage::Format_ARGB32);
    if (strip.isNull()) return nullptr;
    copy_rows(strip, top);
  }
  return bitmap;
}

// Qt's reader on the file itself, as it guesses the format from the name
// and the contents.
GdiBitmapRef LoadThroughQt(const std::string& path, std::string& error) {
  AllowLargestPictures();
  QImageReader reader(QString::fromStdString(path));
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
  GdiBitmapRef bitmap = ToBitmap(image);
  if (bitmap == nullptr) error = "out of memory";
  return bitmap;
}

// The picture's rows into the sink's pixels with alpha 0; pictures of
// other formats are converted a strip at a time.
void ToSink(const QImage& image, uint32_t* out) {
  const size_t width = static_cast<size_t>(image.width());
  const auto copy_rows = [&](const QImage& from, int top) {
    for (int y = 0; y < from.height(); ++y) {
      const auto* src = reinterpret_cast<const uint32_t*>(from.constScanLine(y));
      uint32_t* dst = out + static_cast<size_t>(top + y) * width;
      for (size_t x = 0; x < width; ++x) dst[x] = src[x] & 0x00FFFFFFu;
    }
  };
  if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32) {
    copy_rows(image, 0);
    return;
  }
  constexpr int kStrip = 256;
  for (int top = 0; top < image.height(); top += kStrip) {
    const int rows = std::min(kStrip, image.height() - top);
    const QImage strip = image.copy(0, top, image.width(), rows).convertToFormat(QImage::Format_RGB32);
    if (strip.isNull()) throw std::bad_alloc();
    copy_rows(strip, top);
  }
}

ClipboardRead DecodedToSink(std::span<const uint8_t> bytes, const PictureSink& sink) {
  if (bytes.empty()) return ClipboardRead::Unreadable;
  if (IsJpeg(bytes)) {
    std::string error;
    const GdiBitmapRef bitmap = DecodeJpeg(bytes, error);
    if (bitmap == nullptr)
      return error == "picture too large" || error == "out of memory" ? ClipboardRead::TooLarge
                                                                       : ClipboardRead::Unreadable;
    uint32_t* out = sink(bitmap->width, bitmap->height);
    if (out == nullptr) return ClipboardRead::TooLarge;
    const size_t n = static_cast<size_t>(bitmap->width) * static_cast<size_t>(bitmap->height);
    for (size_t i = 0; i < n; ++i) out[i] = bitmap->pixels[i] & 0x00FFFFFFu;
    return ClipboardRead::Read;
  }
  if (!PictureDamage(bytes).empty()) return ClipboardRead::Unreadable;
  if (GifScreenTooLarge(bytes)) return ClipboardRead::TooLarge;
  AllowLargestPictures();
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return ClipboardRead::Unreadable;
  QImageReader reader(&buffer);
  const QSize announced = reader.size();
  if (announced.isValid() && !SizeAllowed(announced)) return ClipboardRead::TooLarge;
  QImage image;
  if (!reader.read(&image)) return ClipboardRead::Unreadable;
  if (image.isNull() || image.width() < 1 || image.height() < 1) return ClipboardRead::Unreadable;
  if (!SizeAllowed(image.size())) return ClipboardRead::TooLarge;
  uint32_t* out = sink(image.width(), image.height());
  if (out == nullptr) return ClipboardRead::TooLarge;
  ToSink(image, out);
  return ClipboardRead::Read;
}

}  // namespace

ClipboardRead ReadPictureBytes(std::span<const uint8_t> bytes, const PictureSink& sink) {
  try {
    return DecodedToSink(bytes, sink);
  } catch (const std::bad_alloc&) {
    return ClipboardRead::TooLarge;
  } catch (const std::length_error&) {
    return ClipboardRead::TooLarge;
  }
}

void AllowLargestPictures() {
  constexpr int64_t kLargest = int64_t{kPictureMaxWidth} * kPictureMaxHeight * 4;
  constexpr int kMiB = static_cast<int>((kLargest + (1 << 20) - 1) >> 20);
  QImageReader::setAllocationLimit(kMiB);
}

GdiBitmapRef QtPictureLoader::LoadPicture(const std::string& path, std::string& error) {
  try {
    std::vector<uint8_t> bytes;
    if (!ReadWhole(path, bytes)) {
      error = "cannot read the file";
      return nullptr;
    }
    if (IsJpeg(bytes)) return DecodeJpeg(bytes, error);
    if (std::string damage = PictureDamage(bytes); !damage.empty()) {
      error = damage;
      return nullptr;
    }
    if (GifScreenTooLarge(bytes)) {
      error = "picture too large";
      return nullptr;
    }
    std::vector<uint8_t>().swap(bytes);  // not held while Qt decodes
    return LoadThroughQt(path, error);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return nullptr;
  } catch (const std::length_error&) {
    error = "out of memory";
    return nullptr;
  }
}

}  // namespace tw::platform
