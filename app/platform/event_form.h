// A form whose events can be observed: the window the frame pump runs.
// Handlers receive the toolkit's key codes (F6 to F9 are 117 to 120, Enter
// 13, Esc 27, Alt 18), the shift bits Shift 1, Ctrl 2, Alt 4 and the
// mouse buttons left 1, right 2, middle 4. Events reach the handlers
// synchronously, on the window thread, while the toolkit dispatches them
// (Desktop::ProcessEvents). The toolkit backs this in app/platform/qt;
// HeadlessEventForm backs it without a display.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime_controls.h"
#include "platform/window.h"

namespace tw::platform {

inline constexpr int16_t kShiftMask = 1;
inline constexpr int16_t kCtrlMask = 2;
inline constexpr int16_t kAltMask = 4;
inline constexpr int16_t kLeftButton = 1;
inline constexpr int16_t kRightButton = 2;
inline constexpr int16_t kMiddleButton = 4;

// Handlers of the events of a form or of its drawing picture box. The
// defaults do nothing.
class FormEventSink {
 public:
  virtual ~FormEventSink() = default;
  // The form is asked to close; setting Cancel keeps it open.
  virtual void Unload(bool& Cancel) { (void)Cancel; }
  virtual void Paint() {}
  virtual void KeyDown(int16_t KeyCode, int16_t Shift) { (void)KeyCode, (void)Shift; }
  virtual void KeyUp(int16_t KeyCode, int16_t Shift) { (void)KeyCode, (void)Shift; }
  // x and y in the window's client pixels.
  virtual void MouseDown(int16_t Button, int16_t Shift, float x, float y) {
    (void)Button, (void)Shift, (void)x, (void)y;
  }
  virtual void MouseMove(int16_t Button, int16_t Shift, float x, float y) {
    (void)Button, (void)Shift, (void)x, (void)y;
  }
  virtual void MouseUp(int16_t Button, int16_t Shift, float x, float y) {
    (void)Button, (void)Shift, (void)x, (void)y;
  }
  // The second press of a double click.
  virtual void DblClick() {}
};

class EventForm {
 public:
  virtual ~EventForm() = default;
  // Controls, menus, client area and placement.
  virtual Form& AsForm() = 0;
  // Run-time controls.
  virtual HostForm& Host() = 0;
  // Creates the window when it does not exist yet.
  virtual void Load() = 0;
  // Shows the window, not modal.
  virtual void Show() = 0;
  // Asks the window to close, as the user's close does: the Unload
  // handler runs and may cancel.
  virtual void RequestUnload() = 0;
  // Handlers of the form's own events and of its "Picture1" box; nullptr
  // for none. Not owned.
  virtual void SetEventSink(FormEventSink* sink) = 0;
  virtual void SetPictureEventSink(FormEventSink* sink) = 0;
};

// Waits for the toolkit's next event, at most `ms` milliseconds, and
// dispatches what came (the toolkit's own timers wake it when due). The
// main loop calls it in place of its short sleep once nothing happens.
class EventWait {
 public:
  virtual ~EventWait() = default;
  // The default has no event queue: it sleeps the whole time on the clock.
  virtual void WaitEvents(uint32_t ms);
};

// The wait in use; the sleeping one until SetEventWait.
EventWait& EventWaiter();
// Installs a wait (not owned); nullptr restores the sleeping one.
void SetEventWait(EventWait* wait);

// A form without a window: a client area at a screen position, optional
// menus and a "Picture1" box, whose events the test raises through the
// installed sinks.
class HeadlessEventForm final : public EventForm, public Form {
 public:
  HeadlessEventForm();
  ~HeadlessEventForm() override;

  // EventForm
  Form& AsForm() override { return *this; }
  HostForm& Host() override { return host; }
  void Load() override { ++loads; }
  void Show() override { shown = true; }
  void RequestUnload() override;
  void SetEventSink(FormEventSink* s) override { sink = s; }
  void SetPictureEventSink(FormEventSink* s) override { pictureSink = s; }

  // Window and Form
  ScreenRect WindowRect() const override;
  void ClientSize(int32_t& w, int32_t& h) const override { w = clientW, h = clientH; }
  void ClientToScreen(int32_t& x, int32_t& y) const override { x += clientX, y += clientY; }
  double LeftTwips() const override { return clientX * 15.0; }
  double TopTwips() const override { return clientY * 15.0; }
  double ScaleWidth() const override { return clientW; }
  double ScaleHeight() const override { return clientH; }
  int32_t SetWindowPos(int32_t, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) override;
  void MoveAndSize(int32_t x, int32_t y, int32_t w, int32_t h) override;
  WindowState State() const override { return WindowState::Normal; }
  bool IsTopmost() const override { return false; }
  std::u16string Caption() const override { return caption; }
  void SetCaption(std::u16string_view c) override { caption = c; }
  void RemoveCaptionFrame() override {}
  Font& FormFont() override;
  std::vector<Control*> Controls() override;
  void StartSystemMove() override {}

  // A menu entry; its visibility is read back through MenuVisible.
  void AddMenu(const std::u16string& name);
  bool MenuVisible(const std::u16string& name) const;
  // The "Picture1" box at (x, y) of the client area, w x h pixels.
  void AddPicture(int32_t x, int32_t y, int32_t w, int32_t h);

  HeadlessForm host;
  FormEventSink* sink = nullptr;
  FormEventSink* pictureSink = nullptr;
  int32_t clientX = 0, clientY = 0, clientW = 0, clientH = 0;
  std::u16string caption = u"Form1";
  int loads = 0;
  bool shown = false;
  bool unloaded = false;  // a close went through (not cancelled)
  int unloadRequests = 0;

 private:
  struct Entry;
  struct PlainFont;
  std::vector<std::unique_ptr<Entry>> controls_;
  std::unique_ptr<PlainFont> font_;
};

}  // namespace tw::platform
