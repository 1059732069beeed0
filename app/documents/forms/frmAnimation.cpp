/*
 * Builds the animation palette window and passes events between Qt and palette_, which holds the
 * logic. Menu actions, divider drags, client_ resizes and close requests go into palette_, which
 * calls back through the AnimePaletteWindow overrides to place the window, arrange the panes and
 * ask for sizes. A new window size runs through LayoutFrame to client_, whose own Resize event
 * then reaches palette_.Resize. Closing asks palette_ first, unloads it and leaves the deletion to
 * the event loop, so AnimePaletteOwner tells an open form by Loaded() as well as by its pointer.
 */
#include "documents/forms/frmAnimation.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>
#include <exception>
#include <utility>

#include "documents/forms/frmAnimeSize.h"

namespace tw {
namespace {

// Runs a command of a toolkit event: nothing may leave the handler.
template <typename F>
void Guarded(F&& f) {
  // What f did before the throw stays done and the rest is skipped. Callers that need a result
  // therefore preset their variable before the call.
  try {
    f();
  } catch (const std::exception&) {
    // The command is left out, as a failed step is.
  }
}

QWidget* Pane(QWidget* parent, const char* name, const QColor& back) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  // Qt paints a child's Window colour only with this switched on; otherwise the parent would show
  // through.
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, back);
  w->setPalette(p);
  return w;
}

// One menu row. index is the row's slot in the entries array, and the caption "-" makes a
// separator.
struct Item {
  int index;
  const char16_t* caption;
  QKeySequence key;
};

}  // namespace

// palette_ is the last member, so the members it may reach through *this are constructed before it
// and destroyed after it.
frmAnimation::frmAnimation(QWidget* owner, std::function<void()> requestMainClose)
    : QWidget(owner, Qt::Tool), owner_(owner),
      request_main_close_(std::move(requestMainClose)), palette_(*this) {
  setObjectName(QStringLiteral("frmAnimation"));
  setWindowTitle(QString::fromUtf16(u"アニメーションパレット"));
  setFocusPolicy(Qt::StrongFocus);
  menu_bar_ = new QMenuBar(this);
  // Keeps the bar inside the window on platforms with a global menu bar, as the layout subtracts
  // its height from the client area.
  menu_bar_->setNativeMenuBar(false);
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("Client"));
  client_->installEventFilter(this);
  PictureAnimation = Pane(client_, "PictureAnimation", Qt::white);
  PictureDiv = Pane(client_, "PictureDiv", palette().color(QPalette::Window));
  PictureDiv->setCursor(Qt::SizeHorCursor);
  PicturePalette = Pane(client_, "PicturePalette", QColor(128, 128, 128));
  for (QWidget* w : {PictureAnimation, PictureDiv, PicturePalette}) w->installEventFilter(this);
  BuildMenus();
  ShowSizeDialog = [](frmAnimeSize& dialog) { dialog.exec(); };
}

// Runs after closeEvent too, so Unload has to bear a second call. The panes still exist here,
// because the QWidget base deletes its children later.
frmAnimation::~frmAnimation() {
  // Closed without its close request (the owner went first).
  Guarded([this] { palette_.Unload(); });
}

