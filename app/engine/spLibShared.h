// The engine's process-wide references: the single instances made at
// start-up and every DirectX object. Each is empty until its creator fills
// it; every user tests it before use. The engine object itself is made on
// first use.
#pragma once

#include <functional>
#include <memory>

#include "platform/direct_input.h"
#include "platform/direct_sound.h"
#include "platform/direct3d.h"
#include "platform/directx.h"
#include "platform/draw_surface.h"
#include "image/CtwBBIString.h"
#include "util/CApi.h"

namespace tw {


class spLib;

// A single instance of a higher layer (image operations, scene kit) that
// the engine creates and releases without knowing its type.
class EngineObject {
 public:
  virtual ~EngineObject() = default;
};
using EngineObjectFactory = std::function<std::unique_ptr<EngineObject>()>;

struct EngineShared {
  std::unique_ptr<CApi> Api;
  std::unique_ptr<EngineObject> BBIFunction;
  std::unique_ptr<CtwBBIString> BBIString;
  std::unique_ptr<EngineObject> IMDevice;
  std::unique_ptr<EngineObject> IMArk;
  std::unique_ptr<EngineObject> IMTexture;
  std::shared_ptr<platform::DirectX7> DX7;

  std::shared_ptr<platform::DirectDraw> DDraw;
  platform::SurfaceRef DDPrimary;
  std::shared_ptr<platform::DirectDrawClipper> DDClipper;
  platform::SurfaceRef DG;
  platform::SurfaceRef DFG;
  platform::SurfaceRef DGZBuffer;
  platform::SurfaceRef DFGZBuffer;
  std::shared_ptr<platform::Direct3D> D3D;
  std::shared_ptr<platform::Direct3DDevice> D3DDevice;

  std::shared_ptr<platform::DirectInput> DInput;
  std::shared_ptr<platform::InputDevice> DIKeyboard;
  std::shared_ptr<platform::InputDevice> DIMouse;
  std::shared_ptr<platform::InputDevice> DIJoysticks[4];

  std::shared_ptr<platform::DirectSound> DSound;
  std::shared_ptr<platform::SoundBuffer> DSPrimary;
  std::shared_ptr<platform::Sound3DListener> DSListener;
};

EngineShared& Shared();

// Factories of the single instances made by higher layers; an empty one
// leaves its reference empty.
struct EngineFactories {
  EngineObjectFactory BBIFunction;
  EngineObjectFactory IMDevice;
  EngineObjectFactory IMArk;
  EngineObjectFactory IMTexture;
};
EngineFactories& Factories();

// The engine object, made on first use (which runs the start-up). After
// ReleaseSpLibShared it stays gone: late callers get nullptr instead of a
// second start-up during shutdown.
spLib* spLibShared();
// The engine object if it exists, never making one.
spLib* spLibSharedIfAny();
// Destroys the engine object (the main window's very last step).
void ReleaseSpLibShared();
// Allows a new engine object after a release (a new run of the program's
// start-up, as in tests).
void ReopenSpLibShared();

}  // namespace tw
