// The wrapped presets' tiling on a 4096 x 4096 image: the nine clipped
// copies into the work image with 50 / 10 margins and the centre's
// copy-back, against OpenCV's wrapped border and an ROI copy of the same
// image. Both sides take the work image fresh each time from the same
// kind of memory (the pixel allocator's blocks) and make one untimed
// tiling first.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <opencv2/core.hpp>
#include <random>

#include "image/BBIHeader.h"
#include "pixel_block_mat.h"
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

// The work image's margins, as ours has them.
constexpr int32_t kBefore = 50, kAfter = 10, kWorkSide = kSide + kBefore + kAfter;

void Peer(benchmark::State& state) {
  cv::Mat image(kSide, kSide, CV_8UC4);
  std::memcpy(image.data, Picture().GetBBIHandle() + tw::kBBIPictOffset, size_t{kSide} * kSide * 4);
  const auto tile = [&] {
    PixelBlockMat block(kWorkSide, kWorkSide);  // as ours takes its work image
    cv::Mat work = block.mat();
    const uint8_t* const first = work.data;
    cv::copyMakeBorder(image, work, kBefore, kAfter, kBefore, kAfter, cv::BORDER_WRAP);
    work(cv::Rect(kBefore, kBefore, kSide, kSide)).copyTo(image);
    return work.data == first;
  };
  if (!tile()) {
    state.SkipWithError("the border copy took memory of its own");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(tile());
    benchmark::DoNotOptimize(image.data);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

}  // namespace

BENCHMARK(Ours)->Name("WrapTile/4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Peer)->Name("WrapTile/4096/peer:opencv")->Unit(benchmark::kMillisecond);
