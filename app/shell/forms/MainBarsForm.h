// The main window's label bar and tool bar as Qt widgets over TheAppCore:
// labels and painted boxes at their designed places, both bars dragged by
// a press on the bar itself, and the pop-up menus of the File, Edit (with
// Moira) and View labels built from the menus' item tables. Every press
// goes to the Qt-free commands (ViewCommands); the bars show the core's
// colours, tool, brush size and zoom-label colours on Refresh.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "shell/MainBars.h"
#include "shell/MenuTable.h"
#include "util/ApiDialogs.h"

namespace tw {

class TheAppCore;

// A bar: grey, dragged inside its parent with the pointer.
class BarWidget final : public QWidget {
 public:
  // moved runs after every step of a drag.
  BarWidget(QWidget* parent, std::function<void()> moved);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ApiDialogs drag_;
  std::function<void()> moved_;
  bool dragging_ = false;
};

// A label or box of a bar that reports presses and double clicks.
class BarControlWidget final : public QLabel {
 public:
  BarControlWidget(QWidget* parent, std::function<void()> press, std::function<void()> dblClick = {});
  // A painted box instead of text: a colour with a border, or a picture.
  void SetColor(QColor color);
  void SetPicture(const QImage& image, QPoint at);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> press_, dbl_click_;
  bool painted_ = false;
  QColor color_;
  QImage picture_;
  QPoint at_;
};

// One pop-up menu built from item tables: what each action runs.
struct PopupMenu {
  std::unique_ptr<QMenu> menu;
  std::vector<std::pair<QAction*, std::pair<MenuTable*, int32_t>>> targets;
  // Runs the command of a chosen action (nothing for nullptr).
  void Run(QAction* chosen) const;
};

class MainBarsForm {
 public:
  MainBarsForm(QWidget& area, TheAppCore& core);
  ~MainBarsForm();
  MainBarsForm(const MainBarsForm&) = delete;
  MainBarsForm& operator=(const MainBarsForm&) = delete;

  // Shows what the core holds now (colours, tool, size, zoom labels).
  void Refresh();
  // The pop-up of label 0..2 built and shown at its label's bottom-left
  // corner; a chosen entry runs before this returns.
  void ShowPopup(int32_t label, bool pasteEnabled, bool trimEnabled);
  // The pop-up of label 0..2, built but not shown: File, Edit followed by
  // Moira (Edit 12 and 14 enabled with paste, Edit 15 with trim), View.
  PopupMenu BuildPopup(int32_t label, bool pasteEnabled, bool trimEnabled);
  // Screen point where the pop-up of a label opens.
  QPoint PopupPoint(int32_t label) const;

  QWidget* LabelBar() const { return label_bar_; }
  QWidget* ToolBar() const { return tool_bar_; }
  QLabel* MenuLabel(int32_t i) const { return menu_labels_[static_cast<size_t>(i)]; }
  QLabel* ZoomLabel(int32_t i) const { return zoom_labels_[static_cast<size_t>(i)]; }
  BarControlWidget* Control(ToolBarControl c) const;

 private:
  void BarMoved();

  QPointer<QWidget> area_;
  TheAppCore& core_;
  QPointer<BarWidget> label_bar_, tool_bar_;
  std::array<QPointer<BarControlWidget>, 5> menu_labels_;
  std::array<QPointer<BarControlWidget>, 6> zoom_labels_;
  std::array<QPointer<BarControlWidget>, 7> controls_;
  // What the bars show, to repaint only what changed.
  int32_t shown_color_ = -1, shown_bk_ = -1, shown_tool_ = -1, shown_size_ = -1;
  std::array<uint32_t, 6> shown_zoom_{};
  bool refreshed_ = false;
};

}  // namespace tw
