// The document view and undo storage against plain peers on the same work:
// a 2048 x 2048 image shown in a 1600 x 1000 client at 25, 100, 400 and
// 1600 % (the whole view, and a 64 x 64 region repaint) against
// QPainter::drawImage without smoothing into a QImage over the same
// pixels; a 64 x 64 undo step stored and restored on a 4096 x 4096 image
// against memcpy of the same rows.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "image/CtwBBIFunction.h"

namespace {

constexpr int32_t kImage = 2048;
constexpr int32_t kClientW = 1600;
constexpr int32_t kClientH = 1000;

void FillNoise(tw::CtwBBI& im, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < im.Height(); ++y)
    for (int32_t x = 0; x < im.Width(); ++x) im.dwSetPixel(x, y, static_cast<int32_t>(rng()));
}

// One document shared by the view benchmarks, at the zoom asked for.
tw::BWork& ViewDocument(int32_t zoom) {
  static std::unique_ptr<tw::BWork> doc;
  if (!doc) {
    tw::AppConfig.Reference = 0;
    doc = std::make_unique<tw::BWork>();
    doc->b.CreateBBI(kImage, kImage, 0);
    FillNoise(doc->b, 7);
    doc->ct.SetClientSize(kClientW, kClientH);
  }
  if (doc->Zoom() != zoom) doc->SetZoom(zoom);
  return *doc;
}

// The peer's picture: the same 2048 x 2048 pixels as a QImage, drawn into
// a QImage of the client's size.
struct Peer {
  QImage source;
  QImage client{kClientW, kClientH, QImage::Format_RGB32};
  Peer() {
    tw::BWork& doc = ViewDocument(100);
    source = QImage(kImage, kImage, QImage::Format_RGB32);
    for (int32_t y = 0; y < kImage; ++y)
      for (int32_t x = 0; x < kImage; ++x)
        source.setPixel(x, y, static_cast<uint32_t>(doc.b.dwGetPixel(x, y)) | 0xFF000000u);
  }
};
Peer& ThePeer() {
  static Peer p;
  return p;
}

// Draws the image rectangle r of the document's zoomed view.
void PeerDraw(Peer& p, const tw::BWork& doc, const QRect& r) {
  QPainter painter(&p.client);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const int32_t z = doc.Zoom();
  const QRect target(doc.tx() + z * r.x() / 100, doc.ty() + z * r.y() / 100, z * r.width() / 100,
                     z * r.height() / 100);
  painter.drawImage(target, p.source, r);
}

void RegisterView() {
  for (int32_t zoom : {25, 100, 400, 1600}) {
    const std::string size = std::to_string(zoom) + "%";
    benchmark::RegisterBenchmark(("BltToClient/" + size + "/ours").c_str(),
                                 [zoom](benchmark::State& state) {
                                   tw::BWork& doc = ViewDocument(zoom);
                                   for (auto _ : state) {
                                     doc.BltToClient(doc.b);
                                     benchmark::ClobberMemory();
                                   }
                                 })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BltToClient/" + size + "/peer:QPainter_drawImage").c_str(),
                                 [zoom](benchmark::State& state) {
                                   tw::BWork& doc = ViewDocument(zoom);
                                   Peer& p = ThePeer();
                                   for (auto _ : state) {
                                     PeerDraw(p, doc, QRect(0, 0, kImage, kImage));
                                     benchmark::ClobberMemory();
                                   }
                                 })
        ->Unit(benchmark::kMicrosecond);
    // A brush stroke's segment near the view's centre: 64 x 64 pixels
    // (aligned, as the document aligns it).
    benchmark::RegisterBenchmark(("RePaintRgn/" + size + "/ours").c_str(),
                                 [zoom](benchmark::State& state) {
                                   tw::BWork& doc = ViewDocument(zoom);
                                   for (auto _ : state) {
                                     tw::CRect r;
                                     r.Create(1000, 1000, 64, 64);
                                     doc.RePaintRgn(r);
                                     benchmark::ClobberMemory();
                                   }
                                 })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("RePaintRgn/" + size + "/peer:QPainter_drawImage").c_str(),
                                 [zoom](benchmark::State& state) {
                                   tw::BWork& doc = ViewDocument(zoom);
                                   Peer& p = ThePeer();
                                   for (auto _ : state) {
                                     PeerDraw(p, doc, QRect(1000, 1000, 64, 64));
                                     benchmark::ClobberMemory();
                                   }
                                 })
        ->Unit(benchmark::kMicrosecond);
  }
}

// Undo: a 64 x 64 step stored, then the state before it and after it
// restored (a base copy of the whole image, then the region), as undoing
// and redoing one stroke does.
constexpr int32_t kUndoImage = 4096;

void RegisterUndo() {
  benchmark::RegisterBenchmark("UndoStoreRestore/64x64_on_4096/ours", [](benchmark::State& state) {
    tw::BWork doc;
    doc.b.CreateBBI(kUndoImage, kUndoImage, 0);
    tw::BBIFunction().BBIClear(doc.b, 1, 2, 3, 4);
    doc.History.ClearUndo(u"新規作成");
    tw::CRect r;
    r.Create(1000, 1000, 64, 64);
    for (auto _ : state) {
      doc.History.SetUndoRgn(u"ペン", r);  // store
      doc.History.Undo(0);                 // restore the base
      doc.History.Undo(1);                 // and the stroke
      doc.History.Undo(0);
      benchmark::ClobberMemory();
    }
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("UndoStoreRestore/64x64_on_4096/peer:memcpy", [](benchmark::State& state) {
    const size_t n = static_cast<size_t>(kUndoImage);
    // Pages written once, as the document's images are.
    std::vector<uint32_t> image(n * n, 0x11223344u), base(n * n, 0x55667788u), slot(64 * 64);
    // Each copy is kept: the compiler may not drop one that a later copy
    // overwrites.
    const auto whole = [&] {
      std::memcpy(image.data(), base.data(), n * n * 4);
      benchmark::ClobberMemory();
    };
    for (auto _ : state) {
      for (size_t y = 0; y < 64; ++y)
        std::memcpy(slot.data() + y * 64, image.data() + (1000 + y) * n + 1000, 64 * 4);
      benchmark::ClobberMemory();
      whole();
      whole();
      for (size_t y = 0; y < 64; ++y)
        std::memcpy(image.data() + (1000 + y) * n + 1000, slot.data() + y * 64, 64 * 4);
      benchmark::ClobberMemory();
      whole();
    }
  })->Unit(benchmark::kMicrosecond);
}

const int registered = (RegisterView(), RegisterUndo(), 0);

}  // namespace
