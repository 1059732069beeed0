/*
 * Builds the geometry of a scene object and keeps its transform, material and colour. The creation
 * methods fill a vertex array or the billboard values and then set the object state that the other
 * methods branch on: 1 lit, 2 pre-lit, 3 billboard, 4 sprite. Lit vertices have the scale
 * multiplied into them at creation, while the other states carry it in the world matrix. Creation
 * stores the scale and centre but does not rebuild that matrix, so SetTransform has to follow
 * before they show in it.
 */
#include "scene/CIMArkObject.h"

#include <algorithm>
#include <new>

#include "platform/d3d_math.h"
#include "scene/CIMArkPrimitive.h"
#include "scene/SceneShared.h"
#include "util/ApiStrings.h"

namespace tw {

using namespace platform;

namespace {

CIMArkPrimitive* Shapes() {
  CIMArk* ark = scene::IMArk();
  // Callers must allow for null: without a scene Create skips the shape generator, yet still
  // records state, scale and centre.
  return ark != nullptr ? &ark->Primitive() : nullptr;
}

// Replaces a vector by count zero records; false (target unchanged) when
// the count is out of range or cannot be allocated.
template <typename V>
bool MakeZeroed(std::vector<V>& target, int32_t count) {
  if (count < 1 || count > CIMArkObject::kMaxVertices) return false;
  try {
    // The new array is complete before the swap, so a failed allocation cannot leave the target
    // half changed.
    std::vector<V> fresh(static_cast<size_t>(count));
    target.swap(fresh);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

template <typename V>
void ScalePositions(std::vector<V>& v, float sx, float sy, float sz) {
  // Only positions are scaled; the other vertex fields stay as generated.
  for (V& p : v) p.x *= sx, p.y *= sy, p.z *= sz;
}

}  // namespace

CIMArkObject::CIMArkObject() { UpdateWorldMatrix(); }

void CIMArkObject::Create(int32_t ObjectAttr, std::u16string_view Script, int32_t color,
                          int32_t Quality, float ScaleX, float ScaleY, float ScaleZ, float CenterX,
                          float CenterY, float CenterZ) {
  // The low byte picks the shape and the next four bits the kind. 0x201 gives shape 1 and kind
  // 0x200, a sphere with both lit and pre-lit vertices.
  const int32_t shape = ObjectAttr & 0xFF;
  const int32_t kind = ObjectAttr & 0xF00;
  const bool lit = kind == 0 || kind == 0x200;
  const bool preLit = kind == 0x100 || kind == 0x200;
  CIMArkPrimitive* p = Shapes();
  bool known = true;
  switch (shape) {
    case 0:
      if (p != nullptr && lit) p->GetD3DVERTEX_solid36(vertex_, 1.0f);
      if (p != nullptr && preLit) p->GetD3DLVERTEX_solid36(lvertex_, 1.0f, color);
      break;
    case 1:
      if (p != nullptr && lit) p->GetD3DVERTEX_shpere2(vertex_, indices_, Quality, 1.0f);
      if (p != nullptr && preLit)
        p->GetD3DLVERTEX_shpere2(lvertex_, indices_, Quality, 1.0f, color);
      break;
    case 2:
      if (p != nullptr && lit) p->GetD3DVERTEX_Land(vertex_, indices_, Script);
      if (p != nullptr && preLit) p->GetD3DLVERTEX_Land(lvertex_, indices_, Script, color);
      break;
    case 3:
      if (p != nullptr && lit) p->GetD3DVERTEX_Revolution(vertex_, indices_, Script);
      if (p != nullptr && preLit) p->GetD3DLVERTEX_Revolution(lvertex_, indices_, Script, color);
      break;
    case 4:
      if (p != nullptr && lit) p->GetD3DVERTEX_Tetra(vertex_, indices_, Script);
      if (p != nullptr && preLit) p->GetD3DLVERTEX_Tetra(lvertex_, indices_, Script, color);
      break;
    case 8:
      // The sky sphere has lit vertices only.
      if (p != nullptr && lit) {
        // The lower limit of 1 holds whatever number the script text yields.
        const int32_t loop = std::max(1, ApiStrings::LValBound(Script, 1, 8));
        p->GetD3DVERTEX_AirShpere(vertex_, indices_, Quality, loop, 1.0f);
      }
      break;
    default:
      // An unknown shape keeps the present state, primitive type and index settings.
      known = false;
  }
  if (known) {
    if (lit || preLit) {
      // An object with both kinds counts as lit (state 1); bothKinds_ marks that lvertex_ holds a
      // pre-lit copy for the shadow and lighted passes.
      objectState_ = kind == 0x100 ? 2 : 1;
      bothKinds_ = kind == 0x200;
    }
    // Shapes 3 and 4 are generated as strips. The primitive type must match the generator's vertex
    // order, or the same array would draw as different triangles.
    d3dpt_ = shape == 3 || shape == 4 ? kD3DPTTriangleStrip : kD3DPTTriangleList;
    if (shape == 0) {
      indicesCount_ = 0;
      // The cube comes as 36 separate vertices, three for each of its 12 triangles, so it needs no
      // index list.
      useIndices_ = false;
    } else {
      indicesCount_ = static_cast<int32_t>(indices_.size());
      useIndices_ = true;
    }
  }
  // Three zero scales together mean "leave the size alone". Otherwise a vertex at x = 0.5 with
  // ScaleX = 2 is stored at x = 1. The pre-lit copy gets the same factors so that both arrays keep
  // describing the same surface.
  if (objectState_ == 1 && !(ScaleX == 0 && ScaleY == 0 && ScaleZ == 0)) {
    ScalePositions(vertex_, ScaleX, ScaleY, ScaleZ);
    if (bothKinds_) ScalePositions(lvertex_, ScaleX, ScaleY, ScaleZ);
  }
  scaleX_ = ScaleX, scaleY_ = ScaleY, scaleZ_ = ScaleZ;
  centerX_ = CenterX, centerY_ = CenterY, centerZ_ = CenterZ;
}

void CIMArkObject::ResetCreate() {
  scaleX_ = scaleY_ = scaleZ_ = 1;
  centerX_ = centerY_ = centerZ_ = 0;
  // The index list itself stays in place, but clearing this flag keeps draws and picks from
  // applying old indices to the new vertices.
  useIndices_ = false;
  bothKinds_ = false;
}

void CIMArkObject::CreateBillBoard(float Width, float Height, float CenterX, float CenterY,
                                   int32_t color, float tu1, float tv1, float tu2, float tv2,
                                   float Zoom) {
  // Only the values are stored. The corner vertices are made from them afresh at each draw or
  // pick.
  billBoard_ = {Width, Height, CenterX, CenterY, color, tu1, tv1, tu2, tv2, Zoom};
  objectState_ = 3;
  d3dpt_ = kD3DPTTriangleStrip;
  ResetCreate();
}

void CIMArkObject::CreateLVertices(int32_t VertexCount, int32_t PrimitiveType) {
  // Returning before any field is written keeps the old object whole when the count is refused.
  if (!MakeZeroed(lvertex_, VertexCount)) return;
  objectState_ = 2;
  d3dpt_ = PrimitiveType;
  ResetCreate();
}

void CIMArkObject::CreateVertices(int32_t VertexCount, int32_t PrimitiveType) {
  if (!MakeZeroed(vertex_, VertexCount)) return;
  objectState_ = 1;
  d3dpt_ = PrimitiveType;
  ResetCreate();
}

void CIMArkObject::SetLVertex(int32_t index, const D3DLVERTEX& lv) {
  if (index >= 0 && static_cast<size_t>(index) < lvertex_.size())
    lvertex_[static_cast<size_t>(index)] = lv;
}

void CIMArkObject::SetVertex(int32_t index, const D3DVERTEX& v) {
  if (index >= 0 && static_cast<size_t>(index) < vertex_.size())
    vertex_[static_cast<size_t>(index)] = v;
}

void CIMArkObject::SetTransform(float PosX, float PosY, float PosZ, float RotateX, float RotateY,
                                float RotateZ, std::optional<float> ScaleX,
                                std::optional<float> ScaleY, std::optional<float> ScaleZ,
                                std::optional<float> CenterX, std::optional<float> CenterY,
                                std::optional<float> CenterZ) {
  posX_ = PosX, posY_ = PosY, posZ_ = PosZ;
  rotateX_ = RotateX, rotateY_ = RotateY, rotateZ_ = RotateZ;
  // A lit object already has its scale in the vertices, and the stored value is still needed to
  // scale the centre offset. Taking a new one here would make the two disagree.
  if (objectState_ != 1) {
    if (ScaleX) scaleX_ = *ScaleX;
    if (ScaleY) scaleY_ = *ScaleY;
    if (ScaleZ) scaleZ_ = *ScaleZ;
    if (CenterX) centerX_ = *CenterX;
    if (CenterY) centerY_ = *CenterY;
    if (CenterZ) centerZ_ = *CenterZ;
  }
  UpdateWorldMatrix();
}

void CIMArkObject::GetTransform(float& px, float& py, float& pz, float& rx, float& ry, float& rz,
                                float& sx, float& sy, float& sz, float& cx, float& cy,
                                float& cz) const {
  px = posX_, py = posY_, pz = posZ_;
  rx = rotateX_, ry = rotateY_, rz = rotateZ_;
  sx = scaleX_, sy = scaleY_, sz = scaleZ_;
  cx = centerX_, cy = centerY_, cz = centerZ_;
}

void CIMArkObject::UpdateWorldMatrix() {
  if (centerX_ == 0 && centerY_ == 0 && centerZ_ == 0) {
    // The scale passed for a lit object is 1, since its vertices are already scaled and the stored
    // factor would otherwise count twice.
    if (objectState_ == 1)
      worldMatrix_ =
          CIMArk::Get_Transform(posX_, posY_, posZ_, rotateX_, rotateY_, rotateZ_, 1, 1, 1);
    else
      worldMatrix_ = CIMArk::Get_Transform(posX_, posY_, posZ_, rotateX_, rotateY_, rotateZ_,
                                           scaleX_, scaleY_, scaleZ_);
    return;
  }
  UpdateWorldMatrixCentred();
}

void CIMArkObject::UpdateWorldMatrixCentred() {
  D3DMATRIX a, b;
  if (objectState_ == 1) {
    // Lit vertices are already scaled, so the centre must be brought to the same units: a centre
    // of 3 with a scale of 2 gives an offset of 6.
    a = CIMArk::Get_Transform(centerX_ * scaleX_, centerY_ * scaleY_, centerZ_ * scaleZ_, 0, 0, 0,
                              1, 1, 1);
    b = CIMArk::Get_Transform(posX_, posY_, posZ_, rotateX_, rotateY_, rotateZ_, 1, 1, 1);
  } else {
    a = CIMArk::Get_Transform(centerX_, centerY_, centerZ_, 0, 0, 0, 1, 1, 1);
    b = CIMArk::Get_Transform(posX_, posY_, posZ_, rotateX_, rotateY_, rotateZ_, scaleX_, scaleY_,
                              scaleZ_);
  }
  MatrixMultiply(worldMatrix_, a, b);
}

// ---- Material and colour ----

void CIMArkObject::SetMaterialLE(float ReflectionLevel) {
  // Only r, g and b are written in each colour; the alpha parts keep their earlier values.
  material_.diffuse.r = material_.diffuse.g = material_.diffuse.b = ReflectionLevel;
  material_.ambient.r = material_.ambient.g = material_.ambient.b = 1.0f;
  material_.specular.r = material_.specular.g = material_.specular.b = 0;
  material_.emissive.r = material_.emissive.g = material_.emissive.b = 0;
  material_.power = 0;
}

void CIMArkObject::SetColor(int32_t color) {
  // With both kinds present the pre-lit copy is recoloured, although the state is 1. A purely lit
  // object has no case below and stays unchanged, because its colour comes from the material.
  const int32_t kind = bothKinds_ ? 2 : objectState_;
  const auto c = static_cast<uint32_t>(color);
  if (kind == 2) {
    for (D3DLVERTEX& v : lvertex_) v.color = c;
  } else if (kind == 3) {
    billBoard_.color = color;
  } else if (kind == 4) {
    for (D3DTLVERTEX& v : tlvertex_) v.color = c;
  }
}

}  // namespace tw
