// The text-layer compositor against QPainter: four 640 x 480 layers with
// per-pixel alpha composed bottom first onto the output, for a 200 x 100
// dirty region and for the whole area. The peer draws the same regions
// of the same pixels with SourceOver onto a premultiplied QImage, once
// from layers stored as ours are (straight alpha) and once from layers
// premultiplied beforehand (Qt's fastest form, less work per pixel).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/CLayer.h"

namespace {

constexpr int32_t kW = 640, kH = 480, kLayers = 4;

struct Scene {
  Scene() : layer(std::make_unique<tw::CLayer>()) {
    layer->Resize(kW, kH, kLayers);
    std::mt19937 rng(20261217);
    out = QImage(kW, kH, QImage::Format_ARGB32_Premultiplied);
    out.fill(0xFF000000u);
    for (int32_t i = 0; i < kLayers; ++i) {
      layer->Config(i)->ApplySrcAlpha = true;
      tw::CtwBBI* img = layer->bbi(i);
      QImage q(kW, kH, QImage::Format_ARGB32);
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
          const uint32_t v = static_cast<uint32_t>(rng());
          img->dwSetPixel(x, y, static_cast<int32_t>(v));
          q.setPixel(x, y, v);
        }
      straight.push_back(q);
      images.push_back(q.convertToFormat(QImage::Format_ARGB32_Premultiplied));
      layer->Dirt(i)->Create(0, 0, kW, kH);
    }
    tw::CtwBBI* got = nullptr;
    tw::CRect dirt;
    layer->DoCompose(got, dirt);  // every layer visible
  }
  std::unique_ptr<tw::CLayer> layer;
  std::vector<QImage> straight;
  std::vector<QImage> images;
  QImage out;
};

Scene& Get() {
  static Scene scene;
  return scene;
}

void Register(const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  benchmark::RegisterBenchmark((std::string(name) + "/ours").c_str(), [=](benchmark::State& state) {
    Scene& s = Get();
    for (auto _ : state) {
      for (int32_t i = 0; i < kLayers; ++i) s.layer->Dirt(i)->Create(x, y, w, h);
      tw::CtwBBI* got = nullptr;
      tw::CRect dirt;
      s.layer->DoCompose(got, dirt);
      benchmark::DoNotOptimize(got);
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{w} * h * kLayers);
  })->Unit(benchmark::kMicrosecond);
  for (bool premultiplied : {false, true}) {
    const std::string peer = premultiplied ? "/peer:QPainter premultiplied" : "/peer:QPainter straight";
    benchmark::RegisterBenchmark((std::string(name) + peer).c_str(), [=](benchmark::State& state) {
      Scene& s = Get();
      const std::vector<QImage>& layers = premultiplied ? s.images : s.straight;
      for (auto _ : state) {
        QPainter p(&s.out);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (const QImage& img : layers) p.drawImage(QPoint(x, y), img, QRect(x, y, w, h));
        p.end();
        benchmark::ClobberMemory();
      }
      state.SetItemsProcessed(state.iterations() * int64_t{w} * h * kLayers);
    })->Unit(benchmark::kMicrosecond);
  }
}

const bool registered = [] {
  Register("LayerCompose4x640x480/dirty200x100", 220, 190, 200, 100);
  Register("LayerCompose4x640x480/whole", 0, 0, kW, kH);
  return true;
}();

}  // namespace
