#include "platform/qt/qt_clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture_loader.h"
#include "platform/qt/picture_loader_qt.h"
#include "platform/qt/x_selection.h"

namespace tw::platform {
namespace {

QClipboard* System() {
  return QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
}

// Another program holds the X clipboard: it is read on our own connection.
bool ForeignX(QClipboard* c) {
  return QGuiApplication::platformName() == QLatin1String("xcb") && !c->ownsClipboard();
}

// The picture type to ask for among the owner's targets: PNG, else any
// image type Qt reads; empty when none.
std::string ImageTarget(const std::vector<std::string>& targets) {
  for (const std::string& t : targets)
    if (t == "image/png") return t;
  const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
  for (const std::string& t : targets)
    if (t.starts_with("image/") && readable.contains(QByteArray::fromStdString(t))) return t;
  return {};
}

// The most bytes a picture may come in: the largest allowed one
// uncompressed, with room for headers.
constexpr size_t kMostPictureBytes =
    size_t{kPictureMaxWidth} * size_t{kPictureMaxHeight} * 4 + (size_t{1} << 24);

// The image target another program offers, or the status that ends the
// read (nothing there, no answer).
ClipboardRead ForeignTarget(XSelection& selection, std::string& target) {
  std::vector<std::string> targets;
  switch (selection.Targets(targets)) {
    case SelectionStatus::Ok: break;
    case SelectionStatus::NoAnswer: return ClipboardRead::NoAnswer;
    default: return ClipboardRead::Empty;
  }
  target = ImageTarget(targets);
  return target.empty() ? ClipboardRead::Empty : ClipboardRead::Read;
}

// Another program's picture: its types asked once, then its bytes, all
// within the selection's one bound, checked and decoded into the sink.
ClipboardRead ReadForeign(XSelection& selection, const PictureSink& sink) {
  std::string target;
  if (const ClipboardRead found = ForeignTarget(selection, target); found != ClipboardRead::Read)
    return found;
  SelectionBytes bytes;
  switch (selection.Read(target, kMostPictureBytes, bytes)) {
    case SelectionStatus::Ok: break;
    case SelectionStatus::NoAnswer: return ClipboardRead::NoAnswer;
    case SelectionStatus::TooLarge: return ClipboardRead::TooLarge;
    case SelectionStatus::Refused: return ClipboardRead::Unreadable;
    default: return ClipboardRead::Empty;
  }
  return ReadPictureBytes(bytes.Span(), sink);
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
  if (ForeignX(c)) {
    XSelection selection("CLIPBOARD", answer_wait_);
    // Without a connection of our own Qt's answers.
    std::string target;
    if (selection.Connected()) return ForeignTarget(selection, target) == ClipboardRead::Read;
  }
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

ClipboardRead QtClipboard::Read(const PictureSink& sink) {
  QClipboard* c = System();
  if (c == nullptr) return ClipboardRead::Empty;
  AllowLargestPictures();
  QImage image;
  try {
    std::optional<XSelection> selection;
    if (ForeignX(c)) selection.emplace("CLIPBOARD", answer_wait_);
    if (selection && selection->Connected()) return ReadForeign(*selection, sink);
    const QMimeData* data = c->mimeData();
    if (data == nullptr || !data->hasImage()) return ClipboardRead::Empty;
    image = c->image();
  } catch (const std::bad_alloc&) {
    return ClipboardRead::TooLarge;
  }
  if (image.isNull() || image.width() < 1 || image.height() < 1) return ClipboardRead::Unreadable;
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
    image = image.convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return ClipboardRead::Unreadable;
  uint32_t* out = sink(image.width(), image.height());
  if (out == nullptr) return ClipboardRead::TooLarge;
  const int32_t w = image.width();
  for (int32_t y = 0; y < image.height(); ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    uint32_t* dst = out + static_cast<size_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) dst[x] = src[x] & 0x00FFFFFFu;
  }
  return ClipboardRead::Read;
}

}  // namespace tw::platform
