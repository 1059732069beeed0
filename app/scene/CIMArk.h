// The scene manager: the camera and viewport, the device's viewport, view
// and projection transforms with its own view-projection-screen matrix and
// inverse, projections to the screen and back, matrix and vector helpers,
// the draws of the three vertex records (with their wire-frame forms), and
// the back-buffer copies with the unchanged-frame counter.
//
// Vertex arrays are spans; element Start of a draw is vertex 0 for its
// indices and wire-frame lines. A draw whose Start, Count, IndicesCount or
// an index falls outside the arrays draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/d3d_types.h"
#include "scene/SceneShared.h"
#include "util/CRect.h"

namespace tw {

using platform::D3DLIGHT7;
using platform::D3DLVERTEX;
using platform::D3DMATERIAL7;
using platform::D3DMATRIX;
using platform::D3DTLVERTEX;
using platform::D3DVECTOR;
using platform::D3DVERTEX;

class CIMArkPrimitive;

class CIMArk : public EngineObject {
 public:
  // The shared shape generator, made at its first use.
  CIMArkPrimitive& Primitive();

  bool WireFrame = false;
  int32_t WireFrameColor = 0;
  bool Changed_View = false;
  bool Changed_Light = false;
  bool Changed_Flag = false;

  // ---- Back-buffer copies and change tracking ----
  void CopyDGToDFG_withZBuffer();
  void CopyDFGToDG_withZBuffer();
  // Consecutive frames in which nothing changed.
  int32_t Changed_Any() const { return static_cast<int32_t>(unchanged_); }
  void TestChangedAny();

  // ---- Draws ----
  void DrawD3DVertex(int32_t d3dpt, std::span<const D3DVERTEX> Vertex, int32_t Start, int32_t Count);
  void DrawD3DVertexIndex(int32_t d3dpt, std::span<const D3DVERTEX> Vertex, int32_t Start,
                          int32_t Count, std::span<const int16_t> Indices, int32_t IndicesCount);
  void DrawD3DLVertex(int32_t d3dpt, std::span<const D3DLVERTEX> LVertex, int32_t Start,
                      int32_t Count);
  void DrawD3DLVertexIndex(int32_t d3dpt, std::span<const D3DLVERTEX> LVertex, int32_t Start,
                           int32_t Count, std::span<const int16_t> Indices, int32_t IndicesCount);
  void DrawD3DTLVertex(int32_t d3dpt, std::span<const D3DTLVERTEX> TLVertex, int32_t Start,
                       int32_t Count);
  void DrawD3DTLVertexIndex(int32_t d3dpt, std::span<const D3DTLVERTEX> TLVertex, int32_t Start,
                            int32_t Count, std::span<const int16_t> Indices, int32_t IndicesCount);

  // ---- Camera and viewport ----
  const D3DVECTOR& vFrom() const { return vFrom_; }
  void vFrom(const D3DVECTOR& v);
  const D3DVECTOR& vTo() const { return vTo_; }
  void vTo(const D3DVECTOR& v);
  const D3DVECTOR& vUp() const { return vUp_; }
  void vUp(const D3DVECTOR& v);
  float Roll() const { return roll_; }
  void Roll(float r);
  float Perspective() const { return perspective_; }
  // Clamped to 0..1; NaN becomes 0.
  void Perspective(float p);
  void SetViewPortRect(const CRect& rc);
  const CRect& ViewPortRect() const { return viewPortRect_; }
  void SettingProperty();
  const D3DMATRIX& ViewScreenMatrix() const { return viewScreen_; }
  const D3DMATRIX& InvViewScreenMatrix() const { return invViewScreen_; }
  bool SettingDirty() const { return dirty_; }

  // ---- Projections ----
  void ProjectVertex(float x, float y, float z, D3DTLVERTEX& ResultVertex) const;
  void UnProjectVertex(float x, float y, float z, D3DLVERTEX& ResultVertex) const;
  D3DTLVERTEX ProjectVertexZero() const;
  // Elements Start .. Start + Count - 1; nothing when either array lacks
  // them.
  void ProjectVerticesFromLVertex(const D3DMATRIX& WorldMatrix, std::span<D3DTLVERTEX> DstTLVERTEX,
                                  std::span<const D3DLVERTEX> SrcLVERTEX, int32_t Start,
                                  int32_t Count) const;
  void ProjectVerticesFromVertex(const D3DMATRIX& WorldMatrix, std::span<D3DTLVERTEX> DstTLVERTEX,
                                 std::span<const D3DVERTEX> SrcVERTEX, int32_t Start,
                                 int32_t Count) const;
  D3DTLVERTEX ProjectVertices(const D3DLVERTEX& SrcLVERTEX) const;
  D3DLVERTEX UnProjectVertices(const D3DTLVERTEX& SrcTLVERTEX) const;

