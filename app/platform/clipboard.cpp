#include "platform/clipboard.h"

namespace tw::platform {

void ToBitmapForm(std::vector<uint32_t>& pixels) {
  for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
}

ClipboardPicture BitmapForm(const ClipboardPicture& picture) {
  ClipboardPicture out = picture;
  ToBitmapForm(out.pixels);
  return out;
}

bool MemoryClipboard::Clear() {
  picture_.reset();
  return true;
}

bool MemoryClipboard::SetBitmap(const ClipboardPicture& picture) {
  if (picture.width < 1 || picture.height < 1 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height))
    return false;
  picture_ = BitmapForm(picture);
  return true;
}

}  // namespace tw::platform
