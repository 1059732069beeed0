// Box blur (horizontal then vertical pass, radius 5) against cv::blur with
// the same 11 x 11 window, and the half-size copy against cv::resize with
// area averaging, on the same pictures (1024 and 4096 pixels square).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "raster_image.h"
#include "tolvo.h"

namespace {

// Times each operation and its OpenCV peer in a single OpenCV thread, registered before main
// through the static initialiser of registered. Images come from a cache keyed by side and seed: 1
// is the source, 2 the blurred result, 3 the picture between the two blur passes and 4 the
// half-size result. Both sides of a pair use the same images.
constexpr int32_t kRadius = 5;

// Built on the first request and then kept, so the returned reference stays valid and later
// benchmarks share the image.
BenchImage& Get(int32_t n, uint32_t seed) {
  static std::map<std::pair<int32_t, uint32_t>, std::unique_ptr<BenchImage>> images;
  auto& slot = images[{n, seed}];
  if (!slot) slot = std::make_unique<BenchImage>(n, n, seed);
  return *slot;
}

void Register(const char* op, const char* who, bool half, void (*body)(int32_t n)) {
  for (int32_t n : {1024, 4096}) {
    const std::string name = std::string(op) + "/" + std::to_string(n) + "/" + who;
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
      cv::setNumThreads(1);
      // Made before the timed loop, so that allocating and filling are not measured.
      Get(n, 1), Get(n, 2), Get(n, 3);
      if (half) Get(n / 2, 4);
      for (auto _ : state) {
        body(n);
        benchmark::ClobberMemory();
      }
      // Counts n x n source pixels, for the half-size copy too, though it writes a quarter as
      // many.
      state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n * n);
    })->Unit(benchmark::kMicrosecond);
  }
}

const bool registered = [] {
  Register("BBIBltUBlur+BBIBltVBlur", "ours", false, [](int32_t n) {
    BBIBltUBlur(Get(n, 3).block(), Get(n, 1).block(), 0, 0, n, n, 0, 0, kRadius);
    BBIBltVBlur(Get(n, 2).block(), Get(n, 3).block(), 0, 0, n, n, 0, 0, kRadius);
  });
  Register("BBIBltUBlur+BBIBltVBlur", "peer:cv::blur", false, [](int32_t n) {
    cv::Mat out = Get(n, 2).mat();
    cv::blur(Get(n, 1).mat(), out, cv::Size(2 * kRadius + 1, 2 * kRadius + 1));
  });
  Register("BBIBltHalfSize", "ours", true, [](int32_t n) {
    BBIBltHalfSize(Get(n / 2, 4).block(), Get(n, 1).block(), 0, 0, n / 2, n / 2, 0, 0);
  });
  Register("BBIBltHalfSize", "peer:cv::resize_area", true, [](int32_t n) {
    cv::Mat out = Get(n / 2, 4).mat();
    cv::resize(Get(n, 1).mat(), out, out.size(), 0, 0, cv::INTER_AREA);
  });
  return true;
}();

}  // namespace
