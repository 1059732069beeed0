// What the documents, tool windows and tools ask of the main window. The
// main window installs itself (SetMainWindowPort); until then TheApp() is
// a quiet main window with no documents, no labels and no job registry, so
// documents and tools run headless.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "image/CtwBBI.h"
#include "platform/gdi.h"
#include "platform/picture_box.h"
#include "platform/window.h"

namespace tw {

class BWork;

// Tool-window message bits handed to the tool windows on the next frame.
inline constexpr int32_t kItemMessageColor = 1;
inline constexpr int32_t kItemMessageTool = 2;
inline constexpr int32_t kItemMessageToolSize = 4;
inline constexpr int32_t kItemMessageHistory = 8;
inline constexpr int32_t kItemMessageDocument = 16;
inline constexpr int32_t kItemMessageRealSize = 32;

// Job keys of the main window's registry; param 100 of the message job
// closes the document slot given as msg.
inline constexpr int32_t kJobStartUp = 1;
inline constexpr int32_t kJobFrame = 2;
inline constexpr int32_t kJobDisplayModes = 3;
inline constexpr int32_t kJobMessages = 4;
inline constexpr int32_t kCloseDocumentParam = 100;

class MainWindowPort {
 public:
  virtual ~MainWindowPort() = default;

  // ---- Documents ----
  // The active document, or nullptr.
  virtual BWork* Act() { return nullptr; }
  // Activates the slot (none: the most recently activated document).
  virtual void SetActiveDocument(std::optional<int32_t> slot) { (void)slot; }
  // 1 when an open document has this name (letter case ignored), else 0.
  virtual int32_t TestOpenDocuments(std::u16string_view filename) {
    (void)filename;
    return 0;
  }
  // Left and top of the active document's frame when the last slot was
  // allocated in multi-document mode.
  virtual int32_t LastDocumentX() { return 0; }
  virtual int32_t LastDocumentY() { return 0; }

  // The main window's form: owner of the documents' dialogs (nullptr
  // when there is none).
  virtual platform::Form* MainForm() { return nullptr; }

  // ---- Colours, tool and messages ----
  virtual void SetColor(int32_t color) { (void)color; }
  virtual void SetBkColor(int32_t color) { (void)color; }
  virtual void FlipFBColor() {}
  virtual void SetTool(int32_t tool) { (void)tool; }
  virtual void SetToolSize(int32_t size) { (void)size; }
  // ORs bits into the word the tool windows get on the next frame.
  virtual void SendItemMessage(int32_t bits) { (void)bits; }
  // The caption: text, or with clear the active document's caption.
  virtual void Busy(std::u16string_view text, bool clear) { (void)text, (void)clear; }

  // ---- Job registry ----
  // The job key given (the message job is 4).
  virtual int32_t Key(int32_t jobKey) { return jobKey; }
  // Queues a message for the job; delivered on the registry's next poll.
  virtual void SendJobMessage(int32_t key, int32_t param, int32_t msg) {
    (void)key, (void)param, (void)msg;
  }

  // ---- The form ----
  // The main window's control collection, where frames put their boxes.
  virtual platform::PictureBoxForm& Form() { return form_; }
  // Client size of the main window in pixels.
  virtual int32_t ScaleWidth() { return form_.ScaleWidth; }
  virtual int32_t ScaleHeight() { return form_.ScaleHeight; }
  // The six zoom labels: caption ("100%", ...) and back colour.
  virtual int32_t ZoomLabelCount() { return 0; }
  virtual std::u16string ZoomLabelCaption(int32_t index) {
    (void)index;
    return {};
  }
  virtual void SetZoomLabelBackColor(int32_t index, uint32_t toolkitColor) {
    (void)index, (void)toolkitColor;
  }
  // The picture of hidden pointer image 0..4 (0 panning, 1 picking).
  virtual platform::GdiBitmapRef CurImage(int32_t index) {
    (void)index;
    return nullptr;
  }

  // ---- Images and plug-ins ----
  // Reads a file through the image plug-ins: 0 read, 1 not.
  virtual int32_t SPILoad(CtwBBI& image, std::u16string_view filename) {
    (void)image, (void)filename;
    return 1;
  }
  // Patterns the plug-ins read, joined by ";".
  virtual std::u16string SusieSupportedExt() { return {}; }
  // Set by the animation palette while it is loaded.
  virtual bool FrmAnimePaletteExist() { return false; }
  virtual void SetFrmAnimePaletteExist(bool loaded) { (void)loaded; }
  // The 32 x 32 tool icons and brush-size icons read at start-up
  // (nullptr when there are none).
  virtual CtwBBI* ToolImage() { return nullptr; }
  virtual CtwBBI* ToolSizeImage() { return nullptr; }
  // A new 32 x 32 image in the back colour with the icon of that brush
  // size drawn on it; nullptr when there is none.
  virtual std::unique_ptr<CtwBBI> GetToolSizeImage(int32_t size, int32_t backColor) {
    (void)size, (void)backColor;
    return nullptr;
  }

 private:
  platform::PictureBoxForm form_;
};

// The installed main window, or the quiet one.
MainWindowPort& TheApp();
// Installs the main window (not owned); nullptr restores the quiet one.
void SetMainWindowPort(MainWindowPort* port);

}  // namespace tw
