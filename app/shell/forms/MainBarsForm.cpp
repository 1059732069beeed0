/*
 * Builds the label bar and the tool bar as child widgets of the main window's area and connects
 * their controls to the bar commands. Dragging a bar writes its new corner to the core, where the
 * commands look when they place pop-ups. In the other direction, Refresh compares the core's and
 * AppConfig's values with those last shown and redraws only what differs. Menus are built afresh
 * from the core's tables for each showing, and the chosen action is led back to its table's Click.
 */
#include "shell/forms/MainBarsForm.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "documents/AppConfig.h"
#include "image/CtwBBI.h"
#include "platform/picture_box.h"
#include "platform/qt/qt_windows.h"
#include "shell/TheAppCore.h"
#include "shell/ViewCommands.h"

namespace tw {
namespace {

QString FromU16(std::u16string_view s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// Red is in the high byte here, the opposite of WindowOrder: 0x0000FF is blue through this
// function and red through the other.
QColor Rgb(uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// A window-order colour (red in the low byte).
QColor WindowOrder(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Copies through GetPixel, so it does not depend on how the source lays out its rows. Alpha is
// dropped and the result is opaque.
QImage ToQImage(const CtwBBI& image) {
  QImage out(image.Width(), image.Height(), QImage::Format_RGB32);
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x) {
      uint8_t r, g, b, a;
      image.GetPixel(x, y, r, g, b, a);
      out.setPixel(x, y, qRgb(r, g, b));
    }
  return out;
}

void Place(QWidget* w, const BarRect& r) { w->setGeometry(r.Left, r.Top, r.Width, r.Height); }

void SetBack(QWidget* w, QColor c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, c);
  w->setPalette(pal);
  // Without this a child widget leaves its background to the parent and the palette colour would
  // not show.
  w->setAutoFillBackground(true);
}

}  // namespace

// ---------------------------------------------------------------- bar

BarWidget::BarWidget(QWidget* parent, std::function<void()> moved) : QWidget(parent), moved_(std::move(moved)) {
  SetBack(this, Rgb(kBarBackColor));
}

void BarWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  platform::QtWindow self(this), owner(parentWidget());
  // The two flags mark the start and the end of a drag: both are false for the moves between. The
  // window wrappers are made anew for each event, while drag_ lasts across them.
  drag_.MoveObject(self, &owner, true, false);
  dragging_ = true;
}

void BarWidget::mouseMoveEvent(QMouseEvent*) {
  // Moves also arrive while another button is held, so only a drag begun with the left button
  // counts.
  if (!dragging_) return;
  platform::QtWindow self(this), owner(parentWidget());
  drag_.MoveObject(self, &owner, false, false);
  if (moved_) moved_();
}

void BarWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button in the middle of a drag does not end it.
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  platform::QtWindow self(this), owner(parentWidget());
  drag_.MoveObject(self, &owner, false, true);
  dragging_ = false;
  if (moved_) moved_();
}

// ---------------------------------------------------------------- control

BarControlWidget::BarControlWidget(QWidget* parent, std::function<void()> press, std::function<void()> dblClick)
    : QLabel(parent), press_(std::move(press)), dbl_click_(std::move(dblClick)) {}

void BarControlWidget::SetColor(QColor color) {
  painted_ = true;
  color_ = color;
  // paintEvent fills with the colour only while picture_ is null, so an earlier picture has to go.
  picture_ = QImage();
  update();
}

void BarControlWidget::SetPicture(const QImage& image, QPoint at) {
  painted_ = true;
  picture_ = image;
  at_ = at;
  update();
}

// The event is not passed on to the bar, so pressing a control never starts a drag; only the bare
// parts of the bar do.
void BarControlWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && press_) press_();
}

void BarControlWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dbl_click_) dbl_click_();
}

void BarControlWidget::paintEvent(QPaintEvent* event) {
  // Once SetColor or SetPicture has been called, the label's text is no longer drawn.
  if (!painted_) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter p(this);
  if (picture_.isNull()) {
    p.fillRect(rect(), color_);
    p.setPen(QColor(0x40, 0x40, 0x40));
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's size. In a box
    // 20 wide the right edge would fall on x 20, outside the widget; shrinking by one puts it on
    // 19.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  } else {
    p.fillRect(rect(), Rgb(kBarBackColor));
    p.drawImage(at_, picture_);
  }
}

// ---------------------------------------------------------------- pop-up

