/*
 * Draws vertex ranges on the Direct3D device, keeps a camera with its viewport, and converts
 * points between world and screen. The camera setters store values and mark them dirty;
 * SettingProperty then rebuilds the view, projection and screen matrices and hands the device its
 * part. ProjectVertex, UnProjectVertex and the array projections use the matrices of the last
 * SettingProperty call, so it has to run after a camera change before they see it. ProjectVertices
 * and UnProjectVertices read the device's current transforms instead. The rest builds matrices and
 * vectors without touching the camera.
 */
#include "scene/CIMArk.h"

#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "platform/d3d_math.h"
#include "scene/CIMDevice.h"
#include "util/ApiMath.h"

namespace tw {

using namespace platform;

namespace {

// Component differs; NaN on either side counts as equal.
bool Differs(float a, float b) { return a != b && !std::isnan(a) && !std::isnan(b); }
// The comparison is exact, without a tolerance, so the smallest camera movement counts as a
// change.
bool Differs(const D3DVECTOR& a, const D3DVECTOR& b) {
  return Differs(a.x, b.x) || Differs(a.y, b.y) || Differs(a.z, b.z);
}

// (x, y, z, 1) x m, all four components.
void Row4(const D3DMATRIX& m, float x, float y, float z, float w, float out[4]) {
  // Points are row vectors: the fourth matrix row holds the translation, and w scales it. With w =
  // 1 it is added in full, with w = 0 it drops out.
  for (int c = 0; c < 4; ++c)
    out[c] = x * m.at(0, c) + y * m.at(1, c) + z * m.at(2, c) + w * m.at(3, c);
}

// Divides by the transformed w and keeps 1 / w as rhw. Colours come out white and tu and tv are
// not filled in, so callers with their own colours or texture coordinates copy them afterwards.
D3DTLVERTEX Projected(const D3DMATRIX& m, float x, float y, float z) {
  float p[4];
  Row4(m, x, y, z, 1, p);
  D3DTLVERTEX v;
  v.sx = p[0] / p[3];
  v.sy = p[1] / p[3];
  v.sz = p[2] / p[3];
  v.rhw = 1 / p[3];
  v.color = v.specular = 0xFFFFFFFFu;
  return v;
}

// Element range [Start, Start + Count) inside size.
bool InRange(size_t size, int32_t Start, int32_t Count) {
  // Adding in 64 bits keeps the sum from wrapping: Start 2147483647 with Count 1 gives 2147483648,
  // which the INT32_MAX test rejects. Callers may therefore compute Start + Count in 32 bits. An
  // empty range passes.
  const uint64_t end = static_cast<uint64_t>(Start) + static_cast<uint64_t>(Count);
  return Start >= 0 && Count >= 0 && end <= size && end <= INT32_MAX;
}

// The line list of a wire frame; empty when the type has none or the
// element count does not fit it.
std::vector<int16_t> BuildWireFrameIndices(int32_t d3dpt, int32_t Count, bool UseIndices,
                                           std::span<const int16_t> Indices, int32_t IndicesCount) {
  // n counts corners, and e(k) turns a corner's position into a vertex number: through the index
  // list if there is one, otherwise the position itself, counted from the first drawn vertex.
  const int32_t n = UseIndices ? IndicesCount : Count;
  auto e = [&](int32_t k) { return UseIndices ? Indices[static_cast<size_t>(k)] : static_cast<int16_t>(k); };
  std::vector<int16_t> out;
  if (d3dpt == kD3DPTTriangleList) {
    if (n < 3 || n % 3 != 0) return out;
    // Each triangle gives three edges of two indices, twice its corner count: 6 corners make 12
    // indices. Edges shared by two triangles are listed twice.
    out.reserve(static_cast<size_t>(2) * n);
    for (int32_t o = 0; o + 2 < n; o += 3)
      for (int32_t a : {0, 1, 1, 2, 2, 0}) out.push_back(e(o + a));
  } else if (d3dpt == kD3DPTTriangleStrip) {
    if (n < 3) return out;
    // A strip of n corners has n - 1 edges between neighbours and n - 2 between corners two apart,
    // so 2 * (2n - 3) = 4n - 6 indices; 4 corners give 5 edges and 10 indices.
    out.reserve(static_cast<size_t>(4) * n - 6);
    for (int32_t j = 0; j + 1 < n; ++j) out.push_back(e(j)), out.push_back(e(j + 1));
    for (int32_t j = 0; j + 2 < n; ++j) out.push_back(e(j)), out.push_back(e(j + 2));
  }
  return out;
}

}  // namespace

D3DMATRIX CIMArk::Identity() {
  D3DMATRIX m;
  IdentityMatrix(m);
  return m;
}

// ---- Back-buffer copies and change tracking ----

void CIMArk::CopyDGToDFG_withZBuffer() {
  // The scene is interrupted before the copy and restored after it, on the same device object.
  // Without a device object the copy still runs, just without that bracket.
  CIMDevice* dev = scene::IMDevice();
  if (dev != nullptr) dev->SceneBreak();
  int32_t mode = 4;
  spLibDraw::CopyDGDFG(mode);
  if (dev != nullptr) dev->SceneRestore();
}

// The opposite direction of CopyDGToDFG_withZBuffer, with the same break and restore around the
// copy; the mode value alone selects the direction.
void CIMArk::CopyDFGToDG_withZBuffer() {
  CIMDevice* dev = scene::IMDevice();
  if (dev != nullptr) dev->SceneBreak();
  int32_t mode = 3;
  spLibDraw::CopyDGDFG(mode);
  if (dev != nullptr) dev->SceneRestore();
}

// Counts the calls in a row that found no change: a call that sees a flag sets the count to 0, the
// next quiet ones make it 1, 2 and so on. The flags are cleared here, so one change is noticed by
// one call. NoDoubleZBuffer holds the count at 0.
void CIMArk::TestChangedAny() {
  ++unchanged_;
  if (Changed_View || Changed_Light || Changed_Flag || spLibDraw::Globals().NoDoubleZBuffer)
    unchanged_ = 0;
  Changed_View = Changed_Light = Changed_Flag = false;
}

// ---- Draws ----

template <typename V>
void CIMArk::Draw(int32_t d3dpt, int32_t format, bool light, std::span<const V> v, int32_t Start,
                  int32_t Count, std::span<const int16_t> Indices, int32_t IndicesCount,
                  bool indexed) {
  // A range that does not fit drops the whole draw; nothing is clipped to the part that would fit.
  if (!InRange(v.size(), Start, Count) || Count == 0) return;
  if (indexed) {
    if (!InRange(Indices.size(), 0, IndicesCount)) return;
    // Indices count from Start, not from the beginning of the span, because the device receives
    // the address of the first drawn vertex. With Start 10 and Count 4, index 3 means element 13
    // and index 4 is refused.
    for (int32_t k = 0; k < IndicesCount; ++k)
      if (Indices[k] < 0 || Indices[k] >= Count) return;
  }
  auto* d = scene::Device();
  const V* first = v.data() + Start;
  // Other primitive types, such as lines and points, are drawn normally even while WireFrame is
  // on.
  if (WireFrame && (d3dpt == kD3DPTTriangleList || d3dpt == kD3DPTTriangleStrip)) {
    const std::vector<int16_t> lines = BuildWireFrameIndices(d3dpt, Count, indexed, Indices, IndicesCount);
    if (lines.empty()) return;
    if (CIMDevice* dev = scene::IMDevice()) {
      dev->SetRenderModeLE(12304);
      dev->SetFactorColor(WireFrameColor);
    }
    if (d == nullptr) return;
    // Lines take their colour from the factor colour, so lighting goes off whatever the caller's
    // light argument says. Screen-space vertices bypass transform and lighting, hence no state
    // change for them.
    if (format != kD3DFVFTLVertex) d->SetRenderState(kD3DRSLighting, 0);
    d->DrawIndexedPrimitive(kD3DPTLineList, format, first, Count, lines.data(),
                            static_cast<int32_t>(lines.size()), 0);
    return;
  }
  if (d == nullptr) return;
  // The lighting state stays on the device after the draw, so each draw of untransformed vertices
  // sets it again rather than relying on the previous one.
  if (format != kD3DFVFTLVertex) d->SetRenderState(kD3DRSLighting, light ? 1 : 0);
  if (indexed) d->DrawIndexedPrimitive(d3dpt, format, first, Count, Indices.data(), IndicesCount, 0);
  else d->DrawPrimitive(d3dpt, format, first, Count, 0);
}

// These vertices carry normals instead of colours, so the device lights them.
void CIMArk::DrawD3DVertex(int32_t d3dpt, std::span<const D3DVERTEX> Vertex, int32_t Start,
                           int32_t Count) {
  Draw(d3dpt, kD3DFVFVertex, true, Vertex, Start, Count, {}, 0, false);
}

void CIMArk::DrawD3DVertexIndex(int32_t d3dpt, std::span<const D3DVERTEX> Vertex, int32_t Start,
                                int32_t Count, std::span<const int16_t> Indices,
                                int32_t IndicesCount) {
  Draw(d3dpt, kD3DFVFVertex, true, Vertex, Start, Count, Indices, IndicesCount, true);
}

// These vertices bring their own colours, so lighting is switched off for them.
void CIMArk::DrawD3DLVertex(int32_t d3dpt, std::span<const D3DLVERTEX> LVertex, int32_t Start,
                            int32_t Count) {
  Draw(d3dpt, kD3DFVFLVertex, false, LVertex, Start, Count, {}, 0, false);
}

void CIMArk::DrawD3DLVertexIndex(int32_t d3dpt, std::span<const D3DLVERTEX> LVertex, int32_t Start,
                                 int32_t Count, std::span<const int16_t> Indices,
                                 int32_t IndicesCount) {
  Draw(d3dpt, kD3DFVFLVertex, false, LVertex, Start, Count, Indices, IndicesCount, true);
}

void CIMArk::DrawD3DTLVertex(int32_t d3dpt, std::span<const D3DTLVERTEX> TLVertex, int32_t Start,
                             int32_t Count) {
  Draw(d3dpt, kD3DFVFTLVertex, false, TLVertex, Start, Count, {}, 0, false);
}

void CIMArk::DrawD3DTLVertexIndex(int32_t d3dpt, std::span<const D3DTLVERTEX> TLVertex,
                                  int32_t Start, int32_t Count, std::span<const int16_t> Indices,
                                  int32_t IndicesCount) {
  Draw(d3dpt, kD3DFVFTLVertex, false, TLVertex, Start, Count, Indices, IndicesCount, true);
}

// ---- Camera and viewport ----

void CIMArk::vFrom(const D3DVECTOR& v) {
  // The flag is only raised here; SettingProperty lowers it. Moving the camera away and back
  // before that call still causes a rebuild.
  if (Differs(v, vFrom_)) dirty_ = true;
  vFrom_ = v;
}
void CIMArk::vTo(const D3DVECTOR& v) {
  if (Differs(v, vTo_)) dirty_ = true;
  vTo_ = v;
}
void CIMArk::vUp(const D3DVECTOR& v) {
  if (Differs(v, vUp_)) dirty_ = true;
  vUp_ = v;
}
void CIMArk::Roll(float r) {
  if (Differs(r, roll_)) dirty_ = true;
  roll_ = r;
}
void CIMArk::Perspective(float p) {
  // Written as a negated test so that NaN also becomes 0. The range runs from 0, a parallel
  // projection, to 1, a full perspective.
  if (!(p >= 0)) p = 0;
  if (p > 1) p = 1;
  if (Differs(p, perspective_)) dirty_ = true;
  perspective_ = p;
}

void CIMArk::SetViewPortRect(const CRect& rc) {
  if (!viewPortRect_.RectCompare(rc)) dirty_ = true;
  viewPortRect_.CreateCopy(rc);
}

void CIMArk::SettingProperty() {
  const int32_t count = spLibDraw::GetInitCount();
  // A changed init count forces the rebuild even when the camera has not moved.
  if (count == settingInitCount_ && !dirty_) return;
  auto* d = scene::Device();
  // Leaving here keeps the old count and the dirty flag, so the next call tries again once a
  // device exists.
  if (d == nullptr) return;
  const auto& info = spLibDraw::Globals().DGInfo;
  D3DVIEWPORT7 vp;
  vp.dwX = static_cast<uint32_t>(viewPortRect_.Left);
  vp.dwY = static_cast<uint32_t>(viewPortRect_.Top);
  // A width or height of 0 stands for the full extent given by DGInfo.
  const int32_t w = viewPortRect_.Width != 0 ? viewPortRect_.Width : info.Width;
  const int32_t h = viewPortRect_.Height != 0 ? viewPortRect_.Height : info.Height;
  vp.dwWidth = static_cast<uint32_t>(w);
  vp.dwHeight = static_cast<uint32_t>(h);
  vp.dvMinZ = 0;
  vp.dvMaxZ = 1;
  d->SetViewport(vp);

  // A camera that gives no view (from = to, up along the line of sight)
  // keeps the view last built.
  D3DMATRIX view;
  if (ViewMatrix(view, vFrom_, vTo_, vUp_, roll_) == kD3DOk) view_ = view;
  d->SetTransform(kD3DTransformView, view_);

  const float W = static_cast<float>(w), H = static_cast<float>(h);
  const float p = perspective_;
  D3DMATRIX proj;
  // The horizontal field of view is fixed at 45 degrees. The vertical angle is scaled by H / W,
  // the angle itself and not its tangent: 640 x 480 gives 33.75 degrees and _22 of about 3.30.
  proj._11 = 1 / std::tan(0.785398f * 0.5f);
  const float fovY = (H / W) * 0.785398f;
  proj._22 = 1 / std::tan(fovY * 0.5f);
  // At p = 1 these terms map depth 1 to 0 and depth 1000 to 1.
  const float Q = 1000.0f / 999.0f, R = 1.0f / 999.0f;
  proj._33 = Q * p + 10 * R * (1 - p);
  proj._34 = p;
  proj._43 = -(Q * p + (R - 10) * (1 - p));
  // The resulting w is p * z + (1 - p) * 17.67767. At p = 0 it is constant, so distance does not
  // shrink anything; at depth 17.67767 it is the same for every p, so objects there keep their
  // size while the perspective changes.
  proj._44 = (1 - p) * 17.67767f;
  d->SetTransform(kD3DTransformProjection, proj);

  D3DMATRIX screen;
  // Maps -1..1 to 0..W and, with y flipped, to 0..H: for 640 x 480 the centre lands on (320, 240)
  // and the top edge on y = 0. The viewport's Left and Top are not added.
  screen._11 = W / 2;
  screen._22 = -H / 2;
  screen._33 = 1;
  screen._41 = W / 2;
  screen._42 = H / 2;
  screen._44 = 1;
  D3DMATRIX vpm;
  MatrixMultiply(vpm, view_, proj);
  MatrixMultiply(viewScreen_, vpm, screen);
  MatrixInverse(invViewScreen_, viewScreen_);
  settingInitCount_ = count;
  dirty_ = false;
  // Reported to TestChangedAny, which resets its count of unchanged calls.
  Changed_View = true;
}

// ---- Projections ----

void CIMArk::ProjectVertex(float x, float y, float z, D3DTLVERTEX& ResultVertex) const {
  // Takes world coordinates, as no world matrix is applied. The tu and tv of ResultVertex keep
  // their values.
  const D3DTLVERTEX p = Projected(viewScreen_, x, y, z);
  ResultVertex.sx = p.sx;
  ResultVertex.sy = p.sy;
  ResultVertex.sz = p.sz;
  ResultVertex.rhw = p.rhw;
  ResultVertex.color = ResultVertex.specular = 0xFFFFFFFFu;
}

void CIMArk::UnProjectVertex(float x, float y, float z, D3DLVERTEX& ResultVertex) const {
  const D3DMATRIX& inv = invViewScreen_;
  // Recovers the w that the projection divided by. Screen x and y have no share in it, because the
  // fourth column of this inverse is zero in its first two rows; scaling all four inputs by w
  // makes the result's own w come out as 1.
  const float w = 1 / (z * inv._34 + inv._44);
  float r[4];
  Row4(inv, x * w, y * w, z * w, w, r);
  ResultVertex.x = r[0];
  ResultVertex.y = r[1];
  ResultVertex.z = r[2];
  ResultVertex.color = ResultVertex.specular = 0xFFFFFFFFu;
}

D3DTLVERTEX CIMArk::ProjectVertexZero() const {
  D3DMATRIX world = Identity();
  if (auto* d = scene::Device()) d->GetTransform(kD3DTransformWorld, world);
  D3DMATRIX t;
  MatrixMultiply(t, world, viewScreen_);
  D3DTLVERTEX v;
  // The origin times a matrix is simply its fourth row, so no full transform is needed. Without a
  // device the world matrix is the identity.
  v.sx = t._41 / t._44;
  v.sy = t._42 / t._44;
  v.sz = t._43 / t._44;
  v.rhw = 1 / t._44;
  v.color = v.specular = 0xFFFFFFFFu;
  return v;
}

void CIMArk::ProjectVerticesFromLVertex(const D3DMATRIX& WorldMatrix,
                                        std::span<D3DTLVERTEX> DstTLVERTEX,
                                        std::span<const D3DLVERTEX> SrcLVERTEX, int32_t Start,
                                        int32_t Count) const {
  // Source and destination use the same element numbers: Start 4 with Count 2 writes destination
  // elements 4 and 5, not 0 and 1. Both spans must hold the range, otherwise nothing is written.
  if (!InRange(SrcLVERTEX.size(), Start, Count) || !InRange(DstTLVERTEX.size(), Start, Count)) return;
  D3DMATRIX t;
  MatrixMultiply(t, WorldMatrix, viewScreen_);
  for (int32_t i = Start; i < Start + Count; ++i) {
    const D3DLVERTEX& s = SrcLVERTEX[i];
    D3DTLVERTEX& d = DstTLVERTEX[i];
    d = Projected(t, s.x, s.y, s.z);
    // Must follow the assignment from Projected, which overwrites the vertex with white.
    d.color = s.color;
    d.specular = s.specular;
    d.tu = s.tu;
    d.tv = s.tv;
  }
}

void CIMArk::ProjectVerticesFromVertex(const D3DMATRIX& WorldMatrix,
                                       std::span<D3DTLVERTEX> DstTLVERTEX,
                                       std::span<const D3DVERTEX> SrcVERTEX, int32_t Start,
                                       int32_t Count) const {
  if (!InRange(SrcVERTEX.size(), Start, Count) || !InRange(DstTLVERTEX.size(), Start, Count)) return;
  D3DMATRIX t;
  MatrixMultiply(t, WorldMatrix, viewScreen_);
  const D3DVERTEX* src = SrcVERTEX.data();
  D3DTLVERTEX* dst = DstTLVERTEX.data();
  int32_t i = Start;
  const int32_t end = Start + Count;
#if defined(__SSE2__)
  // Four points at a time, each step in the scalar order below, so the
  // results are the same to the bit.
  static_assert(sizeof(D3DVERTEX) == 32 && sizeof(D3DTLVERTEX) == 32);
  const __m128 m11 = _mm_set1_ps(t._11), m21 = _mm_set1_ps(t._21), m31 = _mm_set1_ps(t._31),
               m41 = _mm_set1_ps(t._41), m12 = _mm_set1_ps(t._12), m22 = _mm_set1_ps(t._22),
               m32 = _mm_set1_ps(t._32), m42 = _mm_set1_ps(t._42), m13 = _mm_set1_ps(t._13),
               m23 = _mm_set1_ps(t._23), m33 = _mm_set1_ps(t._33), m43 = _mm_set1_ps(t._43),
               m14 = _mm_set1_ps(t._14), m24 = _mm_set1_ps(t._24), m34 = _mm_set1_ps(t._34),
               m44 = _mm_set1_ps(t._44), one = _mm_set1_ps(1.0f);
  // The second half of a screen vertex: white, white, then tu and tv.
  const __m128 keepTex = _mm_castsi128_ps(_mm_set_epi32(-1, -1, 0, 0));
  // _mm_set_epi32 lists the highest lane first, so keepTex covers the upper two lanes and white
  // the lower two.
  const __m128 white = _mm_castsi128_ps(_mm_set_epi32(0, 0, -1, -1));
  // Takes full groups of four and leaves up to three vertices to the scalar loop: of 10 vertices,
  // 8 are done here and 2 below.
  for (; i + 4 <= end; i += 4) {
    __m128 x = _mm_loadu_ps(&src[i].x), y = _mm_loadu_ps(&src[i + 1].x);
    __m128 z = _mm_loadu_ps(&src[i + 2].x), n = _mm_loadu_ps(&src[i + 3].x);
    // Turns four vertices into one register each of x, y and z. The fourth register holds nx,
    // which is loaded along with them and not used.
    _MM_TRANSPOSE4_PS(x, y, z, n);
    auto row = [&](__m128 a, __m128 b, __m128 c, __m128 d) {
      // The additions must keep this grouping; another order could round differently from the
      // scalar loop.
      return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, a), _mm_mul_ps(y, b)), _mm_mul_ps(z, c)), d);
    };
    const __m128 X = row(m11, m21, m31, m41), Y = row(m12, m22, m32, m42);
    const __m128 Z = row(m13, m23, m33, m43), W = row(m14, m24, m34, m44);
    __m128 sx = _mm_div_ps(X, W), sy = _mm_div_ps(Y, W), sz = _mm_div_ps(Z, W), rhw = _mm_div_ps(one, W);
    // Transposes back, so that each register holds sx, sy, sz and rhw of one vertex.
    _MM_TRANSPOSE4_PS(sx, sy, sz, rhw);
    const __m128 lo[4] = {sx, sy, sz, rhw};
    for (int k = 0; k < 4; ++k) {
      _mm_storeu_ps(&dst[i + k].sx, lo[k]);
      // The load starting at ny yields ny, nz, tu, tv. The mask drops the two normal parts, and
      // white takes their place as color and specular.
      const __m128 hi = _mm_or_ps(_mm_and_ps(_mm_loadu_ps(&src[i + k].ny), keepTex), white);
      _mm_storeu_ps(reinterpret_cast<float*>(&dst[i + k].color), hi);
    }
  }
