// The composite filter dialog's chain (DoFilter) on a 640 x 640 preview
// and a 4096 x 4096 image, every value 0.6 or every value 1, against an
// OpenCV chain of the same work: level table and saturation, a grey
// added, a channel turn blended in, box blurs at the same radii twice per
// axis, the glow passes of an enlarged copy, the mosaic cells blurred in
// place, a grey absolute difference, the screen, the lighter, darker and
// difference blends and the blend back. And the edge-preserving blur's
// 240 x 240 preview window with "プリセット２" against cv::blur with the
// same radii and pass counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "dialogs/CompositeFilter.h"
#include "dialogs/ExpandFilter.h"

namespace {

const tw::CtwBBI& Picture(int32_t side) {
  static std::map<int32_t, tw::CtwBBI> pictures;
  auto it = pictures.find(side);
  if (it != pictures.end()) return it->second;
  tw::CtwBBI& p = pictures[side];
  p.CreateBBI(side, side, 0);
  std::mt19937 rng(static_cast<uint32_t>(side));
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) p.dwSetPixel(x, y, static_cast<int32_t>(rng()));
  return p;
}

cv::Mat View(const tw::CtwBBI& im) {
  return cv::Mat(im.Height(), im.Width(), CV_8UC4,
                 const_cast<uint8_t*>(im.GetBBIHandle()) + im.GetBBIPict());
}

// DoFilter with every value v on a side x side picture.
void Ours(benchmark::State& state, int32_t side, float v) {
  tw::CtwBBI src;
  src.CreateBBICopy(Picture(side));
  tw::CompositeFilter f;
  for (int i = 0; i < tw::kFilterValueCount; ++i) f.SetValue(i, v);
  f.Connect(src);
  // From now on the chain runs on the whole image, as after OK.
  f.Confirm();
  tw::BBIBlock a, b;
  f.ResultBBI().GetBBI(a);
  Picture(side).GetBBI(b);
  // Every value 1 ends by laying the source over the result at opacity
  // 1, which gives the source back.
  if (f.ResultBBI().Width() != side || (v < 1.0f && a == b)) {
    state.SkipWithError("the filter changed nothing (library not loaded?)");
    return;
  }
  // One untimed run, as the peer makes: its work images are then there.
  f.DoFilter();
  for (auto _ : state) {
    f.DoFilter();
    benchmark::DoNotOptimize(f.ResultBBI().GetBBIHandle());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * side * side);
}

