// The DirectX 7 root and the device objects the engine keeps. There is no
// DirectX here: these are small stand-ins with the calls the engine makes
// at start-up and shutdown. Input and sound objects come from the root;
// drawing objects are made by the display set-up. Tests replace the root's
// creation to fail it or to hand out recording devices.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tw::platform {

class DirectInput;
class DirectSound;
class DirectDraw;

// Any object the engine holds in a shared reference; releasing is
// dropping the reference.
class DxObject {
 public:
  virtual ~DxObject() = default;
};

// Window handle as the engine passes it to cooperative levels.
using WindowHandle = std::uintptr_t;

// DirectDraw object: the cooperative level is all the engine sets.
class DxDraw : public DxObject {
 public:
  virtual void SetCooperativeLevel(WindowHandle, int32_t /*flags*/) {}
};
// A surface: the back buffer drops its attached z-buffer before release.
class DxSurface : public DxObject {
 public:
  virtual void DeleteAttachedSurfaces() {}
};
class Dx3D : public DxObject {
 public:
  virtual void EvictManagedTextures() {}
};
class Dx3DDevice : public DxObject {
 public:
  // nullptr clears the stage.
  virtual void SetTexture(int32_t /*stage*/, DxObject* /*texture*/) {}
};

class DirectX7 : public DxObject {
 public:
  // nullptr when the service cannot be made.
  virtual std::shared_ptr<DirectInput> DirectInputCreate();
  // guid empty: the default device.
  virtual std::shared_ptr<DirectSound> DirectSoundCreate(const std::string& guid);
  // guid empty: the default display driver.
  virtual std::shared_ptr<DirectDraw> DirectDrawCreate(const std::string& guid);
};

// Creates the root; nullptr when it cannot be made.
std::shared_ptr<DirectX7> CreateDirectX7();
// Replaces the root's creation (tests); an empty function restores the
// default.
void SetDirectX7Factory(std::function<std::shared_ptr<DirectX7>()> factory);

}  // namespace tw::platform