void frmAnimation::BuildMenus() {
  const auto add = [this](const char16_t* caption, const char* name, std::initializer_list<Item> items,
                          QAction** entries, size_t count, bool checkable) {
    QMenu* menu = menu_bar_->addMenu(QString::fromUtf16(caption));
    menu->setObjectName(QString::fromUtf8(name));
    for (const Item& it : items) {
      QAction* a = nullptr;
      if (std::u16string_view(it.caption) == u"-") {
        a = menu->addSeparator();
      } else {
        a = menu->addAction(QString::fromUtf16(it.caption));
        a->setShortcut(it.key);
        a->setCheckable(checkable);
      }
      // Separators are stored as well, and unused indices stay null. The file menu fills slots 0,
      // 1, 9, 10, 11, 19 and 20 of 21, so loops over the array must skip both kinds.
      if (it.index >= 0 && static_cast<size_t>(it.index) < count) entries[it.index] = a;
    }
  };
  add(u"ファイル(&F)", "zファイル",
      {{0, u"新規作成", {}},
       {1, u"ファイルを開く", QKeySequence(Qt::CTRL | Qt::Key_O)},
       {9, u"-", {}},
       {10, u"上書き保存", QKeySequence(Qt::CTRL | Qt::Key_S)},
       {11, u"名前を付けて保存 [Shift+Ctrl+S]", {}},
       {19, u"-", {}},
       {20, u"アニメーションパレットを閉じる", {}}},
      file_.data(), file_.size(), false);
  add(u"編集(&E)", "z編集",
      {{0, u"元に戻す", QKeySequence(Qt::CTRL | Qt::Key_Z)},
       {9, u"-", {}},
       {10, u"パレットから作業領域にコピーする", QKeySequence(Qt::CTRL | Qt::Key_C)},
       {11, u"作業領域からパレットに貼り付ける", QKeySequence(Qt::CTRL | Qt::Key_V)},
       {12, u"削除", QKeySequence(Qt::Key_Delete)},
       {19, u"-", {}},
       {20, u"シートとセルのサイズを変更する", QKeySequence(Qt::CTRL | Qt::Key_R)}},
      edit_.data(), edit_.size(), false);
  add(u"表示速度(&A)", "z表示速度",
      {{0, u"60FPS", {}},
       {1, u"30FPS", {}},
       {2, u"20FPS", {}},
       {3, u"100ms間隔", {}},
       {4, u"200ms間隔", {}},
       {5, u"300ms間隔", {}},
       {6, u"400ms間隔", {}},
       {7, u"500ms間隔", {}}},
      speed_.data(), speed_.size(), true);
  add(u"パレットの表示(&V)", "z表示",
      {{0, u"実寸表示(100%)", {}},
       {1, u"64x64サムネイル表示", {}},
       {2, u"96x96サムネイル表示", {}},
       {3, u"128x128サムネイル表示", {}},
       {4, u"160x160サムネイル表示", {}}},
      view_.data(), view_.size(), true);

  for (int i = 0; i < static_cast<int>(file_.size()); ++i) {
    if (file_[i] == nullptr || file_[i]->isSeparator()) continue;
    connect(file_[i], &QAction::triggered, this, [this, i] {
      // Closing goes through closeEvent and its save question instead of palette_.FileMenu.
      if (i == kAnimeFileClose) {
        close();
        return;
      }
      Guarded([this, i] { palette_.FileMenu(i); });
    });
  }
  for (int i = 0; i < static_cast<int>(edit_.size()); ++i) {
    if (edit_[i] == nullptr || edit_[i]->isSeparator()) continue;
    connect(edit_[i], &QAction::triggered, this, [this, i] { Guarded([this, i] { palette_.EditMenu(i); }); });
  }
  // No null test here or in Speed and View: the tables above must fill each slot of speed_ and
  // view_.
  for (int i = 0; i < kAnimeSpeedItems; ++i)
    connect(speed_[i], &QAction::triggered, this, [this, i] { Speed(i); });
  for (int i = 0; i < kAnimeViewItems; ++i)
    connect(view_[i], &QAction::triggered, this, [this, i] { View(i); });
}

// Besides an index out of range, a gap such as 5 gives nullptr, while 9 and 19 give the
// separators.
QAction* frmAnimation::FileItem(int index) const {
  return index >= 0 && index < static_cast<int>(file_.size()) ? file_[index] : nullptr;
}
QAction* frmAnimation::EditItem(int index) const {
  return index >= 0 && index < static_cast<int>(edit_.size()) ? edit_[index] : nullptr;
}
QAction* frmAnimation::SpeedItem(int index) const {
  return index >= 0 && index < kAnimeSpeedItems ? speed_[index] : nullptr;
}
QAction* frmAnimation::ViewItem(int index) const {
  return index >= 0 && index < kAnimeViewItems ? view_[index] : nullptr;
}