  // ---- Matrices and vectors ----
  void InstantTransform(const D3DMATRIX& WorldMatrix);
  // Leaves dstMatrix unwritten for a zero or NaN diagonal element, a pivot
  // that becomes 0, or a result that is not finite.
  static void MatrixInverse(D3DMATRIX& dstMatrix, const D3DMATRIX& srcMatrix);
  static D3DMATRIX Get_Transform(float PosX, float PosY, float PosZ, float RotateX, float RotateY,
                                 float RotateZ, float ScaleX, float ScaleY, float ScaleZ);
  static D3DVECTOR Get_vTo(const D3DVECTOR& vFrom, float HAngle, float VAngle);
  static D3DVECTOR Get_vFrom(const D3DVECTOR& vTo, float HAngle, float VAngle);
  static D3DVECTOR Get_v(float x, float y, float z) { return {x, y, z}; }
  static D3DVECTOR Get_nv(float x, float y, float z);
  static void VectorTransform(const D3DMATRIX& Matrix, float x, float y, float z,
                              D3DVECTOR& ResultVector);
  static void VectorTransformN(const D3DMATRIX& Matrix, float x, float y, float z,
                               D3DVECTOR& ResultVector);

  // ---- Hit tests and texture-coordinate picking ----
  // Triangles of a list (4) or strip (5), element Start being vertex 0 for
  // the indices; a triangle naming a vertex outside the arrays is skipped.
  // Two-sided; det below 0.0001 misses; edges count.
  static bool HitTestLineAndTriangle(const D3DVECTOR& LineStart, const D3DVECTOR& LineEnd,
                                     const D3DVECTOR& Dir, const D3DVECTOR& v0, const D3DVECTOR& v1,
                                     const D3DVECTOR& v2, float& ResultT, float& ResultU,
                                     float& ResultV);
  static bool HitTestStraightLineAndTriangle(const D3DVECTOR& LineStart, const D3DVECTOR& Dir,
                                             const D3DVECTOR& v0, const D3DVECTOR& v1,
                                             const D3DVECTOR& v2, float& ResultT, float& ResultU,
                                             float& ResultV);
  static bool HitTestStraightLineAndTriangleSub(float ax, float ay, float az, float bx, float by,
                                                float bz, float Tri1x, float Tri1y, float Tri1z,
                                                float Tri2x, float Tri2y, float Tri2z, float Tri3x,
                                                float Tri3y, float Tri3z, float& ResultT,
                                                float& ResultU, float& ResultV);
  void HitTestVertex(float ax, float ay, float az, float bx, float by, float bz, int32_t d3dpt,
                     std::span<const D3DVERTEX> Vertex, int32_t Start, int32_t Count,
                     bool UseIndices, std::span<const int16_t> Indices, int32_t IndicesCount,
                     const D3DMATRIX& WorldMatrix, bool StraightLine, bool& ResultHit) const;
  void HitTestLVertex(float ax, float ay, float az, float bx, float by, float bz, int32_t d3dpt,
                      std::span<const D3DLVERTEX> LVertex, int32_t Start, int32_t Count,
                      bool UseIndices, std::span<const int16_t> Indices, int32_t IndicesCount,
                      const D3DMATRIX& WorldMatrix, bool StraightLine, bool& ResultHit) const;
  void HitTestTLVertex(float ax, float ay, float az, float bx, float by, float bz, int32_t d3dpt,
                       std::span<const D3DTLVERTEX> TLVertex, int32_t Start, int32_t Count,
                       bool UseIndices, std::span<const int16_t> Indices, int32_t IndicesCount,
                       bool StraightLine, bool& ResultHit) const;
  // Tests only the points that have a ResultHits entry still False.
  void HitTestVertexLines(std::span<const D3DVECTOR> v, const D3DVECTOR& vTo,
                          std::vector<bool>& ResultHits, int32_t d3dpt,
                          std::span<const D3DVERTEX> Vertex, int32_t Start, int32_t Count,
                          bool UseIndices, std::span<const int16_t> Indices, int32_t IndicesCount,
                          const D3DMATRIX& WorldMatrix, bool StraightLine) const;
  static void Get_TexturePoint(const D3DVECTOR& vstart, const D3DVECTOR& vend, const D3DVECTOR& Dir,
                               const D3DTLVERTEX& Vertex1, const D3DTLVERTEX& Vertex2,
                               const D3DTLVERTEX& Vertex3, bool StraightLine, bool& ResultHitTest,
                               float& t, float& u, float& v);
  // SortIndex 0 is the hit nearest A; a negative one answers only a single hit.
  void Get_TexturePoint_TLVERTEX(float ax, float ay, float az, float bx, float by, float bz,
                                 int32_t d3dpt, std::span<const D3DTLVERTEX> TLVertex, int32_t Start,
                                 int32_t Count, bool UseIndices, std::span<const int16_t> Indices,
                                 int32_t IndicesCount, bool StraightLine, int32_t SortIndex,
                                 bool& ResultHitTest, int32_t& ResultHitIndex, float& t, float& u,
                                 float& v);
  void Get_TexturePoint_VERTEX(float ax, float ay, float az, float bx, float by, float bz,
                               int32_t d3dpt, std::span<const D3DVERTEX> Vertex, int32_t Start,
                               int32_t Count, bool UseIndices, std::span<const int16_t> Indices,
                               int32_t IndicesCount, const D3DMATRIX& WorldMatrix,
                               bool StraightLine, int32_t SortIndex, bool& ResultHitTest,
                               int32_t& ResultHitIndex, float& t, float& u, float& v);
  void Get_TexturePoint_LVERTEX(float ax, float ay, float az, float bx, float by, float bz,
                                int32_t d3dpt, std::span<const D3DLVERTEX> LVertex, int32_t Start,
                                int32_t Count, bool UseIndices, std::span<const int16_t> Indices,
                                int32_t IndicesCount, const D3DMATRIX& WorldMatrix,
                                bool StraightLine, int32_t SortIndex, bool& ResultHitTest,
                                int32_t& ResultHitIndex, float& t, float& u, float& v);
  // Entries the pick list holds room for (it never shrinks).
  int32_t HitListCapacity() const { return static_cast<int32_t>(hitT_.size()); }

