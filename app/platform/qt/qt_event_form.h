// A Qt widget as the form the frame pump runs: its close, paint, key and
// mouse events, and those of its child widget named "Picture1", reach the
// installed handlers with the toolkit's key codes, shift bits and button
// numbers. A cancelled close leaves the widget open.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/event_form.h"
#include "platform/qt/qt_engine.h"
#include "platform/qt/qt_windows.h"

namespace tw::platform {

// The toolkit's key code of a Qt key (F1 112, Enter 13, Esc 27, Alt 18, A
// 65 ...); 0 for keys without one.
int16_t ToolkitKeyCode(int qtKey, bool keypad);
// Shift 1, Ctrl 2, Alt 4.
int16_t ToolkitShift(Qt::KeyboardModifiers modifiers);
// Left 1, right 2, middle 4, or'ed for a set of buttons.
int16_t ToolkitButtons(Qt::MouseButtons buttons);

class QtEventForm final : public EventForm {
 public:
  explicit QtEventForm(QWidget* form);
  ~QtEventForm() override;
  Form& AsForm() override { return form_; }
  HostForm& Host() override { return host_; }
  void Load() override;
  void Show() override;
  void RequestUnload() override;
  void SetEventSink(FormEventSink* sink) override;
  void SetPictureEventSink(FormEventSink* sink) override;

 private:
  class Filter;
  QPointer<QWidget> widget_;
  QtForm form_;
  QtHostForm host_;
  std::unique_ptr<Filter> form_filter_;
  std::unique_ptr<Filter> picture_filter_;
};

}  // namespace tw::platform
