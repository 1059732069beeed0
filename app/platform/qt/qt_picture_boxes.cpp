/*
 * Keeps a tree of Qt widgets in step with a tree of picture boxes, shows their pixels and passes
 * mouse events to them. Sync compares a change counter, reuses or makes a widget for each box and
 * retires those left over; the mouse handlers call it again once the box's listeners have run.
 * Because a listener may remove a box, a widget looks its box up by name each time instead of
 * trusting its stored pointer.
 */
#include "platform/qt/qt_picture_boxes.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <utility>
#include <vector>

#include "platform/qt/qt_event_form.h"

namespace tw::platform {

// ---------------------------------------------------------------- widget

QtPictureBoxWidget::QtPictureBoxWidget(PictureBoxForm& form, PictureBox& box, QWidget* parent,
                                       std::function<void()> afterEvent)
    : QWidget(parent), form_(form), box_(&box), name_(box.Name()), after_event_(std::move(afterEvent)) {
  // No object name: the boxes are the frames' own, not controls of the
  // form that the form's control list (walked on every pass) would show.
  setMouseTracking(true);
  // The box's picture covers the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  hide();
}

// The stored pointer is only compared, never followed, so it may outlast its box. Null means that
// the box is gone or that another one now bears the name.
PictureBox* QtPictureBoxWidget::Box() const {
  PictureBox* b = form_.Find(name_);
  return b == box_ ? b : nullptr;
}

void QtPictureBoxWidget::Follow() {
  PictureBox* b = Box();
  // setGeometry and setVisible can bring on a resizeEvent, which calls Follow itself; the flag
  // stops that recursion.
  following_ = true;
  if (b == nullptr) {
    hide();
  } else {
    const QRect want(b->Left(), b->Top(), b->Width(), b->Height());
    if (geometry() != want) setGeometry(want);
    // Equal values mean that widget and box disagree. isHidden() is the widget's own state,
    // whereas isVisible() would also be false under a hidden parent.
    if (isHidden() == b->Visible()) setVisible(b->Visible());
  }
  following_ = false;
}

void QtPictureBoxWidget::FollowPointer() {
  const PictureBox* b = Box();
  GdiBitmapRef icon;
  if (b != nullptr && b->MousePointer() == kPointerCustom) icon = b->MouseIcon();
  // An icon with fewer pixels than its size calls for counts as none, since the image below would
  // read past the data: 32 x 32 needs 1024.
  if (icon && (icon->width <= 0 || icon->height <= 0 ||
               icon->pixels.size() < static_cast<size_t>(icon->width) * static_cast<size_t>(icon->height)))
    icon.reset();
  // This runs on each mouse move over a live box, so the cursor is left alone while the icon stays
  // the same.
  if (icon == cursor_) return;
  cursor_ = icon;
  if (!icon) {
    unsetCursor();
    return;
  }
  const QImage image(reinterpret_cast<const uchar*>(icon->pixels.data()), icon->width, icon->height,
                     static_cast<qsizetype>(icon->width) * 4, QImage::Format_ARGB32);
  // The image only borrows the icon's pixels, hence the deep copy. The hot spot is the centre,
  // (16, 16) for a 32 x 32 icon.
  setCursor(QCursor(QPixmap::fromImage(image.copy()), icon->width / 2, icon->height / 2));
}

void QtPictureBoxWidget::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const PictureBox* b = Box();
  if (b == nullptr) {
    // The opaque paint attribute leaves the background to this method, so the area has to be
    // filled even without a box.
    p.fillRect(event->rect(), palette().window());
    return;
  }
  // Wraps the box's memory without a copy, which relies on the rows lying one after another at
  // Width() * 4 bytes each.
  const QImage image(reinterpret_cast<const uchar*>(b->Row(0)), b->Width(), b->Height(),
                     static_cast<qsizetype>(b->Width()) * 4, QImage::Format_RGB32);
  const QRect r = event->rect();
  p.drawImage(r.topLeft(), image, r);
  // A widget larger than its box for a moment: the rest in the back colour.
  if (width() > b->Width() || height() > b->Height()) {
    const QColor back = QColor::fromRgb(ResolveColor(b->BackColor()));
    if (width() > b->Width()) p.fillRect(b->Width(), 0, width() - b->Width(), height(), back);
    if (height() > b->Height()) p.fillRect(0, b->Height(), width(), height() - b->Height(), back);
  }
}

void QtPictureBoxWidget::mousePressEvent(QMouseEvent* event) {
  const int16_t button = ToolkitButtons(event->button());
  PictureBox* b = Box();
  if (b == nullptr || button == 0) return;
  const QPoint at = event->position().toPoint();
  b->FireMouseDown(button, ToolkitShift(event->modifiers()), static_cast<float>(at.x()),
                   static_cast<float>(at.y()));
  FollowPointer();
  // Runs Sync, so what the listener changed shows at once. Should this widget's box be gone, the
  // widget is only marked for later deletion and the handler can still return.
  if (after_event_) after_event_();
}

