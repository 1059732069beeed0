// The animation palette's settings text: arbitrary text never crashes,
// overruns or hangs; the sheet and cell sizes it gives stay within the
// size dialog's bounds (the sheet no wider than an image can be), the
// slots read 32-bit numbers, and no pane gets a negative width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "documents/AnimePalette.h"
#include "documents/AppConfig.h"
#include "fuzz/input_text.h"

namespace {

// A window of the inner size the settings ask for, held as a window
// manager would hold it.
struct Window final : tw::AnimePaletteWindow {
  void Place(int32_t l, int32_t t, int32_t w, int32_t h) override {
    left = l, top = t;
    width = w < 0 ? 0 : (w > 4096 ? 4096 : w);
    height = h < 0 ? 0 : (h > 4096 ? 4096 : h);
  }
  void Position(int32_t& l, int32_t& t) override { l = left, t = top; }
  void InnerSize(int32_t& w, int32_t& h) override { w = width, h = height; }
  tw::platform::WindowState State() override { return tw::platform::WindowState::Normal; }
  void SetCaption(std::u16string_view) override {}
  void Arrange(const tw::AnimePaneLayout& l) override { layout = l; }
  std::optional<tw::AnimeSizes> AskSizes(const tw::AnimeSizes&) override { return std::nullopt; }
  int32_t left = 0, top = 0, width = 0, height = 0;
  tw::AnimePaneLayout layout;
};

bool Within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = fuzz::InputText(data, size);
  tw::AppConfig.AnimePaletteSettings = text;
  Window window;
  tw::AnimePalette palette(window);
  palette.LoadSettings();

  const tw::AnimeSizes s = palette.SettingsSizes();
  if (!Within(s.UniWidth, tw::kAnimeSheetLowest, tw::kAnimeSheetWidest) ||
      !Within(s.UniHeight, tw::kAnimeSheetLowest, tw::kAnimeSheetHighest) ||
      !Within(s.SelWidth, tw::kAnimeCellLowest, tw::kAnimeCellHighest) ||
      !Within(s.SelHeight, tw::kAnimeCellLowest, tw::kAnimeCellHighest))
    std::abort();
  // Every slot in use reads (a damaged number would have raised here).
  for (int32_t slot = 0; slot <= tw::kAnimeSlotPaletteSize; ++slot) (void)palette.Slot(slot);
  // The stored sizes are the bounded ones, where the text has their slots.
  if (palette.SettingsTree.NumberCount() > tw::kAnimeSlotSelHeight &&
      !(tw::AnimeSizes{palette.UniWidth(), palette.UniHeight(), palette.SelWidth(),
                       palette.SelHeight()} == s))
    std::abort();
  const tw::AnimePaneLayout& l = window.layout;
  if (l.animationWidth < 0 || l.paletteWidth < 1 || l.height < 1 || l.dividerLeft < 0)
    std::abort();
  return 0;
}
