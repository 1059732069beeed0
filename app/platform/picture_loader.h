// The platform's picture loader: reads a picture file (JPEG, GIF and the
// other formats the toolkit's reader takes) into a 32-bit bitmap. It checks
// the picture's size before decoding and refuses pictures wider than 8191
// or taller than 32767 pixels. The headless default refuses every file;
// the program installs the toolkit's loader.
#pragma once

#include <string>

#include "platform/gdi.h"

namespace tw::platform {

inline constexpr int32_t kPictureMaxWidth = 8191;
inline constexpr int32_t kPictureMaxHeight = 32767;

class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  // The picture at a file-system path, or nullptr with a reason in error.
  virtual GdiBitmapRef LoadPicture(const std::string& path, std::string& error);
};

PictureLoader& CurrentPictureLoader();
// Installs a loader (not owned); nullptr restores the default.
void SetPictureLoader(PictureLoader* loader);

}  // namespace tw::platform