#endif
  // Finishes the remainder, or handles the whole range when SSE2 is not available.
  for (; i < end; ++i) {
    const float x = src[i].x, y = src[i].y, z = src[i].z;
    const float X = x * t._11 + y * t._21 + z * t._31 + t._41;
    const float Y = x * t._12 + y * t._22 + z * t._32 + t._42;
    const float Z = x * t._13 + y * t._23 + z * t._33 + t._43;
    const float W = x * t._14 + y * t._24 + z * t._34 + t._44;
    D3DTLVERTEX& d = dst[i];
    d.sx = X / W;
    d.sy = Y / W;
    d.sz = Z / W;
    d.rhw = 1 / W;
    d.color = d.specular = 0xFFFFFFFFu;
    d.tu = src[i].tu;
    d.tv = src[i].tv;
  }
}

namespace {
// World x View x Projection of the device and the viewport's half sizes.
void DeviceTransform(D3DMATRIX& t, float& hw, float& hh) {
  D3DMATRIX world, view, proj;
  IdentityMatrix(world);
  view = proj = world;
  D3DVIEWPORT7 vp;
  if (auto* d = scene::Device()) {
    d->GetViewport(vp);
    d->GetTransform(kD3DTransformWorld, world);
    d->GetTransform(kD3DTransformView, view);
    d->GetTransform(kD3DTransformProjection, proj);
  }
  // Halves are rounded to whole pixels, with ties going to the even number in the default rounding
  // mode: 641 gives 320 and 643 gives 322.
  hw = static_cast<float>(std::nearbyint(vp.dwWidth / 2.0));
  hh = static_cast<float>(std::nearbyint(vp.dwHeight / 2.0));
  MatrixMultiply(t, world, view);
  // The product is written over one of its own operands, so MatrixMultiply has to allow that;
  // Get_Transform depends on it too.
  MatrixMultiply(t, t, proj);
}
}  // namespace

