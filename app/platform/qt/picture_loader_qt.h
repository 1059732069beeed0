// The picture loader over Qt's image reader, with the size checked before
// decoding and an allocation limit on the reader.
#pragma once

#include "platform/picture_loader.h"

namespace tw::platform {

class QtPictureLoader : public PictureLoader {
 public:
  GdiBitmapRef LoadPicture(const std::string& path, std::string& error) override;
};

}  // namespace tw::platform
