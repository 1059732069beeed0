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
#include <utility>
#include <vector>

#include "platform/picture_loader_checks.h"

namespace tw::platform {
namespace {

bool SizeAllowed(const QSize& s) {
  return s.width() >= 1 && s.height() >= 1 && s.width() <= kPictureMaxWidth &&
         s.height() <= kPictureMaxHeight;
}

constexpr const char* kTooLarge = "picture too large";

// Why a GIF or bitmap file is refused before Qt decodes it, "" when it
// may go on: damaged, or a GIF whose logical screen is beyond the limits
// (Qt announces the first frame's size but decodes onto the screen).
std::string RefusedBeforeDecoding(std::span<const uint8_t> file) {
  if (std::string damage = PictureDamage(file); !damage.empty()) return damage;
  const GifScreenSize screen = GifScreen(file);
  if (screen.width > kPictureMaxWidth || screen.height > kPictureMaxHeight) return kTooLarge;
  return "";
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

// Copies the decoded picture's rows into out (its width x height pixels),
// each pixel and-ed with mask. 32-bit pictures go row by row; others are
// converted to `strips` a strip at a time, so no second full-size picture
// is made. False when a strip cannot be made.
bool CopyPixels(const QImage& image, uint32_t* out, QImage::Format strips, uint32_t mask) {
  const size_t width = static_cast<size_t>(image.width());
  const auto copy_rows = [&](const QImage& from, int top) {
    for (int y = 0; y < from.height(); ++y) {
      uint32_t* dst = out + static_cast<size_t>(top + y) * width;
      if (mask == 0xFFFFFFFFu) {
        std::memcpy(dst, from.constScanLine(y), width * 4);
        continue;
      }
      const auto* src = reinterpret_cast<const uint32_t*>(from.constScanLine(y));
      for (size_t x = 0; x < width; ++x) dst[x] = src[x] & mask;
    }
  };
  // RGB32 keeps 0xFF in the alpha byte, so it reads as ARGB32 does.
  if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32) {
    copy_rows(image, 0);
    return true;
  }
  constexpr int kStrip = 256;
  for (int top = 0; top < image.height(); top += kStrip) {
    const int rows = std::min(kStrip, image.height() - top);
    const QImage strip = image.copy(0, top, image.width(), rows).convertToFormat(strips);
    if (strip.isNull()) return false;
    copy_rows(strip, top);
  }
  return true;
}

// The decoded picture in a bitmap of its own.
GdiBitmapRef ToBitmap(const QImage& image) {
  GdiBitmapRef bitmap = CreateBitmap(image.width(), image.height());
  if (bitmap == nullptr ||
      !CopyPixels(image, bitmap->pixels.data(), QImage::Format_ARGB32, 0xFFFFFFFFu))
    return nullptr;
  return bitmap;
}

// Qt's reader on the file itself, as it guesses the format from the name
// and the contents.
GdiBitmapRef LoadThroughQt(const std::string& path, std::string& error) {
  AllowLargestPictures();
  QImageReader reader(QString::fromStdString(path));
  const QSize announced = reader.size();
  if (announced.isValid() && !SizeAllowed(announced)) {
    error = kTooLarge;
    return nullptr;
  }
  QImage image;
  if (!reader.read(&image)) {
    error = reader.errorString().toStdString();
    return nullptr;
  }
  if (!SizeAllowed(image.size())) {
    error = kTooLarge;
    return nullptr;
  }
  GdiBitmapRef bitmap = ToBitmap(image);
  if (bitmap == nullptr) error = "out of memory";
  return bitmap;
}

ClipboardRead DecodedToSink(std::span<const uint8_t> bytes, const PictureSink& sink) {
  if (bytes.empty()) return ClipboardRead::Unreadable;
  if (IsJpeg(bytes)) {
    std::string error;
    const GdiBitmapRef bitmap = DecodeJpeg(bytes, error);
    if (bitmap == nullptr)
      return error == kTooLarge || error == "out of memory" ? ClipboardRead::TooLarge
                                                                       : ClipboardRead::Unreadable;
    uint32_t* out = sink(bitmap->width, bitmap->height);
    if (out == nullptr) return ClipboardRead::TooLarge;
    const size_t n = static_cast<size_t>(bitmap->width) * static_cast<size_t>(bitmap->height);
    for (size_t i = 0; i < n; ++i) out[i] = bitmap->pixels[i] & 0x00FFFFFFu;
    return ClipboardRead::Read;
  }
  if (const std::string refused = RefusedBeforeDecoding(bytes); !refused.empty())
    return refused == kTooLarge ? ClipboardRead::TooLarge : ClipboardRead::Unreadable;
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
  if (!CopyPixels(image, out, QImage::Format_RGB32, 0x00FFFFFFu)) throw std::bad_alloc();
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
    if (std::string refused = RefusedBeforeDecoding(bytes); !refused.empty()) {
      error = std::move(refused);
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
