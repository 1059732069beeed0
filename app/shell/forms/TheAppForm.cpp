/*
 * Paints the main window's grey area and carries its close requests, key presses, geometry and
 * dropped files to the attached TheAppCore. The close filter and key preview hold the address of
 * the form's core_ pointer, not its value, so they follow Attach without being told. The bars hold
 * a reference to the core itself, so Attach destroys and rebuilds them, and a core has to be
 * detached before it is destroyed.
 */
#include "shell/forms/TheAppForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWindow>
#include <QGuiApplication>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <vector>

#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_event_form.h"
#include "platform/qt/qt_windows.h"
#include "shell/TheAppCore.h"
#include "util/fs_path.h"

namespace tw {
namespace {

std::u16string ToU16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

QString FromU16(std::u16string_view s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// ---------------------------------------------------------------- widget

TheAppWidget::TheAppWidget() {
  setObjectName(QStringLiteral("TheApp"));
  setAcceptDrops(true);
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  // Qt no longer erases the background before a paint, so paintEvent has to fill the whole exposed
  // rectangle or stale pixels would stay.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xAB, 0xAB, 0xAB));
  setPalette(pal);
  setAutoFillBackground(false);
}

// The boxes' form gets its size and origin before the box widgets attach to it. With null for
// both, SyncForm returns at once and later drops are ignored.
void TheAppWidget::Attach(platform::PictureBoxForm* boxes, TheAppCore* core) {
  boxes_ = boxes;
  core_ = core;
  SyncForm();
  shown_.Attach(boxes);
}

// The origin is the client area's top left corner on the screen, without the frame. It changes on
// a move, so moveEvent calls this as well.
void TheAppWidget::SyncForm() {
  if (boxes_ == nullptr) return;
  boxes_->ScaleWidth = width();
  boxes_->ScaleHeight = height();
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  boxes_->ScreenX = origin.x();
  boxes_->ScreenY = origin.y();
}

void TheAppWidget::RefreshIfChanged() { shown_.Sync(); }

void TheAppWidget::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.fillRect(event->rect(), QColor(0xAB, 0xAB, 0xAB));
}

void TheAppWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SyncForm();
}

void TheAppWidget::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  SyncForm();
}

void TheAppWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TheAppWidget::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  Dropped(event->mimeData()->urls());
}

// The core gets one call with the whole list, in drop order. A web address, a folder and one
// picture dropped together pass one name; without a regular file there is no call.
void TheAppWidget::Dropped(const QList<QUrl>& urls) {
  std::vector<std::u16string> files;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile()) continue;
    files.push_back(FromNativePath(info.absoluteFilePath().toStdString()));
  }
  if (core_ != nullptr && !files.empty()) core_->DropFiles(files);
}

// ---------------------------------------------------------------- form

// The close request reaches the main window's logic first; a close it
// lets through goes on to the frame pump, which cancels it and ends the
// loop.
class TheAppForm::CloseFilter final : public QObject {
 public:
  CloseFilter(QWidget* w, TheAppCore** core) : widget_(w), core_(core) { w->installEventFilter(this); }
  ~CloseFilter() override {
    if (widget_) widget_->removeEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget_.data() || event->type() != QEvent::Close || *core_ == nullptr) return false;
    bool cancel = false;
    (*core_)->QueryUnload(cancel);
    // Returning true stops the event here, so neither the pump's filter nor the widget sees it,
    // and ignoring it tells Qt to keep the window open.
    if (!cancel) return false;
    event->ignore();
    return true;
  }

 private:
  QPointer<QWidget> widget_;
  TheAppCore** core_;
};

// The pump's form, with the close filter installed after the pump's own
// so that it runs first.
class TheAppForm::Events final : public platform::EventForm {
 public:
  Events(QWidget* w, TheAppCore** core) : inner_(w), widget_(w), core_(core) {}
  platform::Form& AsForm() override { return inner_.AsForm(); }
  platform::HostForm& Host() override { return inner_.Host(); }
  void Load() override { inner_.Load(); }
  void Show() override { inner_.Show(); }
  void RequestUnload() override { inner_.RequestUnload(); }
  // Qt runs the filter installed last first, so the close filter is taken off and put on again
  // around the pump's change. Before the first call there is none, and QueryUnload is not asked.
  void SetEventSink(platform::FormEventSink* sink) override {
    close_.reset();
    inner_.SetEventSink(sink);
    if (widget_) close_ = std::make_unique<CloseFilter>(widget_, core_);
  }
  void SetPictureEventSink(platform::FormEventSink* sink) override {
    inner_.SetPictureEventSink(sink);
  }

 private:
  platform::QtEventForm inner_;
  QPointer<QWidget> widget_;
  TheAppCore** core_;
  std::unique_ptr<CloseFilter> close_;
};

