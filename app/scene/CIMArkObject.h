// A scene object: one drawable thing of a scene, built from the shape
// generator (lit or pre-lit vertices, or both), from vertices the caller
// fills, a camera-facing billboard or a screen sprite; it carries its
// primitive type, optional indices, a world transform, a material, the
// render-mode words of its three passes (normal, shadow, lighted), two
// texture indices and a per-frame animation table. Hosts queue its passes
// in a render queue and draw it when the queue raises Rendering.
//
// Out-of-range frames, vertex indices and counts change nothing; a drawn
// or picked array whose indices do not fit draws and hits nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/d3d_types.h"
#include "scene/CIMArk.h"

namespace tw {

using platform::D3DMATERIAL7;

class CIMArkTransform;

class CIMArkObject {
 public:
  // The arguments of CreateBillBoard.
  struct BillBoardValues {
    float Width = 0, Height = 0, CenterX = 0, CenterY = 0;
    int32_t color = 0;
    float tu1 = 0, tv1 = 0, tu2 = 0, tv2 = 0;
    float Zoom = 0;
  };
  // Per animation frame k: entries k, and 2k, 2k + 1 of u and v.
  struct AnimeFrames {
    std::vector<float> CenterX, CenterY, Width, Height, u, v;
    std::vector<int32_t> Index;
  };
  static constexpr int32_t kMaxAnimeFrames = 100;
  // Largest count CreateVertices and CreateLVertices take.
  static constexpr int32_t kMaxVertices = 1 << 24;

  CIMArkObject();

  bool Visible = true;

  // ---- Creation, animation frames and transform ----
  // Attribute bits 0-7 the shape (0 cube, 1 sphere, 2 land, 3 lathe,
  // 4 square lathe, 8 sky sphere), bits 8-11 the kind (0 lit, 0x100
  // pre-lit, 0x200 both).
  void Create(int32_t ObjectAttr, std::u16string_view Script, int32_t color, int32_t Quality,
              float ScaleX, float ScaleY, float ScaleZ, float CenterX, float CenterY,
              float CenterZ);
  void CreateAnime(std::u16string_view Script);
  void SetAnimeBillBoard(int32_t AnimeIndex, int32_t color, float Zoom, bool CreateAlphaChannel);
  void SetAnimeSprite(int32_t AnimeIndex, float x, float y, int32_t color, float Angle, float Zoom,
                      bool CreateAlphaChannel);
  void CreateBillBoard(float Width, float Height, float CenterX, float CenterY, int32_t color,
                       float tu1, float tv1, float tu2, float tv2, float Zoom);
  void CreateSprite(float x, float y, float w, float h, float cx, float cy, int32_t color,
                    float tu1, float tv1, float tu2, float tv2, float Angle, float Zoom);
  void CreateLVertices(int32_t VertexCount, int32_t PrimitiveType);
  void SetLVertex(int32_t index, const D3DLVERTEX& lv);
  void CreateVertices(int32_t VertexCount, int32_t PrimitiveType);
  void SetVertex(int32_t index, const D3DVERTEX& v);
  void Delete() { objectState_ = 0; }
  // The scales and centre are ignored for a lit object (state 1).
  void SetTransform(float PosX, float PosY, float PosZ, float RotateX, float RotateY, float RotateZ,
                    std::optional<float> ScaleX = {}, std::optional<float> ScaleY = {},
                    std::optional<float> ScaleZ = {}, std::optional<float> CenterX = {},
                    std::optional<float> CenterY = {}, std::optional<float> CenterZ = {});
  void GetTransform(float& px, float& py, float& pz, float& rx, float& ry, float& rz, float& sx,
                    float& sy, float& sz, float& cx, float& cy, float& cz) const;

  // ---- Drawing passes, picking and shadows ----
  // Pass selector: 0 normal; bit 2 shadow; bit 1 lighted.
  void RenderSetting(int32_t BackIndex, CIMArkTransform& tf, int32_t VisibleOption) const;
  void RenderInstantSetting() const;
  void Render(int32_t VisibleOption);
  bool HitTest(float ax, float ay, float az, float bx, float by, float bz, bool StraightLine);
  // Tests only the points ResultHits covers.
  void HitTestVertexLines(std::span<const D3DVECTOR> v, const D3DVECTOR& vTo,
                          std::vector<bool>& ResultHits, bool StraightLine) const;
  bool HitTestPoint(float ax, float ay, float az, float bx, float by, float bz, bool StraightLine,
                    int32_t SortIndex, int32_t& HitIndex, float& u, float& v);
  void SetShadowScale(int32_t ShadowColor, int32_t ShadowAlpha);
  void SetShadowMap(int32_t ShadowColor, const D3DVECTOR& vTo, const CIMArkObject& TergetObject);

