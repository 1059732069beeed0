// A transform stack and render queue: a host places its items with a
// 20-level stack of world matrices, queues each one (opaque or blended)
// with the matrix in force, then DoRender sorts the queue by view depth and
// raises Rendering for each item after setting the device's world
// transform to its matrix: opaque items nearest first, blended ones
// farthest first. Slots 0-19 are the stack, slots from 20 the queue.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/d3d_types.h"

namespace tw {

class CIMArkTransform {
 public:
  static constexpr int32_t kStackLevels = 20;

  // Raised once per queued item with a copy of its back index.
  std::function<void(int32_t& BackIndex)> Rendering;

  CIMArkTransform();

  void Clear();
  // Walks a copy of the sorted queue taken before the first event, so a
  // handler may queue, clear or transform.
  void DoRender();
  // Nothing is queued when the queue cannot grow.
  void Add(int32_t BackIndex, bool AlphaMode);
  void Push();
  void Pop();
  void Transform(float PosX, float PosY, float PosZ, float RotateX, float RotateY, float RotateZ,
                 float ScaleX, float ScaleY, float ScaleZ);
  void TransformMultiply(const platform::D3DMATRIX& Matrix);
  void TransformPos(float PosX, float PosY, float PosZ);
  void TransformRotate(float RotateX, float RotateY, float RotateZ);
  void TransformScale(float ScaleX, float ScaleY, float ScaleZ);
  void Setting();

  // State reads.
  int32_t StackLevel() const { return stackLevel_; }
  int32_t CurrentSlot() const { return currentSlot_; }
  int32_t NextSlot() const { return nextSlot_; }
  int32_t QueueCapacity() const { return capacity_; }
  int32_t OpaqueCount() const { return opaqueCount_; }
  int32_t AlphaCount() const { return alphaCount_; }
  // The matrix of a slot (the identity outside the arrays).
  platform::D3DMATRIX Matrix(int32_t slot) const;
  float ItemDepth(int32_t slot) const;
  int32_t ItemBackIndex(int32_t slot) const;

 private:
  void ComputeDepths();
  void SortByDepth(std::vector<int32_t>& list, int32_t n);
  bool GrowQueue(int32_t slot);
  platform::D3DMATRIX& Current() { return matrices_[static_cast<size_t>(currentSlot_)]; }

  std::vector<platform::D3DMATRIX> matrices_;
  std::vector<float> depth_;
  std::vector<int32_t> backIndex_;
  std::vector<int32_t> opaque_, alpha_;
  int32_t opaqueCount_ = 0;
  int32_t alphaCount_ = 0;
  int32_t stackLevel_ = 0;
  int32_t currentSlot_ = 0;
  int32_t nextSlot_ = kStackLevels;
  int32_t capacity_ = 50;
};

}  // namespace tw
