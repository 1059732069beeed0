// The system clipboard through QClipboard: pictures go out as
// Format_RGB32 images (colour only) and come back converted to RGB32 with
// alpha 0. On X another program's picture is fetched on a connection of
// our own, so an owner that does not answer costs at most
// kClipboardAnswerWait per answer, then reads as an empty clipboard.
#pragma once

#include <QImage>
#include <chrono>

#include "platform/clipboard.h"

namespace tw::platform {

inline constexpr std::chrono::milliseconds kClipboardAnswerWait{3000};

class QtClipboard final : public Clipboard {
 public:
  bool Clear() override;
  bool HasBitmap() override;
  bool Place(const PixelView& picture) override;
  ClipboardRead Read(const PictureSink& sink) override;

 private:
  QImage placed_;  // the picture last placed, shared with the clipboard
};

}  // namespace tw::platform
