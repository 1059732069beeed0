// A main window for document and tool tests: it installs itself while it
// lives, keeps its own form for the frames' picture boxes, and records
// every call a document or tool makes of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/MainWindowPort.h"

namespace tw::test {

// Stands in as the program's main window: the constructor installs the object as the global port
// and the destructor leaves none, so two must not overlap. Calls are appended to public vectors,
// while answers come from public fields that a test fills beforehand. The colour, tool and size
// setters also write AppConfig, which outlives the object and is not restored here.
class FakeMainWindow final : public MainWindowPort {
 public:
  struct JobMessage {
    int32_t key, param, msg;
    bool operator==(const JobMessage&) const = default;
  };

  FakeMainWindow() { SetMainWindowPort(this); }
  ~FakeMainWindow() override { SetMainWindowPort(nullptr); }
  FakeMainWindow(const FakeMainWindow&) = delete;
  FakeMainWindow& operator=(const FakeMainWindow&) = delete;

  BWork* Act() override { return active; }
  // Only records the request. Act() goes on returning whatever the test put in active.
  void SetActiveDocument(std::optional<int32_t> slot) override { activated.push_back(slot); }
  // The question is recorded first, then compared with openNames. Lengths must match, and only A
  // to Z are folded, so u"A.BMP" matches u"a.bmp" but an accented or full-width letter must be
  // identical. The answer is 1 at the first match, however many there are, and 0 for none.
  int32_t TestOpenDocuments(std::u16string_view filename) override {
    openTests.emplace_back(filename);
    for (const std::u16string& name : openNames) {
      if (name.size() != filename.size()) continue;
      bool same = true;
      for (size_t i = 0; i < name.size() && same; ++i) {
        auto low = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        same = low(name[i]) == low(filename[i]);
      }
      if (same) return 1;
    }
    return 0;
  }
  int32_t LastDocumentX() override { return lastX; }
  int32_t LastDocumentY() override { return lastY; }

  // Colours go into AppConfig as the main window's would.
  void SetColor(int32_t color) override {
    colors.push_back(color);
    AppConfig.Color = color;
    itemBits |= kItemMessageColor;
  }
  void SetBkColor(int32_t color) override {
    // Unlike SetColor, this raises no bit in itemBits.
    bkColors.push_back(color);
    AppConfig.BKColor = color;
  }
  void FlipFBColor() override {
    ++flips;
    // SetColor overwrites AppConfig.Color, so the old value is kept first. With Color 1 and
    // BKColor 2, colors gains 2, bkColors gains 1, and the two settings end up swapped.
    const int32_t fore = AppConfig.Color;
    SetColor(AppConfig.BKColor);
    SetBkColor(fore);
  }
  // Tool and size go into AppConfig as the main window's would.
  void SetTool(int32_t tool) override {
    tools.push_back(tool);
    AppConfig.Tool = tool;
    itemBits |= kItemMessageTool;
  }
  void SetToolSize(int32_t size) override {
    toolSizes.push_back(size);
    AppConfig.ToolSize = size;
    itemBits |= kItemMessageToolSize;
  }
  void SendItemMessage(int32_t bits) override {
    itemBits |= bits;
    // Holds only bits sent through this call; those raised by the setters go to itemBits alone.
    itemMessages.push_back(bits);
  }
  void Busy(std::u16string_view text, bool clear) override {
    busy.emplace_back(std::u16string(text), clear);
  }
  void SendJobMessage(int32_t key, int32_t param, int32_t msg) override {
    jobs.push_back({key, param, msg});
  }
  platform::PictureBoxForm& Form() override { return form; }
  platform::Form* MainForm() override { return mainForm; }
  int32_t SPILoad(CtwBBI& image, std::u16string_view filename) override {
    (void)image;
    // The image is left untouched, and the result is 1 for every name.
    spiLoads.emplace_back(filename);
    return 1;
  }
  std::u16string SusieSupportedExt() override { return susieExt; }
  int32_t ScaleWidth() override { return form.ScaleWidth; }
  int32_t ScaleHeight() override { return form.ScaleHeight; }
  int32_t ZoomLabelCount() override { return 6; }
  std::u16string ZoomLabelCaption(int32_t index) override {
    // The captions are not in order of size: index 3 is 50% and index 4 is 800%.
    static const char16_t* const kCaptions[6] = {u"100%", u"200%", u"400%",
                                                 u"50%",  u"800%", u"25%"};
    return index >= 0 && index < 6 ? kCaptions[index] : u"";
  }
  void SetZoomLabelBackColor(int32_t index, uint32_t color) override {
    if (index >= 0 && index < 6) zoomLabelBack[index] = color;
  }
  CtwBBI* ToolImage() override { return toolImage; }
  CtwBBI* ToolSizeImage() override { return toolSizeImage; }
  platform::GdiBitmapRef CurImage(int32_t index) override {
    if (index < 0 || index > 4) return nullptr;
    // Made on first request and kept, so asking again for an index from 0 to 4 gives the same
    // bitmap.
    if (!cursors[index]) cursors[index] = platform::CreateBitmap(32, 32);
    return cursors[index];
  }

  platform::PictureBoxForm form;
  platform::Form* mainForm = nullptr;
  // Names TestOpenDocuments reports as open, and the names it was asked.
  std::vector<std::u16string> openNames, openTests;
  std::vector<std::u16string> spiLoads;
  std::u16string susieExt;
  BWork* active = nullptr;
  // The tool and brush-size icon images (not owned).
  CtwBBI* toolImage = nullptr;
  CtwBBI* toolSizeImage = nullptr;
  int32_t lastX = 0, lastY = 0;
  std::vector<std::optional<int32_t>> activated;
  std::vector<int32_t> colors, bkColors, tools, toolSizes, itemMessages;
  int32_t flips = 0;
  // Bits pile up and nothing here clears them; a test that checks one step must zero this first.
  int32_t itemBits = 0;
  std::vector<std::pair<std::u16string, bool>> busy;
  std::vector<JobMessage> jobs;
  uint32_t zoomLabelBack[6] = {};
  platform::GdiBitmapRef cursors[5];
};

}  // namespace tw::test
