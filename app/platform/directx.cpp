/*
 * Builds the default DirectX objects, and lets a replaceable factory supply the root instead. The
 * sound and drawing creators ignore the device identifier.
 */
#include "platform/directx.h"

#include "platform/direct_input.h"
#include "platform/direct_sound.h"
#include "platform/draw_surface.h"

namespace tw::platform {

std::shared_ptr<DirectInput> DirectX7::DirectInputCreate() { return CreateSystemDirectInput(); }

std::shared_ptr<DirectSound> DirectX7::DirectSoundCreate(const std::string& /*guid*/) {
  return std::make_shared<DirectSound>();
}

std::shared_ptr<DirectDraw> DirectX7::DirectDrawCreate(const std::string& /*guid*/) {
  return std::make_shared<DirectDraw>();
}

std::shared_ptr<Sound3DListener> SoundBuffer::GetListener() {
  // The answer follows the flags in desc, which CreateSoundBuffer stores; each call makes a new
  // listener.
  if ((desc.flags & kDSBCapsCtrl3D) == 0) return nullptr;
  return std::make_shared<Sound3DListener>();
}

std::shared_ptr<SoundBuffer> DirectSound::CreateSoundBuffer(const SoundBufferDesc& desc) {
  auto buffer = std::make_shared<SoundBuffer>();
  buffer->desc = desc;
  return buffer;
}

namespace {
std::function<std::shared_ptr<DirectX7>()>& Factory() {
  // A local static is ready even if another static initialiser sets the factory first.
  static std::function<std::shared_ptr<DirectX7>()> factory;
  return factory;
}
}  // namespace

std::shared_ptr<DirectX7> CreateDirectX7() {
  // A factory's result is passed on unchanged, nullptr included.
  if (Factory()) return Factory()();
  return std::make_shared<DirectX7>();
}

void SetDirectX7Factory(std::function<std::shared_ptr<DirectX7>()> factory) {
  Factory() = std::move(factory);
}

}  // namespace tw::platform
