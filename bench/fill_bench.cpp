// Flood fill of a large area against OpenCV's 4-connected flood fill, on
// the same picture: one colour with scattered single-pixel obstacles.
#include <benchmark/benchmark.h>

#include <memory>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "raster_image.h"
#include "tolvo.h"

namespace {

constexpr uint32_t kA = 0xFF336699u, kB = 0xFF996633u, kWall = 0xFF000000u;

// The fixed seed gives both sides the same picture, with about one pixel in 64 a wall, some 16384
// at n = 1024.
std::unique_ptr<BenchImage> Picture(int32_t n) {
  auto im = std::make_unique<BenchImage>(n, n, 7);
  uint32_t* p = im->pixels();
  std::mt19937 rng(11);
  for (size_t i = 0; i < static_cast<size_t>(n) * n; ++i) p[i] = rng() % 64 == 0 ? kWall : kA;
  // The fill starts at (0, 0), so that pixel must not be a wall.
  p[0] = kA;
  return im;
}

void Register(int32_t n, bool ours) {
  const std::string name = "BBIPaint/" + std::to_string(n) + (ours ? "/ours" : "/peer:cv::floodFill");
  benchmark::RegisterBenchmark(name.c_str(), [n, ours](benchmark::State& state) {
    cv::setNumThreads(1);
    std::unique_ptr<BenchImage> im = Picture(n);
    // A view of the same pixels as single 32-bit integers, so floodFill compares a whole pixel as
    // one value.
    cv::Mat m(n, n, CV_32SC1, im->pixels());
    uint32_t from = kA, to = kB;
    for (auto _ : state) {
      if (ours) {
        int32_t x1, y1, x2, y2;
        benchmark::DoNotOptimize(BBIPaint(im->block(), 0, 0, to, &x1, &y1, &x2, &y2));
      } else {
        cv::Rect r;
        // The cast keeps the colour within int32 range. Zero differences with 4 neighbours accept
        // only pixels of exactly the start colour.
        benchmark::DoNotOptimize(cv::floodFill(m, cv::Point(0, 0), cv::Scalar(static_cast<int32_t>(to)), &r,
                                               cv::Scalar(0), cv::Scalar(0), 4));
      }
      // Swapping makes the next round repaint the same area; otherwise it would start on pixels
      // already in the target colour.
      std::swap(from, to);
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n * n);
  })->Unit(benchmark::kMicrosecond);
}

const bool registered = [] {
  for (int32_t n : {1024, 4096}) {
    Register(n, true);
    Register(n, false);
  }
  return true;
}();

}  // namespace
