// What the picture loader checks and decodes itself, headless: damage the
// toolkit's readers would paper over (a truncated or corrupt GIF or
// bitmap decodes there as if intact, missing rows filled), and JPEG,
// decoded here so that libjpeg's warnings of corrupt data are seen.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/gdi.h"

namespace tw::platform {

// The reason a GIF or bitmap file is damaged or cut short, "" when it is
// whole or of another format. Only the first picture of an animated GIF is
// decoded; the blocks after it need only be whole.
std::string PictureDamage(std::span<const uint8_t> file);

// The logical screen of a GIF file, the size its picture is decoded at
// whatever its frames' sizes; 0 x 0 for other bytes.
struct GifScreenSize {
  int32_t width = 0, height = 0;
};
GifScreenSize GifScreen(std::span<const uint8_t> file);

// True for the bytes a JPEG file starts with.
bool IsJpeg(std::span<const uint8_t> file);

// A JPEG file as a 32-bit bitmap (alpha 0xFF), or nullptr with the reason
// in error: unreadable, larger than a picture may be, out of memory, or
// reported damaged by the decoder (any warning counts).
GdiBitmapRef DecodeJpeg(std::span<const uint8_t> file, std::string& error);

}  // namespace tw::platform
