/*
 * Carries window, form, control and font requests over to Qt widgets, and answers questions about
 * the screen and the pointer. Widgets are held through QPointer, so a wrapper that outlives its
 * widget gives zeros, empty text or defaults. QtForm::Controls walks the object tree once and
 * serves the same wrappers until a watched object reports a change. NotePointerEvent records the
 * pointer in g_seen, and QtDesktop::CursorPos weighs that record against its own last answer from
 * the display server before asking again.
 */
#include "platform/qt/qt_windows.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextEdit>
#include <QWindow>


#include "platform/clock.h"
#include "platform/font_names.h"
#include "platform/qt/qt_picture_boxes.h"

namespace tw::platform {
namespace {

constexpr double kTwipsPerPixel = 15;

QString ToQ(std::u16string_view s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::u16string FromQ(const QString& s) { return s.toStdU16String(); }

// Holds a 64-bit value at the nearest 32-bit limit instead of letting it wrap.
int32_t Clamp(int64_t v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

}  // namespace

QString QtFamily(std::u16string_view face) { return ToQ(InstalledFace(face)); }

bool QtFamilyInstalled(const QString& family) {
  if (family.isEmpty()) return false;
  for (const QString& f : QFontDatabase::families())
    if (f.compare(family, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// ---- Fonts ----

QFont QtFont::Get() const { return widget_ ? widget_->font() : QFont(); }

// QFontInfo gives the family matched on this system; the font's own family would just repeat what
// was asked for. Without a widget the requested name comes back unchecked.
std::u16string QtFont::Name() const {
  if (!widget_) return requested_;
  if (!requested_.empty() && QtFamilyInstalled(QtFamily(requested_))) return requested_;
  return FromQ(QFontInfo(widget_->font()).family());
}

void QtFont::SetName(std::u16string_view face) {
  // Kept before the widget is tested, so Name can report the face even when there is no widget.
  requested_ = std::u16string(face);
  if (!widget_) return;
  QFont f = widget_->font();
  f.setFamilies({QtFamily(face)});
  widget_->setFont(f);
}

// Qt gives -1 for a font sized in pixels, so callers test for a size above 0 before passing it on.
int32_t QtFont::Size() const { return widget_ ? widget_->font().pointSize() : 0; }

void QtFont::SetSize(int32_t points) {
  if (!widget_ || points <= 0) return;
  QFont f = widget_->font();
  f.setPointSize(points);
  widget_->setFont(f);
}

// ---- Windows ----

ScreenRect QtWindow::WindowRect() const {
  if (!widget_) return {};
  // A window's frame, title bar included, is already in screen coordinates; a child's geometry is
  // relative to its parent and has to be mapped.
  QRect r = widget_->isWindow() ? widget_->frameGeometry() : widget_->geometry();
  if (!widget_->isWindow() && widget_->parentWidget() != nullptr)
    r.moveTopLeft(widget_->parentWidget()->mapToGlobal(r.topLeft()));
  // Right and bottom are excluded: a widget at 10 that is 100 wide ends at 110, where
  // QRect::right() would say 109.
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void QtWindow::ClientSize(int32_t& w, int32_t& h) const {
  w = widget_ ? widget_->width() : 0;
  h = widget_ ? widget_->height() : 0;
}

void QtWindow::ClientToScreen(int32_t& x, int32_t& y) const {
  if (!widget_) return;
  const QPoint p = widget_->mapToGlobal(QPoint(x, y));
  x = p.x();
  y = p.y();
}

double QtWindow::LeftTwips() const {
  if (!widget_) return 0;
  // A window's place is that of its frame on the screen, a child's is inside its parent; 10 pixels
  // give 150 twips.
  return (widget_->isWindow() ? widget_->frameGeometry().x() : widget_->x()) * kTwipsPerPixel;
}

double QtWindow::TopTwips() const {
  if (!widget_) return 0;
  return (widget_->isWindow() ? widget_->frameGeometry().y() : widget_->y()) * kTwipsPerPixel;
}

double QtWindow::ScaleWidth() const { return widget_ ? widget_->width() : 0; }

double QtWindow::ScaleHeight() const { return widget_ ? widget_->height() : 0; }

int32_t QtWindow::SetWindowPos(int32_t insertAfter, int32_t x, int32_t y, int32_t w, int32_t h,
                               uint32_t flags) {
  if (!widget_) return 0;
  QWidget* wd = widget_;
  if (!(flags & kPosNoMove)) wd->move(x, y);  // a window moves by its frame
  if (!(flags & kPosNoSize)) {
    // The size asked for includes the frame, but resize() takes the inside. With a frame of 816 by
    // 639 around 800 by 600, asking for 816 by 639 leaves 800 by 600. A child has no frame, so
    // nothing is taken off; sizes smaller than the frame become 0.
    const QRect frame = wd->isWindow() ? wd->frameGeometry() : wd->geometry();
    const int64_t fw = static_cast<int64_t>(frame.width()) - wd->width();
    const int64_t fh = static_cast<int64_t>(frame.height()) - wd->height();
    wd->resize(Clamp(std::max<int64_t>(0, w - fw)), Clamp(std::max<int64_t>(0, h - fh)));
  }
  if (!(flags & kPosNoZOrder) && wd->isWindow()) {
    if (insertAfter == kInsertTopmost || insertAfter == kInsertNotTopmost) {
      const bool on = insertAfter == kInsertTopmost;
      // The flag is touched only when it differs, since setting it hides a visible window for a
      // moment.
      if (wd->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on) {
        const bool visible = wd->isVisible();
        wd->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (visible) wd->show();  // changing the flags hides the window
      }
    }
    if (!(flags & kPosNoActivate)) wd->raise();
  }
  return 1;
}

void QtWindow::MoveAndSize(int32_t x, int32_t y, int32_t w, int32_t h) {
  // For a window this sets the area inside the frame, unlike SetWindowPos, which sizes by the
  // frame.
  if (widget_) widget_->setGeometry(x, y, w, h);
}

// ---- Controls ----

std::u16string QtControl::Name() const {
  if (widget_) return FromQ(widget_->objectName());
  if (action_) return FromQ(action_->objectName());
  return {};
}

void QtControl::SetVisible(bool visible) {
  if (widget_) widget_->setVisible(visible);
  if (action_) action_->setVisible(visible);
}

bool QtControl::SetFont(const Font& font) {
  if (!widget_) return false;
  // A Qt font is taken whole, weight and slant included. Any other font gives just its face and
  // size, and the rest of the widget's font stays.
  if (const auto* q = dynamic_cast<const QtFont*>(&font)) {
    widget_->setFont(q->Get());
  } else {
    QFont f = widget_->font();
    f.setFamilies({QtFamily(font.Name())});
    if (font.Size() > 0) f.setPointSize(font.Size());
    widget_->setFont(f);
  }
  return true;
}

int32_t QtControl::CaretLine() const {
  // Blocks are paragraphs counted from 0, so a wrapped line does not add to the number.
  if (const auto* e = qobject_cast<const QPlainTextEdit*>(widget_.data()))
    return e->textCursor().blockNumber();
  if (const auto* e = qobject_cast<const QTextEdit*>(widget_.data()))
    return e->textCursor().blockNumber();
  return widget_ ? 0 : -1;  // a one-line edit has its caret on line 0
}

// ---- Forms ----

WindowState QtForm::State() const {
  if (!widget_) return WindowState::Normal;
  // Minimized is tested first because Qt can report a window as minimized and maximized at once.
  if (widget_->isMinimized()) return WindowState::Minimized;
  if (widget_->isMaximized() || widget_->isFullScreen()) return WindowState::Maximized;
  return WindowState::Normal;
}

bool QtForm::IsTopmost() const {
  return widget_ && widget_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

std::u16string QtForm::Caption() const { return widget_ ? FromQ(widget_->windowTitle()) : u""; }

void QtForm::SetCaption(std::u16string_view caption) {
  if (widget_) widget_->setWindowTitle(ToQ(caption));
}

void QtForm::RemoveCaptionFrame() {
  if (!widget_) return;
  const bool visible = widget_->isVisible();
  widget_->setWindowFlag(Qt::FramelessWindowHint, true);
  if (visible) widget_->show();
}

namespace {

// The named widgets and the menu entries under `parent`, each list in the
// order of a depth-first walk; `visit` sees every object entered. The
// picture boxes' widgets hold no controls: they are not entered.
template <typename Visit>
void CollectControls(QObject* parent, std::vector<QWidget*>& widgets, std::vector<QAction*>& actions,
                     Visit& visit) {
  visit(parent);
  for (QObject* o : parent->children()) {
    if (o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      if (dynamic_cast<QtPictureBoxWidget*>(w) != nullptr) continue;
      // An unnamed widget or a menu is left out of the list but still entered, so the named
      // widgets and entries below it are found.
      if (!w->objectName().isEmpty() && qobject_cast<QMenu*>(w) == nullptr) widgets.push_back(w);
    } else if (auto* a = qobject_cast<QAction*>(o)) {
      if (!a->isSeparator()) actions.push_back(a);
    }
    CollectControls(o, widgets, actions, visit);
  }
}

}  // namespace

// A walk's result changes only through its objects: a child added to or
// removed from one (each sends its parent a child event), a widget
// restacked among its siblings (a z-order event), a name set, an entry
// made a separator. Each object entered is watched for these until the
// next walk.
class QtForm::TreeWatch final : public QObject {
 public:
  bool changed = true;

  void Watch(QObject* o) {
    o->installEventFilter(this);  // once per object, however often asked
    // Walks repeat over the same objects; without UniqueConnection each walk would add one more
    // call of Changed per signal.
    connect(o, &QObject::objectNameChanged, this, &TreeWatch::Changed, Qt::UniqueConnection);
    if (auto* a = qobject_cast<QAction*>(o))
      connect(a, &QAction::changed, this, &TreeWatch::Changed, Qt::UniqueConnection);
  }
  void Changed() { changed = true; }
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ChildAdded:
      case QEvent::ChildPolished:
      case QEvent::ChildRemoved:
      case QEvent::ZOrderChange:
        changed = true;
        break;
      default:
        break;
    }
    // False lets the event go on to its object; watching must not swallow it.
    return false;
  }
};

QtForm::QtForm(QWidget* widget) : QtWindow(widget), font_(widget) {}

// Defined here, where TreeWatch is complete, as the unique_ptr needs for deleting it.
QtForm::~QtForm() = default;

// The form owns the controls it returns. They stay valid until a later call finds other objects or
// the widget gone, so callers should not keep them across calls.
std::vector<Control*> QtForm::Controls() {
  if (!widget_) {
    controls_.clear();
    handed_.clear();
    return {};
  }
  // The main loop asks on every pass: while nothing walked last time
  // changed, the last list serves.
  if (watch_ && !watch_->changed) return handed_;
  if (!watch_) watch_ = std::make_unique<TreeWatch>();
  // Cleared before the walk, so that a change reported while it runs makes the next call walk
  // again.
  watch_->changed = false;
  std::vector<QWidget*> widgets;
  std::vector<QAction*> actions;
  TreeWatch& watch = *watch_;
  auto visit = [&watch](QObject* o) { watch.Watch(o); };
  CollectControls(widget_.data(), widgets, actions, visit);
  // The wrappers of last time serve again while they show the same
  // objects in the same order.
  bool same = controls_.size() == widgets.size() + actions.size();
  // Widgets come first, then menu entries: with 3 widgets, entry 0 is compared with controls_[3].
  // The sizes were compared before, so no index runs past the end. A destroyed object's wrapper
  // gives nullptr and matches nothing, even if a new object has the old address.
  for (size_t i = 0; same && i < widgets.size(); ++i) same = controls_[i]->Object() == widgets[i];
  for (size_t i = 0; same && i < actions.size(); ++i)
    same = controls_[widgets.size() + i]->Object() == actions[i];
  if (same) return handed_;
  controls_.clear();
  handed_.clear();
  for (QWidget* w : widgets) controls_.push_back(std::make_unique<QtControl>(w));
  for (QAction* a : actions) controls_.push_back(std::make_unique<QtControl>(a));
  for (auto& c : controls_) handed_.push_back(c.get());
  return handed_;
}

void QtForm::StartSystemMove() {
  if (!widget_) return;
  // The window manager takes the pointer for the move, which a grab still held by a widget would
  // prevent.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  if (QWindow* w = widget_->windowHandle()) w->startSystemMove();
}

// ---- Desktop ----

double QtDesktop::ScreenWidthTwips() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() * kTwipsPerPixel : 0;
}

double QtDesktop::ScreenHeightTwips() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() * kTwipsPerPixel : 0;
}

namespace {

// The pointer as the application's windows last reported it; `serial`
// counts the reports, `at` is the platform clock's time of the last one.
struct SeenPointer {
  QPoint global;
  bool inside = false;
  uint64_t serial = 0;
  uint32_t at = 0;
};
SeenPointer g_seen;

}  // namespace

void NotePointerEvent(QObject* watched, QEvent* event) {
  // The application's filter sees a mouse event at the window and again at the widgets below it;
  // taking the window's alone counts it once.
  if (watched == nullptr || !watched->isWindowType()) return;
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Enter:
      // In Qt 6 enter events are single-point events too, so the cast holds for these five types.
      // Leave carries no position and has its own case.
      g_seen.global = static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint();
      g_seen.inside = true;
      ++g_seen.serial;
      g_seen.at = SystemClock().Milliseconds();
      break;
    case QEvent::Leave:
      g_seen.inside = false;
      break;
    default:
      break;
  }
}

void QtDesktop::CursorPos(int32_t& x, int32_t& y) {
  // Ages are unsigned differences, which stay right when the millisecond count wraps: from
  // 0xFFFFFFFC to 4 is 8.
  const uint32_t now = SystemClock().Milliseconds();
  // Age of what is in hand: the server's last answer or, over a window, a
  // newer report of the windows' own.
  uint32_t age = answered_ ? now - answer_at_ : UINT32_MAX;
  if (g_seen.inside) {
    // A report is taken once, by its serial. After the server has answered, the same old report
    // cannot replace that answer.
    if (g_seen.serial != taken_serial_) {
      taken_serial_ = g_seen.serial;
      cursor_ = g_seen.global;
      taken_at_ = g_seen.at;
      taken_ = true;
    }
    if (taken_ && now - taken_at_ < age) age = now - taken_at_;
  }
  // Over a window, a report 300 ms old still serves; elsewhere an answer 7 ms old serves and one 8
  // ms old is asked for again. With nothing in hand the age is UINT32_MAX, which passes both
  // limits.
  if (age >= (g_seen.inside ? kCursorPosKeptInsideMs : kCursorPosKeptMs)) {
    cursor_ = QCursor::pos();
    answered_ = true;
    answer_at_ = now;
    taken_ = false;
  }
  x = cursor_.x();
  y = cursor_.y();
}

void QtDesktop::SetCursorPos(int32_t x, int32_t y) {
  QCursor::setPos(x, y);
  // The next read asks; a report from before the move does not count.
  answered_ = false;
  taken_ = false;
  taken_serial_ = g_seen.serial;
}

// Handlers of the waiting events run before this returns, so the caller's state may have changed
// by then.
void QtDesktop::ProcessEvents() { QCoreApplication::processEvents(); }

// ---- Text on an image ----

void QtImageCanvas::SetForeColor(uint32_t bgr) {
  color_ = QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

void QtImageCanvas::SetFont(const Font& font) {
  if (const auto* q = dynamic_cast<const QtFont*>(&font)) {
    font_ = q->Get();
    return;
  }
  // The canvas keeps its earlier weight and slant here, and its earlier size when the font gives
  // none.
  font_.setFamilies({QtFamily(font.Name())});
  if (font.Size() > 0) font_.setPointSize(font.Size());
}

void QtImageCanvas::DrawText(std::u16string_view text, int32_t x, int32_t y) {
  if (image_ == nullptr || image_->isNull()) return;
  QPainter p(image_);
  p.setPen(color_);
  p.setFont(font_);
  const QFontMetrics m(font_);
  // y is the top of the text: with an ascent of 12, y 5 puts the baseline at 17.
  p.drawText(QPoint(x, y + m.ascent()), ToQ(text));
}

void QtImageCanvas::TextExtent(std::u16string_view text, int32_t& w, int32_t& h) {
  const QFontMetrics m(font_);
  // The advance is where following text would start, not the width of the ink. No image is needed
  // to measure.
  w = m.horizontalAdvance(ToQ(text));
  h = m.height();
}

}  // namespace tw::platform