void PopupMenu::Run(QAction* chosen) const {
  // Null means the menu was closed without a choice.
  if (chosen == nullptr) return;
  for (const auto& [action, target] : targets) {
    if (action != chosen) continue;
    // Each target keeps its table beside the index, so equal indexes in the Edit and Moira tables
    // still reach the right command.
    MenuTable* table = target.first;
    if (table->Click) table->Click(target.second);
    return;
  }
}

// ---------------------------------------------------------------- bars

MainBarsForm::MainBarsForm(QWidget& area, TheAppCore& core) : area_(&area), core_(core) {
  label_bar_ = new BarWidget(&area, [this] { BarMoved(); });
  label_bar_->setObjectName(QStringLiteral("Option1"));
  tool_bar_ = new BarWidget(&area, [this] { BarMoved(); });
  tool_bar_->setObjectName(QStringLiteral("Option2"));
  Place(label_bar_, core.Option1);
  Place(tool_bar_, core.Option2);
  for (int32_t i = 0; i < static_cast<int32_t>(kMenuLabels.size()); ++i) {
    // i is captured by value, so each label keeps its own number after the loop ends.
    auto* l = new BarControlWidget(label_bar_, [this, i] { LabelBarPress(core_, i); });
    l->setObjectName(QStringLiteral("lbmenu%1").arg(i));
    l->setText(FromU16(kMenuLabels[static_cast<size_t>(i)].Caption));
    l->setAlignment(Qt::AlignCenter);
    Place(l, kMenuLabels[static_cast<size_t>(i)].Place);
    menu_labels_[static_cast<size_t>(i)] = l;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(kZoomLabels.size()); ++i) {
    auto* l = new BarControlWidget(
        tool_bar_, [this, i] { ZoomLabelPress(core_, i); }, [this, i] { ZoomLabelDblClick(core_, i); });
    l->setObjectName(QStringLiteral("lbzoom%1").arg(i));
    l->setText(FromU16(kZoomLabels[static_cast<size_t>(i)].Caption));
    l->setAlignment(Qt::AlignCenter);
    Place(l, kZoomLabels[static_cast<size_t>(i)].Place);
    zoom_labels_[static_cast<size_t>(i)] = l;
  }
  static constexpr const char* kNames[] = {"PBoxSelectColor", "PBoxSelectBKColor", "lbcolor",     "PBoxSelectTool",
                                           "lbtoolname",      "PBoxSelectSize",    "lbtoolsize"};
  // The background box lies under the foreground one: made first.
  static constexpr int kOrder[] = {1, 0, 2, 3, 4, 5, 6};
  // Qt stacks later siblings on top, hence the separate creation order. Widgets are still stored
  // under their kToolBarItems index: the background box is made first but goes to controls_[1],
  // where Control looks for it.
  for (int order : kOrder) {
    const ToolBarItem& item = kToolBarItems[static_cast<size_t>(order)];
    const ToolBarControl c = item.Control;
    auto* w = new BarControlWidget(tool_bar_, [this, c] { ToolBarPress(core_, c); });
    w->setObjectName(QString::fromLatin1(kNames[order]));
    if (c == ToolBarControl::ColorLabel || c == ToolBarControl::SizeLabel) w->setAlignment(Qt::AlignCenter);
    if (c == ToolBarControl::ToolName) w->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Place(w, item.Place);
    controls_[static_cast<size_t>(order)] = w;
  }
  // Children added to a parent that is already visible stay hidden until shown.
  label_bar_->show();
  tool_bar_->show();
  Refresh();
}

// Deleting a bar also deletes its labels and boxes. If the area went first and took the bars with
// it, the pointers read null and the deletes do nothing.
MainBarsForm::~MainBarsForm() {
  delete label_bar_.data();
  delete tool_bar_.data();
}

// controls_ runs parallel to kToolBarItems. Refresh uses the result without a null test, so the
// controls it names must keep their entries in that table.
BarControlWidget* MainBarsForm::Control(ToolBarControl c) const {
  for (size_t i = 0; i < kToolBarItems.size(); ++i)
    if (kToolBarItems[i].Control == c) return controls_[i];
  return nullptr;
}

// Only the corners are written back; the widths and heights in the core stay as they were.
void MainBarsForm::BarMoved() {
  if (label_bar_) {
    core_.Option1.Left = label_bar_->x();
    core_.Option1.Top = label_bar_->y();
  }
  if (tool_bar_) {
    core_.Option2.Left = tool_bar_->x();
    core_.Option2.Top = tool_bar_->y();
  }
}

