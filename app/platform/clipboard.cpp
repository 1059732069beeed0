/*
 * Implements the in-memory clipboard and the two calls that let any clipboard trade whole pictures
 * instead of borrowed views. SetBitmap checks the picture and lends its pixels to Place; GetBitmap
 * gives Read a sink that allocates storage for the reported size. The memory form strips alpha
 * when a picture is placed, so reading it is a plain copy.
 */
#include "platform/clipboard.h"

#include <cstring>

namespace tw::platform {

void ToBitmapForm(std::vector<uint32_t>& pixels) {
  for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
}

ClipboardPicture BitmapForm(const ClipboardPicture& picture) {
  ClipboardPicture out = picture;
  ToBitmapForm(out.pixels);
  return out;
}

bool Usable(const PixelView& view) {
  return view.pixels != nullptr && view.width >= 1 && view.height >= 1 &&
         view.pitch >= static_cast<size_t>(view.width);
}

bool Clipboard::SetBitmap(const ClipboardPicture& picture) {
  if (picture.width < 1 || picture.height < 1 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height))
    return false;
  return Place({picture.pixels.data(), picture.width, picture.height, static_cast<size_t>(picture.width)});
}

std::optional<ClipboardPicture> Clipboard::GetBitmap() {
  ClipboardPicture picture;
  const ClipboardRead read = Read([&picture](int32_t w, int32_t h) -> uint32_t* {
    picture.width = w;
    picture.height = h;
    picture.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    return picture.pixels.data();
  });
  if (read != ClipboardRead::Read) return std::nullopt;
  return picture;
}

bool MemoryClipboard::Clear() {
  picture_.reset();
  return true;
}

bool MemoryClipboard::Place(const PixelView& view) {
  // A refused view leaves the picture placed earlier untouched.
  if (!Usable(view)) return false;
  ClipboardPicture p;
  p.width = view.width;
  p.height = view.height;
  p.pixels.resize(static_cast<size_t>(view.width) * static_cast<size_t>(view.height));
  for (int32_t y = 0; y < view.height; ++y) {
    // Source rows step by the pitch and copied rows by the width: with width 3 and pitch 4, row 2
    // starts at source pixel 8 and copied pixel 6.
    const uint32_t* src = view.pixels + static_cast<size_t>(y) * view.pitch;
    uint32_t* dst = p.pixels.data() + static_cast<size_t>(y) * view.width;
    for (int32_t x = 0; x < view.width; ++x) dst[x] = src[x] & 0x00FFFFFFu;
  }
  picture_ = std::move(p);
  return true;
}

ClipboardRead MemoryClipboard::Read(const PictureSink& sink) {
  if (!picture_) return ClipboardRead::Empty;
  uint32_t* out = sink(picture_->width, picture_->height);
  if (out == nullptr) return ClipboardRead::TooLarge;
  std::memcpy(out, picture_->pixels.data(), picture_->pixels.size() * sizeof(uint32_t));
  return ClipboardRead::Read;
}

}  // namespace tw::platform
