// A document on a recording main window for the Edit and Moira menu
// tests: pixel lists, seeded pictures, the undo steps' captions.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "platform/clipboard.h"
#include "shell/EditCommands.h"
#include "support/fake_main_window.h"
#include "support/test_seed.h"

namespace tw::test {

// Width, height, then every pixel row by row.
using Pixels = std::vector<int32_t>;

inline Pixels PixelsOf(const CtwBBI& im) {
  Pixels v{im.Width(), im.Height()};
  for (int32_t y = 0; y < im.Height(); ++y)
    for (int32_t x = 0; x < im.Width(); ++x) v.push_back(im.dwGetPixel(x, y));
  return v;
}

// Random pixels (alpha included) from one stream of the run's seed.
inline void Pattern(CtwBBI& im, int32_t w, int32_t h, uint32_t stream = 1) {
  im.CreateBBI(w, h, 0);
  std::mt19937 rng = TestRng(stream);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) im.dwSetPixel(x, y, static_cast<int32_t>(rng()));
}

class EditDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig = AppConfigRecord{};
    Editing() = EditingState{};
    app.active = &doc;
  }
  void TearDown() override {
    Editing() = EditingState{};
    AppConfig = AppConfigRecord{};
  }
  // A random picture as the document's new image (one base undo step).
  void NewImage(int32_t w, int32_t h, uint32_t stream = 1) {
    Pattern(doc.b, w, h, stream);
    Begin();
  }
  void Begin() { doc.History.ClearUndo(u"新規作成"); }
  void Select(int32_t x, int32_t y, int32_t w, int32_t h) {
    Editing().OverlayState = kOverlaySelection;
    Editing().SelectionRect.Create(x, y, w, h);
  }
  // Captions of the undo steps after the base step.
  std::vector<std::u16string> Steps() const {
    std::vector<std::u16string> v;
    for (int32_t i = 1; i < doc.History.ItemCount(); ++i) v.push_back(doc.History.ItemCaption(i));
    return v;
  }

  FakeMainWindow app;
  BWork doc;
  platform::MemoryClipboard clipboard;
  TheAppCore::Hooks hooks;
};

}  // namespace tw::test
