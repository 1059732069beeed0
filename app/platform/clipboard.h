// The system clipboard in bitmap form. A bitmap there carries colour
// only: pictures go in and come out as 0xAARRGGBB pixels, rows top first,
// and every pixel read back has alpha 0 (other programs must not take a
// 24-bit document's alpha 0 for transparency). The headless form keeps
// the picture in memory; the Qt form (app/platform/qt) is the real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tw::platform {

struct ClipboardPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width * height, 0xAARRGGBB
};

// Pixels lent for one call: rows top first, pitch in pixels.
struct PixelView {
  const uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  size_t pitch = 0;
};

// Where a read picture goes: given its size, the first of width * height
// pixels (rows top first, no gaps), or nullptr to refuse it as too large.
using PictureSink = std::function<uint32_t*(int32_t width, int32_t height)>;

// What reading the clipboard's picture came to.
enum class ClipboardRead {
  Read,        // the sink got the picture
  Empty,       // no picture there
  NoAnswer,    // the program holding the clipboard did not answer in time
  TooLarge,    // the sink refused its size, or it is larger than any picture
  Unreadable,  // a picture there that cannot be read
};

// The picture as the bitmap form keeps it: the same colours, alpha 0.
void ToBitmapForm(std::vector<uint32_t>& pixels);
ClipboardPicture BitmapForm(const ClipboardPicture& picture);

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Empties the clipboard; false when the system refused.
  virtual bool Clear() = 0;
  // True when the clipboard holds a picture.
  virtual bool HasBitmap() = 0;
  // Places a copy of the picture (colour only); false when refused (no
  // pixels, a size of 0, or the system's refusal).
  virtual bool Place(const PixelView& picture) = 0;
  // Reads the clipboard's picture into the sink with alpha 0.
  virtual ClipboardRead Read(const PictureSink& sink) = 0;

  // The same with pictures of their own.
  bool SetBitmap(const ClipboardPicture& picture);
  std::optional<ClipboardPicture> GetBitmap();
};

// A clipboard in memory, for tests and for a program without a display.
class MemoryClipboard final : public Clipboard {
 public:
  bool Clear() override;
  bool HasBitmap() override { return picture_.has_value(); }
  bool Place(const PixelView& picture) override;
  ClipboardRead Read(const PictureSink& sink) override;

 private:
  std::optional<ClipboardPicture> picture_;
};

// A view is usable: pixels, sizes of at least 1, rows at least as wide.
bool Usable(const PixelView& view);

}  // namespace tw::platform
