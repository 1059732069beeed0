// The system clipboard through QClipboard: pictures go out as
// Format_RGB32 images (colour only) and come back converted to RGB32 with
// alpha 0.
#pragma once

#include <QImage>

#include "platform/clipboard.h"

namespace tw::platform {

class QtClipboard final : public Clipboard {
 public:
  bool Clear() override;
  bool HasBitmap() override;
  bool Place(const PixelView& picture) override;
  bool Read(const PictureSink& sink) override;

 private:
  QImage placed_;  // the picture last placed, shared with the clipboard
};

}  // namespace tw::platform