// The mark goes to the item the setting reads back: the first one when the
// stored settings have no slot for it.
void frmAnimation::Speed(int index) {
  // Triggering a checkable action flips its own mark, so the marks of the whole group are set
  // again afterwards. If SpeedMenu throws, mark keeps the chosen index; a value read back outside
  // the group leaves no item marked.
  int mark = index;
  Guarded([this, index, &mark] {
    palette_.SpeedMenu(index);
    mark = palette_.AnimationSpeed();
  });
  for (int i = 0; i < kAnimeSpeedItems; ++i) speed_[i]->setChecked(i == mark);
}

// Works as Speed does, with the palette's view size as the value read back.
void frmAnimation::View(int index) {
  int mark = index;
  Guarded([this, index, &mark] {
    palette_.ViewMenu(index);
    mark = palette_.PaletteSize();
  });
  for (int i = 0; i < kAnimeViewItems; ++i) view_[i]->setChecked(i == mark);
}

void frmAnimation::LoadForm() { Guarded([this] { palette_.Load(); }); }

// ---------------------------------------------------------------- window

int frmAnimation::MenuHeight() const {
  // A narrow window wraps the menus onto more rows, so the height depends on the width. The size
  // hint steps in when Qt gives no usable height.
  const int h = menu_bar_->heightForWidth(std::max(1, width()));
  return h > 0 ? h : menu_bar_->sizeHint().height();
}

// Resizing client_ raises the Resize event that eventFilter passes to palette_. A window 300 high
// with a 22 high bar leaves 278 for the client; one lower than its bar leaves 0.
void frmAnimation::LayoutFrame() {
  const int mh = MenuHeight();
  menu_bar_->setGeometry(0, 0, width(), mh);
  client_->setGeometry(0, mh, width(), std::max(0, height() - mh));
}

void frmAnimation::Place(int32_t left, int32_t top, int32_t innerWidth, int32_t innerHeight) {
  // A size no screen holds (a damaged settings text) is cut to the
  // desktop, as a window manager would.
  QRect desk(0, 0, 8192, 8192);
  if (QScreen* s = QGuiApplication::primaryScreen()) desk = s->availableVirtualGeometry();
  // std::clamp needs its lower bound not above the upper one, which the max with 1 ensures for an
  // empty desktop. A negative size becomes 0.
  const int w = std::clamp(innerWidth, 0, std::max(1, desk.width()));
  const int h = std::clamp(innerHeight, 0, std::max(1, desk.height()));
  // Measured for the coming width, not the present one, as the menus may wrap differently after
  // the resize.
  int mh = menu_bar_->heightForWidth(std::max(1, w));
  if (mh <= 0) mh = menu_bar_->sizeHint().height();
  move(left, top);
  resize(w, h + mh);
  // A hidden widget gets its resize event only when it is shown, so the frame is laid out here at
  // once.
  LayoutFrame();
}

void frmAnimation::Position(int32_t& left, int32_t& top) {
  // The frame's corner, title bar included, is also what move() takes, so a position read here can
  // be given back to Place.
  const QPoint p = frameGeometry().topLeft();
  left = p.x();
  top = p.y();
}

void frmAnimation::InnerSize(int32_t& w, int32_t& h) {
  w = width();
  // The counterpart of Place, which adds the menu height to the inner height.
  h = std::max(0, height() - MenuHeight());
}

platform::WindowState frmAnimation::State() {
  // Qt can report a window as minimized and maximized at once; the minimized state wins.
  if (isMinimized()) return platform::WindowState::Minimized;
  if (isMaximized() || isFullScreen()) return platform::WindowState::Maximized;
  return platform::WindowState::Normal;
}

void frmAnimation::SetCaption(std::u16string_view caption) {
  // A string view need not end in a null character, so the length goes along.
  setWindowTitle(QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())));
}

