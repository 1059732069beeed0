/*
 * Holds the one process-wide picture loader, which starts as a refusing default and can be swapped
 * at run time.
 */
#include "platform/picture_loader.h"

namespace tw::platform {
namespace {
PictureLoader g_default;
// Never null, so CurrentPictureLoader dereferences it unchecked; an installed loader must outlive
// its use here.
PictureLoader* g_loader = &g_default;
}  // namespace

GdiBitmapRef PictureLoader::LoadPicture(const std::string& /*path*/, std::string& error) {
  error = "no picture loader installed";
  return nullptr;
}

PictureLoader& CurrentPictureLoader() { return *g_loader; }
void SetPictureLoader(PictureLoader* loader) { g_loader = loader != nullptr ? loader : &g_default; }

}  // namespace tw::platform
