// The engine's side of a Qt main window: run-time controls added to a
// widget by name (a QTimer, a hidden picture box), and the toolkit's
// keyboard and mouse events fed to the input stand-in.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>

#include "platform/event_form.h"
#include "platform/runtime_controls.h"

namespace tw::platform {

class QtHostForm final : public HostForm {
 public:
  explicit QtHostForm(QWidget* form);
  ~QtHostForm() override;
  WindowHandle Handle() const override;
  AddStatus AddControl(ControlKind kind, const std::u16string& name, RuntimeControl*& out) override;
  void RemoveControl(const std::u16string& name) override;
  // The widget or timer standing for a control, or nullptr.
  QObject* Find(const std::u16string& name) const;

 private:
  QPointer<QWidget> form_;
  std::map<std::u16string, std::unique_ptr<RuntimeControl>> controls_;
};

// DirectInput scan code of a key, 0 for keys without one. Keypad keys
// carry `keypad`; the right-hand Ctrl, Shift and Alt are told apart by the
// X11 key code.
int32_t ScanCodeForKey(int qtKey, bool keypad, quint32 nativeScanCode);

// Installed on the application: key presses and releases, mouse movement,
// wheel and buttons go to the input feed; losing the application's focus
// releases everything held.
class QtInputFilter final : public QObject {
 public:
  QtInputFilter();
  ~QtInputFilter() override;
  // Takes what the feed needs; never stops an event.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPoint last_;
  bool hasLast_ = false;
  // The wheel event last taken: a wheel event passed up to parent widgets
  // reaches the filter once per widget.
  const QEvent* lastWheel_ = nullptr;
  quint64 lastWheelTime_ = 0;
};

// Waits on the toolkit's event queue: returns once events came (and were
// dispatched) or the time ran out. Installed while it lives.
class QtEventWait final : public EventWait {
 public:
  QtEventWait();
  ~QtEventWait() override;
  void WaitEvents(uint32_t ms) override;

 private:
  // The time limit and the event watch, made at the first wait and kept.
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tw::platform
