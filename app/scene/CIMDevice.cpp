/*
 * Turns the scene's drawing settings into calls on the current device, which is fetched anew each
 * time; without one nothing is sent, though the caches still change. The render mode, the alpha
 * test and the texture number of each stage are remembered to avoid repeated calls. For modes and
 * texture numbers, a changed init count makes the remembered value invalid, and a texture set
 * directly does the same for its stage. SetRenderMode switches the second stage off, so
 * second-stage operations have to be set after it.
 */
#include "scene/CIMDevice.h"

#include <cmath>
#include <memory>

#include "scene/CIMArk.h"
#include "scene/CIMTexture.h"

namespace tw {

namespace scene {
// Gives null when the shared object is missing or is of another class, so callers have to test the
// result.
CIMDevice* IMDevice() { return dynamic_cast<CIMDevice*>(Shared().IMDevice.get()); }
CIMArk* IMArk() { return dynamic_cast<CIMArk*>(Shared().IMArk.get()); }
// Registers how the shared objects are created; each call of a factory makes a new one and hands
// over its ownership.
void InstallSceneFactories() {
  Factories().IMDevice = [] { return std::make_unique<CIMDevice>(); };
  Factories().IMArk = [] { return std::make_unique<CIMArk>(); };
  Factories().IMTexture = [] { return std::make_unique<CIMTexture>(); };
}
}  // namespace scene

namespace {

using namespace platform;

const spLibDraw::DrawGlobals& Engine() { return spLibDraw::Globals(); }

// Blend factors of bits 0-2: source, destination.
constexpr uint32_t kBlends[8][2] = {
    {0, 0},
    {kD3DBlendSrcAlpha, kD3DBlendInvSrcAlpha},
    {kD3DBlendZero, kD3DBlendOne},
    {kD3DBlendZero, kD3DBlendOne},
    {kD3DBlendOne, kD3DBlendOne},
    {kD3DBlendSrcAlpha, kD3DBlendOne},
    {kD3DBlendZero, kD3DBlendOne},
    {kD3DBlendZero, kD3DBlendOne},
};
// Colour operations of bits 4-7 (0: leave as it was).
constexpr uint32_t kColorOps[16] = {
    kD3DTOPSelectArg2,      kD3DTOPSelectArg1,        kD3DTOPModulate,         kD3DTOPModulate2X,
    kD3DTOPModulate4X,      kD3DTOPAdd,               kD3DTOPSubtract,         kD3DTOPAddSigned,
    kD3DTOPAddSigned2X,     kD3DTOPBlendTextureAlpha, kD3DTOPBlendFactorAlpha, kD3DTOPBlendDiffuseAlpha,
    0, 0, 0, 0};
// Alpha operations of bits 8-11.
constexpr uint32_t kAlphaOps[3] = {kD3DTOPSelectArg2, kD3DTOPSelectArg1, kD3DTOPModulate};
// Arguments of bits 12-15.
constexpr uint32_t kArgs[4] = {kD3DTATexture, kD3DTADiffuse, kD3DTASpecular, kD3DTATFactor};

}  // namespace

void CIMDevice::RenderState(int32_t state, uint32_t value) {
  if (auto* d = scene::Device()) d->SetRenderState(state, value);
}

void CIMDevice::StageState(int32_t stage, int32_t type, uint32_t value) {
  if (auto* d = scene::Device()) d->SetTextureStageState(stage, type, value);
}

void CIMDevice::SceneClear(bool ClearTarget, bool ClearZBuffer, int32_t color) {
  auto* d = scene::Device();
  if (d == nullptr) return;
  int32_t flags = ClearTarget ? kD3DClearTarget : 0;
  // The z flag is added only if a z-buffer exists, as Direct3D rejects a clear of a buffer that is
  // not there.
  if (ClearZBuffer && Shared().DGZBuffer != nullptr) flags |= kD3DClearZBuffer;
  const D3DRECT r{0, 0, Engine().DGInfo.Width, Engine().DGInfo.Height};
  d->Clear(1, &r, flags, static_cast<uint32_t>(color), 1.0f, 0);
}

void CIMDevice::SceneViewPort(int32_t x, int32_t y, int32_t w, int32_t h) {
  auto* d = scene::Device();
  if (d == nullptr) return;
  if (w == 0) w = Engine().DGInfo.Width;
  if (h == 0) h = Engine().DGInfo.Height;
  D3DVIEWPORT7 vp;
  vp.dwX = static_cast<uint32_t>(x);
  vp.dwY = static_cast<uint32_t>(y);
  vp.dwWidth = static_cast<uint32_t>(w);
  vp.dwHeight = static_cast<uint32_t>(h);
  vp.dvMinZ = 0;
  vp.dvMaxZ = 1;
  d->SetViewport(vp);
}

// The flag is true only if BeginScene succeeded. SceneBreak and SceneRestore rely on it to leave
// the device alone outside a scene.
bool CIMDevice::SceneBegin() {
  auto* d = scene::Device();
  sceneOpen_ = d != nullptr && d->BeginScene() == kD3DOk;
  return sceneOpen_;
}

void CIMDevice::SceneEnd() {
  if (auto* d = scene::Device()) d->EndScene();
  sceneOpen_ = false;
}

// Leaves sceneOpen_ set, since SceneRestore uses it to know that a scene has to be reopened. Each
// break inside a scene therefore needs its restore.
void CIMDevice::SceneBreak() {
  if (!sceneOpen_) return;
  if (auto* d = scene::Device()) d->EndScene();
}

void CIMDevice::SceneRestore() {
  if (!sceneOpen_) return;
  if (auto* d = scene::Device()) d->BeginScene();
}

// The top byte is forced to 255, whatever the given colour holds there.
void CIMDevice::SetAmbient(int32_t color) {
  RenderState(kD3DRSAmbient, static_cast<uint32_t>(color) | 0xFF000000u);
}

void CIMDevice::SetLightMode(bool LightMode) { RenderState(kD3DRSLighting, LightMode ? 1 : 0); }

void CIMDevice::SetMaterial(const D3DMATERIAL7& Material) {
  if (auto* d = scene::Device()) d->SetMaterial(Material);
}

// Dithering is switched on only for a 16-bit display on a device that supports it; any other
// request switches it off.
void CIMDevice::SetDitherMode(bool DitherMode) {
  const bool on = DitherMode && Engine().DGInfo.PixelBits == 16 && Engine().CapsDither;
  RenderState(kD3DRSDitherEnable, on ? 1 : 0);
}

void CIMDevice::SetCullingMode(int32_t CullMode) {
  if (CullMode >= 1 && CullMode <= 3) RenderState(kD3DRSCullMode, static_cast<uint32_t>(CullMode));
}

void CIMDevice::SetZBufferMode(bool ZEnable) { RenderState(kD3DRSZEnable, ZEnable ? 1 : 0); }

void CIMDevice::SetZBufferWriteMode(bool ZWriteEnable) {
  RenderState(kD3DRSZWriteEnable, ZWriteEnable ? 1 : 0);
}

void CIMDevice::SetShadeMode(bool GouraudMode) {
  RenderState(kD3DRSShadeMode, GouraudMode ? kD3DShadeGouraud : kD3DShadeFlat);
}

// Stores whether antialiasing was both requested and available. SetAntiAreasModeSub can then
// switch it off and on for parts of a scene, but never on when this result is false.
void CIMDevice::SetAntiAreasMode(bool AntiAreasMode) {
  antiAlias_ = AntiAreasMode && Engine().AntiAreasLevel > 1;
  RenderState(kD3DRSAntialias, antiAlias_ ? 2 : 0);
}

void CIMDevice::SetAntiAreasModeSub(bool AntiAreasMode) {
  RenderState(kD3DRSAntialias, antiAlias_ && AntiAreasMode ? 2 : 0);
}

void CIMDevice::TLVertex(float sx, float sy, float sz, float rhw, int32_t color, float tu, float tv,
                         D3DTLVERTEX& tvRect) {
  tvRect.sx = sx;
  tvRect.sy = sy;
  tvRect.sz = sz;
  tvRect.rhw = rhw;
  tvRect.color = static_cast<uint32_t>(color);
  tvRect.tu = tu;
  tvRect.tv = tv;
}

// The pivot cx, cy is given in fractions of the quad's size and lands on dx, dy. With dw 100, cx
// 0.5, Zoom 2, dx 200 and no rotation, the edges lie at -50 and 50 before zooming and at 100 and
// 300 after. As screen y points down, a positive angle turns the quad counter-clockwise.
void CIMDevice::GetD3DTLVERTEX_Box(std::span<D3DTLVERTEX> tvRect, float dx, float dy, float dw,
                                   float dh, float cx, float cy, float tx, float ty, float tu,
                                   float tv, float XYAngle, float Zoom,
                                   std::span<const int32_t> color) {
  if (tvRect.size() < 4 || color.size() < 4) return;
  const float c = std::cos(XYAngle), s = std::sin(XYAngle);
  for (int r = 0; r < 2; ++r) {
    for (int col = 0; col < 2; ++col) {
      const float px = (static_cast<float>(col) - cx) * dw;
      const float py = (static_cast<float>(r) - cy) * dh;
      float x = px, y = py;
      if (XYAngle != 0) {
        x = px * c + py * s;
        y = -px * s + py * c;
      }
      // Column plus twice the row gives the strip order; the colours are taken by the same index.
      const int i = col + 2 * r;
      TLVertex(x * Zoom + dx, y * Zoom + dy, 0, 1, color[i], col == 0 ? tx : tu, r == 0 ? ty : tv,
               tvRect[i]);
    }
  }
}

// Skips the work when the same word is already set. A changed init count resets the cache to -1,
// so the word is sent again to the reinitialised device.
void CIMDevice::SetRenderModeLE(int32_t RenderMode) {
  const int32_t count = spLibDraw::GetInitCount();
  if (count != initRenderMode_) {
    initRenderMode_ = count;
    renderMode_ = -1;
  }
  if (RenderMode != renderMode_) SetRenderMode(RenderMode);
}

// Each group of four bits is handled on its own, and a value without a table entry leaves that
// state as it was: colour operations from 12, alpha operations from 3 and arguments from 4. The
// argument is used for both colour and alpha.
void CIMDevice::ApplyOperations(int32_t stage, int32_t word) {
  const uint32_t colorOp = kColorOps[(word >> 4) & 0xF];
  if (colorOp != 0) StageState(stage, kD3DTSSColorOp, colorOp);
  const int32_t alpha = (word >> 8) & 0xF;
  if (alpha < 3) StageState(stage, kD3DTSSAlphaOp, kAlphaOps[alpha]);
  const int32_t arg = (word >> 12) & 0xF;
  if (arg < 4) {
    StageState(stage, kD3DTSSColorArg1, kArgs[arg]);
    StageState(stage, kD3DTSSAlphaArg1, kArgs[arg]);
  }
}

// Applies the whole word without looking at the cache. The word 0x121, for example, blends by
// source alpha (1), modulates the colour (2), takes alpha from its first argument (1) and uses the
// texture as that argument (0). Its nonzero alpha group also turns the alpha test on.
void CIMDevice::SetRenderMode(int32_t RenderMode) {
  StageState(0, kD3DTSSColorArg2, kD3DTADiffuse);
  StageState(1, kD3DTSSColorOp, kD3DTOPDisable);
  StageState(0, kD3DTSSAlphaArg2, kD3DTADiffuse);
  StageState(1, kD3DTSSAlphaOp, kD3DTOPDisable);
  RenderState(kD3DRSColorKeyEnable, (RenderMode & 8) != 0 ? 1 : 0);
  const int32_t blend = RenderMode & 7;
  RenderState(kD3DRSAlphaBlendEnable, blend != 0 ? 1 : 0);
  if (blend != 0) {
    RenderState(kD3DRSDestBlend, kBlends[blend][1]);
    RenderState(kD3DRSSrcBlend, kBlends[blend][0]);
  }
  ApplyOperations(0, RenderMode);
  SetAlphaCmpMode(((RenderMode >> 8) & 0xF) != 0);
  renderMode_ = RenderMode;
}

void CIMDevice::SetRenderModeSecondStage(int32_t SecondRenderMode) {
  if (!Engine().CapsMultiTextureBlend) return;
  StageState(1, kD3DTSSColorArg2, kD3DTACurrent);
  StageState(2, kD3DTSSColorOp, kD3DTOPDisable);
  StageState(1, kD3DTSSAlphaArg2, kD3DTACurrent);
  StageState(2, kD3DTSSAlphaOp, kD3DTOPDisable);
  ApplyOperations(1, SecondRenderMode);
  // Marks the cached mode as unknown, so that the next SetRenderModeLE applies its word even if it
  // is the same one, which switches the second stage off again.
  renderMode_ = -1;
}

void CIMDevice::SetAlphaCmpMode(bool Enable) {
  if (!Engine().CapsAlphaCmp) return;
  if (Enable) {
    // The states are sent only on a change. A reference of 1 with greater-or-equal rejects just
    // the pixels whose alpha is 0.
    if (!alphaTest_) {
      RenderState(kD3DRSAlphaTestEnable, 1);
      RenderState(kD3DRSAlphaRef, 1);
      RenderState(kD3DRSAlphaFunc, kD3DCmpGreaterEqual);
    }
    alphaTest_ = true;
  } else {
    if (alphaTest_) RenderState(kD3DRSAlphaTestEnable, 0);
    alphaTest_ = false;
  }
}

void CIMDevice::SetTexture(const DDS& TergetDDS) {
  if (auto* d = scene::Device()) d->SetTextureSurface(0, TergetDDS);
  // -2 means that the bound texture has no known number, so the next SetTextureIndex binds again,
  // even for -1.
  index0_ = -2;
}

void CIMDevice::SetTextureSecondStage(const DDS& SecondTextureDDS) {
  if (!Engine().CapsMultiTextureBlend) return;
  if (auto* d = scene::Device()) d->SetTextureSurface(1, SecondTextureDDS);
  index1_ = -2;
}

SceneTextureSource* CIMDevice::Source() const {
  if (source_ != nullptr) return source_;
  return dynamic_cast<SceneTextureSource*>(Shared().IMTexture.get());
}

// Both stages share this code, each with its own cached number and init count. A negative number,
// one the source does not have, or a missing source unbinds the stage.
void CIMDevice::BindIndex(int32_t stage, int32_t index, int32_t& cached, int32_t& initCopy) {
  const int32_t count = spLibDraw::GetInitCount();
  if (count != initCopy) {
    initCopy = count;
    cached = -2;
  }
  if (index == cached) return;
  auto* d = scene::Device();
  SceneTextureSource* src = Source();
  if (src == nullptr || index < 0 || !src->HasTexture(index)) {
    if (d != nullptr) d->SetTextureSurface(stage, nullptr);
  } else {
    // Making a texture may need work on surfaces, so an open scene is suspended around it and the
    // binding, then resumed.
    SceneBreak();
    const bool made = src->ExistDDSTexture(index, true, true);
    if (d != nullptr) d->SetTextureSurface(stage, made ? src->TextureDDS(index) : nullptr);
    SceneRestore();
  }
  // Stored even when the texture could not be made, so the same number is not tried again until
  // another texture is set or the init count changes.
  cached = index;
}

void CIMDevice::SetTextureIndex(int32_t index) { BindIndex(0, index, index0_, initIndex0_); }

void CIMDevice::SetTextureIndexSecondStage(int32_t index) {
  if (!Engine().CapsMultiTextureBlend) return;
  BindIndex(1, index, index1_, initIndex1_);
}

void CIMDevice::SetFilterMode(bool LinearMode) {
  // Linear filtering needs a filter level above 0; otherwise the request falls back to point
  // filtering.
  const uint32_t f = LinearMode && Engine().FilterLevel > 0 ? kD3DFilterLinear : kD3DFilterPoint;
  StageState(0, kD3DTSSMagFilter, f);
  StageState(0, kD3DTSSMinFilter, f);
}

void CIMDevice::SetFilterModeSecondStage(bool LinearMode) {
  if (!Engine().CapsMultiTextureBlend) return;
  const uint32_t f = LinearMode && Engine().FilterLevel > 0 ? kD3DFilterLinear : kD3DFilterPoint;
  StageState(1, kD3DTSSMagFilter, f);
  StageState(1, kD3DTSSMinFilter, f);
}

// This colour is what argument 3 of the render-mode word selects, and its alpha drives the
// factor-alpha blend operation.
void CIMDevice::SetFactorColor(int32_t FactorColor) {
  RenderState(kD3DRSTextureFactor, static_cast<uint32_t>(FactorColor));
}

}  // namespace tw
