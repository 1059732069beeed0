/*
 * Delivers the events of a form widget, and of one picture widget inside it, to handler sinks
 * after turning Qt's keys, modifiers and buttons into toolkit numbers. Each sink gets its own
 * Filter, which watches one widget and is removed when the sink is replaced or the form object
 * goes. Widgets are held by guarded pointers, since they may be destroyed earlier; sinks are plain
 * pointers and must stay alive as long as they are installed.
 */
#include "platform/qt/qt_event_form.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tw::platform {

int16_t ToolkitKeyCode(int key, bool keypad) {
  // Qt uses the same digit values for keypad and main row, so the keypad is tested first: 5 gives
  // 96 + 5 = 101 there and 48 + 5 = 53 below.
  if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<int16_t>(96 + key - Qt::Key_0);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<int16_t>(65 + key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<int16_t>(48 + key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<int16_t>(112 + key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: case Qt::Key_AltGr: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Asterisk: return keypad ? 106 : 0;
    case Qt::Key_Plus: return keypad ? 107 : 187;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    case Qt::Key_Period: return keypad ? 110 : 190;
    case Qt::Key_Slash: return keypad ? 111 : 191;
    case Qt::Key_Comma: return 188;
    default: return 0;
  }
}

int16_t ToolkitShift(Qt::KeyboardModifiers m) {
  int16_t s = 0;
  if (m.testFlag(Qt::ShiftModifier)) s |= kShiftMask;
  if (m.testFlag(Qt::ControlModifier)) s |= kCtrlMask;
  if (m.testFlag(Qt::AltModifier)) s |= kAltMask;
  return s;
}

// Serves both a set of held buttons and the single button of a press. Buttons other than these
// three add nothing, so a press of one of them gives 0.
int16_t ToolkitButtons(Qt::MouseButtons b) {
  int16_t out = 0;
  if (b.testFlag(Qt::LeftButton)) out |= kLeftButton;
  if (b.testFlag(Qt::RightButton)) out |= kRightButton;
  if (b.testFlag(Qt::MiddleButton)) out |= kMiddleButton;
  return out;
}

// Hands one widget's events to a sink; never stops an event except a
// close the sink cancelled.
class QtEventForm::Filter final : public QObject {
 public:
  Filter(QWidget* watched, FormEventSink* sink) : watched_(watched), sink_(sink) {
    if (watched_) watched_->installEventFilter(this);
  }
  ~Filter() override {
    if (watched_) watched_->removeEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != watched_.data() || sink_ == nullptr) return false;
    switch (event->type()) {
      case QEvent::Close: {
        bool cancel = false;
        // The sink is asked before the widget sees the close. When it cancels, returning true also
        // keeps the widget's own closeEvent from running, which could accept the event again.
        sink_->Unload(cancel);
        if (!cancel) return false;
        event->ignore();
        return true;
      }
      case QEvent::Paint:
        // The filter runs ahead of the widget's paintEvent, so the sink is called before the
        // widget has drawn itself.
        sink_->Paint();
        return false;
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        const int16_t code = ToolkitKeyCode(k->key(), k->modifiers().testFlag(Qt::KeypadModifier));
        if (code == 0) return false;
        const int16_t shift = ToolkitShift(k->modifiers());
        if (event->type() == QEvent::KeyPress) {
          sink_->KeyDown(code, shift);
        } else if (!k->isAutoRepeat()) {
          // A held key repeats its press only.
          sink_->KeyUp(code, shift);
        }
        return false;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(event);
        const QPointF p = m->position();
        const int16_t shift = ToolkitShift(m->modifiers());
        const float x = static_cast<float>(p.x()), y = static_cast<float>(p.y());
        if (event->type() == QEvent::MouseMove) {
          // A move reports the whole set of held buttons, 3 for left and right together and 0 for
          // none; a press or release reports just the button that changed.
          sink_->MouseMove(ToolkitButtons(m->buttons()), shift, x, y);
        } else {
          const int16_t button = ToolkitButtons(m->button());
          if (button == 0) return false;
          if (event->type() == QEvent::MouseButtonPress) sink_->MouseDown(button, shift, x, y);
          else sink_->MouseUp(button, shift, x, y);
        }
        return false;
      }
      case QEvent::MouseButtonDblClick:
        // Qt sends this event in place of the second press, so a double click reaches the sink as
        // MouseDown, MouseUp, DblClick, MouseUp.
        sink_->DblClick();
        return false;
      default:
        return false;
    }
  }

 private:
  QPointer<QWidget> watched_;
  FormEventSink* sink_;
};

QtEventForm::QtEventForm(QWidget* form) : widget_(form), form_(form), host_(form) {}

QtEventForm::~QtEventForm() = default;

void QtEventForm::Load() {
  if (widget_) widget_->winId();  // makes the window when there is none
}

void QtEventForm::Show() {
  if (widget_) widget_->show();
}

void QtEventForm::RequestUnload() {
  // close() sends the close event through the filter, so the sink can still refuse.
  if (widget_) widget_->close();
}

void QtEventForm::SetEventSink(FormEventSink* sink) {
  // The old filter goes first, so two never watch the widget at once; a null sink just detaches.
  form_filter_.reset();
  if (sink != nullptr && widget_) form_filter_ = std::make_unique<Filter>(widget_, sink);
}

void QtEventForm::SetPictureEventSink(FormEventSink* sink) {
  picture_filter_.reset();
  if (sink == nullptr || !widget_) return;
  // The search covers all levels below the form and happens only now: a picture widget made later
  // needs another call.
  auto* picture = widget_->findChild<QWidget*>(QStringLiteral("Picture1"));
  if (picture != nullptr) picture_filter_ = std::make_unique<Filter>(picture, sink);
}

}  // namespace tw::platform
