// Controls a form gets at run time (a timer, a hidden picture box) and the
// form's control collection that adds and removes them by name. The
// toolkit backs them (Qt in app/platform/qt); HeadlessForm backs them
// without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/directx.h"

namespace tw::platform {

enum class ControlKind { Timer, PictureBox };
enum class AddStatus { Added, NameExists, Failed };

class RuntimeControl {
 public:
  virtual ~RuntimeControl() = default;
  virtual std::u16string Name() const = 0;
};

class TimerControl : public RuntimeControl {
 public:
  virtual void SetInterval(int32_t ms) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // Called on every tick while the toolkit dispatches events.
  virtual void SetOnTick(std::function<void()> onTick) = 0;
};

class PictureBoxControl : public RuntimeControl {
 public:
  virtual void SetScalePixels() = 0;
  virtual void Move(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  virtual void SetAutoRedraw(bool on) = 0;
  virtual void SetAutoSize(bool on) = 0;
  virtual void SetBorder(bool on) = 0;
};

// The form side the engine binds to.
class HostForm {
 public:
  virtual ~HostForm() = default;
  virtual WindowHandle Handle() const = 0;
  // On Added, `out` is the new control (owned by the form until removed).
  virtual AddStatus AddControl(ControlKind kind, const std::u16string& name,
                               RuntimeControl*& out) = 0;
  // Removes the control of that name; nothing when there is none.
  virtual void RemoveControl(const std::u16string& name) = 0;
};

// A form without a window: its controls are plain records and its timers
// tick when the test says so.
class HeadlessForm : public HostForm {
 public:
  struct Timer;
  struct Picture;
  HeadlessForm();
  ~HeadlessForm() override;
  WindowHandle Handle() const override { return handle; }
  AddStatus AddControl(ControlKind kind, const std::u16string& name,
                       RuntimeControl*& out) override;
  void RemoveControl(const std::u16string& name) override;

  bool Has(const std::u16string& name) const { return controls_.count(name) != 0; }
  // A control of the form's own, taking a name.
  void AddStatic(const std::u16string& name);
  size_t Count() const { return controls_.size(); }
  // Ticks every enabled timer once.
  void TickTimers();
  Timer* FindTimer(const std::u16string& name);
  Picture* FindPicture(const std::u16string& name);

  WindowHandle handle = 0x1234;
  // Set: AddControl fails (not as a name clash) for that kind.
  bool failTimer = false;
  bool failPicture = false;

 private:
  std::map<std::u16string, std::unique_ptr<RuntimeControl>> controls_;
};

struct HeadlessForm::Timer : TimerControl {
  std::u16string name;
  int32_t interval = 0;
  bool enabled = false;
  std::function<void()> onTick;
  std::u16string Name() const override { return name; }
  void SetInterval(int32_t ms) override { interval = ms; }
  void SetEnabled(bool on) override { enabled = on; }
  void SetOnTick(std::function<void()> f) override { onTick = std::move(f); }
};

struct HeadlessForm::Picture : PictureBoxControl {
  std::u16string name;
  bool scalePixels = false;
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool autoRedraw = false;
  bool autoSize = true;
  bool border = true;
  bool visible = false;
  std::u16string Name() const override { return name; }
  void SetScalePixels() override { scalePixels = true; }
  void Move(int32_t l, int32_t t, int32_t w, int32_t h) override {
    left = l, top = t, width = w, height = h;
  }
  void SetAutoRedraw(bool on) override { autoRedraw = on; }
  void SetAutoSize(bool on) override { autoSize = on; }
  void SetBorder(bool on) override { border = on; }
};

}  // namespace tw::platform
