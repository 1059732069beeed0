// The picture loader: JPEG through libjpeg-turbo (its warnings of damage
// refuse the picture), the other formats through Qt's image reader once
// the damage checks pass, with the size checked before decoding.
#pragma once

#include <cstdint>
#include <span>

#include "platform/clipboard.h"
#include "platform/picture_loader.h"

namespace tw::platform {

// Qt's image reader refuses pictures above an allocation limit it keeps
// for the whole process (128 MiB by default): this sets it to what the
// largest allowed picture takes at 4 bytes a pixel.
void AllowLargestPictures();

// A picture file's bytes (another program's clipboard) into the sink with
// alpha 0, after the checks a picture file gets: JPEG damage, GIF and
// bitmap damage, then the size, all before any pixel memory is taken.
// TooLarge beyond the picture limits or when the sink refuses the size,
// Unreadable when damaged or not a picture.
ClipboardRead ReadPictureBytes(std::span<const uint8_t> bytes, const PictureSink& sink);

class QtPictureLoader : public PictureLoader {
 public:
  GdiBitmapRef LoadPicture(const std::string& path, std::string& error) override;
};

}  // namespace tw::platform
