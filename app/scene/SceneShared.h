// The engine's objects as the scene kit reads them: the Direct3D device,
// the shared device-state and scene objects, and the texture source that
// binding by index asks for textures.
#pragma once

#include <cstdint>

#include "engine/spLibDraw.h"
#include "engine/spLibShared.h"
#include "platform/direct3d.h"

namespace tw {

class CIMDevice;
class CIMArk;

// A list of textures by number (the shared texture list installs one).
class SceneTextureSource {
 public:
  virtual ~SceneTextureSource() = default;
  // True when number index holds a texture.
  virtual bool HasTexture(int32_t index) = 0;
  // Makes sure the texture's Direct3D surface exists and holds its pixels
  // (may upload); false when it could not be made.
  virtual bool ExistDDSTexture(int32_t index, bool Create, bool Restore) = 0;
  // The texture's surface (nullptr when it has none).
  virtual DDS TextureDDS(int32_t index) = 0;
};

namespace scene {

// The engine's device, or nullptr.
inline platform::Direct3DDevice* Device() { return Shared().D3DDevice.get(); }
// The shared instances, or nullptr when the engine holds none of that kind.
CIMDevice* IMDevice();
CIMArk* IMArk();
// Lets the engine make the shared CIMDevice and CIMArk at its start (the
// program calls this before the engine starts).
void InstallSceneFactories();

}  // namespace scene
}  // namespace tw
