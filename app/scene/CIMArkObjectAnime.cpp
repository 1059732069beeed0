// Animation frames and screen sprites of a scene object.
#include <string>

#include "scene/CIMArkObject.h"
#include "scene/CIMArkPrimitive.h"
#include "scene/SceneShared.h"
#include "util/text_helpers.h"

namespace tw {

void CIMArkObject::CreateAnime(std::u16string_view Script) {
  CIMArk* ark = scene::IMArk();
  // Without a scene the previous frame table stays in use.
  if (ark == nullptr) return;
  AnimeFrames& a = anime_;
  ark->Primitive().BillBoardOffset(Script, offsetCount_, a.Width, a.Height, a.CenterX, a.CenterY,
                                   a.u, a.v, a.Index);
}

// Each array is checked by itself, so no equal lengths are assumed. Texture coordinates take two
// entries per frame: frame 3 reads u and v at 6 and 7 and needs at least 8 of each.
bool CIMArkObject::AnimeFrame(int32_t k) const {
  if (k < 0 || k >= kMaxAnimeFrames) return false;
  const auto f = static_cast<size_t>(k);
  const AnimeFrames& a = anime_;
  return f < a.Width.size() && f < a.Height.size() && f < a.CenterX.size() &&
         f < a.CenterY.size() && f < a.Index.size() && 2 * f + 1 < a.u.size() &&
         2 * f + 1 < a.v.size();
}

void CIMArkObject::SetAnimeBillBoard(int32_t AnimeIndex, int32_t color, float Zoom,
                                     bool CreateAlphaChannel) {
  if (!AnimeFrame(AnimeIndex)) return;
  const auto k = static_cast<size_t>(AnimeIndex);
  const AnimeFrames& a = anime_;
  // Entry 2k holds the first texture corner and 2k + 1 the second. The geometry is replaced on
  // every frame change, which also resets scale and centre.
  CreateBillBoard(a.Width[k], a.Height[k], a.CenterX[k], a.CenterY[k], color, a.u[2 * k],
                  a.v[2 * k], a.u[2 * k + 1], a.v[2 * k + 1], Zoom);
  // The frame's Index, written as a decimal number, serves as the texture name.
  SetTextureFile(DecimalText(a.Index[k]), CreateAlphaChannel);
}

void CIMArkObject::SetAnimeSprite(int32_t AnimeIndex, float x, float y, int32_t color, float Angle,
                                  float Zoom, bool CreateAlphaChannel) {
  if (!AnimeFrame(AnimeIndex)) return;
  const auto k = static_cast<size_t>(AnimeIndex);
  const AnimeFrames& a = anime_;
  CreateSprite(x, y, a.Width[k], a.Height[k], a.CenterX[k], a.CenterY[k], color, a.u[2 * k],
               a.v[2 * k], a.u[2 * k + 1], a.v[2 * k + 1], Angle, Zoom);
  SetTextureFile(DecimalText(a.Index[k]), CreateAlphaChannel);
}

void CIMArkObject::CreateSprite(float x, float y, float w, float h, float cx, float cy,
                                int32_t color, float tu1, float tv1, float tu2, float tv2,
                                float Angle, float Zoom) {
  // Unlike a billboard, a sprite gets its vertices here and not at drawing time. Without a scene
  // tlvertex_ keeps its old contents, while the state still becomes 4.
  if (CIMArk* ark = scene::IMArk())
    ark->Primitive().GetD3DTLVERTEX_Sprite(tlvertex_, x, y, w, h, cx, cy, color, tu1, tv1, tu2, tv2,
                                           Angle, Zoom);
  objectState_ = 4;
  d3dpt_ = platform::kD3DPTTriangleStrip;
  ResetCreate();
}

}  // namespace tw
