// The wrapped presets' tiling on a 4096 x 4096 image: the nine clipped
// copies into the work image with 50 / 10 margins and the centre's
// copy-back, against OpenCV's wrapped border and an ROI copy of the same
// image.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <opencv2/core.hpp>
#include <random>

#include "image/BBIHeader.h"
#include "shell/EditCommands.h"

namespace {

constexpr int32_t kSide = 4096;

const tw::CtwBBI& Picture() {
  static const tw::CtwBBI im = [] {
    tw::CtwBBI p;
    p.CreateBBI(kSide, kSide, 0);
    std::mt19937 rng(4096);
    auto* px = reinterpret_cast<uint32_t*>(p.GetBBIHandle() + tw::kBBIPictOffset);
    for (size_t i = 0; i < size_t{kSide} * kSide; ++i) px[i] = rng();
    return p;
  }();
  return im;
}

void Ours(benchmark::State& state) {
  tw::CtwBBIFunction& f = tw::BBIFunction();
  tw::CtwBBI image;
  image.CreateBBICopy(Picture());
  {
    tw::WrapWork w;
    tw::MakeWrapWork(f, image, w);
    if (w.work.dwGetPixel(0, 0) != image.dwGetPixel(kSide - 50, kSide - 50)) {
      state.SkipWithError("the tiling copied nothing (library not loaded?)");
      return;
    }
  }
  for (auto _ : state) {
    tw::WrapWork w;
    tw::MakeWrapWork(f, image, w);
    tw::TakeWrapCentre(f, image, w);
    benchmark::DoNotOptimize(image.GetBBIHandle());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

void Peer(benchmark::State& state) {
  cv::Mat image(kSide, kSide, CV_8UC4);
  std::memcpy(image.data, Picture().GetBBIHandle() + tw::kBBIPictOffset, size_t{kSide} * kSide * 4);
  for (auto _ : state) {
    cv::Mat work;
    cv::copyMakeBorder(image, work, 50, 10, 50, 10, cv::BORDER_WRAP);
    work(cv::Rect(50, 50, kSide, kSide)).copyTo(image);
    benchmark::DoNotOptimize(image.data);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

}  // namespace

BENCHMARK(Ours)->Name("WrapTile/4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Peer)->Name("WrapTile/4096/peer:opencv")->Unit(benchmark::kMillisecond);
