// Span conversions against cv::cvtColor on the same 1024 x 1024 pixels,
// converted row by row as the surface transfers and the bitmap writer do.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>

#include "tolvo.h"

namespace {

// Times the conversion of one shared buffer of random 32-bit pixels to 16-bit 565 and to 24-bit
// 888, ours and OpenCV's in turn. Register wraps each body in a timed loop with OpenCV held to one
// thread, and RegisterAll is run before main by the initialiser of kRegistered.
constexpr int32_t kSize = 1024;

struct Buffers {
  cv::Mat src = cv::Mat(kSize, kSize, CV_8UC4);
  // Already in the size and type cvtColor produces, so it writes here without allocating.
  cv::Mat out16 = cv::Mat(kSize, kSize, CV_8UC2);
  cv::Mat out24 = cv::Mat(kSize, kSize, CV_8UC3);
  Buffers() {
    std::mt19937 rng(3);
    for (int y = 0; y < kSize; ++y) {
      auto* p = src.ptr<uint32_t>(y);
      for (int x = 0; x < kSize; ++x) p[x] = static_cast<uint32_t>(rng());
    }
  }
};
Buffers& Shared() {
  static Buffers b;
  return b;
}

template <class F>
void Register(const char* op, const char* who, F body) {
  const std::string name = std::string(op) + "/" + std::to_string(kSize) + "/" + who;
  benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) {
    cv::setNumThreads(1);
    Buffers& b = Shared();
    for (auto _ : state) {
      body(b);
      benchmark::ClobberMemory();
    }
    // Counts the 4-byte source pixels for both formats, so their rates can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize * 4);
  })->Unit(benchmark::kMicrosecond);
}

void RegisterAll() {
  Register("BBIBltTo16As565", "ours", [](Buffers& b) {
    for (int y = 0; y < kSize; ++y) BBIBltTo16As565(b.out16.ptr(y), b.src.ptr(y), kSize);
  });
  Register("BBIBltTo16As565", "peer:cv_cvtColor", [](Buffers& b) { cv::cvtColor(b.src, b.out16, cv::COLOR_BGRA2BGR565); });
  Register("BBIBltTo24As888", "ours", [](Buffers& b) {
    for (int y = 0; y < kSize; ++y) BBIBltTo24As888(b.out24.ptr(y), b.src.ptr(y), kSize);
  });
  Register("BBIBltTo24As888", "peer:cv_cvtColor", [](Buffers& b) { cv::cvtColor(b.src, b.out24, cv::COLOR_BGRA2BGR); });
}

// The comma operator runs RegisterAll, which returns nothing, and leaves 0 as the value.
const int kRegistered = (RegisterAll(), 0);

}  // namespace
