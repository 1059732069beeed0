/*
 * Keeps the stack's matrices and those of the queued items in one array, where the current slot
 * decides which matrix the transform calls change. After Push or Pop that is the top of the stack;
 * after Add it is the item just queued, so further transforms move that item alone. The opaque and
 * blended lists hold slot numbers, so sorting never moves a matrix. DoRender leaves the queue in
 * place, and Clear must be called to start a new one.
 */
#include "scene/CIMArkTransform.h"

#include <new>
#include <utility>

#include "platform/d3d_math.h"
#include "scene/SceneShared.h"

namespace tw {

using namespace platform;

namespace {
// Largest queue capacity: the arrays then hold 2^30 entries.
constexpr int32_t kMaxCapacity = (1 << 30) - 1;
}  // namespace

// Asking for the slot equal to the capacity forces a first growth, from 50 to 101. This has to
// precede Clear, which writes to matrix 0.
CIMArkTransform::CIMArkTransform() {
  GrowQueue(capacity_);
  Clear();
}

// Only the counters and the bottom matrix are reset; the arrays keep their size for reuse.
void CIMArkTransform::Clear() {
  IdentityMatrix(matrices_[0]);
  stackLevel_ = 0;
  currentSlot_ = 0;
  nextSlot_ = kStackLevels;
  opaqueCount_ = 0;
  alphaCount_ = 0;
}

// Makes sure the slot exists, growing 50, 101, 203 and so on, with one array entry more than the
// capacity. The capacity is raised only after every resize has succeeded, so a failed allocation
// leaves the old range usable.
bool CIMArkTransform::GrowQueue(int32_t slot) {
  if (slot < capacity_) return true;
  if (capacity_ > (kMaxCapacity - 1) / 2) return false;
  const int32_t grown = 2 * capacity_ + 1;
  try {
    const size_t n = static_cast<size_t>(grown) + 1;
    matrices_.resize(n);
    depth_.resize(n);
    backIndex_.resize(n);
    opaque_.resize(n);
    alpha_.resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  capacity_ = grown;
  return true;
}

// At level 19 nothing is copied and the level stays. In either case transforms go to the stack
// again, no longer to the last queued item.
void CIMArkTransform::Push() {
  if (stackLevel_ < kStackLevels - 1) {
    matrices_[static_cast<size_t>(stackLevel_) + 1] = matrices_[static_cast<size_t>(stackLevel_)];
    ++stackLevel_;
  }
  currentSlot_ = stackLevel_;
}

void CIMArkTransform::Pop() {
  if (stackLevel_ > 0) --stackLevel_;
  currentSlot_ = stackLevel_;
}

void CIMArkTransform::Add(int32_t BackIndex, bool AlphaMode) {
  if (!GrowQueue(nextSlot_)) return;
  const size_t s = static_cast<size_t>(nextSlot_);
  // Copied from the stack top, not from the current slot, so transforms applied to the previous
  // item are not inherited.
  matrices_[s] = matrices_[static_cast<size_t>(stackLevel_)];
  backIndex_[s] = BackIndex;
  if (AlphaMode)
    alpha_[static_cast<size_t>(alphaCount_++)] = nextSlot_;
  else
    opaque_[static_cast<size_t>(opaqueCount_++)] = nextSlot_;
  currentSlot_ = nextSlot_;
  ++nextSlot_;
}

void CIMArkTransform::TransformMultiply(const D3DMATRIX& Matrix) {
  D3DMATRIX& c = Current();
  MatrixMultiply(c, c, Matrix);
}

void CIMArkTransform::TransformPos(float PosX, float PosY, float PosZ) {
  D3DMATRIX m;
  IdentityMatrix(m);
  m._41 = PosX;
  m._42 = PosY;
  m._43 = PosZ;
  TransformMultiply(m);
}

void CIMArkTransform::TransformRotate(float RotateX, float RotateY, float RotateZ) {
  D3DMATRIX m;
  if (RotateX != 0) RotateXMatrix(m, RotateX), TransformMultiply(m);
  if (RotateY != 0) RotateYMatrix(m, RotateY), TransformMultiply(m);
  if (RotateZ != 0) RotateZMatrix(m, RotateZ), TransformMultiply(m);
}

void CIMArkTransform::TransformScale(float ScaleX, float ScaleY, float ScaleZ) {
  D3DMATRIX m;
  m._11 = ScaleX;
  m._22 = ScaleY;
  m._33 = ScaleZ;
  m._44 = 1;
  TransformMultiply(m);
}

// Applies position, rotation and scale in this order to the current matrix. Parts with neutral
// values, 0 or a scale of 1, are skipped as they would change nothing.
void CIMArkTransform::Transform(float PosX, float PosY, float PosZ, float RotateX, float RotateY,
                                float RotateZ, float ScaleX, float ScaleY, float ScaleZ) {
  if (PosX != 0 || PosY != 0 || PosZ != 0) TransformPos(PosX, PosY, PosZ);
  if (RotateX != 0 || RotateY != 0 || RotateZ != 0) TransformRotate(RotateX, RotateY, RotateZ);
  if (ScaleX != 1 || ScaleY != 1 || ScaleZ != 1) TransformScale(ScaleX, ScaleY, ScaleZ);
}

void CIMArkTransform::Setting() {
  if (auto* d = scene::Device()) d->SetTransform(kD3DTransformWorld, Current());
}

// Depth is the z of the item's origin in view space: its translation row times the third column of
// the view matrix. An item at z 5 with _33 of 1 and _43 of 10 gets 15. Without a device the view
// is the identity.
void CIMArkTransform::ComputeDepths() {
  D3DMATRIX view;
  IdentityMatrix(view);
  if (auto* d = scene::Device()) d->GetTransform(kD3DTransformView, view);
  auto depth = [&](int32_t s) {
    const D3DMATRIX& m = matrices_[static_cast<size_t>(s)];
    depth_[static_cast<size_t>(s)] =
        m._41 * view._13 + m._42 * view._23 + m._43 * view._33 + m._44 * view._43;
  };
  for (int32_t k = 0; k < opaqueCount_; ++k) depth(opaque_[static_cast<size_t>(k)]);
  for (int32_t k = 0; k < alphaCount_; ++k) depth(alpha_[static_cast<size_t>(k)]);
}

// Shell sort to descending depth with gaps from the series 1, 4, 13; ten entries use 4, then 1.
// Items of equal depth may change their order. ComputeDepths must have run first.
void CIMArkTransform::SortByDepth(std::vector<int32_t>& list, int32_t n) {
  if (n < 2) return;
  int32_t gap = 1;
  while (3 * gap + 1 <= n - 1) gap = 3 * gap + 1;
  for (; gap >= 1; gap /= 3) {
    for (int32_t i = gap; i < n; ++i) {
      const int32_t entry = list[static_cast<size_t>(i)];
      const float d = depth_[static_cast<size_t>(entry)];
      int32_t j = i;
      while (j >= gap && depth_[static_cast<size_t>(list[static_cast<size_t>(j - gap)])] < d) {
        list[static_cast<size_t>(j)] = list[static_cast<size_t>(j - gap)];
        j -= gap;
      }
      list[static_cast<size_t>(j)] = entry;
    }
  }
}

void CIMArkTransform::DoRender() {
  ComputeDepths();
  // The items in drawing order, copied before any handler runs.
  std::vector<std::pair<D3DMATRIX, int32_t>> order;
  order.reserve(static_cast<size_t>(opaqueCount_) + static_cast<size_t>(alphaCount_));
  auto take = [&](int32_t s) {
    order.emplace_back(matrices_[static_cast<size_t>(s)], backIndex_[static_cast<size_t>(s)]);
  };
  if (opaqueCount_ > 0) {
    SortByDepth(opaque_, opaqueCount_);
    // The sort puts the farthest first, so opaque items are read backwards to draw the nearest
    // first.
    for (int32_t k = opaqueCount_ - 1; k >= 0; --k) take(opaque_[static_cast<size_t>(k)]);
  }
  if (alphaCount_ > 0) {
    SortByDepth(alpha_, alphaCount_);
    for (int32_t k = 0; k < alphaCount_; ++k) take(alpha_[static_cast<size_t>(k)]);
  }
  // The handler is copied as well, so replacing Rendering during an event takes effect at the next
  // DoRender.
  const auto handler = Rendering;
  for (const auto& [matrix, index] : order) {
    if (auto* d = scene::Device()) d->SetTransform(kD3DTransformWorld, matrix);
    int32_t copy = index;
    if (handler) handler(copy);
  }
}

D3DMATRIX CIMArkTransform::Matrix(int32_t slot) const {
  if (slot >= 0 && static_cast<size_t>(slot) < matrices_.size())
    return matrices_[static_cast<size_t>(slot)];
  D3DMATRIX m;
  IdentityMatrix(m);
  return m;
}

float CIMArkTransform::ItemDepth(int32_t slot) const {
  return slot >= 0 && static_cast<size_t>(slot) < depth_.size() ? depth_[static_cast<size_t>(slot)]
                                                                : 0;
}

int32_t CIMArkTransform::ItemBackIndex(int32_t slot) const {
  return slot >= 0 && static_cast<size_t>(slot) < backIndex_.size()
             ? backIndex_[static_cast<size_t>(slot)]
             : 0;
}

}  // namespace tw