// The same stages with OpenCV, the radii and counts derived as the chain
// derives them.
void Peer(benchmark::State& state, int32_t side, float v) {
  cv::setNumThreads(1);
  const cv::Mat src = View(Picture(side));
  cv::Mat lut(1, 256, CV_8UC4);
  const int L = static_cast<int>(v * 255), H = std::max(L + 1, static_cast<int>(v * 255));
  for (int i = 0; i < 256; ++i) {
    cv::Vec4b& e = lut.at<cv::Vec4b>(0, i);
    for (int c = 0; c < 3; ++c)
      e[c] = static_cast<uint8_t>(i <= L ? 0 : i >= H ? 255 : 255 * (i - L) / (H - L));
    e[3] = static_cast<uint8_t>(i);
  }
  const double t = v * 1.996007984;
  const float s = static_cast<float>(t * t), k = (1.0f - s) / 3.0f;
  const cv::Matx44f sat(s + k, k, k, 0, k, s + k, k, 0, k, k, s + k, 0, 0, 0, 0, 1);
  const int grey = static_cast<int>(std::lround((2.0 * v - 1.0) * 255.0));
  const float w = v < 0.5f ? v + 0.5f : v - 0.5f;
  const int r = static_cast<int>(std::lround(v * v * side / 15.0));
  const int n = static_cast<int>(std::lround((1.0 - v) * 49.0 + 1.0));
  const int len = static_cast<int>(std::lround(v * 50.0));
  const int xorGrey = static_cast<int>(std::lround(v * 255.0));
  cv::Mat W, T, big;
  const auto chain = [&] {
    cv::LUT(src, lut, W);
    cv::transform(W, W, sat);
    cv::add(W, cv::Scalar(grey, grey, grey, 0), W);
    const int turn[] = {0, 1, 1, 2, 2, 0, 3, 3};
    T.create(W.size(), W.type());
    cv::mixChannels(&W, 1, &T, 1, turn, 4);
    cv::addWeighted(W, 1 - w, T, w, 0, W);
    for (int i = 0; i < 2; ++i) cv::blur(W, W, cv::Size(2 * r + 1, 1));
    for (int i = 0; i < 2; ++i) cv::blur(W, W, cv::Size(1, 2 * r + 1));
    for (float c = v; c > 0; c = static_cast<float>(c / 1.1 - 0.05)) {
      cv::resize(W, big, cv::Size(), 1.125, 1.125, cv::INTER_NEAREST);
      const cv::Rect mid((big.cols - side) / 2, (big.rows - side) / 2, side, side);
      cv::addWeighted(W, 1 - c / 3, big(mid), c / 3, 0, W);
    }
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const int x = side * j / n, y = side * i / n;
        const cv::Rect cell(x, y, std::min(side / n + 1, side - x), std::min(side / n + 1, side - y));
        cv::Mat roi = W(cell);
        cv::blur(roi, roi, cv::Size(2 * len + 1, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::blur(roi, roi, cv::Size(1, 2 * len + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
      }
    }
    cv::absdiff(W, cv::Scalar(xorGrey, xorGrey, xorGrey, 0), W);
    cv::scaleAdd(src, v, W, W);
    cv::max(W, src, T);
    cv::addWeighted(W, 1 - v, T, v, 0, W);
    cv::min(W, src, T);
    cv::addWeighted(W, 1 - v, T, v, 0, W);
    cv::absdiff(W, src, T);
    cv::addWeighted(W, 1 - v, T, v, 0, W);
    cv::addWeighted(W, 1 - v, src, v, 0, W);
  };
  // One untimed run, as ours makes: the working images are then there.
  chain();
  for (auto _ : state) {
    chain();
    benchmark::DoNotOptimize(W.data);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * side * side);
}

// The blur's preview window with the second preset.
void BlurOurs(benchmark::State& state) {
  tw::ExpandFilter f;
  f.SetParamText(u"4;16;16;2;12;12;22");
  tw::CtwBBI window;
  for (auto _ : state) {
    window.CreateBBICopy(Picture(240));
    f.Mage(window);
    benchmark::DoNotOptimize(window.GetBBIHandle());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 240 * 240);
}

// Only the blurs of our filter, to show where its time goes.
void BlurOnlyOurs(benchmark::State& state) {
  tw::CtwBBIFunction& ops = tw::BBIFunction();
  tw::CtwBBI window;
  for (auto _ : state) {
    window.CreateBBICopy(Picture(240));
    ops.BBIBltUBlur(window, window, 0, 0, 0, 0, 0, 0, 4);
    ops.BBIBltVBlur(window, window, 0, 0, 0, 0, 0, 0, 4);
    for (int i = 0; i < 16; ++i) {
      ops.BBIBltUBlur(window, window, 0, 0, 0, 0, 0, 0, 2);
      ops.BBIBltVBlur(window, window, 0, 0, 0, 0, 0, 0, 2);
    }
    benchmark::DoNotOptimize(window.GetBBIHandle());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 240 * 240);
}

// Radius 4 once each way, then 16 passes of radius 2 each way.
void BlurPeer(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat src = View(Picture(240));
  cv::Mat W;
  for (auto _ : state) {
    src.copyTo(W);
    cv::blur(W, W, cv::Size(9, 1));
    cv::blur(W, W, cv::Size(1, 9));
    for (int i = 0; i < 16; ++i) {
      cv::blur(W, W, cv::Size(5, 1));
      cv::blur(W, W, cv::Size(1, 5));
    }
    benchmark::DoNotOptimize(W.data);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 240 * 240);
}

BENCHMARK_CAPTURE(Ours, p6, 640, 0.6f)->Name("DoFilter/640/0.6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, p6, 640, 0.6f)
    ->Name("DoFilter/640/0.6/peer:opencv")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, p1, 640, 1.0f)->Name("DoFilter/640/1/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, p1, 640, 1.0f)
    ->Name("DoFilter/640/1/peer:opencv")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, big, 4096, 0.6f)
    ->Name("DoFilter/4096/0.6/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(Peer, big, 4096, 0.6f)
    ->Name("DoFilter/4096/0.6/peer:opencv")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BlurOurs)->Name("BlurPreset2/240/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BlurPeer)->Name("BlurPreset2/240/peer:opencv")->Unit(benchmark::kMillisecond);
BENCHMARK(BlurOnlyOurs)->Name("BlurPreset2Blurs/240/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BlurPeer)->Name("BlurPreset2Blurs/240/peer:opencv")->Unit(benchmark::kMillisecond);

}  // namespace