  // ---- Lights, materials and the sample scene ----
  void SetLight(const D3DLIGHT7& Light, int32_t index, bool Enable);
  void SetLightEnable(int32_t index, bool Enable);
  static D3DMATERIAL7 Get_Material(float difRed, float difGreen, float difBlue, float emsRed,
                                   float emsGreen, float emsBlue, float ambRed, float ambGreen,
                                   float ambBlue);
  static D3DLIGHT7 Get_Light_BrimLight(const D3DVECTOR& position, float power, float r, float g,
                                       float b, float range);
  static D3DLIGHT7 Get_Light_PointLight(const D3DVECTOR& position, float r, float g, float b);
  static D3DLIGHT7 Get_Light_SpotLight(const D3DVECTOR& position, const D3DVECTOR& direction,
                                       float r, float g, float b);
  static D3DLIGHT7 Get_Light_DirectionalLight(float x, float y, float z, float r, float g, float b);
  // One frame of twelve lit cubes circling the origin.
  void SampleDrawD3DSolid36();

 private:
  void ClearHits() { hitCount_ = 0; }
  void AddHit(int32_t position, float t, float u, float v);
  void SelectSortedHit(int32_t SortIndex, int32_t& position, float& t, float& u, float& v);
  std::vector<int32_t> hitOrder_, hitPosition_;
  std::vector<float> hitT_, hitU_, hitV_;
  std::vector<int32_t> hitRank_;
  int32_t hitCount_ = 0;
  float sampleTurn_ = 0;
  float sampleWave_ = 0;

  template <typename V>
  void Draw(int32_t d3dpt, int32_t format, bool light, std::span<const V> v, int32_t Start,
            int32_t Count, std::span<const int16_t> Indices, int32_t IndicesCount, bool indexed);

  int32_t settingInitCount_ = 0;
  bool dirty_ = true;
  D3DVECTOR vFrom_{0, 0, -10};
  D3DVECTOR vTo_{0, 0, 0};
  D3DVECTOR vUp_{0, 1, 0};
  float roll_ = 0;
  float perspective_ = 1;
  D3DMATRIX view_ = Identity();
  D3DMATRIX viewScreen_;
  D3DMATRIX invViewScreen_;
  CRect viewPortRect_;
  uint32_t unchanged_ = 0;
  std::shared_ptr<CIMArkPrimitive> primitive_;

  static D3DMATRIX Identity();
};

}  // namespace tw
