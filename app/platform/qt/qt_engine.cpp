/*
 * Creates named timers and picture labels on a Qt widget, turns the application's key and pointer
 * events into input feed calls, and waits on the Qt event queue with a time limit. The host form
 * owns the control wrappers, while the widget is the Qt parent of the objects behind them, so
 * either side may go first and guarded pointers cover both orders. Keys pass through
 * ScanCodeForKey, and the filter keeps the last pointer position to turn absolute positions into
 * steps. The timers and the event wait share one dynamic property: ticks of objects that carry it
 * do not end a wait.
 */
#include "platform/qt/qt_engine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "platform/direct_input.h"
#include "platform/qt/qt_windows.h"

namespace tw::platform {

namespace {

// Marks the timers of the run-time timer controls: their ticks are handled
// inside an event wait without ending it.
constexpr char kQuietTick[] = "twQuietTick";

QString ToQString(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

class QtTimerControl final : public TimerControl {
 public:
  QtTimerControl(QWidget* parent, const std::u16string& name) : name_(name), timer_(new QTimer(parent)) {
    timer_->setObjectName(ToQString(name));
    timer_->setProperty(kQuietTick, true);
    // The lambda's `this` stays valid for the life of the connection, because the destructor
    // deletes the timer and the connection goes with it. The handler is looked up at each tick, so
    // it may be set or replaced while the timer runs.
    QObject::connect(timer_, &QTimer::timeout, [this] {
      if (onTick_) onTick_();
    });
  }
  // Does nothing when the parent widget has already destroyed the timer, since the QPointer then
  // yields null.
  ~QtTimerControl() override { delete timer_.data(); }
  std::u16string Name() const override { return name_; }
  void SetInterval(int32_t ms) override {
    if (timer_) timer_->setInterval(ms);
  }
  void SetEnabled(bool on) override {
    if (!timer_) return;
    // Starting a timer that already runs begins its interval anew, so enabling it twice puts off
    // the next tick.
    if (on) timer_->start();
    else timer_->stop();
  }
  void SetOnTick(std::function<void()> f) override { onTick_ = std::move(f); }
  QObject* Object() const { return timer_.data(); }

 private:
  std::u16string name_;
  QPointer<QTimer> timer_;
  std::function<void()> onTick_;
};

class QtPictureControl final : public PictureBoxControl {
 public:
  QtPictureControl(QWidget* parent, const std::u16string& name)
      : name_(name), label_(new QLabel(parent)) {
    label_->setObjectName(ToQString(name));
    label_->hide();  // never shown, even when its form is
  }
  ~QtPictureControl() override { delete label_.data(); }
  std::u16string Name() const override { return name_; }
  void SetScalePixels() override {}
  void Move(int32_t l, int32_t t, int32_t w, int32_t h) override {
    if (label_) label_->setGeometry(l, t, w, h);
  }
  void SetAutoRedraw(bool) override {}
  void SetAutoSize(bool on) override {
    // Scaled contents stretch the picture to the label, so they are on exactly when auto size is
    // off. The label's geometry is not changed here.
    if (label_) label_->setScaledContents(!on);
  }
  void SetBorder(bool on) override {
    if (label_) label_->setFrameShape(on ? QFrame::Box : QFrame::NoFrame);
  }
  QObject* Object() const { return label_.data(); }

 private:
  std::u16string name_;
  QPointer<QLabel> label_;
};

// Recovers the concrete wrapper by dynamic_cast. A null argument, another type of control or a
// wrapper whose Qt object is gone gives nullptr.
QObject* ObjectOf(RuntimeControl* c) {
  if (auto* t = dynamic_cast<QtTimerControl*>(c)) return t->Object();
  if (auto* p = dynamic_cast<QtPictureControl*>(c)) return p->Object();
  return nullptr;
}

}  // namespace

QtHostForm::QtHostForm(QWidget* form) : form_(form) {}
QtHostForm::~QtHostForm() = default;

// The handle is the QWidget pointer itself, not a native window id, and becomes null once the form
// is destroyed.
WindowHandle QtHostForm::Handle() const { return reinterpret_cast<WindowHandle>(form_.data()); }

// On success `out` points to a control that controls_ still owns; it is valid until RemoveControl
// or the end of this object. On any other result it is nullptr.
AddStatus QtHostForm::AddControl(ControlKind kind, const std::u16string& name,
                                 RuntimeControl*& out) {
  out = nullptr;
  if (!form_) return AddStatus::Failed;
  // The form's children are searched as well as the map, because a child made elsewhere may
  // already hold the name. Only direct children count, so a name may recur deeper down.
  if (controls_.count(name) != 0 ||
      form_->findChild<QObject*>(ToQString(name), Qt::FindDirectChildrenOnly) != nullptr)
    return AddStatus::NameExists;
  std::unique_ptr<RuntimeControl> c;
  if (kind == ControlKind::Timer) c = std::make_unique<QtTimerControl>(form_, name);
  else c = std::make_unique<QtPictureControl>(form_, name);
  out = c.get();
  controls_[name] = std::move(c);
  return AddStatus::Added;
}

// Destroys the wrapper and its Qt object at once, so pointers from AddControl or Find must not be
// used afterwards. An unknown name changes nothing.
void QtHostForm::RemoveControl(const std::u16string& name) { controls_.erase(name); }

QObject* QtHostForm::Find(const std::u16string& name) const {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : ObjectOf(it->second.get());
}

// ---- Keys ----

int32_t ScanCodeForKey(int key, bool keypad, quint32 native) {
  // Keypad keys come first because Qt gives them the same values as the main block: Key_7 is 71
  // here but 8 below. Keys not listed here go on to the general table.
  if (keypad) {
    switch (key) {
      case Qt::Key_7: case Qt::Key_Home: return 71;
      case Qt::Key_8: case Qt::Key_Up: return 72;
      case Qt::Key_9: case Qt::Key_PageUp: return 73;
      case Qt::Key_Minus: return 74;
      case Qt::Key_4: case Qt::Key_Left: return 75;
      case Qt::Key_5: case Qt::Key_Clear: return 76;
      case Qt::Key_6: case Qt::Key_Right: return 77;
      case Qt::Key_Plus: return 78;
      case Qt::Key_1: case Qt::Key_End: return 79;
      case Qt::Key_2: case Qt::Key_Down: return 80;
      case Qt::Key_3: case Qt::Key_PageDown: return 81;
      case Qt::Key_0: case Qt::Key_Insert: return 82;
      case Qt::Key_Period: case Qt::Key_Delete: return 83;
      case Qt::Key_Enter: case Qt::Key_Return: return 156;
      default: break;
    }
  }
  // X11 key codes of the right-hand modifiers.
  constexpr quint32 kRightCtrl = 105, kRightShift = 62, kRightAlt = 108;
  switch (key) {
    case Qt::Key_Escape: return 1;
    case Qt::Key_Backspace: return 14;
    case Qt::Key_Tab: return 15;
    case Qt::Key_Return: return 28;
    case Qt::Key_Enter: return 156;
    case Qt::Key_Control: return native == kRightCtrl ? 157 : 29;
    case Qt::Key_Shift: return native == kRightShift ? 54 : 42;
    case Qt::Key_Alt: case Qt::Key_AltGr: return native == kRightAlt || key == Qt::Key_AltGr ? 184 : 56;
    case Qt::Key_Space: return 57;
    case Qt::Key_Up: return 200;
    case Qt::Key_Down: return 208;
    case Qt::Key_Left: return 203;
    case Qt::Key_Right: return 205;
    case Qt::Key_Home: return 199;
    case Qt::Key_End: return 207;
    case Qt::Key_PageUp: return 201;
    case Qt::Key_PageDown: return 209;
    case Qt::Key_Insert: return 210;
    case Qt::Key_Delete: return 211;
    default: break;
  }
  // The digit row runs from 1 to 9 and then 0, so Key_5 gives 2 + 4 = 6, while Key_0 needs its own
  // line.
  if (key >= Qt::Key_1 && key <= Qt::Key_9) return 2 + (key - Qt::Key_1);
  if (key == Qt::Key_0) return 11;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F10) return 59 + (key - Qt::Key_F1);
  static constexpr uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  // Letter codes do not follow the alphabet, hence the table: W has index 22 and gives 17.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return kLetters[key - Qt::Key_A];
  return 0;
}

// ---- Events ----

QtInputFilter::QtInputFilter() {
  // The application must exist by now; without one nothing is installed, and a later one is not
  // picked up.
  if (qApp != nullptr) qApp->installEventFilter(this);
}

QtInputFilter::~QtInputFilter() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool QtInputFilter::eventFilter(QObject* watched, QEvent* event) {
  NotePointerEvent(watched, event);
  // Widgets pass an event up to their parents: take each one once, from
  // the widget it was sent to first.
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(event);
      // Dropping auto-repeat keeps a held key from being fed as new presses. The widget test skips
      // the delivery to the window object that comes before the one to the widget.
      if (k->isAutoRepeat() || !watched->isWidgetType()) break;
      const int32_t code =
          ScanCodeForKey(k->key(), k->modifiers().testFlag(Qt::KeypadModifier), k->nativeScanCode());
      if (code == 0) break;
      if (event->type() == QEvent::KeyPress) input_feed::KeyDown(code);
      else input_feed::KeyUp(code);
      break;
    }
    case QEvent::MouseMove: {
      if (!watched->isWidgetType()) break;
      // Global coordinates keep the steps right when the pointer crosses from one widget to
      // another.
      const QPoint p = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      // The first move only sets the reference point. After that, going from (100, 50) to (103,
      // 48) feeds 3 and -2.
      if (hasLast_) input_feed::MouseMotion(p.x() - last_.x(), p.y() - last_.y());
      last_ = p;
      hasLast_ = true;
      break;
    }
    case QEvent::Wheel: {
      auto* w = static_cast<QWheelEvent*>(event);
      if (!watched->isWidgetType()) break;
      // The address alone would not do, since a later event can reuse the memory; the timestamp
      // must match too. The stored pointer is only compared, never followed.
      if (event == lastWheel_ && w->timestamp() == lastWheelTime_) break;
      lastWheel_ = event;
      lastWheelTime_ = w->timestamp();
      input_feed::Wheel(w->angleDelta().y());
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      if (!watched->isWidgetType()) break;
      const auto b = static_cast<QMouseEvent*>(event)->button();
      const int32_t i = b == Qt::LeftButton ? 0 : b == Qt::RightButton ? 1 : b == Qt::MiddleButton ? 2 : -1;
      if (i >= 0) input_feed::MouseButton(i, event->type() == QEvent::MouseButtonPress);
      break;
    }
    case QEvent::ApplicationDeactivate:
      input_feed::FocusLost();
      // The pointer may travel while another application is active; forgetting its position keeps
      // that distance from arriving as one big step.
      hasLast_ = false;
      break;
    default:
      break;
  }
  return false;
}