D3DTLVERTEX CIMArk::ProjectVertices(const D3DLVERTEX& SrcLVERTEX) const {
  D3DMATRIX t;
  float hw = 0, hh = 0;
  DeviceTransform(t, hw, hh);
  float p[4];
  Row4(t, SrcLVERTEX.x, SrcLVERTEX.y, SrcLVERTEX.z, 1, p);
  D3DTLVERTEX v;
  // With half sizes 320 and 240, a divided x and y of 0.5 each land on 480 and 120, since y runs
  // downwards on screen.
  v.sx = (p[0] / p[3] + 1) * hw;
  v.sy = (1 - p[1] / p[3]) * hh;
  v.sz = p[2] / p[3];
  v.rhw = 1 / p[3];
  v.color = SrcLVERTEX.color;
  v.specular = SrcLVERTEX.specular;
  v.tu = SrcLVERTEX.tu;
  v.tv = SrcLVERTEX.tv;
  return v;
}

D3DLVERTEX CIMArk::UnProjectVertices(const D3DTLVERTEX& SrcTLVERTEX) const {
  D3DMATRIX t;
  float hw = 0, hh = 0;
  DeviceTransform(t, hw, hh);
  D3DMATRIX inv;
  MatrixInverse(inv, t);
  const float rhw = SrcTLVERTEX.rhw;
  float r[4];
  // Reverses ProjectVertices: the pixel mapping first, then the divide, as dividing by rhw
  // multiplies by w. The result needs no further division because its w comes out as 1.
  Row4(inv, (SrcTLVERTEX.sx / hw - 1) / rhw, (1 - SrcTLVERTEX.sy / hh) / rhw, SrcTLVERTEX.sz / rhw,
       1 / rhw, r);
  D3DLVERTEX v;
  v.x = r[0];
  v.y = r[1];
  v.z = r[2];
  v.color = SrcTLVERTEX.color;
  v.specular = SrcTLVERTEX.specular;
  v.tu = SrcTLVERTEX.tu;
  v.tv = SrcTLVERTEX.tv;
  return v;
}

