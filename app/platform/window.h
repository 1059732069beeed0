// Windows, forms and controls as the utility helpers see them, the screen
// and the cursor. The toolkit backs them (Qt in app/platform/qt); tests
// back them with plain records. Positions are pixels unless a name says
// twips (1/1440 inch).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::platform {

struct ScreenRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Flags and insert-after values of a window placement.
inline constexpr uint32_t kPosNoSize = 0x1;
inline constexpr uint32_t kPosNoMove = 0x2;
inline constexpr uint32_t kPosNoZOrder = 0x4;
inline constexpr uint32_t kPosNoActivate = 0x10;
inline constexpr uint32_t kPosNoOwnerZOrder = 0x200;
inline constexpr int32_t kInsertTop = 0;
inline constexpr int32_t kInsertTopmost = -1;
inline constexpr int32_t kInsertNotTopmost = -2;

// A font of a form or control.
class Font {
 public:
  virtual ~Font() = default;
  // The face the font reports; differs from a name just set when that name
  // was not accepted.
  virtual std::u16string Name() const = 0;
  virtual void SetName(std::u16string_view face) = 0;
  virtual int32_t Size() const = 0;
  virtual void SetSize(int32_t points) = 0;
  virtual int32_t Charset() const = 0;
  virtual void SetCharset(int32_t charset) = 0;
};

// Anything with a window of its own: a form, a child window, a control.
class Window {
 public:
  virtual ~Window() = default;
  // The window's outer rectangle in screen pixels.
  virtual ScreenRect WindowRect() const = 0;
  virtual void ClientSize(int32_t& w, int32_t& h) const = 0;
  // A client position of this window to screen pixels.
  virtual void ClientToScreen(int32_t& x, int32_t& y) const = 0;
  // Left and top as the object's own properties, in twips.
  virtual double LeftTwips() const = 0;
  virtual double TopTwips() const = 0;
  // The drawing area in the object's scale units.
  virtual double ScaleWidth() const = 0;
  virtual double ScaleHeight() const = 0;
  // Places the window: x and y in the parent's client pixels (screen
  // pixels for a top-level window), w and h the outer size; flags and
  // insert-after as above. Non-zero when done.
  virtual int32_t SetWindowPos(int32_t insertAfter, int32_t x, int32_t y, int32_t w, int32_t h,
                               uint32_t flags) = 0;
  // The object's own move-and-size, in its container's units.
  virtual void MoveAndSize(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
};

// A control of a form. Not every control has a window (menu items don't).
class Control {
 public:
  virtual ~Control() = default;
  virtual std::u16string Name() const = 0;
  // Menu items: the entries that offer a window list.
  virtual bool IsMenuItem() const = 0;
  virtual void SetVisible(bool visible) = 0;
  // Takes a copy of the font; false when the control has no font.
  virtual bool SetFont(const Font& font) = 0;
  // The control's window, or nullptr.
  virtual Window* AsWindow() = 0;
  // Edit controls: the 0-based line holding the caret; -1 otherwise.
  virtual int32_t CaretLine() const { return -1; }
};

// Something text is drawn on: a form, a picture box, a device context.
class TextCanvas {
 public:
  virtual ~TextCanvas() = default;
  virtual void SetForeColor(uint32_t bgr) = 0;
  virtual void SetFont(const Font& font) = 0;
  virtual void DrawText(std::u16string_view text, int32_t x, int32_t y) = 0;
  // Width and height in pixels of the text in the current font.
  virtual void TextExtent(std::u16string_view text, int32_t& w, int32_t& h) = 0;
};

enum class WindowState { Normal, Minimized, Maximized };

// A top-level window with a caption, controls and a font.
class Form : public virtual Window {
 public:
  virtual WindowState State() const = 0;
  virtual bool IsTopmost() const = 0;
  virtual std::u16string Caption() const = 0;
  virtual void SetCaption(std::u16string_view caption) = 0;
  // Drops the caption, the sizing frame and the maximise box.
  virtual void RemoveCaptionFrame() = 0;
  virtual Font& FormFont() = 0;
  virtual std::vector<Control*> Controls() = 0;
  // Hands the mouse to the toolkit's own caption drag.
  virtual void StartSystemMove() = 0;
};

// The screen, the cursor and the event queue.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // Screen size in twips and twips per pixel.
  virtual double ScreenWidthTwips() { return 0; }
  virtual double ScreenHeightTwips() { return 0; }
  virtual double TwipsPerPixelX() { return 15; }
  virtual double TwipsPerPixelY() { return 15; }
  virtual void CursorPos(int32_t& x, int32_t& y) { x = y = 0; }
  virtual void SetCursorPos(int32_t, int32_t) {}
  // Handles pending window events.
  virtual void ProcessEvents() {}
};

// The desktop in use; a headless one (no screen) until SetDesktop.
Desktop& Screen();
// Installs a desktop (not owned); nullptr restores the headless one.
void SetDesktop(Desktop* desktop);

}  // namespace tw::platform
