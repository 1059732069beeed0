// A block from the program's pixel allocator with a cv::Mat header over
// it: a peer's output taken the way ours takes its pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>

#include "platform/pixel_memory.h"

class PixelBlockMat {
 public:
  PixelBlockMat(int32_t w, int32_t h)
      : w_(w), h_(h), bytes_(static_cast<size_t>(w) * h * 4),
        block_(tw::platform::AllocatePixelMemory(bytes_, 0)) {}
  ~PixelBlockMat() { tw::platform::FreePixelMemory(block_, bytes_, 0); }
  PixelBlockMat(const PixelBlockMat&) = delete;
  PixelBlockMat& operator=(const PixelBlockMat&) = delete;
  cv::Mat mat() { return cv::Mat(h_, w_, CV_8UC4, block_); }

 private:
  int32_t w_, h_;
  size_t bytes_;
  void* block_;
};
