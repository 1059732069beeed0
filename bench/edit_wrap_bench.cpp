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
#include "platform/pixel_memory.h"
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

// The work image with the same margins as ours, in a block of the pixel
// allocator as ours gets, with a cv::Mat header over it.
class WorkImage {
 public:
  static constexpr int32_t kBefore = 50, kAfter = 10, kWorkSide = kSide + kBefore + kAfter;
  WorkImage()
      : bytes_(size_t{kWorkSide} * kWorkSide * 4),
        block_(tw::platform::AllocatePixelMemory(bytes_, 0)) {}
  ~WorkImage() { tw::platform::FreePixelMemory(block_, bytes_, 0); }
  WorkImage(const WorkImage&) = delete;
  WorkImage& operator=(const WorkImage&) = delete;
  cv::Mat mat() { return cv::Mat(kWorkSide, kWorkSide, CV_8UC4, block_); }

 private:
  size_t bytes_;
  void* block_;
};

void Peer(benchmark::State& state) {
  cv::Mat image(kSide, kSide, CV_8UC4);
  std::memcpy(image.data, Picture().GetBBIHandle() + tw::kBBIPictOffset, size_t{kSide} * kSide * 4);
  const auto tile = [&] {
    WorkImage block;
    cv::Mat work = block.mat();
    const uint8_t* const first = work.data;
    cv::copyMakeBorder(image, work, WorkImage::kBefore, WorkImage::kAfter, WorkImage::kBefore,
                       WorkImage::kAfter, cv::BORDER_WRAP);
    work(cv::Rect(WorkImage::kBefore, WorkImage::kBefore, kSide, kSide)).copyTo(image);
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