  // ---- Material, render modes, textures and colour ----
  void SetMaterial(const D3DMATERIAL7& Material) { material_ = Material; }
  void SetMaterialLE(float ReflectionLevel);
  void GetMaterial(D3DMATERIAL7& Material) const { Material = material_; }
  void SetRenderMode(int32_t RenderMode) { renderMode_ = RenderMode; }
  int32_t GetRenderMode() const { return renderMode_; }
  void SetRenderModeSecondStage(int32_t RenderMode) { renderModeSecondStage_ = RenderMode; }
  int32_t GetRenderModeSecondStage() const { return renderModeSecondStage_; }
  void SetShadowRenderMode(int32_t RenderMode) { shadowRenderMode_ = RenderMode; }
  int32_t GetShadowRenderMode() const { return shadowRenderMode_; }
  void SetLightedRenderMode(int32_t RenderMode) { lightedRenderMode_ = RenderMode; }
  int32_t GetLightedRenderMode() const { return lightedRenderMode_; }
  void SetTextureFile(std::u16string_view TextureFile, bool CreateAlphaChannel);
  void SetTextureIndex(int32_t TextureIndex) { textureIndex_ = TextureIndex; }
  int32_t GetTextureIndex() const { return textureIndex_; }
  void SetTextureFileSecondStage(std::u16string_view TextureFile, bool CreateAlphaChannel);
  void SetTextureIndexSecondStage(int32_t TextureIndex) { textureIndexSecondStage_ = TextureIndex; }
  int32_t GetTextureIndexSecondStage() const { return textureIndexSecondStage_; }
  void SetColor(int32_t color);

  // ---- State reads ----
  int32_t ObjectState() const { return objectState_; }
  int32_t d3dpt() const { return d3dpt_; }
  bool BothKinds() const { return bothKinds_; }
  const std::vector<D3DVERTEX>& Vertex() const { return vertex_; }
  const std::vector<D3DLVERTEX>& LVertex() const { return lvertex_; }
  const std::vector<D3DTLVERTEX>& TLVertex() const { return tlvertex_; }
  const std::vector<int16_t>& Indices() const { return indices_; }
  bool UseIndices() const { return useIndices_; }
  int32_t IndicesCount() const { return indicesCount_; }
  const D3DMATRIX& WorldMatrix() const { return worldMatrix_; }
  const BillBoardValues& BillBoard() const { return billBoard_; }
  int32_t OffsetCount() const { return offsetCount_; }
  const AnimeFrames& AnimeFrameTable() const { return anime_; }

  // The flattening matrix of the shadow pass.
  static D3DMATRIX ShadowFlattening();

 private:
  void ResetCreate();
  void UpdateWorldMatrix();
  void UpdateWorldMatrixCentred();
  bool AnimeFrame(int32_t k) const;
  void RebuildBillBoard();
  void DrawKind(int32_t kind);
  bool IndicesFit(size_t count) const;
  size_t PickedCount() const;

  int32_t objectState_ = 0;
  int32_t d3dpt_ = 0;
  bool bothKinds_ = false;
  std::vector<D3DVERTEX> vertex_;
  std::vector<D3DLVERTEX> lvertex_;
  std::vector<D3DTLVERTEX> tlvertex_;
  std::vector<int16_t> indices_;
  bool useIndices_ = false;
  int32_t indicesCount_ = 0;
  int32_t renderMode_ = 0;
  int32_t textureIndex_ = -1;
  int32_t renderModeSecondStage_ = -1;
  int32_t textureIndexSecondStage_ = -1;
  int32_t shadowRenderMode_ = 0;
  int32_t lightedRenderMode_ = 0;
  D3DMATRIX worldMatrix_;
  float posX_ = 0, posY_ = 0, posZ_ = 0;
  float rotateX_ = 0, rotateY_ = 0, rotateZ_ = 0;
  float centerX_ = 0, centerY_ = 0, centerZ_ = 0;
  float scaleX_ = 1, scaleY_ = 1, scaleZ_ = 1;
  D3DMATERIAL7 material_;
  BillBoardValues billBoard_;
  int32_t offsetCount_ = 0;
  AnimeFrames anime_;
};

}  // namespace tw
