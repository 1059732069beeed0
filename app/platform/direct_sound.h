// DirectSound stand-in: no sound is played; the objects record what the
// start-up code sets so that it can be inspected.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/directx.h"

namespace tw::platform {

inline constexpr int32_t kDSBCapsPrimaryBuffer = 1;
inline constexpr int32_t kDSBCapsCtrl3D = 16;
inline constexpr int32_t kDSSCLNormal = 1;
inline constexpr int32_t kDSSCLPriority = 2;

struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
  bool operator==(const WaveFormat&) const = default;
};

struct SoundBufferDesc {
  int32_t flags = 0;
  int32_t bufferBytes = 0;
  WaveFormat format;
};

class Sound3DListener : public DxObject {
 public:
  virtual void CommitDeferredSettings() { ++commits; }
  int32_t commits = 0;
};

class SoundBuffer : public DxObject {
 public:
  // 0 when accepted.
  virtual int32_t SetFormat(const WaveFormat& format) {
    this->format = format;
    return 0;
  }
  // nullptr when the buffer has no 3D control.
  virtual std::shared_ptr<Sound3DListener> GetListener();
  SoundBufferDesc desc;
  WaveFormat format;
};

class DirectSound : public DxObject {
 public:
  virtual int32_t SetCooperativeLevel(WindowHandle window, int32_t level) {
    this->window = window;
    this->level = level;
    return 0;
  }
  // nullptr when refused.
  virtual std::shared_ptr<SoundBuffer> CreateSoundBuffer(const SoundBufferDesc& desc);
  WindowHandle window = 0;
  int32_t level = 0;
};

}  // namespace tw::platform
