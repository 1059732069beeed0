// Texture members of a scene object: files go through the shared texture
// list, which loads each name once.
#include "scene/CIMArkObject.h"
#include "scene/CIMTexture.h"

namespace tw {

namespace {
CIMTexture* Textures() { return dynamic_cast<CIMTexture*>(Shared().IMTexture.get()); }
}  // namespace

void CIMArkObject::SetTextureFile(std::u16string_view TextureFile, bool CreateAlphaChannel) {
  if (CIMTexture* t = Textures()) t->AddLoad(TextureFile, textureIndex_, CreateAlphaChannel);
}

void CIMArkObject::SetTextureFileSecondStage(std::u16string_view TextureFile,
                                             bool CreateAlphaChannel) {
  if (CIMTexture* t = Textures())
    t->AddLoad(TextureFile, textureIndexSecondStage_, CreateAlphaChannel);
}

}  // namespace tw
