// One bling event (a copy of the image and three nearest-pixel scaled
// blends of it, 5/0.18, 15/0.06 and 45/0.02, centred on the pointer) on a
// 2048 x 2048 document, against OpenCV doing the same work: a clone, then
// per window cv::resize (nearest) of the clipped source window to the
// clipped destination window and cv::addWeighted into the image. Both
// sides run single-threaded on the same picture and pointer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "image/CtwBBI.h"
#include "tests/support/scaled_clip.h"
#include "tools/mdToolScatter.h"

namespace {

constexpr int32_t kSide = 2048;
constexpr int32_t kClient = 256;
// The pointer, a little off the centre.
constexpr int32_t kX = 1100;
constexpr int32_t kY = 900;

const tw::CtwBBI& Picture() {
  static const tw::CtwBBI im = [] {
    tw::CtwBBI p;
    p.CreateBBI(kSide, kSide, 0);
    std::mt19937 rng(2048);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) p.dwSetPixel(x, y, static_cast<int32_t>(rng()));
    return p;
  }();
  return im;
}

void Ours(benchmark::State& state) {
  auto doc = std::make_unique<tw::BWork>();
  doc->b.CreateBBICopy(Picture());
  doc->ct.SetClientSize(kClient, kClient);
  doc->Active();
  doc->History.ClearUndo(u"new");
  int32_t tool = 52;
  doc->mL = 2;
  doc->mx = kX;
  doc->my = kY;
  tw::mdTool::ApplyBling(*doc, tool);
  if (doc->b.dwGetPixel(kX, kY + 300) == Picture().dwGetPixel(kX, kY + 300)) {
    state.SkipWithError("the bling changed nothing (library not loaded?)");
    return;
  }
  for (auto _ : state) {
    tw::mdTool::ApplyBling(*doc, tool);
    benchmark::DoNotOptimize(doc->b.GetBBIHandle());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

void Peer(benchmark::State& state) {
  cv::setNumThreads(1);
  const tw::CtwBBI& pic = Picture();
  cv::Mat im = cv::Mat(kSide, kSide, CV_8UC4,
                       const_cast<uint8_t*>(pic.GetBBIHandle()) + pic.GetBBIPict())
                   .clone();
  struct Window {
    cv::Rect src, dst;
    double opacity;
  };
  Window windows[3];
  const struct { int32_t g; double opacity; } passes[] = {{5, 0.18}, {15, 0.06}, {45, 0.02}};
  for (int i = 0; i < 3; ++i) {
    const int32_t g = passes[i].g;
    int32_t dx = kX - kSide - g, dy = kY - kSide - g, dw = 2 * kSide + 2 * g,
            dh = 2 * kSide + 2 * g;
    int32_t sx = kX - kSide, sy = kY - kSide, sw = 2 * kSide, sh = 2 * kSide;
    tw::test::ClipScaled(kSide, kSide, sx, sy, sw, sh, dx, dy, dw, dh);
    tw::test::ClipScaled(kSide, kSide, dx, dy, dw, dh, sx, sy, sw, sh);
    windows[i] = {cv::Rect(sx, sy, sw, sh), cv::Rect(dx, dy, dw, dh), passes[i].opacity};
  }
  cv::Mat copy, scaled;
  const auto event = [&] {
    im.copyTo(copy);
    for (const Window& w : windows) {
      cv::resize(copy(w.src), scaled, w.dst.size(), 0, 0, cv::INTER_NEAREST);
      cv::Mat d = im(w.dst);
      cv::addWeighted(d, 1.0 - w.opacity, scaled, w.opacity, 0.0, d);
    }
  };
  // One untimed event, as ours makes: the copy and the scaled window are
  // then there.
  event();
  for (auto _ : state) {
    event();
    benchmark::DoNotOptimize(im.data);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

BENCHMARK(Ours)->Name("BlingEvent/2048x2048/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Peer)
    ->Name("BlingEvent/2048x2048/peer:cv::resize+addWeighted")
    ->Unit(benchmark::kMillisecond);

}  // namespace
