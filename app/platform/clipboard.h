// The system clipboard in bitmap form. A bitmap there carries colour
// only: pictures go in and come out as 0xAARRGGBB pixels, rows top first,
// and every pixel read back has alpha 0 (other programs must not take a
// 24-bit document's alpha 0 for transparency). The headless form keeps
// the picture in memory; the Qt form (app/platform/qt) is the real one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tw::platform {

struct ClipboardPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width * height, 0xAARRGGBB
};

// The picture as the bitmap form keeps it: the same colours, alpha 0.
ClipboardPicture BitmapForm(const ClipboardPicture& picture);
void ToBitmapForm(std::vector<uint32_t>& pixels);

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Empties the clipboard; false when the system refused.
  virtual bool Clear() = 0;
  // True when the clipboard holds a picture.
  virtual bool HasBitmap() = 0;
  // Places a copy of the picture (colour only); false when refused.
  virtual bool SetBitmap(const ClipboardPicture& picture) = 0;
  // The clipboard's picture with alpha 0, or nothing when it holds none
  // or it cannot be read.
  virtual std::optional<ClipboardPicture> GetBitmap() = 0;
};

// A clipboard in memory, for tests and for a program without a display.
class MemoryClipboard final : public Clipboard {
 public:
  bool Clear() override;
  bool HasBitmap() override { return picture_.has_value(); }
  bool SetBitmap(const ClipboardPicture& picture) override;
  std::optional<ClipboardPicture> GetBitmap() override { return picture_; }

 private:
  std::optional<ClipboardPicture> picture_;
};

}  // namespace tw::platform
