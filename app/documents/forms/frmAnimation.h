// The animation palette's window: a top-level window owned by the main
// window and kept out of the task bar, with its four menus, the animation
// pane, the divider and the palette pane. The logic is AnimePalette's;
// the window lays out what it is told, turns menu actions, the divider's
// mouse events and Esc into calls, and shows the size dialog.
//
// AnimePaletteOwner is what the main window holds: it opens the palette
// (or brings it forward), asks it before closing, and closes it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "documents/AnimePalette.h"

class QAction;
class QMenu;
class QMenuBar;

namespace tw {

class frmAnimeSize;

class frmAnimation final : public QWidget, private AnimePaletteWindow {
 public:
  // owner: the main window's widget (may be null). requestMainClose asks
  // the main window to close, as its close box does (Esc).
  frmAnimation(QWidget* owner, std::function<void()> requestMainClose);
  ~frmAnimation() override;

  // Loads the form: settings, place, controller, images, a new sheet.
  void LoadForm();
  AnimePalette& Palette() { return palette_; }
  // The save-changes question: true when the window must stay.
  bool UnloadALT() { return palette_.UnloadALT(); }
  void SetDivPos(int32_t position) { palette_.SetDivPos(position); }

  // The menu entry of an item index, nullptr for an index without one.
  QAction* FileItem(int index) const;
  QAction* EditItem(int index) const;
  QAction* SpeedItem(int index) const;
  QAction* ViewItem(int index) const;
  QMenuBar* MenuBar() const { return menu_bar_; }
  // The inner area below the menus, holding the three panes.
  QWidget* Client() const { return client_; }

  QWidget* PictureAnimation = nullptr;
  QWidget* PictureDiv = nullptr;
  QWidget* PicturePalette = nullptr;

  // Shows the size dialog modally; tests put their own hands here.
  std::function<void(frmAnimeSize&)> ShowSizeDialog;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // AnimePaletteWindow
  void Place(int32_t left, int32_t top, int32_t innerWidth, int32_t innerHeight) override;
  void Position(int32_t& left, int32_t& top) override;
  void InnerSize(int32_t& width, int32_t& height) override;
  platform::WindowState State() override;
  void SetCaption(std::u16string_view caption) override;
  void Arrange(const AnimePaneLayout& layout) override;
  std::optional<AnimeSizes> AskSizes(const AnimeSizes& current) override;
  void TakeFocus() override;

  void BuildMenus();
  int MenuHeight() const;
  void LayoutFrame();
  void Speed(int index);
  void View(int index);

  QPointer<QWidget> owner_;
  std::function<void()> request_main_close_;
  QMenuBar* menu_bar_ = nullptr;
  QWidget* client_ = nullptr;
  std::array<QAction*, 21> file_{};
  std::array<QAction*, 21> edit_{};
  std::array<QAction*, kAnimeSpeedItems> speed_{};
  std::array<QAction*, kAnimeViewItems> view_{};
  AnimePalette palette_;
};

class AnimePaletteOwner {
 public:
  AnimePaletteOwner(QWidget* mainWindow, std::function<void()> requestMainClose);
  ~AnimePaletteOwner();
  AnimePaletteOwner(const AnimePaletteOwner&) = delete;
  AnimePaletteOwner& operator=(const AnimePaletteOwner&) = delete;

  // Loads and shows the palette, or brings the open one forward.
  void Open();
  // False when no palette is open; else its save-changes question.
  bool UnloadALT();
  // Closes the open palette (its close request asks once more, which
  // after a False answer asks nothing).
  void Unload();
  // The open palette, or nullptr.
  frmAnimation* Form() const;

 private:
  QPointer<QWidget> main_;
  std::function<void()> request_main_close_;
  QPointer<frmAnimation> form_;
};

}  // namespace tw
