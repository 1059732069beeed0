// The engine set up headless for the scene kit: a DirectDraw object, a
// back buffer (640 x 480 unless asked, 16 or 32 bits, system or video
// memory, with or without z-buffer and DFG z-buffer) with its Direct3D
// device, and the shared CIMDevice and CIMArk. The device renders only
// when a test asks for it; otherwise it just logs. The engine's globals
// and shared references are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/spLibDraw.h"
#include "engine/spLibShared.h"
#include "platform/direct3d.h"
#include "scene/CIMArk.h"
#include "scene/CIMDevice.h"

namespace tw::test {

struct BackBufferSpec {
  int32_t bits = 32;
  bool video = false;
  bool zbuffer = true;
  bool dfgZBuffer = false;
  bool render = false;
  int32_t width = 640;
  int32_t height = 480;
};

class SceneEngine {
 public:
  explicit SceneEngine(const BackBufferSpec& setup) {
    saved_ = spLibDraw::Globals();
    spLibDraw::Globals() = {};
    if (!setup.render) platform::SetD3DRendererFactory(nullptr);
    auto dd = std::make_shared<platform::DirectDraw>();
    dd->displayFormat = platform::DisplayFormatFor(setup.bits);
    dd->current.bits = setup.bits;
    if (setup.video) {
      platform::D3DDeviceDesc hal = platform::SoftwareRGBDevice();
      hal.deviceId = platform::kHALDeviceId;
      dd->direct3d->devices.push_back(hal);
    }
    Shared().DDraw = dd;
    auto& d = spLibDraw::Globals().DisplaySettings;
    d.Width = setup.width;
    d.Height = setup.height;
    d.PixelBits = setup.bits;
    d.HALGraphics = setup.video;
    d.Direct3DDevice = true;
    d.AttachZBuffer = setup.zbuffer;
    d.DFGDoubleZBuffer = setup.dfgZBuffer;
    spLibDraw::CreateDG(!setup.video);
    Shared().IMDevice = std::make_unique<CIMDevice>();
    Shared().IMArk = std::make_unique<CIMArk>();
  }
  ~SceneEngine() {
    Shared() = {};
    spLibDraw::Globals() = saved_;
    platform::SetD3DRendererFactory([] { return platform::MakeGLRenderer(); });
  }
  SceneEngine(const SceneEngine&) = delete;
  SceneEngine& operator=(const SceneEngine&) = delete;

  platform::Direct3DDevice& Dev() { return *Shared().D3DDevice; }
  CIMDevice& IMDevice() { return *scene::IMDevice(); }
  CIMArk& IMArk() { return *scene::IMArk(); }
  spLibDraw::DrawGlobals& Engine() { return spLibDraw::Globals(); }

 private:
  spLibDraw::DrawGlobals saved_;
};

// A value of type T at (x, y) of a surface.
template <typename T>
T SurfaceAt(const platform::SurfaceRef& s, int32_t x, int32_t y) {
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  T v{};
  if (s == nullptr || s->Lock(mem, pitch) != platform::kDDOk) return v;
  std::memcpy(&v, mem + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * sizeof(T), sizeof(T));
  s->Unlock();
  return v;
}

}  // namespace tw::test
