// The parametric colour filter on a 640 x 640 picture with every stage
// active (the filter preview's work), against the same passes written
// plainly with OpenCV: level and saturation tables, a grey added, a
// channel turn blended in, box blurs twice each way, seven bloom passes of
// an enlarged copy, a mosaic of 21 x 21 cells blurred in place, a grey
// exclusive-or, a screen, the lighter, darker and difference blends and a
// blend back. Both sides start from a fresh copy of the picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "image/CtwBBIFunction.h"

namespace {

constexpr int32_t kSide = 640;

// Every value away from its neutral state.
std::vector<float> Values() {
  std::vector<float> v;
  tw::CtwBBIFunction::MageGetDefaultValue(v);
  const float active[22] = {0.7f, 0.1f, 0.05f, 0.0f, 0.95f, 0.9f, 1.0f, 0.5f, 0.45f, 0.5f, 0.6f,
                            0.2f, 0.02f, 0.97f, 0.1f, 0.3f, 0.2f, 0.1f, 0.1f, 0.6f, 0.2f, 0.7f};
  std::copy(std::begin(active), std::end(active), v.begin());
  return v;
}

const tw::CtwBBI& Picture() {
  static const tw::CtwBBI im = [] {
    tw::CtwBBI p;
    p.CreateBBI(kSide, kSide, 0);
    std::mt19937 rng(640);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) p.dwSetPixel(x, y, static_cast<int32_t>(rng()));
    return p;
  }();
  return im;
}

void Ours(benchmark::State& state) {
  tw::CtwBBIFunction& f = tw::BBIFunction();
  const std::vector<float> v = Values();
  tw::CtwBBI im;
  im.CreateBBICopy(Picture());
  f.Mage(im, v);
  if (im.dwGetPixel(0, 0) == Picture().dwGetPixel(0, 0)) {
    state.SkipWithError("the filter changed nothing (library not loaded?)");
    return;
  }
  for (auto _ : state) {
    im.CreateBBICopy(Picture());
    f.Mage(im, v);
    benchmark::DoNotOptimize(im.GetBBIHandle());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

// The same passes, plainly.
void Peer(benchmark::State& state) {
  cv::setNumThreads(1);
  const std::vector<float> v = Values();
  const tw::CtwBBI& pic = Picture();
  const cv::Mat src(kSide, kSide, CV_8UC4,
                    const_cast<uint8_t*>(pic.GetBBIHandle()) + pic.GetBBIPict());
  // Level tables per channel (alpha kept) and the saturation mix.
  cv::Mat lut(1, 256, CV_8UC4);
  const float lo[3] = {std::max(v[12], v[3]), std::max(v[12], v[2]), std::max(v[12], v[1])};
  const float hi[3] = {std::min(v[13], v[6]), std::min(v[13], v[5]), std::min(v[13], v[4])};
  for (int i = 0; i < 256; ++i) {
    cv::Vec4b& e = lut.at<cv::Vec4b>(0, i);
    for (int c = 0; c < 3; ++c) {
      const int L = static_cast<int>(lo[c] * 255), H = static_cast<int>(hi[c] * 255);
      e[c] = static_cast<uint8_t>(i <= L ? 0 : i >= H ? 255 : 255 * (i - L) / (H - L));
    }
    e[3] = static_cast<uint8_t>(i);
  }
  const double t = v[0] * 1.996007984;
  const float s = static_cast<float>(t * t), k = (1.0f - s) / 3.0f;
  const cv::Matx44f sat(s + k, k, k, 0, k, s + k, k, 0, k, k, s + k, 0, 0, 0, 0, 1);
  const int bright = static_cast<int>(std::lround((2.0 * v[10] - 1.0) * 255.0));
  const int r = static_cast<int>(std::lround(0.25 * kSide / 15.0));
  const int n = 21, len = 30;
  cv::Mat W, T, big;
  const auto passes = [&] {
    cv::LUT(src, lut, W);
    cv::transform(W, W, sat);
    cv::add(W, cv::Scalar(bright, bright, bright, 0), W);
    const int turn[] = {0, 1, 1, 2, 2, 0, 3, 3};
    T.create(W.size(), W.type());
    cv::mixChannels(&W, 1, &T, 1, turn, 4);
    cv::addWeighted(W, 1 - 0.6, T, 0.6, 0, W);
    for (int i = 0; i < 2; ++i) cv::blur(W, W, cv::Size(2 * r + 1, 1));
    for (int i = 0; i < 2; ++i) cv::blur(W, W, cv::Size(1, 2 * r + 1));
    for (float c = v[9]; c > 0; c = static_cast<float>(c / 1.1 - 0.05)) {
      cv::resize(W, big, cv::Size(), 1.125, 1.125, cv::INTER_NEAREST);
      const cv::Rect mid((big.cols - kSide) / 2, (big.rows - kSide) / 2, kSide, kSide);
      cv::addWeighted(W, 1 - c / 3, big(mid), c / 3, 0, W);
    }
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const int x = kSide * j / n, y = kSide * i / n;
        const cv::Rect cell(x, y, std::min(kSide / n + 1, kSide - x),
                            std::min(kSide / n + 1, kSide - y));
        cv::Mat roi = W(cell);
        cv::blur(roi, roi, cv::Size(2 * len + 1, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::blur(roi, roi, cv::Size(1, 2 * len + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
      }
    }
    cv::bitwise_xor(W, cv::Scalar(26, 26, 26, 0), W);
    cv::scaleAdd(src, v[11], W, W);
    cv::max(W, src, T);
    cv::addWeighted(W, 1 - v[15], T, v[15], 0, W);
    cv::min(W, src, T);
    cv::addWeighted(W, 1 - v[16], T, v[16], 0, W);
    cv::absdiff(W, src, T);
    cv::addWeighted(W, 1 - v[17], T, v[17], 0, W);
    cv::addWeighted(W, 1 - v[20], src, v[20], 0, W);
  };
  // One untimed run, as ours makes: the working images are then there.
  passes();
  for (auto _ : state) {
    passes();
    benchmark::DoNotOptimize(W.data);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

BENCHMARK(Ours)->Name("Mage/640/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Peer)->Name("Mage/640/peer:opencv")->Unit(benchmark::kMillisecond);

}  // namespace
