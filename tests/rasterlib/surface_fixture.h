// Surfaces for the surface blitter tests: pixels of 2 or 4 bytes with a
// pitch that may exceed the row, guard bytes before, between and after the
// rows, and the records the blitters read.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "support/block_fixture.h"
#include "surface_p.h"

namespace tw::test {

class TestSurface {
 public:
  static constexpr uint8_t kGuard = 0xA7;
  static constexpr size_t kGuardBytes = 32;

  TestSurface(int32_t width, int32_t height, int bytes, int32_t gap_px = 0)
      : width_(width), height_(height), bytes_(bytes), pitch_((width + gap_px) * bytes),
        data_(2 * kGuardBytes + static_cast<size_t>(pitch_) * height, kGuard) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) Set(x, y, 0);
  }

  uint8_t* first() { return data_.data() + kGuardBytes; }
  const uint8_t* first() const { return data_.data() + kGuardBytes; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t pitch() const { return pitch_; }
  int bytes() const { return bytes_; }

  bool Inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  uint32_t Get(int64_t x, int64_t y) const {
    const uint8_t* p = first() + y * pitch_ + x * bytes_;
    uint32_t v = 0;
    std::memcpy(&v, p, static_cast<size_t>(bytes_));
    return v;
  }
  void Set(int64_t x, int64_t y, uint32_t v) {
    uint8_t* p = first() + y * pitch_ + x * bytes_;
    std::memcpy(p, &v, static_cast<size_t>(bytes_));
  }

  template <class Gen>
  void Randomize(Gen& gen) {
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x) {
        Set(x, y, bytes_ == 4 ? BiasedPixel(gen) : static_cast<uint32_t>(gen()) & 0xFFFF);
      }
  }

  tolvo::SurfaceDesc Desc() const {
    tolvo::SurfaceDesc d{};
    d.Pitch = pitch_;
    d.Width = static_cast<uint32_t>(width_);
    d.Height = static_cast<uint32_t>(height_);
    d.BytesPerPixel = static_cast<uint32_t>(bytes_);
    return d;
  }

  // All bytes, guards included: equal buffers mean equal pixels and no
  // write outside them.
  const std::vector<uint8_t>& bytes_all() const { return data_; }

 private:
  int32_t width_, height_, bytes_, pitch_;
  std::vector<uint8_t> data_;
};

// Corners of a rectangle: from -3 to 3 past each side, sometimes equal.
template <class Gen>
int32_t RandomCorner(Gen& gen, int32_t size) {
  return static_cast<int32_t>(gen() % static_cast<uint32_t>(size + 7)) - 3;
}

}  // namespace tw::test
