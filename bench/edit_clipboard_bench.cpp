// Copy and paste of a 4096 x 4096 document through the Edit menu and the
// system clipboard (offscreen platform), against a QClipboard setImage /
// image round trip of the same picture as a QImage (which shares the
// image and copies no pixel), and against that round trip with the
// pixels copied in from a document buffer and back out.
#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "documents/MainWindowPort.h"
#include "image/BBIHeader.h"
#include "platform/qt/qt_clipboard.h"
#include "shell/EditCommands.h"

namespace {

constexpr int32_t kSide = 4096;

QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "edit_clipboard_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(argc, argv);
  return app;
}

void Fill(tw::CtwBBI& p) {
  p.CreateBBI(kSide, kSide, 0);
  std::mt19937 rng(4096);
  auto* px = reinterpret_cast<uint32_t*>(p.GetBBIHandle() + tw::kBBIPictOffset);
  for (size_t i = 0; i < size_t{kSide} * kSide; ++i) px[i] = rng();
}

// The main window as the commands see it: one active document.
struct BenchWindow final : tw::MainWindowPort {
  tw::BWork* doc = nullptr;
  tw::BWork* Act() override { return doc; }
};

void Ours(benchmark::State& state) {
  App();
  BenchWindow window;
  tw::SetMainWindowPort(&window);
  tw::BWork doc;
  window.doc = &doc;
  Fill(doc.b);
  tw::platform::QtClipboard clipboard;
  tw::TheAppCore::Hooks hooks;
  tw::EditCommands edit(window, clipboard, hooks, tw::BBIFunction());
  tw::Editing().OverlayState = tw::kOverlayNone;
  edit.z編集_Click(11);
  edit.z編集_Click(12);
  if (tw::Editing().PasteImage.dwGetPixel(7, 7) != doc.b.dwGetPixel(7, 7)) {
    state.SkipWithError("the paste differs from the copy");
  }
  for (auto _ : state) {
    tw::Editing().OverlayState = tw::kOverlayNone;
    edit.z編集_Click(11);
    edit.z編集_Click(12);
    benchmark::DoNotOptimize(tw::Editing().PasteImage.GetBBIHandle());
  }
  tw::Editing() = tw::EditingState{};
  tw::SetMainWindowPort(nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

void Peer(benchmark::State& state) {
  App();
  tw::CtwBBI picture;
  Fill(picture);
  QImage image(kSide, kSide, QImage::Format_RGB32);
  std::memcpy(image.bits(), picture.GetBBIHandle() + tw::kBBIPictOffset, size_t{kSide} * kSide * 4);
  QClipboard* clipboard = QGuiApplication::clipboard();
  for (auto _ : state) {
    clipboard->setImage(image);
    QImage back = clipboard->image();
    benchmark::DoNotOptimize(back.constBits());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

// The same round trip with the pixels going in from a document buffer and
// coming back into one: the copies any clipboard transfer makes.
void PeerWithCopies(benchmark::State& state) {
  App();
  tw::CtwBBI picture;
  Fill(picture);
  const auto* pixels = reinterpret_cast<const uint32_t*>(picture.GetBBIHandle() + tw::kBBIPictOffset);
  std::vector<uint32_t> out(size_t{kSide} * kSide);
  QClipboard* clipboard = QGuiApplication::clipboard();
  for (auto _ : state) {
    QImage image(kSide, kSide, QImage::Format_RGB32);
    auto* dst = reinterpret_cast<uint32_t*>(image.bits());
    for (size_t i = 0; i < out.size(); ++i) dst[i] = pixels[i] | 0xFF000000u;
    clipboard->setImage(image);
    const QImage back = clipboard->image();
    std::memcpy(out.data(), back.constBits(), out.size() * 4);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

}  // namespace

BENCHMARK(Ours)->Name("CopyPaste/4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Peer)->Name("CopyPaste/4096/peer:qclipboard")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerWithCopies)->Name("CopyPaste/4096/peer:qclipboard+copies")->Unit(benchmark::kMillisecond);
