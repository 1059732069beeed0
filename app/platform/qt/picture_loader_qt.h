// The picture loader: JPEG through libjpeg-turbo (its warnings of damage
// refuse the picture), the other formats through Qt's image reader once
// the damage checks pass, with the size checked before decoding.
#pragma once

#include "platform/picture_loader.h"

namespace tw::platform {

// Qt's image reader refuses pictures above an allocation limit it keeps
// for the whole process (128 MiB by default): this sets it to what the
// largest allowed picture takes at 4 bytes a pixel.
void AllowLargestPictures();

class QtPictureLoader : public PictureLoader {
 public:
  GdiBitmapRef LoadPicture(const std::string& path, std::string& error) override;
};

}  // namespace tw::platform
