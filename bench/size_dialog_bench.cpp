// The size dialog's OK scaling a 2048 x 2048 image to 4096 x 4096 by each
// of its three methods (nearest pixel, area average, cubic), against
// OpenCV's resize of the same picture (nearest, linear, cubic). Both
// sides take a copy of the old image outside the timed part and fill a
// new one, single-threaded. The new image is fresh memory of the same
// kind on both sides (the pixel allocator's blocks): the dialog makes a
// new image, and a plain malloc'd block would add its page faults to the
// peer only.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <random>

#include "dialogs/frmSizeModel.h"
#include "image/CtwBBI.h"
#include "pixel_block_mat.h"

namespace {

constexpr int32_t kFrom = 2048;
constexpr int32_t kTo = 4096;

const tw::CtwBBI& Picture() {
  static const tw::CtwBBI im = [] {
    tw::CtwBBI p;
    p.CreateBBI(kFrom, kFrom, 0);
    std::mt19937 rng(4096);
    for (int32_t y = 0; y < kFrom; ++y)
      for (int32_t x = 0; x < kFrom; ++x) p.dwSetPixel(x, y, static_cast<int32_t>(rng()));
    return p;
  }();
  return im;
}

void Ours(benchmark::State& state, int32_t method) {
  tw::CtwBBI image;
  image.CreateBBICopy(Picture());
  tw::frmSizeModel::Resize(image, kTo, kTo, true, method, 0, 0);
  if (image.Width() != kTo || image.dwGetPixel(kTo - 1, kTo - 1) == 0) {
    state.SkipWithError("the image was not scaled (library not loaded?)");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    image.CreateBBICopy(Picture());
    state.ResumeTiming();
    tw::frmSizeModel::Resize(image, kTo, kTo, true, method, 0, 0);
    benchmark::DoNotOptimize(image.GetBBIHandle());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTo * kTo);
}

void Peer(benchmark::State& state, int interpolation) {
  cv::setNumThreads(1);
  const tw::CtwBBI& pic = Picture();
  const cv::Mat src(kFrom, kFrom, CV_8UC4,
                    const_cast<uint8_t*>(pic.GetBBIHandle()) + pic.GetBBIPict());
  cv::Mat copy;
  std::optional<PixelBlockMat> image;  // a new picture, as ours makes
  // One untimed scaling first, as ours does.
  const auto scale = [&] {
    image.emplace(kTo, kTo);
    cv::Mat dst = image->mat();
    const uint8_t* const block = dst.data;
    cv::resize(copy, dst, cv::Size(kTo, kTo), 0, 0, interpolation);
    return dst.data == block;
  };
  copy = src.clone();
  if (!scale()) {
    state.SkipWithError("the resize took memory of its own");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    image.reset();  // ours drops its old picture outside the timed part too
    copy = src.clone();
    state.ResumeTiming();
    benchmark::DoNotOptimize(scale());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTo * kTo);
}

BENCHMARK_CAPTURE(Ours, nearest, 0)->Name("SizeScaleNearest/2048to4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, nearest, cv::INTER_NEAREST)
    ->Name("SizeScaleNearest/2048to4096/peer:cv::resize NEAREST")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, average, 1)->Name("SizeScaleAverage/2048to4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, linear, cv::INTER_LINEAR)
    ->Name("SizeScaleAverage/2048to4096/peer:cv::resize LINEAR")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, cubic, 2)->Name("SizeScaleCubic/2048to4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, cubic, cv::INTER_CUBIC)
    ->Name("SizeScaleCubic/2048to4096/peer:cv::resize CUBIC")
    ->Unit(benchmark::kMillisecond);

}  // namespace
