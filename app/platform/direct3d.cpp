#include "platform/direct3d.h"

namespace tw::platform {

D3DDeviceDesc SoftwareRGBDevice() {
  D3DDeviceDesc d;
  d.deviceId = kRGBDeviceId;
  d.devCaps = 0;
  d.triCaps.miscCaps = 0x10 | 0x20 | 0x40;      // every culling mode
  d.triCaps.rasterCaps = 0x1;                   // dither
  d.triCaps.zCmpCaps = 0xFF;
  d.triCaps.srcBlendCaps = 0x1FFF;
  d.triCaps.destBlendCaps = 0x1FFF;
  d.triCaps.alphaCmpCaps = 0xFF;
  d.triCaps.shadeCaps = 0;
  d.triCaps.textureCaps = 0x1 | 0x4;            // perspective, alpha
  d.triCaps.textureFilterCaps = 0x1 | 0x2 | 0x20;  // nearest, linear, linear-mip-linear
  d.triCaps.textureBlendCaps = 0xFF;
  d.triCaps.textureAddressCaps = 0x7;
  d.lineCaps = d.triCaps;
  d.minTextureWidth = d.minTextureHeight = 1;
  d.maxTextureWidth = d.maxTextureHeight = 2048;
  d.maxTextureAspectRatio = 0;
  d.textureOpCaps = 0x3FFFFF;
  d.maxTextureBlendStages = 8;
  d.maxSimultaneousTextures = 8;
  d.maxActiveLights = 0xFFFFFFFFu;
  d.vertexProcessingCaps = 0x3F;
  return d;
}

Direct3DDevice::Direct3DDevice(std::string id, SurfaceRef target,
                               std::vector<PixelFormat> textureFormats)
    : id_(std::move(id)), target_(std::move(target)), textureFormats_(std::move(textureFormats)) {}

int32_t Direct3DDevice::EnumTextureFormats(std::vector<PixelFormat>& out) const {
  if (failEnumTextures) return kDDErrUnsupported;
  out = textureFormats_;
  return kDDOk;
}

uint32_t Direct3DDevice::GetRenderState(int32_t state) const {
  const auto it = renderStates.find(state);
  return it == renderStates.end() ? 0 : it->second;
}

uint32_t Direct3DDevice::GetTextureStageState(int32_t stage, int32_t type) const {
  const auto it = stageStates.find({stage, type});
  return it == stageStates.end() ? 0 : it->second;
}

int32_t Direct3DDevice::BeginScene() {
  if (inScene) return kDDErrInvalidParams;
  inScene = true;
  return kDDOk;
}

int32_t Direct3DDevice::EndScene() {
  if (!inScene) return kDDErrInvalidParams;
  inScene = false;
  return kDDOk;
}

int32_t Direct3DDevice::DrawPrimitive(int32_t type, int32_t vertexFormat, int32_t vertexCount) {
  return DrawIndexedPrimitive(type, vertexFormat, vertexCount, 0);
}

int32_t Direct3DDevice::DrawIndexedPrimitive(int32_t type, int32_t vertexFormat,
                                             int32_t vertexCount, int32_t indexCount) {
  if (!inScene || vertexCount < 0 || indexCount < 0) return kDDErrInvalidParams;
  calls.push_back({type, vertexFormat, vertexCount, indexCount});
  return kDDOk;
}

Direct3D::Direct3D() {
  devices.push_back(SoftwareRGBDevice());
  zBufferFormats.push_back({kDDPFZBuffer, 16, 0, 0xFFFF, 0, 0});
  textureFormats = {
      {kDDPFRGB | kDDPFAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
      {kDDPFRGB | kDDPFAlphaPixels, 16, 0xF00, 0xF0, 0xF, 0xF000},
      {kDDPFRGB | kDDPFAlphaPixels, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
      {kDDPFRGB, 16, 0xF800, 0x7E0, 0x1F, 0},
  };
}

int32_t Direct3D::EnumDevices(std::vector<D3DDeviceDesc>& out) const {
  if (failEnumDevices) return kDDErrUnsupported;
  out = devices;
  return kDDOk;
}

int32_t Direct3D::EnumZBufferFormats(const std::string& deviceId,
                                     std::vector<PixelFormat>& out) const {
  if (failEnumZBuffers) return kDDErrUnsupported;
  for (const D3DDeviceDesc& d : devices) {
    if (d.deviceId != deviceId) continue;
    out = zBufferFormats;
    return kDDOk;
  }
  return kDDErrInvalidParams;
}

int32_t Direct3D::CreateDevice(const std::string& deviceId, const SurfaceRef& target,
                               std::shared_ptr<Direct3DDevice>& out) {
  if (failCreateDevice || target == nullptr || target->IsLost() != kDDOk)
    return kDDErrInvalidParams;
  bool listed = false;
  for (const D3DDeviceDesc& d : devices) listed = listed || d.deviceId == deviceId;
  if (!listed) return kDDErrInvalidParams;
  SurfaceDesc desc;
  target->GetSurfaceDesc(desc);
  if ((desc.caps & kDDSCaps3DDevice) == 0) return kDDErrInvalidParams;
  const bool video = (desc.caps & kDDSCapsVideoMemory) != 0;
  if ((deviceId == kHALDeviceId) != video) return kDDErrInvalidParams;
  out = std::make_shared<Direct3DDevice>(deviceId, target, textureFormats);
  return kDDOk;
}

}  // namespace tw::platform
