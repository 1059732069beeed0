// The real-size view's repaint: a 4096 x 4096 document in a 1600 x 1000
// client, at 25 % with mirroring and at 100 % without, against
// QPainter::drawImage of the same picture scaled (and mirrored), without
// smoothing, into a QImage of the client's size with the same margins
// filled.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <random>

#include "documents/AppConfig.h"
#include "documents/BItem.h"
#include "documents/BWork.h"
#include "documents/MainWindowPort.h"

namespace {

// Times repainting one scrollable document view against Qt drawing the same random picture. A
// single Setup, built on first use, is shared by every case, so ViewAt applies the zoom and the
// mirroring again before each run. Ours then repeats SetupView, while Peer reads the view's
// rectangle from the same item and reproduces the margins and the image with a QPainter on a plain
// QImage.
constexpr int32_t kImage = 4096;
constexpr int32_t kClientW = 1600;
constexpr int32_t kClientH = 1000;
constexpr float kZoom = 25.0f;

// A main window whose active document is the benchmark's.
class BenchApp final : public tw::MainWindowPort {
 public:
  tw::BWork* Act() override { return doc; }
  tw::BWork* doc = nullptr;
};

// Members are destroyed in reverse order, so the item goes before the document and both go before
// the port they were set up with.
struct Setup {
  BenchApp app;
  std::unique_ptr<tw::BWork> doc;
  std::unique_ptr<tw::BItem> item;
  QImage source;
  QImage client{kClientW, kClientH, QImage::Format_RGB32};

  Setup() {
    tw::SetMainWindowPort(&app);
    tw::AppConfig = tw::AppConfigRecord{};
    tw::AppConfig.ViewMirroring = 1;
    tw::AppConfig.ItemZoom = kZoom;
    tw::AppConfig.Items[tw::kItemRealSize].Width = kClientW;
    tw::AppConfig.Items[tw::kItemRealSize].Height = kClientH;
    doc = std::make_unique<tw::BWork>();
    doc->b.CreateBBI(kImage, kImage, 0);
    source = QImage(kImage, kImage, QImage::Format_RGB32);
    std::mt19937 rng(11);
    for (int32_t y = 0; y < kImage; ++y) {
      for (int32_t x = 0; x < kImage; ++x) {
        // One word goes to both pictures, so the two sides draw equal colours; the top byte is
        // forced to 0xFF because Format_RGB32 expects it.
        const uint32_t c = rng() | 0xFF000000u;
        doc->b.dwSetPixel(x, y, static_cast<int32_t>(c));
        source.setPixel(x, y, c);
      }
    }
    // Act() returns null until this assignment, so it comes before the item is connected and
    // shown.
    app.doc = doc.get();
    item = std::make_unique<tw::BItem>();
    item->Connect(tw::kItemRealSize);
    item->Show();
  }
};

Setup& TheSetup() {
  static Setup s;
  return s;
}

// The view at the zoom, mirrored or not.
Setup& ViewAt(float zoom, bool mirror) {
  Setup& s = TheSetup();
  tw::AppConfig.ViewMirroring = mirror ? 1 : 0;
  s.item->SetZoom(zoom);
  return s;
}

void Ours(benchmark::State& state, float zoom, bool mirror) {
  Setup& s = ViewAt(zoom, mirror);
  // Stops the run unless the client has the full width and the zoom took effect: at 25 % the view
  // must be 4096 * 25 / 100 = 1024 pixels wide.
  if (s.item->Client == nullptr || s.item->Client->Width() != kClientW ||
      s.item->GetViewWidth() != static_cast<int32_t>(kImage * zoom / 100)) {
    state.SkipWithError("the view window was not set up");
    return;
  }
  for (auto _ : state) {
    s.item->SetupView();
    benchmark::ClobberMemory();
  }
}

void Peer(benchmark::State& state, float zoom, bool mirror) {
  Setup& s = ViewAt(zoom, mirror);
  // Position and size come from the item after its zoom is set, so the peer covers the same part
  // of the client.
  const int32_t vw = s.item->GetViewWidth(), vh = s.item->GetViewHeight();
  const int32_t vx = s.item->GetViewX(), vy = s.item->GetViewY();
  const QColor back(0xC0, 0xC0, 0xC0);
  for (auto _ : state) {
    QPainter painter(&s.client);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The top strip spans the full width and the side strips start at vy. With a negative vy they
    // begin above the client, are clipped there, and still end at its bottom edge.
    if (vy > 0) painter.fillRect(0, 0, kClientW, vy, back);
    if (vx > 0) painter.fillRect(0, vy, vx, kClientH - vy, back);
    if (vx + vw < kClientW) painter.fillRect(vx + vw, vy, kClientW - vx - vw, kClientH - vy, back);
    if (vy + vh < kClientH) painter.fillRect(0, vy + vh, kClientW, kClientH - vy - vh, back);
    // Mirrored about the view's vertical centre line.
    if (mirror) painter.setTransform(QTransform(-1, 0, 0, 1, 2 * vx + vw, 0));
    painter.drawImage(QRect(vx, vy, vw, vh), s.source);
    painter.end();
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(Ours, m25, kZoom, true)
    ->Name("RealSizeView/4096_25%_mirrored/ours")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Peer, m25, kZoom, true)
    ->Name("RealSizeView/4096_25%_mirrored/peer:QPainter_drawImage")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Ours, p100, 100.0f, false)
    ->Name("RealSizeView/4096_100%/ours")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Peer, p100, 100.0f, false)
    ->Name("RealSizeView/4096_100%/peer:QPainter_drawImage")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
