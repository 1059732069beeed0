// Drawing passes and shadow colouring of a scene object.
#include <cmath>

#include "platform/d3d_math.h"
#include "scene/CIMArkObject.h"
#include "scene/CIMArkTransform.h"
#include "scene/CIMDevice.h"
#include "scene/SceneShared.h"
#include "util/numbers.h"

namespace tw {

using namespace platform;

namespace {
// Only the low three bits decide: a word of 8 is not blended, 9 is.
bool Blended(int32_t word) { return (word & 7) != 0; }
}  // namespace

D3DMATRIX CIMArkObject::ShadowFlattening() {
  // Height shrinks to 0.005 of itself, so 2 becomes 0.01, while x and z widen by half. The small
  // lift keeps the flat shape just off the plane y = 0.
  return CIMArk::Get_Transform(0, 0.0001f, 0, 0, 0, 0, 1.5f, 0.005f, 1.5f);
}

void CIMArkObject::RenderSetting(int32_t BackIndex, CIMArkTransform& tf,
                                 int32_t VisibleOption) const {
  int32_t word = renderMode_;
  if (VisibleOption != 0) {
    // Returning before tf.Add means that nothing is queued for this pass. A negative mode word
    // below switches its pass off in the same way.
    if (!bothKinds_) return;
    // The shadow bit is tested first, so an option of 3 uses the shadow word.
    if ((VisibleOption & 2) != 0) {
      word = shadowRenderMode_;
      if (word < 0) return;
    } else if ((VisibleOption & 1) != 0) {
      word = lightedRenderMode_;
      if (word < 0) return;
    } else {
      word = 0;
    }
  }
  tf.Add(BackIndex, Blended(word));
  tf.TransformMultiply(worldMatrix_);
  if (bothKinds_ && (VisibleOption & 2) != 0) tf.TransformMultiply(ShadowFlattening());
}

void CIMArkObject::RenderInstantSetting() const {
  if (CIMArk* ark = scene::IMArk()) ark->InstantTransform(worldMatrix_);
}

void CIMArkObject::SetShadowScale(int32_t ShadowColor, int32_t ShadowAlpha) {
  if (!bothKinds_ && objectState_ != 2) return;
  // Alpha falls evenly from ShadowAlpha at the middle to 0 at distance R. Scales 3 and 4 give R =
  // 5 / 5 = 1; with ShadowAlpha 200, a vertex at distance 0.25 gets 0.75 * 200 = 150. ShadowAlpha
  // has to lie within 0 to 255 to fit the top byte.
  const float R = std::sqrt(scaleX_ * scaleX_ + scaleZ_ * scaleZ_) / 5;
  // A radius of 0 (both scales 0) leaves the colours as they are.
  if (!(R > 0) || !std::isfinite(R)) return;
  const uint32_t rgb = static_cast<uint32_t>(ShadowColor) & 0xFFFFFFu;
  for (D3DLVERTEX& v : lvertex_) {
    const float c = std::sqrt(v.x * v.x + v.z * v.z) / R;
    uint32_t alpha = 0;
    if (c < 1)
      alpha = static_cast<uint32_t>(NearestInt((1 - c) * static_cast<float>(ShadowAlpha))) << 24;
    v.color = rgb | alpha;
  }
}

}  // namespace tw