void frmAnimation::Arrange(const AnimePaneLayout& l) {
  PictureAnimation->setGeometry(0, 0, l.animationWidth, l.height);
  PictureDiv->setGeometry(l.dividerLeft, 0, kAnimeDividerWidth, l.height);
  PicturePalette->setGeometry(l.paletteLeft, 0, l.paletteWidth, l.height);
}

std::optional<AnimeSizes> frmAnimation::AskSizes(const AnimeSizes& current) {
  frmAnimeSize dialog(owner_);
  dialog.UniWidth = current.UniWidth;
  dialog.UniHeight = current.UniHeight;
  dialog.SelWidth = current.SelWidth;
  dialog.SelHeight = current.SelHeight;
  // Must follow the four assignments, because it copies the fields into the text boxes.
  dialog.SetupAnimeSize();
  if (owner_) owner_->activateWindow();
  if (ShowSizeDialog) ShowSizeDialog(dialog);
  // Result is still false after a cancel, a close, or when no ShowSizeDialog is set.
  if (!dialog.Result) return std::nullopt;
  return AnimeSizes{dialog.UniWidth, dialog.UniHeight, dialog.SelWidth, dialog.SelHeight};
}

void frmAnimation::TakeFocus() {
  activateWindow();
  setFocus();
}

// ---------------------------------------------------------------- events

void frmAnimation::closeEvent(QCloseEvent* event) {
  // Preset to false, so a question that throws does not hold the window open.
  bool keep = false;
  Guarded([this, &keep] { keep = palette_.UnloadALT(); });
  if (keep) {
    event->ignore();
    return;
  }
  Guarded([this] { palette_.Unload(); });
  event->accept();
  // The object is still in use by the running event, so its deletion waits for the event loop.
  deleteLater();
}

void frmAnimation::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutFrame();
}

// Serves Esc while the form itself has the focus; eventFilter serves client_ and the panes.
void frmAnimation::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (request_main_close_) request_main_close_();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool frmAnimation::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
      if (watched == client_) Guarded([this] { palette_.Resize(); });
      break;
    case QEvent::KeyPress:
      // The form sees keys before its panes do.
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (request_main_close_) request_main_close_();
        // Swallowed here, as an unhandled key would travel on to the parent widgets and ask the
        // main window again.
        return true;
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      if (watched == PictureDiv) {
        // Screen coordinates stay steady while Arrange moves PictureDiv under the pointer; local
        // ones would shift with it.
        const QPoint g = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (event->type() == QEvent::MouseButtonPress) palette_.DividerPress(g.x(), g.y());
        else if (event->type() == QEvent::MouseMove) Guarded([&] { palette_.DividerMove(g.x(), g.y()); });
        else palette_.DividerRelease();
        return true;
      }
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- owner

AnimePaletteOwner::AnimePaletteOwner(QWidget* mainWindow, std::function<void()> requestMainClose)
    : main_(mainWindow), request_main_close_(std::move(requestMainClose)) {}

// The form is a child of the main window. If that went first, the QPointer is already null and the
// delete does nothing.
AnimePaletteOwner::~AnimePaletteOwner() { delete form_.data(); }

void AnimePaletteOwner::Open() {
  // A closed form can linger until the event loop deletes it. It is then left to its own
  // deleteLater and form_ takes a new one.
  if (form_ && form_->Palette().Loaded()) {
    form_->show();
    form_->raise();
    form_->activateWindow();
    return;
  }
  form_ = new frmAnimation(main_, request_main_close_);
  form_->LoadForm();
  form_->show();
}

bool AnimePaletteOwner::UnloadALT() {
  if (!form_) return false;
  return form_->UnloadALT();
}

// close() runs closeEvent, so the form stays open when its question is answered with a cancel.
void AnimePaletteOwner::Unload() {
  if (form_) form_->close();
}

frmAnimation* AnimePaletteOwner::Form() const {
  return form_ && form_->Palette().Loaded() ? form_.data() : nullptr;
}

}  // namespace tw
