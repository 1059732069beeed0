// Drawing primitives against OpenCV's drawing on the same 1024 x 1024
// image: a batch of lines, thick lines, rectangle fills and triangles.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "tolvo.h"

namespace {

// Coordinates in Points are drawn from 0 to kSize - 1, so changing this size moves the end points
// for both sides together.
constexpr int32_t kSize = 1024;

// Owns one block holding a 24-byte header of twelve int16 values, followed by n rows of n
// four-byte pixels. Copying is deleted because the destructor frees the block.
class Image {
 public:
  explicit Image(int32_t n) : n_(n) {
    const size_t bytes = 24 + static_cast<size_t>(n) * n * 4;
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding: for n =
    // 1024 the 4194328 bytes become 4194368, or 65537 * 64.
    block_ = static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
    // The row length n * 4 is stored as int16, so n may not exceed 8191.
    const int16_t head[12] = {4, 24, static_cast<int16_t>(n), static_cast<int16_t>(n),
                              static_cast<int16_t>(n * 4), 32, 0, 0, 0, 12851, 26978, 29556};
    std::memcpy(block_, head, sizeof head);
    std::memset(block_ + 24, 0, static_cast<size_t>(n) * n * 4);
  }
  ~Image() { std::free(block_); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  void* block() { return block_; }
  // The Mat is only a view: it copies no pixels and must not outlive the image.
  cv::Mat mat() { return cv::Mat(n_, n_, CV_8UC4, block_ + 24); }

 private:
  int32_t n_;
  uint8_t* block_;
};

// Built on first use and then shared by both sides, so each benchmark draws over what the earlier
// ones left.
Image& Shared() {
  static Image im(kSize);
  return im;
}

// The same random end points for both sides, all inside the image.
struct Points {
  std::vector<int32_t> v;
  explicit Points(size_t n) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> d(0, kSize - 1);
    v.resize(n);
    for (auto& x : v) x = d(rng);
  }
};
const Points& Ends() {
  static Points p(4096);
  return p;
}

template <class F>
void Register(const char* op, const char* who, F body) {
  const std::string name = std::string(op) + "/" + std::to_string(kSize) + "/" + who;
  // The body is captured by copy because it runs long after Register has returned.
  benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) {
    cv::setNumThreads(1);
    Image& im = Shared();
    for (auto _ : state) {
      body(im);
      benchmark::ClobberMemory();
    }
  })->Unit(benchmark::kMicrosecond);
}

// Same colour in both forms: the bytes 10, 20, 30, 255 read as a little-endian word give
// 0xFF1E140A.
const cv::Scalar kColor(10, 20, 30, 255);
constexpr uint32_t kPacked = 0xFF1E140Au;

void RegisterAll() {
  // 1024 random lines.
  Register("BBIDrawLine", "ours", [](Image& im) {
    const auto& p = Ends().v;
    // Four values make a line, so the 4096 values give 1024 calls.
    for (size_t i = 0; i + 4 <= p.size(); i += 4) BBIDrawLine(im.block(), p[i], p[i + 1], p[i + 2], p[i + 3], 0, kPacked);
  });
  Register("BBIDrawLine", "peer:cv_line", [](Image& im) {
    cv::Mat m = im.mat();
    const auto& p = Ends().v;
    for (size_t i = 0; i + 4 <= p.size(); i += 4) {
      cv::line(m, {p[i], p[i + 1]}, {p[i + 2], p[i + 3]}, kColor, 1, cv::LINE_8);
    }
  });
  // 64 lines thickened by 3 pixels.
  Register("BBILineThick", "ours", [](Image& im) {
    const auto& p = Ends().v;
    for (size_t i = 0; i + 4 <= 256; i += 4) BBILineThick(im.block(), p[i], p[i + 1], p[i + 2], p[i + 3], 0, kPacked, 3);
  });
  Register("BBILineThick", "peer:cv_line_thick7", [](Image& im) {
    cv::Mat m = im.mat();
    const auto& p = Ends().v;
    for (size_t i = 0; i + 4 <= 256; i += 4) {
      // Width 7 is the centre pixel plus 3 on either side.
      cv::line(m, {p[i], p[i + 1]}, {p[i + 2], p[i + 3]}, kColor, 7, cv::LINE_8);
    }
  });
  // A 1000 x 1000 rectangle at (12, 12).
  Register("BBIDrawColorFill", "ours", [](Image& im) { BBIDrawColorFill(im.block(), 12, 12, 1000, 1000, 0, kPacked); });
  Register("BBIDrawColorFill", "peer:cv_setTo", [](Image& im) {
    cv::Mat m = im.mat();
    // Covers columns and rows 12 to 1011, leaving a 12-pixel margin on each side.
    m(cv::Rect(12, 12, 1000, 1000)).setTo(kColor);
  });
  // 64 random triangles.
  Register("BBIDrawTriangle", "ours", [](Image& im) {
    const auto& p = Ends().v;
    // Six values make a triangle: 384 / 6 = 64.
    for (size_t i = 0; i + 6 <= 384; i += 6) {
      BBIDrawTriangle(im.block(), p[i], p[i + 1], p[i + 2], p[i + 3], p[i + 4], p[i + 5], 0, kPacked);
    }
  });
  Register("BBIDrawTriangle", "peer:cv_fillConvexPoly", [](Image& im) {
    cv::Mat m = im.mat();
    const auto& p = Ends().v;
    for (size_t i = 0; i + 6 <= 384; i += 6) {
      const cv::Point pts[3] = {{p[i], p[i + 1]}, {p[i + 2], p[i + 3]}, {p[i + 4], p[i + 5]}};
      cv::fillConvexPoly(m, pts, 3, kColor, cv::LINE_8);
    }
  });
}

// The initializer registers everything before main runs.
const int kRegistered = (RegisterAll(), 0);

}  // namespace
