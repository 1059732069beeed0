// Direct3D 7 standing in as a software device: the Direct3D object lists
// its devices with their descriptions, its z-buffer and texture formats;
// a device keeps the render, texture-stage and transform state it is given
// and records every draw call. Nothing is rasterised. Tests set the
// descriptions and formats before the device is made.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw_surface.h"

namespace tw::platform {

inline const std::string kHALDeviceId = "IID_IDirect3DHALDevice";
inline const std::string kRGBDeviceId = "IID_IDirect3DRGBDevice";

// Capability bits, as Direct3D 7 publishes them, that the engine reads.
inline constexpr uint32_t kD3DDevCapsTextureNonLocalVidMem = 0x1000;
inline constexpr uint32_t kD3DDevCapsSeparateTextureMemories = 0x4000;
inline constexpr uint32_t kD3DDevCapsHWRasterization = 0x80000;

// Primitive capabilities of one primitive kind.
struct D3DPrimCaps {
  uint32_t miscCaps = 0;
  uint32_t rasterCaps = 0;
  uint32_t zCmpCaps = 0;
  uint32_t srcBlendCaps = 0;
  uint32_t destBlendCaps = 0;
  uint32_t alphaCmpCaps = 0;
  uint32_t shadeCaps = 0;
  uint32_t textureCaps = 0;
  uint32_t textureFilterCaps = 0;
  uint32_t textureBlendCaps = 0;
  uint32_t textureAddressCaps = 0;
};

// A device description: the identifier text and what it can do.
struct D3DDeviceDesc {
  std::string deviceId;
  uint32_t devCaps = 0;
  D3DPrimCaps lineCaps;
  D3DPrimCaps triCaps;
  uint32_t minTextureWidth = 0;
  uint32_t minTextureHeight = 0;
  uint32_t maxTextureWidth = 0;
  uint32_t maxTextureHeight = 0;
  uint32_t maxTextureAspectRatio = 0;
  uint32_t textureOpCaps = 0;
  uint16_t maxTextureBlendStages = 0;
  uint16_t maxSimultaneousTextures = 0;
  uint32_t maxActiveLights = 0;
  uint32_t vertexProcessingCaps = 0;
};

// The software RGB device: no hardware rasterisation, textures 1 to 2048,
// bilinear and trilinear filtering, dithering, every blend and texture
// operation, eight stages.
D3DDeviceDesc SoftwareRGBDevice();

// One draw call as the device received it.
struct D3DDrawCall {
  int32_t primitiveType = 0;
  int32_t vertexFormat = 0;
  int32_t vertexCount = 0;
  int32_t indexCount = 0;
};

class Direct3DDevice : public Dx3DDevice {
 public:
  Direct3DDevice(std::string id, SurfaceRef target, std::vector<PixelFormat> textureFormats);
  const std::string& DeviceId() const { return id_; }
  const SurfaceRef& Target() const { return target_; }

  int32_t EnumTextureFormats(std::vector<PixelFormat>& out) const;
  void SetRenderState(int32_t state, uint32_t value) { renderStates[state] = value; }
  uint32_t GetRenderState(int32_t state) const;
  void SetTextureStageState(int32_t stage, int32_t type, uint32_t value) {
    stageStates[{stage, type}] = value;
  }
  uint32_t GetTextureStageState(int32_t stage, int32_t type) const;
  void SetTransform(int32_t type, const std::array<float, 16>& matrix) { transforms[type] = matrix; }
  void SetTexture(int32_t stage, DxObject* texture) override { textures[stage] = texture; }
  int32_t BeginScene();
  int32_t EndScene();
  int32_t DrawPrimitive(int32_t type, int32_t vertexFormat, int32_t vertexCount);
  int32_t DrawIndexedPrimitive(int32_t type, int32_t vertexFormat, int32_t vertexCount,
                               int32_t indexCount);

  std::map<int32_t, uint32_t> renderStates;
  std::map<std::pair<int32_t, int32_t>, uint32_t> stageStates;
  std::map<int32_t, std::array<float, 16>> transforms;
  std::map<int32_t, DxObject*> textures;
  std::vector<D3DDrawCall> calls;
  bool inScene = false;
  bool failEnumTextures = false;

 private:
  std::string id_;
  SurfaceRef target_;
  std::vector<PixelFormat> textureFormats_;
};

class Direct3D : public Dx3D {
 public:
  // The software RGB device with a 16-bit z format and the texture
  // formats ARGB 8888, 4444 and 1555 and RGB 565.
  Direct3D();
  int32_t EnumDevices(std::vector<D3DDeviceDesc>& out) const;
  int32_t EnumZBufferFormats(const std::string& deviceId, std::vector<PixelFormat>& out) const;
  // A device of a listed identifier on a ready surface with the 3D-device
  // capability: the HAL device wants video memory, the others system
  // memory.
  int32_t CreateDevice(const std::string& deviceId, const SurfaceRef& target,
                       std::shared_ptr<Direct3DDevice>& out);
  void EvictManagedTextures() override { ++evictions; }

  std::vector<D3DDeviceDesc> devices;
  std::vector<PixelFormat> zBufferFormats;
  std::vector<PixelFormat> textureFormats;
  bool failEnumDevices = false;
  bool failEnumZBuffers = false;
  bool failCreateDevice = false;
  int32_t evictions = 0;
};

}  // namespace tw::platform
