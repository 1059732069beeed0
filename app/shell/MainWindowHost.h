// What the main window's logic needs of its window, of the documents'
// file handling and of the tool windows. The Qt form implements the
// window; tests record the calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/event_form.h"
#include "platform/window.h"

namespace tw {

class BWork;

class MainWindowHost {
 public:
  virtual ~MainWindowHost() = default;
  // The window the frame pump connects to.
  virtual platform::EventForm& EventForm() = 0;
  virtual std::u16string Caption() = 0;
  virtual void SetCaption(std::u16string_view caption) = 0;
  virtual platform::WindowState State() = 0;
  virtual void SetState(platform::WindowState state) = 0;
  // Places the window with a client area of w x h pixels and gives it and
  // its controls the font.
  virtual void SetupForm(int32_t left, int32_t top, int32_t clientW, int32_t clientH,
                         int32_t fontSize, std::u16string_view fontName) = 0;
  // Without caption and frame over the whole screen, or with them again.
  virtual void SetFrameless(bool frameless) = 0;
  // The hidden picture box the clipboard transfers use.
  virtual void CreateClipPictureBox() = 0;
  // Dispatches the window messages that are waiting.
  virtual void ProcessEvents() = 0;
  // True when the system clipboard holds a picture.
  virtual bool ClipboardHasBitmap() { return false; }
};

// A document's file handling: the file controller and the window
// lifecycle of a document.
class DocumentFiles {
 public:
  virtual ~DocumentFiles() = default;
  // Loads a file into the document (an empty name asks for one with the
  // open dialog): true when cancelled or failed.
  virtual bool LoadDocument(BWork& doc, std::u16string_view filename) = 0;
  // Creates the document's new image of initw x inith: true when failed.
  virtual bool NewDocument(BWork& doc) = 0;
  // Saves under the document's name (asking for one when untitled), or
  // under a name asked for: true when cancelled or failed. The file
  // controller reports its own failures. Without one, nothing is saved.
  virtual bool SaveOverWrite(BWork& doc) {
    (void)doc;
    return true;
  }
  virtual bool SaveReName(BWork& doc) {
    (void)doc;
    return true;
  }
  // Places, shows and activates the document's window.
  virtual void Show(BWork& doc) = 0;
  // Asks to save changes; true when the document closed (it has then
  // posted message 100 for its slot).
  virtual bool Hide(BWork& doc) = 0;
  // Per-pass work of the document.
  virtual void Poll(BWork& doc) = 0;
  // The file name the document was loaded from or saved to.
  virtual std::u16string GetName(BWork& doc) = 0;
  // "新規作成" when untitled, else the file name.
  virtual std::u16string GetCaption(BWork& doc) = 0;
};

// A tool window bound to an item key.
class ItemWindow {
 public:
  virtual ~ItemWindow() = default;
  virtual void Connect(int32_t key) = 0;
  virtual void Show() = 0;
  virtual void Poll(int32_t messageBits) = 0;
  // The window's frame is shown.
  virtual bool Visible() = 0;
  // Stores place, size and visibility in the settings record.
  virtual void UnConnect() = 0;
};

}  // namespace tw
