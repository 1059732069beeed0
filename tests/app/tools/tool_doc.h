// A document for the tool tests: an image of the given size shown at 100 %
// in a client of the same size (client pixels are image pixels), with the
// recording main window installed, the tool table built and one base undo
// step. Strokes go through the document's own mouse events.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "support/fake_main_window.h"
#include "tools/mdTool.h"
#include "tools/mdToolBrush.h"

namespace tw::test {

class ToolDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig = AppConfigRecord{};
    Editing() = EditingState{};
    mdTool::BrushShape = {};
    mdTool::InitToolTable();
  }
  void TearDown() override {
    AppConfig = AppConfigRecord{};
    Editing() = EditingState{};
    mdTool::BrushShape = {};
  }
  // Sizes the image, fills it with colour and resets the undo list.
  void Open(int32_t w, int32_t h, int32_t colour) {
    doc.b.CreateBBI(w, h, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) doc.b.dwSetPixel(x, y, colour);
    doc.ct.SetClientSize(w, h);
    doc.Active();
    doc.History.ClearUndo(u"新規作成");
  }
  void Down(int32_t x, int32_t y, int16_t button = 1, int16_t shift = 0) {
    doc.Client()->FireMouseDown(button, shift, static_cast<float>(x), static_cast<float>(y));
  }
  void Move(int32_t x, int32_t y, int16_t button = 1, int16_t shift = 0) {
    doc.Client()->FireMouseMove(button, shift, static_cast<float>(x), static_cast<float>(y));
  }
  void Up(int32_t x, int32_t y, int16_t button = 1, int16_t shift = 0) {
    doc.Client()->FireMouseUp(button, shift, static_cast<float>(x), static_cast<float>(y));
  }
  // A one-pixel brush.
  static void DotBrush() {
    mdTool::BrushShape.Count = 1;
    mdTool::BrushShape.dx[0] = 0;
    mdTool::BrushShape.dy[0] = 0;
  }
  std::u16string LastCaption() const {
    return doc.History.ItemCaption(doc.History.ItemCount() - 1);
  }
  const HistorySlot& LastSlot() const {
    return doc.HistorySlots()[static_cast<size_t>(
        doc.History.Item(doc.History.ItemCount() - 1).Slot)];
  }
  // Pixels of the image equal to colour.
  int32_t Count(int32_t colour) const {
    int32_t n = 0;
    for (int32_t y = 0; y < doc.b.Height(); ++y)
      for (int32_t x = 0; x < doc.b.Width(); ++x) n += doc.b.dwGetPixel(x, y) == colour;
    return n;
  }

  FakeMainWindow app;
  BWork doc;
};

}  // namespace tw::test
