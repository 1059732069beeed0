// The system clipboard through QClipboard: pictures go out as
// Format_RGB32 images (colour only) and come back converted to RGB32 with
// alpha 0. On X another program's picture is fetched on a connection of
// our own: each answer of its owner is awaited at most kClipboardAnswerWait
// and one read as a whole (its types, then the picture) at most ten of
// them; an owner that does not answer in time reads as NoAnswer.
#pragma once

#include <QImage>
#include <chrono>

#include "platform/clipboard.h"

namespace tw::platform {

inline constexpr std::chrono::milliseconds kClipboardAnswerWait{3000};

class QtClipboard final : public Clipboard {
 public:
  explicit QtClipboard(std::chrono::milliseconds answer_wait = kClipboardAnswerWait)
      : answer_wait_(answer_wait) {}
  bool Clear() override;
  bool HasBitmap() override;
  bool Place(const PixelView& picture) override;
  ClipboardRead Read(const PictureSink& sink) override;

 private:
  std::chrono::milliseconds answer_wait_;
  QImage placed_;  // the picture last placed, shared with the clipboard
};

}  // namespace tw::platform