// ---- Matrices and vectors ----

void CIMArk::InstantTransform(const D3DMATRIX& WorldMatrix) {
  // Takes effect on the device at once; ProjectVertexZero and ProjectVertices read this matrix
  // back from there.
  if (auto* d = scene::Device()) d->SetTransform(kD3DTransformWorld, WorldMatrix);
}

void CIMArk::MatrixInverse(D3DMATRIX& dstMatrix, const D3DMATRIX& srcMatrix) {
  const D3DMATRIX& s = srcMatrix;
  // The elimination below never swaps rows, so a zero on the diagonal is refused even where an
  // inverse exists, as for a quarter turn whose _11 is exactly 0. On any refusal dstMatrix keeps
  // its former contents.
  if (!(s._11 != 0 && s._22 != 0 && s._33 != 0 && s._44 != 0)) return;  // NaN fails too
  float A[4][4], B[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  // Works on the transpose, split in place into a lower factor that includes the diagonal and an
  // upper one with an implied diagonal of 1.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) A[r][c] = s.at(c, r);
  for (int i = 0; i < 4; ++i) {
    // A pivot that became 0 (or not finite) has no inverse this way.
    if (!(A[i][i] != 0) || !std::isfinite(A[i][i])) return;
    for (int j = i + 1; j < 4; ++j) {
      A[i][j] = A[i][j] / A[i][i];
      for (int k = i + 1; k < 4; ++k) A[k][j] = A[k][j] - A[k][i] * A[i][j];
    }
  }
  // Each row starts as a unit vector and is solved in two passes, forward through the upper factor
  // without dividing, then backward through the lower one. It ends up as one column of the
  // inverse, hence the swapped indices when stored.
  for (auto& row : B) {
    for (int i = 0; i < 4; ++i)
      for (int k = i + 1; k < 4; ++k) row[k] = row[k] - row[i] * A[i][k];
    for (int i = 3; i >= 0; --i) {
      for (int k = i + 1; k < 4; ++k) row[i] = row[i] - A[k][i] * row[k];
      row[i] = row[i] / A[i][i];
    }
  }
  D3DMATRIX out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      if (!std::isfinite(B[r][c])) return;
      out.at(c, r) = B[r][c];
    }
  // Written last and in one go, so dstMatrix may be the same object as srcMatrix.
  dstMatrix = out;
}

