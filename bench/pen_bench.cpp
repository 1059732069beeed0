// Pen strokes and brush steps against peers on the same work.
// PenStroke: 200 drag events of the pen at brush size 20 on an 8191 x 4096
// document against the same stroke on a 256 x 256 document shown in the
// same client: a stroke costs in proportion to the stroke, not the image.
// BrushStep: one size-20 brush step (one library line per brush offset)
// against cv::line drawing the same offset lines (8-connected, width 1)
// on a cv::Mat.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "image/CtwBBI.h"
#include "tools/mdToolBrush.h"
#include "tools/mdToolPen.h"

namespace {

constexpr int32_t kClient = 256;
constexpr int32_t kEvents = 200;
constexpr int32_t kInk = 0x204060;

// The size-20 brush: a disc of diameter 20 centred on the icon's (15, 15).
void Size20Brush() {
  auto& s = tw::mdTool::BrushShape;
  s.Count = 0;
  for (int32_t y = 1; y <= 30; ++y)
    for (int32_t x = 1; x <= 30; ++x) {
      const int32_t dx = x - 15, dy = y - 15;
      if (4 * (dx * dx + dy * dy) <= 20 * 20) {
        s.dx[static_cast<size_t>(s.Count)] = dx;
        s.dy[static_cast<size_t>(s.Count)] = dy;
        ++s.Count;
      }
    }
}

std::unique_ptr<tw::BWork> MakeDocument(int32_t w, int32_t h) {
  auto doc = std::make_unique<tw::BWork>();
  doc->b.CreateBBI(w, h, 0);
  doc->ct.SetClientSize(kClient, kClient);
  doc->Active();
  doc->History.ClearUndo(u"new");
  return doc;
}

// Points of the stroke: a circle of radius 80 around (128, 128).
std::vector<std::pair<int32_t, int32_t>> StrokePath() {
  std::vector<std::pair<int32_t, int32_t>> p;
  for (int32_t i = 0; i <= kEvents; ++i) {
    const double a = 6.283185307179586 * i / kEvents;
    p.emplace_back(128 + static_cast<int32_t>(std::lround(80 * std::cos(a))),
                   128 + static_cast<int32_t>(std::lround(80 * std::sin(a))));
  }
  return p;
}

void Stroke(benchmark::State& state, int32_t w, int32_t h) {
  tw::AppConfig.Color = kInk;
  tw::AppConfig.Tool = 10;
  Size20Brush();
  std::unique_ptr<tw::BWork> doc = MakeDocument(w, h);
  const auto path = StrokePath();
  int32_t tool = 10;
  const auto stroke = [&] {
    doc->mL = 1;
    doc->mx = path[0].first;
    doc->my = path[0].second;
    tw::mdTool::ApplyPen(*doc, tool);
    for (int32_t i = 1; i <= kEvents; ++i) {
      doc->mL = i + 1;
      doc->mx = path[static_cast<size_t>(i)].first;
      doc->my = path[static_cast<size_t>(i)].second;
      tw::mdTool::ApplyPen(*doc, tool);
    }
    doc->mL = -(kEvents + 2);
    tw::mdTool::ApplyPen(*doc, tool);
    doc->mL = 0;
  };
  // Once the undo list is full, its first fold moves the base step (the
  // whole image) out of its slot: a one-time cost of the document, paid
  // here before timing so the loop sees strokes only.
  for (int32_t i = 0; i <= doc->History.HistoryMaxCount(); ++i) stroke();
  for (auto _ : state) {
    stroke();
    benchmark::DoNotOptimize(doc->b.GetBBIHandle());
  }
}

void BrushStepOurs(benchmark::State& state) {
  Size20Brush();
  tw::CtwBBI im;
  im.CreateBBI(512, 512, 0);
  tw::CRect r;
  for (auto _ : state) {
    tw::mdTool::DrawBrushLine(im, 200, 200, 240, 221, kInk, r);
    benchmark::DoNotOptimize(im.GetBBIHandle());
  }
}

void BrushStepPeer(benchmark::State& state) {
  Size20Brush();
  cv::Mat m(512, 512, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  const auto& s = tw::mdTool::BrushShape;
  const cv::Scalar ink(0x60, 0x40, 0x20, 0);
  for (auto _ : state) {
    for (int32_t k = 0; k < s.Count; ++k)
      cv::line(m, cv::Point(240 + s.dx[static_cast<size_t>(k)], 221 + s.dy[static_cast<size_t>(k)]),
               cv::Point(200 + s.dx[static_cast<size_t>(k)], 200 + s.dy[static_cast<size_t>(k)]),
               ink, 1, cv::LINE_8);
    benchmark::DoNotOptimize(m.data);
  }
}

void PenStrokeLarge(benchmark::State& state) { Stroke(state, 8191, 4096); }
void PenStrokeSmall(benchmark::State& state) { Stroke(state, 256, 256); }

BENCHMARK(PenStrokeLarge)->Name("PenStroke/size20_200events/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PenStrokeSmall)
    ->Name("PenStroke/size20_200events/peer:256x256")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BrushStepOurs)->Name("BrushStep/size20/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BrushStepPeer)->Name("BrushStep/size20/peer:cv::line")->Unit(benchmark::kMicrosecond);

}  // namespace
