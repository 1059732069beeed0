// Test images for the surface exports: exact-size pixel memory whose row
// gaps and surrounding bytes are canaries, so a write outside the pixels
// that a call may touch shows up.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "support/block_fixture.h"

namespace tolvo::test {

inline constexpr uint8_t kCanary = 0xA5;
inline constexpr size_t kGuard = 32;

// `height` rows of `width` pixels of `bpp` bytes, `pitch` bytes apart
// (pitch >= width x bpp). The memory is exactly (height - 1) x pitch +
// width x bpp bytes, with kGuard canary bytes before and after.
class Image {
 public:
  Image(int32_t width, int32_t height, int32_t bpp, int32_t pitch = 0)
      : w_(width), h_(height), bpp_(bpp), pitch_(pitch > 0 ? pitch : width * bpp) {
    const size_t body = h_ > 0 && w_ > 0 ? static_cast<size_t>(h_ - 1) * pitch_ + static_cast<size_t>(w_) * bpp_ : 0;
    bytes_.assign(body + 2 * kGuard, kCanary);
  }

  int32_t width() const { return w_; }
  int32_t height() const { return h_; }
  int32_t pitch() const { return pitch_; }
  uint8_t* data() { return bytes_.data() + kGuard; }
  const uint8_t* data() const { return bytes_.data() + kGuard; }
  uint8_t* Row(int32_t y) { return data() + static_cast<size_t>(y) * pitch_; }

  uint32_t Get(int32_t x, int32_t y) const {
    const uint8_t* p = data() + static_cast<size_t>(y) * pitch_ + static_cast<size_t>(x) * bpp_;
    uint32_t v = 0;
    std::memcpy(&v, p, static_cast<size_t>(bpp_));
    return v;
  }
  void Set(int32_t x, int32_t y, uint32_t v) {
    std::memcpy(data() + static_cast<size_t>(y) * pitch_ + static_cast<size_t>(x) * bpp_, &v,
                static_cast<size_t>(bpp_));
  }

  // Random pixels: 32-bit ones biased toward 0x00 and 0xFF bytes, 16-bit
  // ones uniform.
  void FillRandom(std::mt19937& rng) {
    for (int32_t y = 0; y < h_; ++y) {
      for (int32_t x = 0; x < w_; ++x) {
        Set(x, y, bpp_ == 4 ? tw::test::BiasedPixel(rng) : static_cast<uint32_t>(rng()));
      }
    }
  }

  // True when every byte outside the pixels is still a canary.
  ::testing::AssertionResult CanariesIntact() const {
    const size_t row = static_cast<size_t>(w_) * bpp_;
    for (size_t i = 0; i < bytes_.size(); ++i) {
      bool pixel = false;
      if (i >= kGuard && i < bytes_.size() - kGuard) {
        const size_t off = i - kGuard;
        pixel = off % static_cast<size_t>(pitch_) < row;
      }
      if (!pixel && bytes_[i] != kCanary) {
        return ::testing::AssertionFailure()
               << "canary at byte " << static_cast<long long>(i) - static_cast<long long>(kGuard)
               << " of a " << w_ << " x " << h_ << " image is " << int{bytes_[i]};
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Whole memory, guards included; pixel memory starts at kGuard.
  const std::vector<uint8_t>& raw() const { return bytes_; }

  bool operator==(const Image&) const = default;

 private:
  int32_t w_, h_, bpp_, pitch_;
  std::vector<uint8_t> bytes_;
};

inline uint32_t ByteOf(uint32_t v, int k) { return (v >> (8 * k)) & 0xFFu; }

// Widths that cover the single, pair and group splits of a row.
inline constexpr int32_t kSplitWidths[] = {1, 2, 3, 5, 7};

}  // namespace tolvo::test
