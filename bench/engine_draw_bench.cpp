// The drawing module's surface operations against plain memory peers:
// a whole 32-bit surface blit against memcpy, a fill against memset, and
// the stretched present against pixman's nearest-pixel scaling.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/spLib.h"
#include "engine/spLibDraw.h"
#include "engine/spLibShared.h"
#include "platform/runtime_controls.h"
#include "platform/window.h"

namespace {

using namespace tw;
namespace draw = tw::spLibDraw;

// Keeps an existing object, so every run can call this before making its surfaces.
void EnsureDirectDraw() {
  if (!Shared().DDraw) Shared().DDraw = std::make_shared<platform::DirectDraw>();
}

// Both sides' buffers are made whichever side is timed, so a run at n = 4096 holds four of 64 MiB
// each.
void RegisterBlt(int32_t n, bool ours) {
  const std::string name = "BltDDS/" + std::to_string(n) + (ours ? "/ours" : "/peer:memcpy");
  benchmark::RegisterBenchmark(name.c_str(), [n, ours](benchmark::State& state) {
    EnsureDirectDraw();
    const size_t bytes = static_cast<size_t>(n) * n * 4;
    DDS src = draw::CreateDDS32(n, n), dst = draw::CreateDDS32(n, n);
    // Filling the vectors writes to their pages, so the peer takes no first-use page faults inside
    // the loop.
    std::vector<uint8_t> a(bytes, 7), b(bytes);
    auto step = [&] {
      if (ours) draw::BltDDS(dst, src, 0, 0, 0, 0, 0, 0, false, false);
      else std::memcpy(b.data(), a.data(), bytes);
      // Makes the compiler treat the written memory as read, so the copy cannot be dropped as
      // unused.
      benchmark::ClobberMemory();
    };
    // One untimed step first: surface memory is mapped on first use, as
    // the peer's buffers are when they are made.
    step();
    for (auto _ : state) step();
    // Counts the bytes copied once per iteration, not the read and the write separately.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  })->Unit(benchmark::kMicrosecond);
}

// Same shape as RegisterBlt, but with a single target buffer for each side.
void RegisterFill(int32_t n, bool ours) {
  const std::string name = "FillDDS/" + std::to_string(n) + (ours ? "/ours" : "/peer:memset");
  benchmark::RegisterBenchmark(name.c_str(), [n, ours](benchmark::State& state) {
    EnsureDirectDraw();
    const size_t bytes = static_cast<size_t>(n) * n * 4;
    DDS s = draw::CreateDDS32(n, n);
    std::vector<uint8_t> b(bytes);
    int32_t c = 0x00C0FFEE;
    auto step = [&] {
      // The colour changes after each step, so successive fills write different values. memset
      // repeats one byte, so the peer uses only the low one: 0xEE first, then 0xEF, wrapping to
      // 0x00 after 0xFF.
      if (ours) draw::FillDDS(s, 0, 0, 0, 0, c, false);
      else std::memset(b.data(), c & 0xFF, bytes);
      ++c;
      benchmark::ClobberMemory();
    };
    // One untimed step first: surface memory is mapped on first use, as
    // the peer's buffer is when it is made.
    step();
    for (auto _ : state) step();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  })->Unit(benchmark::kMicrosecond);
}

// A 1600 x 1200 screen and a frameless main window at (0, 0) whose client
// is a picture box of the target size.
class BenchScreen final : public platform::Desktop {
 public:
  // The size is given in twips at 15 to the pixel, so 1600 pixels are 24000 twips.
  double ScreenWidthTwips() override { return 1600 * 15.0; }
  double ScreenHeightTwips() override { return 1200 * 15.0; }
};

// The one control on BenchForm. Its rectangle, client size and scale all come from w and h, so
// they agree once RegisterStretch has set those two. Requests to move or resize it are ignored.
class Box final : public platform::Window, public platform::Control {
 public:
  platform::ScreenRect WindowRect() const override { return {0, 0, w, h}; }
  void ClientSize(int32_t& cw, int32_t& ch) const override { cw = w, ch = h; }
  // Leaves the point as it is: the window starts at (0, 0) and has no frame, so client and screen
  // coordinates are equal.
  void ClientToScreen(int32_t&, int32_t&) const override {}
  double LeftTwips() const override { return 0; }
  double TopTwips() const override { return 0; }
  double ScaleWidth() const override { return w; }
  double ScaleHeight() const override { return h; }
  int32_t SetWindowPos(int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) override { return 0; }
  void MoveAndSize(int32_t, int32_t, int32_t, int32_t) override {}
  std::u16string Name() const override { return u"Picture1"; }
  bool IsMenuItem() const override { return false; }
  void SetVisible(bool) override {}
  bool SetFont(const platform::Font&) override { return false; }
  platform::Window* AsWindow() override { return this; }
  int32_t w = 0, h = 0;
};

// Reports fixed values and drops whatever the setters are given.
class NoFont final : public platform::Font {
 public:
  std::u16string Name() const override { return u""; }
  void SetName(std::u16string_view) override {}
  int32_t Size() const override { return 9; }
  void SetSize(int32_t) override {}
  int32_t Charset() const override { return 1; }
  void SetCharset(int32_t) override {}
};

// Stands in for the main window. Adding and removing controls is passed on to the headless form,
// while Controls lists just the box, so controls added at run time do not show up there.
class BenchForm final : public platform::HostForm, public platform::Form {
 public:
  platform::WindowHandle Handle() const override { return 1; }
  platform::AddStatus AddControl(platform::ControlKind k, const std::u16string& n,
                                 platform::RuntimeControl*& out) override {
    return host.AddControl(k, n, out);
  }
  void RemoveControl(const std::u16string& n) override { host.RemoveControl(n); }
  platform::ScreenRect WindowRect() const override { return {0, 0, 1600, 1200}; }
  void ClientSize(int32_t& cw, int32_t& ch) const override { cw = 1600, ch = 1200; }
  void ClientToScreen(int32_t&, int32_t&) const override {}
  double LeftTwips() const override { return 0; }
  double TopTwips() const override { return 0; }
  double ScaleWidth() const override { return 1600; }
  double ScaleHeight() const override { return 1200; }
  int32_t SetWindowPos(int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) override { return 0; }
  void MoveAndSize(int32_t, int32_t, int32_t, int32_t) override {}
  platform::WindowState State() const override { return platform::WindowState::Normal; }
  bool IsTopmost() const override { return false; }
  std::u16string Caption() const override { return u""; }
  void SetCaption(std::u16string_view) override {}
  void RemoveCaptionFrame() override {}
  platform::Font& FormFont() override { return font; }
  // Points into this form, so the list is valid only while the form lives.
  std::vector<platform::Control*> Controls() override { return {&box}; }
  void StartSystemMove() override {}
  platform::HeadlessForm host;
  Box box;
  NoFont font;
};

void RegisterStretch(int32_t cw, int32_t ch, bool ours) {
  const std::string name = "StretchDGToClient/640x480to" + std::to_string(cw) + "x" +
                           std::to_string(ch) + (ours ? "/ours" : "/peer:pixman_nearest");
  benchmark::RegisterBenchmark(name.c_str(), [cw, ch, ours](benchmark::State& state) {
    if (ours) {
      // Static because their addresses are handed to the library, and the benchmark body may be
      // run several times. Both target sizes share these two objects, which is why the box is
      // sized again on each run.
      static BenchScreen screen;
      static BenchForm form;
      platform::SetDesktop(&screen);
      spLib::SetCpuProbe([] { return 2; });
      form.box.w = cw;
      form.box.h = ch;
      // Each run opens the shared library state here and releases it after the loop, so the
      // pointer has to be fetched anew after this call.
      ReopenSpLibShared();
      spLib* lib = spLibShared();
      lib->Connect(&form);
      draw::DirectDrawInit(640, 480, 32, 0, false, false, false, false, false, false, false, false);
      // Colours the left half, 320 of the 640 columns.
      draw::FillDDS(Shared().DG, 0, 0, 320, 480, 0x00FF0000, false);
      for (auto _ : state) {
        draw::StretchDGToClient();
        benchmark::ClobberMemory();
      }
      ReleaseSpLibShared();
    } else {
      std::vector<uint32_t> src(640 * 480, 0x00FF0000u), dst(static_cast<size_t>(cw) * ch);
      // Pixman takes the row length in bytes, hence 640 * 4 for four-byte pixels.
      pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, 640, 480, src.data(), 640 * 4);
      pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, cw, ch, dst.data(), cw * 4);
      pixman_transform_t t;
      // The transform maps target positions back to the source, so the factor is source over
      // target: 640 / 1280 = 0.5, and target column 100 reads source column 50. For 320 columns
      // the factor is 2.
      pixman_transform_init_scale(&t, pixman_double_to_fixed(640.0 / cw), pixman_double_to_fixed(480.0 / ch));
      pixman_image_set_transform(s, &t);
      pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
      for (auto _ : state) {
        // SRC overwrites the target without blending, and the null argument means no mask.
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, cw, ch);
        benchmark::ClobberMemory();
      }
      // Frees only the image objects; the pixels belong to the vectors, which go at the end of the
      // block.
      pixman_image_unref(s);
      pixman_image_unref(d);
    }
    // Counts target pixels, 1228800 for 1280 x 960, so the rates of the two sizes compare by
    // output.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * cw * ch);
  })->Unit(benchmark::kMicrosecond);
}

// Runs during static initialization, so the benchmarks are registered before main starts.
const bool registered = [] {
  for (int32_t n : {1024, 4096}) {
    RegisterBlt(n, true);
    RegisterBlt(n, false);
    RegisterFill(n, true);
    RegisterFill(n, false);
  }
  // The first target doubles the 640 x 480 source in both directions, the second halves it.
  for (auto [w, h] : {std::pair{1280, 960}, {320, 240}}) {
    RegisterStretch(w, h, true);
    RegisterStretch(w, h, false);
  }
  return true;
}();

}  // namespace
