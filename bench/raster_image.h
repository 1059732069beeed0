// A BBI block over aligned memory for the benchmarks, with OpenCV and
// pixman views of the same pixels.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <random>

class BenchImage {
 public:
  // w x h pixels of random bytes, rows without extra bytes.
  BenchImage(int32_t w, int32_t h, uint32_t seed) : w_(w), h_(h) {
    const size_t bytes = 64 + static_cast<size_t>(w) * h * 4;
    block_ = static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
    const int16_t head[8] = {4, 64, static_cast<int16_t>(w), static_cast<int16_t>(h),
                             static_cast<int16_t>(w * 4), 32, 0, 0};
    std::memcpy(block_, head, sizeof head);
    std::mt19937 rng(seed);
    uint32_t* p = pixels();
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) p[i] = static_cast<uint32_t>(rng());
    pix_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, p, w * 4);
  }
  ~BenchImage() {
    pixman_image_unref(pix_);
    std::free(block_);
  }
  BenchImage(const BenchImage&) = delete;
  BenchImage& operator=(const BenchImage&) = delete;

  int32_t w() const { return w_; }
  int32_t h() const { return h_; }
  void* block() { return block_; }
  uint32_t* pixels() { return reinterpret_cast<uint32_t*>(block_ + 64); }
  cv::Mat mat() { return cv::Mat(h_, w_, CV_8UC4, pixels()); }
  pixman_image_t* pix() { return pix_; }

 private:
  int32_t w_, h_;
  uint8_t* block_;
  pixman_image_t* pix_;
};
