// Lookup mapping through map row 0 against cv::LUT with a four-channel
// table, on the same pictures (1024 and 4096 pixels square).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <string>

#include "raster_image.h"
#include "tolvo.h"

namespace {

// Runs the same table lookup through the library call and through OpenCV, on pictures built once
// per size and seed and kept until exit. Register adds one benchmark per size, and its flag picks
// the side inside the timed loop.
BenchImage& Get(int32_t w, int32_t h, uint32_t seed) {
  static std::map<std::pair<int32_t, uint32_t>, std::unique_ptr<BenchImage>> images;
  // Width and height share one number, unique while h stays below 100000: 4096 x 4096 gives
  // 409604096, which still fits in int32_t.
  auto& slot = images[{w * 100000 + h, seed}];
  if (!slot) slot = std::make_unique<BenchImage>(w, h, seed);
  return *slot;
}

void Register(const char* who, bool ours) {
  for (int32_t n : {1024, 4096}) {
    const std::string name = std::string("BBIMapUC/") + std::to_string(n) + "/" + who;
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
      cv::setNumThreads(1);
      BenchImage& dst = Get(n, n, 1);
      BenchImage& src = Get(n, n, 2);
      BenchImage& map = Get(256, 1, 3);  // one row of four curves
      cv::Mat lut(1, 256, CV_8UC4, map.pixels());
      for (auto _ : state) {
        if (ours) {
          BBIMapUC(dst.block(), src.block(), map.block(), 0, 0, n, n, 0, 0);
        } else {
          // cv::LUT keeps an output that already has the right size and type, so no allocation
          // enters the timing.
          cv::Mat out = dst.mat();
          cv::LUT(src.mat(), lut, out);
        }
        benchmark::ClobberMemory();
      }
      state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n * n);
    })->Unit(benchmark::kMicrosecond);
  }
}

const bool registered = [] {
  Register("ours", true);
  Register("peer:cv::LUT", false);
  return true;
}();

}  // namespace