// ---- Waiting ----

namespace {

// Notes any event but the ticks of the run-time timer controls.
class WakeWatch final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter sees an event before its receiver does, so the flag is set first and the event is
    // still delivered. The limit timer carries no mark, so its tick counts as a wake too.
    if (event->type() != QEvent::Timer || !watched->property(kQuietTick).toBool()) woke = true;
    return false;
  }
  bool woke = false;
};

}  // namespace

struct QtEventWait::State {
  State() {
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, [this] { due = true; });
  }
  QTimer limit;
  WakeWatch watch;
  bool due = false;
};

QtEventWait::QtEventWait() { SetEventWait(this); }

QtEventWait::~QtEventWait() {
  // Takes out only itself: a wait object installed after this one stays in place.
  if (&EventWaiter() == this) SetEventWait(nullptr);
}

void QtEventWait::WaitEvents(uint32_t ms) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) {
    EventWait::WaitEvents(ms);
    return;
  }
  if (state_ == nullptr) state_ = std::make_unique<State>();
  State& s = *state_;
  // The timer ends the wait when nothing else comes first. The engine's
  // own timer ticks are dispatched as they fall due but do not end it.
  s.due = false;
  s.watch.woke = false;
  app->installEventFilter(&s.watch);
  // The cap means a request for 5000 ms ends after about 1000, so a caller with a longer wait has
  // to call again. It also keeps the value within int.
  s.limit.start(static_cast<int>(std::min<uint32_t>(ms, 1000)));
  // A quiet tick makes processEvents return with both flags still false, and the loop then goes
  // back to sleep for what is left of the time.
  while (!s.due && !s.watch.woke)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  s.limit.stop();
  app->removeEventFilter(&s.watch);
}

}  // namespace tw::platform