D3DMATRIX CIMArk::Get_Transform(float PosX, float PosY, float PosZ, float RotateX, float RotateY,
                                float RotateZ, float ScaleX, float ScaleY, float ScaleZ) {
  D3DMATRIX m;
  m._11 = ScaleX;
  m._22 = ScaleY;
  m._33 = ScaleZ;
  m._44 = 1;
  D3DMATRIX r;
  // The order is fixed: scale, then the turns about X, Y and Z. An angle of 0 skips its
  // multiplication.
  if (RotateX != 0) RotateXMatrix(r, RotateX), MatrixMultiply(m, m, r);
  if (RotateY != 0) RotateYMatrix(r, RotateY), MatrixMultiply(m, m, r);
  if (RotateZ != 0) RotateZMatrix(r, RotateZ), MatrixMultiply(m, m, r);
  // Set after the turns, so the position is neither scaled nor rotated: with ScaleX 2, PosX 5 and
  // no rotation, x = 1 becomes 7.
  m._41 = PosX;
  m._42 = PosY;
  m._43 = PosZ;
  return m;
}

namespace {
// Gives a vector of length 1. Both angles at 0 point along +z, a growing HAngle turns towards +x,
// and a positive VAngle tilts down. VAngle is held within a quarter turn either way, so the
// direction cannot tip over backwards.
D3DVECTOR Direction(float HAngle, float VAngle) {
  const float h = ApiMath::Math_Remainder(HAngle, 6.283184f);
  float v = VAngle;
  ApiMath::Math_Bound(v, -1.570796f, 1.570796f);
  return {std::sin(h) * std::cos(v), -std::sin(v), std::cos(h) * std::cos(v)};
}
}  // namespace

