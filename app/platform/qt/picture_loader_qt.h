// The picture loader: JPEG through libjpeg-turbo (its warnings of damage
// refuse the picture), the other formats through Qt's image reader once
// the damage checks pass, with the size checked before decoding.
#pragma once

#include "platform/picture_loader.h"

namespace tw::platform {

class QtPictureLoader : public PictureLoader {
 public:
  GdiBitmapRef LoadPicture(const std::string& path, std::string& error) override;
};

}  // namespace tw::platform
