// Sprite and billboard quads in back-buffer pixels, and the per-frame
// arrays of an offset script.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/spLibDraw.h"
#include "scene/CIMArk.h"
#include "scene/CIMArkPrimitive.h"
#include "scene/CIMDevice.h"

namespace tw {

namespace {

float BackBufferScale() {
  // Only the width counts: a back buffer 1280 wide gives 2, whatever its height.
  return static_cast<float>(spLibDraw::Globals().DGInfo.Width) / 640.0f;
}

// A card of w x h pixels around the projected origin P.
void BillBoardQuad(std::vector<D3DTLVERTEX>& v, const D3DTLVERTEX& P, float w, float h,
                   float CenterX, float CenterY, int32_t color, float tu1, float tv1, float tu2,
                   float tv2) {
  v.assign(4, D3DTLVERTEX{});
  // Snapping to whole pixels and then moving back by half a pixel lines texels up with Direct3D 9
  // style pixel centres. For P.sx = 100.7, w = 64 and CenterX = 0.5, ax is 99.5 and the card runs
  // from 67.5 to 131.5.
  const float ax = std::floor(P.sx) - 0.5f, ay = std::floor(P.sy) - 0.5f;
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t c = 0; c < 2; ++c)
      CIMDevice::TLVertex((static_cast<float>(c) - CenterX) * w + ax,
                          (static_cast<float>(r) - CenterY) * h + ay, P.sz, P.rhw, color,
                          c == 0 ? tu1 : tu2, r == 0 ? tv1 : tv2,
                          v[static_cast<size_t>(c + 2 * r)]);
}

D3DTLVERTEX ProjectedOrigin() {
  // With no scene object a default vertex is returned, so the billboard methods still fill four
  // vertices.
  if (CIMArk* ark = scene::IMArk()) return ark->ProjectVertexZero();
  return {};
}

template <typename T, size_t N>
void CopySlots(const std::array<T, N>& from, std::vector<T>& to) {
  // The vector is resized to the full length of the array, and its old contents are dropped,
  // however many slots the script filled.
  to.assign(from.begin(), from.end());
}

}  // namespace

void CIMArkPrimitive::GetD3DTLVERTEX_Sprite(std::vector<D3DTLVERTEX>& v, float x, float y,
                                            float Width, float Height, float CenterX,
                                            float CenterY, int32_t color, float tu1, float tv1,
                                            float tu2, float tv2, float Angle, float Zoom) {
  v.assign(4, D3DTLVERTEX{});
  const std::array<int32_t, 4> colours{color, color, color, color};
  const float scale = spLibDraw::GetDrawScale();
  if (scale != 1) {
    x *= scale;
    y *= scale;
    Width *= scale;
    Height *= scale;
  }
  // The half-pixel shift comes after the scaling so that it stays half a pixel at any draw scale:
  // x = 10 at scale 2 becomes 19.5. Shifting first would give 19.
  CIMDevice::GetD3DTLVERTEX_Box(v, x - 0.5f, y - 0.5f, Width, Height, CenterX, CenterY, tu1, tv1,
                                tu2, tv2, Angle, Zoom, colours);
}

void CIMArkPrimitive::GetD3DTLVERTEX_BillBoard(std::vector<D3DTLVERTEX>& v, float Width,
                                               float Height, float CenterX, float CenterY,
                                               int32_t color, float tu1, float tv1, float tu2,
                                               float tv2, float Zoom) {
  const D3DTLVERTEX P = ProjectedOrigin();
  const float s = BackBufferScale();
  const float scale = spLibDraw::GetDrawScale();
  // Depth plays no part in the size. A width of 64 at zoom 1 and draw scale 1 covers 128 pixels on
  // a back buffer 1280 wide.
  BillBoardQuad(v, P, Width * Zoom * scale * s, Height * Zoom * scale * s, CenterX, CenterY, color,
                tu1, tv1, tu2, tv2);
}

void CIMArkPrimitive::GetD3DTLVERTEX_BillBoardPerspective(std::vector<D3DTLVERTEX>& v, float Width,
                                                          float Height, float CenterX,
                                                          float CenterY, int32_t color, float tu1,
                                                          float tv1, float tu2, float tv2,
                                                          float Zoom) {
  const D3DTLVERTEX P = ProjectedOrigin();
  // rhw is the reciprocal of the projected w, so the card halves in size when w doubles. The
  // factor is 1 at w = 17.6776 on a buffer 640 wide. The draw scale is not applied here, unlike in
  // GetD3DTLVERTEX_BillBoard.
  const float s = P.rhw * 17.6776f * BackBufferScale();
  BillBoardQuad(v, P, Width * Zoom * s, Height * Zoom * s, CenterX, CenterY, color, tu1, tv1, tu2,
                tv2);
}

void CIMArkPrimitive::BillBoardOffset(std::u16string_view Script, int32_t& OffsetCount,
                                      std::vector<float>& Width, std::vector<float>& Height,
                                      std::vector<float>& CenterX, std::vector<float>& CenterY,
                                      std::vector<float>& u, std::vector<float>& v,
                                      std::vector<int32_t>& Index) {
  (void)OffsetCount;  // the caller keeps its own frame bound
  // Parsing has to come first, as the copies below read their values from lists_. The caller
  // receives its own vectors, so later changes to lists_ do not reach them.
  ParseOffsetScript(Script);
  const ScriptLists& L = lists_;
  CopySlots(L.w.value, Width);
  CopySlots(L.h.value, Height);
  CopySlots(L.x.value, CenterX);
  CopySlots(L.y.value, CenterY);
  CopySlots(L.offsetU.value, u);
  CopySlots(L.offsetV.value, v);
  CopySlots(L.i.value, Index);
}

}  // namespace tw