void QtPictureBoxWidget::mouseMoveEvent(QMouseEvent* event) {
  PictureBox* b = Box();
  if (b == nullptr) return;
  const QPoint at = event->position().toPoint();
  b->FireMouseMove(ToolkitButtons(event->buttons()), ToolkitShift(event->modifiers()),
                   static_cast<float>(at.x()), static_cast<float>(at.y()));
  FollowPointer();
  if (after_event_) after_event_();
}

void QtPictureBoxWidget::mouseReleaseEvent(QMouseEvent* event) {
  const int16_t button = ToolkitButtons(event->button());
  PictureBox* b = Box();
  if (b == nullptr || button == 0) return;
  const QPoint at = event->position().toPoint();
  b->FireMouseUp(button, ToolkitShift(event->modifiers()), static_cast<float>(at.x()),
                 static_cast<float>(at.y()));
  // A listener may have moved the box or taken it away.
  b = Box();
  // Qt keeps sending events to the pressed widget when the pointer leaves it, so the position may
  // lie outside. Only a release inside is a click: x from 0 to 99 for a width of 100.
  if (b != nullptr && at.x() >= 0 && at.y() >= 0 && at.x() < b->Width() && at.y() < b->Height())
    b->FireClick();
  FollowPointer();
  if (after_event_) after_event_();
}

void QtPictureBoxWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Fires when the widget is shown, not at each repaint.
  if (PictureBox* b = Box()) b->FirePaint();
}

void QtPictureBoxWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A size set from elsewhere is put back to the box's own.
  if (!following_) Follow();
}

// ---------------------------------------------------------------- boxes

QtPictureBoxes::~QtPictureBoxes() { Clear(); }

void QtPictureBoxes::Clear() {
  // Deleting a widget also deletes its child widgets, whose guarded pointers then turn null, so
  // none is deleted twice whatever the map's order.
  for (auto& entry : widgets_) delete entry.second.data();
  widgets_.clear();
  any_ = false;
}

void QtPictureBoxes::Attach(PictureBoxForm* form) {
  // Old widgets hold a reference to the old form, so they go before it is replaced. A null form
  // leaves no widgets.
  Clear();
  form_ = form;
  Sync();
}

QtPictureBoxWidget* QtPictureBoxes::WidgetOf(const PictureBox* box) const {
  const auto it = widgets_.find(box);
  return it == widgets_.end() ? nullptr : it->second.data();
}

void QtPictureBoxes::Sync() {
  if (form_ == nullptr || area_ == nullptr) return;
  const uint64_t now = PictureBox::Changes();
  if (any_ && now == synced_) return;
  // Noted before the walk, so a change made by a paint listener during it makes the next call run
  // again.
  synced_ = now;
  any_ = true;
  std::map<const PictureBox*, QPointer<QtPictureBoxWidget>> seen;
  SyncLevel(form_->TopLevel(), area_, seen);
  // Widgets of removed boxes go once their events are over: one of them
  // may be running the event that removed its box.
  for (auto& entry : widgets_) {
    QtPictureBoxWidget* w = entry.second.data();
    const auto kept = seen.find(entry.first);
    // A box may have been given a new widget in this pass; its old one is then retired as well.
    if (w == nullptr || (kept != seen.end() && kept->second == w)) continue;
    w->hide();
    w->deleteLater();
  }
  widgets_.swap(seen);
}

void QtPictureBoxes::SyncLevel(const std::vector<PictureBox*>& boxes, QWidget* parent,
                               std::map<const PictureBox*, QPointer<QtPictureBoxWidget>>& seen) {
  std::vector<QtPictureBoxWidget*> order;
  order.reserve(boxes.size());
  for (PictureBox* b : boxes) {
    const auto it = widgets_.find(b);
    QtPictureBoxWidget* w = it == widgets_.end() ? nullptr : it->second.data();
    // A box of the same address may be a new one in another place.
    if (w != nullptr && (w->parentWidget() != parent || w->Box() != b)) w = nullptr;
    if (w == nullptr) w = new QtPictureBoxWidget(*form_, *b, parent, [this] { Sync(); });
    seen[b] = w;
    order.push_back(w);
    w->Follow();
    // The counter does not tell which box changed, so each visible one is repainted.
    if (b->Visible()) w->update();
    // Below a newly made widget the parent test fails for old child widgets, so the whole branch
    // is made anew.
    SyncLevel(b->Children(), w, seen);
  }
  bool stacked = true;
  for (size_t i = 0; i < order.size() && stacked; ++i)
    stacked = order[i]->stacked_ == static_cast<int32_t>(i);
  if (stacked) return;
  // Raising all in list order leaves the last box on top; stored places 0, 2, 1 become 0, 1, 2.
  for (size_t i = 0; i < order.size(); ++i) {
    order[i]->raise();
    order[i]->stacked_ = static_cast<int32_t>(i);
  }
}

}  // namespace tw::platform