// The target lies one unit ahead of vFrom; Get_vFrom steps one unit back from the target with the
// same angles.
D3DVECTOR CIMArk::Get_vTo(const D3DVECTOR& vFrom, float HAngle, float VAngle) {
  const D3DVECTOR d = Direction(HAngle, VAngle);
  return {vFrom.x + d.x, vFrom.y + d.y, vFrom.z + d.z};
}

D3DVECTOR CIMArk::Get_vFrom(const D3DVECTOR& vTo, float HAngle, float VAngle) {
  const D3DVECTOR d = Direction(HAngle, VAngle);
  return {vTo.x - d.x, vTo.y - d.y, vTo.z - d.z};
}

D3DVECTOR CIMArk::Get_nv(float x, float y, float z) {
  D3DVECTOR v{x, y, z};
  VectorNormalize(v);
  return v;
}

// Applies the translation but does not divide by w, so it suits world-style matrices and not
// projections.
void CIMArk::VectorTransform(const D3DMATRIX& Matrix, float x, float y, float z,
                             D3DVECTOR& ResultVector) {
  float r[4];
  Row4(Matrix, x, y, z, 1, r);
  ResultVector = {r[0], r[1], r[2]};
}

// Passing w = 0 leaves the translation out, as directions need. The result is not normalized: a
// matrix that scales by 2 doubles its length.
void CIMArk::VectorTransformN(const D3DMATRIX& Matrix, float x, float y, float z,
                              D3DVECTOR& ResultVector) {
  float r[4];
  Row4(Matrix, x, y, z, 0, r);
  ResultVector = {r[0], r[1], r[2]};
}

}  // namespace tw
