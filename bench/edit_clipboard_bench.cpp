// Copy and paste of a 4096 x 4096 document through the Edit menu and the
// system clipboard (offscreen platform), against a QClipboard setImage /
// image round trip of the same picture with the pixels copied in from a
// document buffer and back out into one. Both sides keep their buffers
// across iterations (ours its copy, clipboard picture and paste blocks;
// the peer its QImage, which the clipboard lets go of when cleared, and
// its output image) and run two untimed rounds first, so every timed
// round works on memory already touched.
#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "documents/MainWindowPort.h"
#include "image/BBIHeader.h"
#include "platform/qt/qt_clipboard.h"
#include "shell/EditCommands.h"

namespace {

constexpr int32_t kSide = 4096;
constexpr int32_t kOpaque = static_cast<int32_t>(0xFF000000u);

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

constexpr int kWarmRounds = 2;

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
  const auto round = [&] {
    tw::Editing().OverlayState = tw::kOverlayNone;
    edit.z編集_Click(11);
    edit.z編集_Click(12);
  };
  // The paste block and the one it replaces alternate: two rounds make
  // both.
  for (int i = 0; i < kWarmRounds; ++i) round();
  if (tw::Editing().PasteImage.dwGetPixel(7, 7) != doc.b.dwGetPixel(7, 7)) {
    state.SkipWithError("the paste differs from the copy");
  }
  for (auto _ : state) {
    round();
    benchmark::DoNotOptimize(tw::Editing().PasteImage.GetBBIHandle());
  }
  tw::Editing() = tw::EditingState{};
  tw::SetMainWindowPort(nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

// The round trip with the pixels going in from a document buffer and
// coming back into one: the copies any clipboard transfer makes. The
// QImage is made once and written over after the clipboard is cleared,
// as ours does with its clipboard picture; the output is an image block
// like ours.
void PeerWithCopies(benchmark::State& state) {
  App();
  tw::CtwBBI picture, out;
  Fill(picture);
  out.CreateBBI(kSide, kSide, 0);
  const auto* pixels = reinterpret_cast<const uint32_t*>(picture.GetBBIHandle() + tw::kBBIPictOffset);
  auto* const back_pixels = reinterpret_cast<uint32_t*>(out.GetBBIHandle() + tw::kBBIPictOffset);
  const size_t count = size_t{kSide} * kSide;
  QClipboard* clipboard = QGuiApplication::clipboard();
  QImage image(kSide, kSide, QImage::Format_RGB32);
  const uchar* const first = image.constBits();
  const auto round = [&] {
    clipboard->clear();
    auto* dst = reinterpret_cast<uint32_t*>(image.bits());
    for (size_t i = 0; i < count; ++i) dst[i] = pixels[i] | 0xFF000000u;
    clipboard->setImage(image);
    const QImage back = clipboard->image();
    std::memcpy(back_pixels, back.constBits(), count * 4);
  };
  for (int i = 0; i < kWarmRounds; ++i) round();
  if (image.constBits() != first || out.dwGetPixel(7, 7) != (picture.dwGetPixel(7, 7) | kOpaque)) {
    state.SkipWithError("the round trip copied its image or lost pixels");
  }
  for (auto _ : state) {
    round();
    benchmark::DoNotOptimize(back_pixels);
    benchmark::ClobberMemory();
  }
  clipboard->clear();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

}  // namespace

BENCHMARK(Ours)->Name("CopyPaste/4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerWithCopies)->Name("CopyPaste/4096/peer:qclipboard+copies")->Unit(benchmark::kMillisecond);
