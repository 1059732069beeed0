// Flood fill internals: a span walk over 4-connected regions of one
// colour, shared by the paint export and island recolouring.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "frame_p.h"

namespace tolvo {

// A stack or list of plain records that grows with realloc. Push fails
// (false) when memory runs out instead of throwing.
template <class T>
class PodStack {
 public:
  PodStack() = default;
  PodStack(const PodStack&) = delete;
  PodStack& operator=(const PodStack&) = delete;
  ~PodStack() { std::free(data_); }

  bool Push(const T& v) {
    if (size_ == cap_ && !Grow()) return false;
    data_[size_++] = v;
    return true;
  }
  bool Empty() const { return size_ == 0; }
  T Pop() { return data_[--size_]; }
  size_t Size() const { return size_; }
  const T& operator[](size_t i) const { return data_[i]; }
  void Clear() { size_ = 0; }

 private:
  bool Grow() {
    const size_t cap = cap_ ? cap_ * 2 : 256;
    T* p = static_cast<T*>(std::realloc(data_, cap * sizeof(T)));
    if (p == nullptr) return false;
    data_ = p;
    cap_ = cap;
    return true;
  }
  T* data_ = nullptr;
  size_t size_ = 0, cap_ = 0;
};

// A horizontal run of pixels x0..x1 (inclusive) on row y.
struct Span {
  int32_t y, x0, x1;
};

// Rows of one kind of element: 32-bit pixels or the bytes of a mask.
template <class Px>
struct Plane {
  Px* base;
  int32_t width, height;
  intptr_t stride;  // elements per row
  Px* Row(int32_t y) const { return base + static_cast<intptr_t>(y) * stride; }
};

// First column at or after x (up to end) whose element differs from v.
int32_t RunEnd(const uint32_t* row, int32_t x, int32_t end, uint32_t v);
int32_t RunEnd(const uint8_t* row, int32_t x, int32_t end, uint8_t v);

}  // namespace tolvo