void MainBarsForm::Refresh() {
  if (!tool_bar_) return;
  // The first call draws everything, since the shown_ values do not yet describe what is on
  // screen.
  const bool all = !refreshed_;
  refreshed_ = true;
  if (all || shown_color_ != core_.PBoxSelectColor) {
    shown_color_ = core_.PBoxSelectColor;
    Control(ToolBarControl::ColorBox)->SetColor(WindowOrder(shown_color_));
    // The text is read again only when the colour number changes, so lbcolor must already be up to
    // date when the new colour is seen here. The tool name and size text follow the same rule.
    Control(ToolBarControl::ColorLabel)->setText(FromU16(core_.lbcolor));
  }
  if (all || shown_bk_ != core_.PBoxSelectBKColor) {
    shown_bk_ = core_.PBoxSelectBKColor;
    Control(ToolBarControl::BkColorBox)->SetColor(WindowOrder(shown_bk_));
  }
  if (all || shown_tool_ != AppConfig.Tool) {
    shown_tool_ = AppConfig.Tool;
    const auto icon = core_.GetToolImage(shown_tool_, static_cast<int32_t>(kBarBackColor));
    Control(ToolBarControl::ToolBox)->SetPicture(ToQImage(*icon), QPoint(kToolIconX, kToolIconY));
    Control(ToolBarControl::ToolName)->setText(FromU16(core_.lbtoolname));
  }
  if (all || shown_size_ != AppConfig.ToolSize) {
    shown_size_ = AppConfig.ToolSize;
    const auto icon = core_.GetToolSizeImage(shown_size_, static_cast<int32_t>(kBarBackColor));
    // With no icon for this size the previous picture stays, while the text below is still
    // updated.
    if (icon) Control(ToolBarControl::SizeBox)->SetPicture(ToQImage(*icon), QPoint(kSizeIconX, kSizeIconY));
    Control(ToolBarControl::SizeLabel)->setText(FromU16(core_.lbtoolsize));
  }
  for (size_t i = 0; i < zoom_labels_.size(); ++i) {
    if (!all && shown_zoom_[i] == core_.zoomLabelBack[i]) continue;
    shown_zoom_[i] = core_.zoomLabelBack[i];
    // Toolkit colours are compared as stored and resolved only when one has changed.
    SetBack(zoom_labels_[i], Rgb(platform::ResolveColor(shown_zoom_[i])));
  }
}

// Edit and Moira items are joined in one menu, in that order. A label without a menu, such as size
// or settings, gives a result whose menu is null.
PopupMenu MainBarsForm::BuildPopup(int32_t label, bool pasteEnabled, bool trimEnabled) {
  PopupMenu popup;
  std::vector<MenuTable*> tables;
  if (label == kLabelFile) tables = {&core_.FileMenu};
  if (label == kLabelEdit) tables = {&core_.EditMenu, &core_.MoiraMenu};
  if (label == kLabelView) tables = {&core_.ViewMenu};
  if (tables.empty()) return popup;
  popup.menu = std::make_unique<QMenu>(area_);
  for (MenuTable* table : tables) {
    for (const MenuItem& item : table->Items) {
      // Tested before the separator caption, so a hidden separator leaves no line in the menu.
      if (!item.Visible) continue;
      if (item.Caption == u"-") {
        popup.menu->addSeparator();
        continue;
      }
      // The shortcut text is shown only: the key table runs the keys.
      QString text = FromU16(item.Caption);
      // Qt shows the text after a tab in the menu's shortcut column.
      if (!item.Shortcut.empty()) text += QLatin1Char('\t') + FromU16(item.Shortcut);
      QAction* action = popup.menu->addAction(text);
      // The table is checked as well as the index, so a Moira item numbered 12, 14 or 15 would not
      // be disabled by these flags.
      if (table == &core_.EditMenu) {
        if (item.Index == 12 || item.Index == 14) action->setEnabled(pasteEnabled);
        if (item.Index == 15) action->setEnabled(trimEnabled);
      }
      popup.targets.push_back({action, {table, item.Index}});
    }
  }
  return popup;
}

// QMenu::exec takes screen coordinates, while the core gives the label's corner in the area's own
// pixels.
QPoint MainBarsForm::PopupPoint(int32_t label) const {
  int32_t x = 0, y = 0;
  core_.LabelBottomLeft(label, x, y);
  return area_ ? area_->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
}

void MainBarsForm::ShowPopup(int32_t label, bool pasteEnabled, bool trimEnabled) {
  PopupMenu popup = BuildPopup(label, pasteEnabled, trimEnabled);
  if (!popup.menu || popup.menu->isEmpty()) return;
  // exec blocks until the menu closes, so the command runs afterwards, while popup still owns the
  // actions that Run compares.
  popup.Run(popup.menu->exec(PopupPoint(label)));
}

}  // namespace tw
