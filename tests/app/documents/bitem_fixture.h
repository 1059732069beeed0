// A tool window for tests: a BItem made on the fake main window with the
// settings, input state and clock reset, connected to a key and shown.
// Open() may be called again to make a fresh window of another key.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "documents/AppConfig.h"
#include "documents/BItem.h"
#include "engine/spLibInput.h"
#include "support/fake_clock.h"
#include "support/fake_main_window.h"

namespace tw::test {

class BItemFixture : public ::testing::Test {
 protected:
  BItemFixture() {
    AppConfig = AppConfigRecord{};
    spLibInput::ResetState();
    clock.ms = 1000;
  }
  ~BItemFixture() override {
    item.reset();
    AppConfig = AppConfigRecord{};
    spLibInput::ResetState();
  }

  // A new window: made, connected to the key and shown.
  BItem& Open(int32_t key) {
    item.reset();
    item = std::make_unique<BItem>();
    item->Connect(key);
    item->Show();
    return *item;
  }

  // Mouse on the client of the window (button 1 left, 2 right, 4 middle;
  // shift 1 Shift, 2 Ctrl, 4 Alt).
  void Down(int16_t button, float x, float y, int16_t shift = 0) {
    item->Client->FireMouseDown(button, shift, x, y);
  }
  void Move(int16_t button, float x, float y, int16_t shift = 0) {
    item->Client->FireMouseMove(button, shift, x, y);
  }
  void Up(int16_t button, float x, float y, int16_t shift = 0) {
    item->Client->FireMouseUp(button, shift, x, y);
  }
  // A left press on the toolbox strip.
  void ToolBoxClick(float x, float y, int16_t button = 1) {
    item->ToolBox->FireMouseDown(button, 0, x, y);
  }
  // Pixel of the client as 0xRRGGBB.
  uint32_t ClientAt(int32_t x, int32_t y) const { return item->Client->Pixel(x, y) & 0xFFFFFF; }

  FakeMainWindow app;
  FakeClock clock;
  std::unique_ptr<BItem> item;
};

}  // namespace tw::test