// Keys pressed in the main window or any widget inside it (documents,
// tool windows, bars) reach the key table as the window gets them from
// the system, once, before the widget with the focus; windows of their
// own (pop-ups, dialogs) are not previewed. The key goes on to its widget.
class TheAppForm::KeyPreview final : public QObject {
 public:
  KeyPreview(QWidget* w, TheAppCore** core) : widget_(w), core_(core) { qApp->installEventFilter(this); }
  ~KeyPreview() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt hands a key press to the native window and then another to the focused widget. Taking
    // just the window's gives one KeyDown per press, or per repeat while the key is held.
    if (event->type() != QEvent::KeyPress || *core_ == nullptr || !widget_ || !watched->isWindowType())
      return false;
    // The window may have been made again (full screen changes its flags).
    if (watched != widget_->windowHandle()) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    const int16_t code = platform::ToolkitKeyCode(k->key(), k->modifiers().testFlag(Qt::KeypadModifier));
    if (code != 0) (*core_)->KeyDown(code, platform::ToolkitShift(k->modifiers()));
    return false;
  }

 private:
  QPointer<QWidget> widget_;
  TheAppCore** core_;
};

TheAppForm::TheAppForm() : widget_(std::make_unique<TheAppWidget>()) {
  events_ = std::make_unique<Events>(widget_.get(), &core_);
}

// The key filter, bars and event filters refer to the widget, so they go before it.
TheAppForm::~TheAppForm() {
  keys_.reset();
  bars_.reset();
  events_.reset();
  widget_.reset();
}

// The old key filter and bars go before core_ changes. With null the window is left without bars
// or key preview.
void TheAppForm::Attach(TheAppCore* core) {
  keys_.reset();
  bars_.reset();
  core_ = core;
  widget_->Attach(core != nullptr ? &core->Form() : nullptr, core);
  if (core == nullptr) return;
  bars_ = std::make_unique<MainBarsForm>(*widget_, *core);
  keys_ = std::make_unique<KeyPreview>(widget_.get(), &core_);
}

void TheAppForm::Refresh() {
  widget_->RefreshIfChanged();
  if (!bars_) return;
  bars_->Refresh();
  const QObjectList& children = widget_->children();
  QWidget* top = nullptr;
  // Qt keeps child widgets in stacking order, the topmost last, so the search runs backwards.
  // Hidden widgets, such as the clip picture box, are passed over.
  for (auto it = children.rbegin(); it != children.rend() && top == nullptr; ++it)
    if ((*it)->isWidgetType() && static_cast<QWidget*>(*it)->isVisible()) top = static_cast<QWidget*>(*it);
  // Restacking happens just when something else has come to the top, not on every pass. The label
  // bar is raised second and so ends above the tool bar.
  if (top != bars_->LabelBar() && top != bars_->ToolBar()) {
    bars_->ToolBar()->raise();
    bars_->LabelBar()->raise();
  }
}

platform::EventForm& TheAppForm::EventForm() { return *events_; }

std::u16string TheAppForm::Caption() { return ToU16(widget_->windowTitle()); }

void TheAppForm::SetCaption(std::u16string_view caption) { widget_->setWindowTitle(FromU16(caption)); }

platform::WindowState TheAppForm::State() {
  if (widget_->isMaximized()) return platform::WindowState::Maximized;
  if (widget_->isMinimized()) return platform::WindowState::Minimized;
  return platform::WindowState::Normal;
}

void TheAppForm::SetState(platform::WindowState state) {
  Qt::WindowStates s = widget_->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
  if (state == platform::WindowState::Maximized) s |= Qt::WindowMaximized;
  if (state == platform::WindowState::Minimized) s |= Qt::WindowMinimized;
  widget_->setWindowState(s);
}

void TheAppForm::SetupForm(int32_t left, int32_t top, int32_t clientW, int32_t clientH,
                           int32_t fontSize, std::u16string_view fontName) {
  QFont font(platform::QtFamily(fontName));
  font.setPointSize(fontSize);
  widget_->setFont(font);
  widget_->move(left, top);
  widget_->resize(clientW, clientH);
}

void TheAppForm::SetFrameless(bool frameless) {
  // Changing a window flag hides the widget, so its visibility is read first and restored at the
  // end.
  const bool visible = widget_->isVisible();
  widget_->setWindowFlag(Qt::FramelessWindowHint, frameless);
  if (frameless) {
    if (QScreen* screen = widget_->screen()) widget_->setGeometry(screen->geometry());
  }
  if (visible) widget_->show();
}

void TheAppForm::CreateClipPictureBox() {
  // A second call finds the box by name and adds nothing. The window owns it as its Qt parent.
  if (widget_->findChild<QWidget*>(QStringLiteral("ClipPictureBox1")) != nullptr) return;
  auto* box = new QWidget(widget_.get());
  box->setObjectName(QStringLiteral("ClipPictureBox1"));
  box->hide();
}

// Handles what is pending and returns without waiting; handlers, a close among them, can run
// inside the caller.
void TheAppForm::ProcessEvents() { QCoreApplication::processEvents(); }

bool TheAppForm::ClipboardHasBitmap() { return platform::QtClipboard().HasBitmap(); }

}  // namespace tw
