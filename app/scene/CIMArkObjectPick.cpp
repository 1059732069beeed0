// Drawing a pass, picking and the shadow map of a scene object.
#include <algorithm>
#include <span>

#include "platform/d3d_math.h"
#include "scene/CIMArkObject.h"
#include "scene/CIMArkPrimitive.h"
#include "scene/CIMDevice.h"
#include "scene/SceneShared.h"

namespace tw {

using namespace platform;

namespace {
bool Opaque(int32_t word) { return (word & 7) == 0; }
// The draw and pick calls take 32-bit counts, so a larger size is held at INT32_MAX and cannot
// wrap to a negative number.
int32_t Count(size_t n) { return static_cast<int32_t>(std::min<size_t>(n, INT32_MAX)); }
}  // namespace

// What cannot be drawn cannot be hit: an index list that names a vertex
// outside the array leaves the object out of every pick.
bool CIMArkObject::IndicesFit(size_t count) const {
  if (!useIndices_) return true;
  // The count is stored apart from the list, so it is checked first to keep the loop inside
  // indices_.
  if (indicesCount_ < 0 || static_cast<size_t>(indicesCount_) > indices_.size()) return false;
  for (int32_t k = 0; k < indicesCount_; ++k) {
    const int16_t i = indices_[static_cast<size_t>(k)];
    // Indices are signed 16-bit values: a negative one is refused, and vertices past 32767 cannot
    // be named at all.
    if (i < 0 || static_cast<size_t>(i) >= count) return false;
  }
  return true;
}

void CIMArkObject::RebuildBillBoard() {
  CIMArk* ark = scene::IMArk();
  if (ark == nullptr) return;
  // The result overwrites tlvertex_, the array sprites use too, so from here on a billboard can be
  // drawn and picked as a sprite.
  const BillBoardValues& b = billBoard_;
  ark->Primitive().GetD3DTLVERTEX_BillBoardPerspective(tlvertex_, b.Width, b.Height, b.CenterX,
                                                       b.CenterY, b.color, b.tu1, b.tv1, b.tu2,
                                                       b.tv2, b.Zoom);
}

size_t CIMArkObject::PickedCount() const {
  switch (objectState_) {
    case 1:
      return vertex_.size();
    case 2:
      return lvertex_.size();
    case 3:
      // The index check runs before the billboard is rebuilt, when tlvertex_ may still be empty or
      // old, so its four corners are given as a fixed count.
      return 4;
    default:
      return tlvertex_.size();
  }
}

void CIMArkObject::DrawKind(int32_t kind) {
  CIMArk* ark = scene::IMArk();
  if (ark == nullptr) return;
  switch (kind) {
    case 1:
      // Only lit vertices need the material; the pre-lit and screen kinds carry their own colours.
      if (CIMDevice* dev = scene::IMDevice()) dev->SetMaterial(material_);
      if (useIndices_)
        ark->DrawD3DVertexIndex(d3dpt_, vertex_, 0, Count(vertex_.size()), indices_, indicesCount_);
      else
        ark->DrawD3DVertex(d3dpt_, vertex_, 0, Count(vertex_.size()));
      break;
    case 2:
      if (useIndices_)
        ark->DrawD3DLVertexIndex(d3dpt_, lvertex_, 0, Count(lvertex_.size()), indices_,
                                 indicesCount_);
      else
        ark->DrawD3DLVertex(d3dpt_, lvertex_, 0, Count(lvertex_.size()));
      break;
    case 3:
      RebuildBillBoard();
      [[fallthrough]];
    case 4:
      if (useIndices_)
        ark->DrawD3DTLVertexIndex(d3dpt_, tlvertex_, 0, Count(tlvertex_.size()), indices_,
                                  indicesCount_);
      else
        ark->DrawD3DTLVertex(d3dpt_, tlvertex_, 0, Count(tlvertex_.size()));
      break;
    default:
      break;
  }
}

void CIMArkObject::Render(int32_t VisibleOption) {
  CIMDevice* dev = scene::IMDevice();
  if (dev != nullptr) {
    // Textures are chosen ahead of the state check, so even a deleted object changes the device's
    // current textures.
    dev->SetTextureIndex(textureIndex_);
    dev->SetTextureIndexSecondStage(textureIndexSecondStage_);
  }
  // A deleted object draws nothing in any pass.
  if (objectState_ == 0) return;
  int32_t kind = objectState_;
  if (VisibleOption == 0) {
    if (dev != nullptr) {
      dev->SetRenderModeLE(renderMode_);
      dev->SetAntiAreasModeSub(Opaque(renderMode_));
      // A negative second-stage mode, the starting value, means that this object leaves the second
      // stage alone.
      if (renderModeSecondStage_ >= 0) dev->SetRenderModeSecondStage(renderModeSecondStage_);
    }
  } else {
    // Shadow and lighted passes exist only for objects made with both kinds.
    if (!bothKinds_) return;
    int32_t word = -1;
    // The values to test are 2 for shadow and 1 for lighted. Option 1 draws the pre-lit copy with
    // the lighted word, option 2 the lit vertices with the shadow word, and option 3 the pre-lit
    // copy with the shadow word.
    if ((VisibleOption & 2) != 0)
      word = shadowRenderMode_;
    else if ((VisibleOption & 1) != 0)
      word = lightedRenderMode_;
    if ((VisibleOption & 3) != 0 && dev != nullptr) {
      dev->SetRenderModeLE(word);
      dev->SetAntiAreasModeSub(Opaque(word));
    }
    if ((VisibleOption & 1) != 0) kind = 2;
  }
  DrawKind(kind);
}

bool CIMArkObject::HitTest(float ax, float ay, float az, float bx, float by, float bz,
                           bool StraightLine) {
  CIMArk* ark = scene::IMArk();
  // Indices are checked against the array that this state will use, before any scene call gets to
  // follow them. A deleted object passes the check or fails it, but reports no hit either way.
  if (ark == nullptr || !IndicesFit(PickedCount())) return false;
  bool hit = false;
  switch (objectState_) {
    case 1:
      ark->HitTestVertex(ax, ay, az, bx, by, bz, d3dpt_, vertex_, 0, Count(vertex_.size()),
                         useIndices_, indices_, indicesCount_, worldMatrix_, StraightLine, hit);
      break;
    case 2:
      ark->HitTestLVertex(ax, ay, az, bx, by, bz, d3dpt_, lvertex_, 0, Count(lvertex_.size()),
                          useIndices_, indices_, indicesCount_, worldMatrix_, StraightLine, hit);
      break;
    case 3:
      // The world matrix must be set before the rebuild, since the screen corners are worked out
      // for the object's current place. The call stays in force afterwards, so a pick changes the
      // current world transform.
      ark->InstantTransform(worldMatrix_);
      RebuildBillBoard();
      [[fallthrough]];
    case 4:
      ark->HitTestTLVertex(ax, ay, az, bx, by, bz, d3dpt_, tlvertex_, 0, Count(tlvertex_.size()),
                           useIndices_, indices_, indicesCount_, StraightLine, hit);
      break;
    default:
      break;
  }
  return hit;
}

void CIMArkObject::HitTestVertexLines(std::span<const D3DVECTOR> v, const D3DVECTOR& vTo,
                                      std::vector<bool>& ResultHits, bool StraightLine) const {
  // Only lit objects take part. For others, or when the indices do not fit, ResultHits keeps the
  // values the caller put in, so it must be filled beforehand.
  if (objectState_ != 1 || !IndicesFit(vertex_.size())) return;
  CIMArk* ark = scene::IMArk();
  if (ark == nullptr) return;
  // The shorter of the two lengths limits the test, so neither the points nor the results are
  // overrun.
  const size_t n = std::min(v.size(), ResultHits.size());
  ark->HitTestVertexLines(v.first(n), vTo, ResultHits, d3dpt_, vertex_, 0, Count(vertex_.size()),
                          useIndices_, indices_, indicesCount_, worldMatrix_, StraightLine);
}

bool CIMArkObject::HitTestPoint(float ax, float ay, float az, float bx, float by, float bz,
                                bool StraightLine, int32_t SortIndex, int32_t& HitIndex, float& u,
                                float& v) {
  CIMArk* ark = scene::IMArk();
  // On this return HitIndex, u and v are left untouched; callers should read them only after a
  // true result.
  if (ark == nullptr || !IndicesFit(PickedCount())) return false;
  bool hit = false;
  // The scene calls also report t, which is dropped here.
  float t = 0;
  switch (objectState_) {
    case 1:
      ark->Get_TexturePoint_VERTEX(ax, ay, az, bx, by, bz, d3dpt_, vertex_, 0,
                                   Count(vertex_.size()), useIndices_, indices_, indicesCount_,
                                   worldMatrix_, StraightLine, SortIndex, hit, HitIndex, t, u, v);
      break;
    case 2:
      ark->Get_TexturePoint_LVERTEX(ax, ay, az, bx, by, bz, d3dpt_, lvertex_, 0,
                                    Count(lvertex_.size()), useIndices_, indices_, indicesCount_,
                                    worldMatrix_, StraightLine, SortIndex, hit, HitIndex, t, u, v);
      break;
    case 3:
      ark->InstantTransform(worldMatrix_);
      RebuildBillBoard();
      [[fallthrough]];
    case 4:
      ark->Get_TexturePoint_TLVERTEX(ax, ay, az, bx, by, bz, d3dpt_, tlvertex_, 0,
                                     Count(tlvertex_.size()), useIndices_, indices_, indicesCount_,
                                     StraightLine, SortIndex, hit, HitIndex, t, u, v);
      break;
    default:
      break;
  }
  return hit;
}

void CIMArkObject::SetShadowMap(int32_t ShadowColor, const D3DVECTOR& vTo,
                                const CIMArkObject& TergetObject) {
  if (!bothKinds_) return;
  // A pre-lit copy older than the lit one may differ in count: the
  // shorter one is used.
  const size_t n = std::min(lvertex_.size(), vertex_.size());
  std::vector<D3DVECTOR> P(n);
  std::vector<bool> H(n, false);
  // Normalising a copy lets the facing test below compare against a fixed limit, whatever the
  // length of vTo.
  D3DVECTOR d = vTo;
  VectorNormalize(d);
  for (size_t i = 0; i < n; ++i) {
    const D3DVERTEX& lit = vertex_[i];
    D3DVECTOR N;
    CIMArk::VectorTransformN(worldMatrix_, lit.nx, lit.ny, lit.nz, N);
    // A vertex needs a ray test only if its normal is turned against the direction d. With unit
    // normals, -0.125 asks for about 7 degrees beyond edge-on; the rest count as shadowed at once
    // and need no world position.
    if (VectorDotProduct(d, N) < -0.125f)
      CIMArk::VectorTransform(worldMatrix_, lit.x, lit.y, lit.z, P[i]);
    else
      H[i] = true;
  }
  // The direction is turned round and stretched, so the rays run from the surface back against d:
  // (0, -1, 0) becomes (0, 100, 0).
  VectorScale(d, d, -100);
  // H goes in with the turned-away vertices already marked. If the other object is not lit, no ray
  // is tested and those marks alone decide the shadow.
  TergetObject.HitTestVertexLines(P, d, H, true);
  for (size_t i = 0; i < n; ++i)
    if (H[i]) lvertex_[i].color = static_cast<uint32_t>(ShadowColor);
}

}  // namespace tw
