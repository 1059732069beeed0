// The scene kit's device state: scenes opened, suspended and closed on the
// engine's Direct3D device, clears, the viewport, the fixed render states,
// screen quads, the render-mode word applied to the texture stages with
// its caches, and textures bound directly or by number. Device errors are
// suppressed: a failing call leaves its effect out and the member goes on.
#pragma once

#include <cstdint>
#include <span>

#include "platform/d3d_types.h"
#include "scene/SceneShared.h"

namespace tw {

using platform::D3DMATERIAL7;
using platform::D3DTLVERTEX;

class CIMDevice : public EngineObject {
 public:
  // ---- Scenes and fixed states ----
  // Flags 1 for the target, plus 2 for the z-buffer when the back buffer
  // has one; rectangle the back buffer, z 1.0, stencil 0.
  void SceneClear(bool ClearTarget, bool ClearZBuffer, int32_t color);
  // A w or h of 0 means the back buffer's width or height.
  void SceneViewPort(int32_t x, int32_t y, int32_t w, int32_t h);
  bool SceneBegin();
  void SceneEnd();
  // EndScene / BeginScene only while a scene is open; the flag stays.
  void SceneBreak();
  void SceneRestore();
  bool SceneOpen() const { return sceneOpen_; }
  void SetAmbient(int32_t color);
  void SetLightMode(bool LightMode);
  void SetMaterial(const D3DMATERIAL7& Material);
  void SetDitherMode(bool DitherMode);
  // 1 none, 2 clockwise, 3 counter-clockwise; other values change nothing.
  void SetCullingMode(int32_t CullMode);
  void SetZBufferMode(bool ZEnable);
  void SetZBufferWriteMode(bool ZWriteEnable);
  void SetShadeMode(bool GouraudMode);
  void SetAntiAreasMode(bool AntiAreasMode);
  void SetAntiAreasModeSub(bool AntiAreasMode);

  // ---- Screen quads ----
  // Writes all fields but the specular colour.
  static void TLVertex(float sx, float sy, float sz, float rhw, int32_t color, float tu, float tv,
                       D3DTLVERTEX& tvRect);
  // A rotated, zoomed quad in strip order top-left, top-right, bottom-left,
  // bottom-right. Needs four vertices and four colours; otherwise nothing
  // is written.
  static void GetD3DTLVERTEX_Box(std::span<D3DTLVERTEX> tvRect, float dx, float dy, float dw,
                                 float dh, float cx, float cy, float tx, float ty, float tu,
                                 float tv, float XYAngle, float Zoom,
                                 std::span<const int32_t> color);

  // ---- Render-mode word and texture stages ----
  void SetRenderModeLE(int32_t RenderMode);
  void SetRenderMode(int32_t RenderMode);
  void SetRenderModeSecondStage(int32_t SecondRenderMode);
  void SetAlphaCmpMode(bool Enable);
  void SetTexture(const DDS& TergetDDS);
  void SetTextureSecondStage(const DDS& SecondTextureDDS);
  void SetTextureIndex(int32_t index);
  void SetTextureIndexSecondStage(int32_t index);
  void SetFilterMode(bool LinearMode);
  void SetFilterModeSecondStage(bool LinearMode);
  void SetFactorColor(int32_t FactorColor);

  // The texture list asked by SetTextureIndex; nullptr: the engine's
  // shared texture list, when it is one.
  void SetTextureSource(SceneTextureSource* source) { source_ = source; }

  // Caches, for tests.
  int32_t CachedRenderMode() const { return renderMode_; }
  int32_t CachedTextureIndex(int32_t stage) const { return stage == 0 ? index0_ : index1_; }
  bool AlphaTestOn() const { return alphaTest_; }

 private:
  void RenderState(int32_t state, uint32_t value);
  void StageState(int32_t stage, int32_t type, uint32_t value);
  // Bits 4-15 of a word on one stage.
  void ApplyOperations(int32_t stage, int32_t word);
  void BindIndex(int32_t stage, int32_t index, int32_t& cached, int32_t& initCopy);
  SceneTextureSource* Source() const;

  bool sceneOpen_ = false;
  bool antiAlias_ = false;
  int32_t renderMode_ = 0;
  int32_t index0_ = 0;
  int32_t index1_ = 0;
  bool alphaTest_ = false;
  int32_t initRenderMode_ = 0;
  int32_t initIndex0_ = 0;
  int32_t initIndex1_ = 0;
  SceneTextureSource* source_ = nullptr;
};

}  // namespace tw
