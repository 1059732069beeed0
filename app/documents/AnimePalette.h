// The animation palette's logic, without the toolkit: the sheet and cell
// images with their saved and undo copies, the file controller and the
// eight events it raises, the settings tree kept in the settings record,
// the pane layout with its divider, the menu commands and the closing
// question. The window is reached through AnimePaletteWindow; the Qt form
// (documents/forms/frmAnimation) implements it, tests record it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "documents/howDialog.h"
#include "image/CtwBBI.h"
#include "platform/window.h"
#include "util/PVAData.h"

namespace tw {

// Sizes the size dialog accepts. The sheet is never made wider than the
// widest pixel buffer, one less than the dialog's highest width.
inline constexpr int32_t kAnimeSheetLowest = 32;
inline constexpr int32_t kAnimeSheetHighest = 8192;
inline constexpr int32_t kAnimeSheetWidest = 8191;
inline constexpr int32_t kAnimeCellLowest = 8;
inline constexpr int32_t kAnimeCellHighest = 4096;

// Numbers of the settings tree and the slots in use.
inline constexpr int32_t kAnimeSettingCount = 30;
inline constexpr int32_t kAnimeSlotDivPos = 0;
inline constexpr int32_t kAnimeSlotWindowWidth = 1;
inline constexpr int32_t kAnimeSlotWindowHeight = 2;
inline constexpr int32_t kAnimeSlotWindowLeft = 3;
inline constexpr int32_t kAnimeSlotWindowTop = 4;
inline constexpr int32_t kAnimeSlotUniWidth = 5;
inline constexpr int32_t kAnimeSlotUniHeight = 6;
inline constexpr int32_t kAnimeSlotSelWidth = 7;
inline constexpr int32_t kAnimeSlotSelHeight = 8;
inline constexpr int32_t kAnimeSlotAnimationSpeed = 10;
inline constexpr int32_t kAnimeSlotPaletteSize = 11;

// Item indices of the four menus.
inline constexpr int32_t kAnimeFileNew = 0;
inline constexpr int32_t kAnimeFileOpen = 1;
inline constexpr int32_t kAnimeFileSave = 10;
inline constexpr int32_t kAnimeFileSaveAs = 11;
inline constexpr int32_t kAnimeFileClose = 20;
inline constexpr int32_t kAnimeEditUndo = 0;
inline constexpr int32_t kAnimeEditCopy = 10;
inline constexpr int32_t kAnimeEditPaste = 11;
inline constexpr int32_t kAnimeEditDelete = 12;
inline constexpr int32_t kAnimeEditSize = 20;
inline constexpr int32_t kAnimeSpeedItems = 8;
inline constexpr int32_t kAnimeViewItems = 5;

// Divider width, and the least room kept left and right of it.
inline constexpr int32_t kAnimeDividerWidth = 4;
inline constexpr int32_t kAnimeDividerLeftmost = 32;
inline constexpr int32_t kAnimeDividerRightRoom = 16;
// The divider follows the pointer at most once per this many ms.
inline constexpr uint32_t kAnimeDividerStepMs = 20;

// The number at the start of text (decimal with sign, fraction and
// exponent, or hexadecimal after &H) held to lowest..highest and rounded
// half to even; a text without a number counts as 0, and a number too large
// to convert gives the bound on its side.
int32_t AnimeSizeValue(std::u16string_view text, int32_t lowest, int32_t highest);

struct AnimeSizes {
  int32_t UniWidth = 0, UniHeight = 0, SelWidth = 0, SelHeight = 0;
  bool operator==(const AnimeSizes&) const = default;
};

// The sizes held to the bounds the palette makes its images with.
AnimeSizes BoundedAnimeSizes(const AnimeSizes& sizes);

// Where the three panes lie in the inner area (the animation pane at x 0).
struct AnimePaneLayout {
  int32_t animationWidth = 0;
  int32_t dividerLeft = 0;
  int32_t paletteLeft = 0;
  int32_t paletteWidth = 0;
  int32_t height = 0;
  bool operator==(const AnimePaneLayout&) const = default;
};

// What the palette's logic asks of its window.
class AnimePaletteWindow {
 public:
  virtual ~AnimePaletteWindow() = default;
  // The window's top-left corner on the screen and its inner size.
  virtual void Place(int32_t left, int32_t top, int32_t innerWidth, int32_t innerHeight) = 0;
  virtual void Position(int32_t& left, int32_t& top) = 0;
  virtual void InnerSize(int32_t& width, int32_t& height) = 0;
  virtual platform::WindowState State() = 0;
  virtual void SetCaption(std::u16string_view caption) = 0;
  virtual void Arrange(const AnimePaneLayout& layout) = 0;
  // The size dialog, modal: the sizes confirmed with OK, or nothing.
  virtual std::optional<AnimeSizes> AskSizes(const AnimeSizes& current) = 0;
  // The palette takes the input focus back (failures are ignored).
  virtual void TakeFocus() {}
};

class AnimePalette {
 public:
  explicit AnimePalette(AnimePaletteWindow& window);
  ~AnimePalette();
  AnimePalette(const AnimePalette&) = delete;
  AnimePalette& operator=(const AnimePalette&) = delete;

  // Loading and unloading the form: the main window's flag, the settings,
  // the file controller, the images and a new, cleared sheet.
  void Load();
  void Unload();
  bool Loaded() const { return loaded_; }

  // The save-changes question: True when the caller must not close.
  bool UnloadALT();
  void SetDivPos(int32_t position);
  // The layout after the window was resized.
  void Resize();

  // Divider drag, on screen coordinates.
  void DividerPress(int32_t screenX, int32_t screenY);
  void DividerMove(int32_t screenX, int32_t screenY);
  void DividerRelease();
  bool DividerDragging() const { return dragging_; }

  // Menu commands by item index. File 20 (closing) is the window's.
  void FileMenu(int32_t index);
  void EditMenu(int32_t index);
  void SpeedMenu(int32_t index);
  void ViewMenu(int32_t index);
  void SizeChange();
  void BackupSheet();
  void UpdateCaption();

  // ---- Settings ----
  void LoadSettings();
  void StoreSettings();
  // Slots read CLng of their number (0 beyond the tree's count); setting
  // a slot beyond the count does nothing.
  int32_t Slot(int32_t slot) const;
  void SetSlot(int32_t slot, int32_t value);
  int32_t DivPos() const { return Slot(kAnimeSlotDivPos); }
  int32_t WindowWidth() const { return Slot(kAnimeSlotWindowWidth); }
  int32_t WindowHeight() const { return Slot(kAnimeSlotWindowHeight); }
  int32_t WindowLeft() const { return Slot(kAnimeSlotWindowLeft); }
  int32_t WindowTop() const { return Slot(kAnimeSlotWindowTop); }
  int32_t UniWidth() const { return Slot(kAnimeSlotUniWidth); }
  int32_t UniHeight() const { return Slot(kAnimeSlotUniHeight); }
  int32_t SelWidth() const { return Slot(kAnimeSlotSelWidth); }
  int32_t SelHeight() const { return Slot(kAnimeSlotSelHeight); }
  int32_t AnimationSpeed() const { return Slot(kAnimeSlotAnimationSpeed); }
  int32_t PaletteSize() const { return Slot(kAnimeSlotPaletteSize); }
  void DivPos(int32_t v) { SetSlot(kAnimeSlotDivPos, v); }
  void WindowWidth(int32_t v) { SetSlot(kAnimeSlotWindowWidth, v); }
  void WindowHeight(int32_t v) { SetSlot(kAnimeSlotWindowHeight, v); }
  void WindowLeft(int32_t v) { SetSlot(kAnimeSlotWindowLeft, v); }
  void WindowTop(int32_t v) { SetSlot(kAnimeSlotWindowTop, v); }
  void UniWidth(int32_t v) { SetSlot(kAnimeSlotUniWidth, v); }
  void UniHeight(int32_t v) { SetSlot(kAnimeSlotUniHeight, v); }
  void SelWidth(int32_t v) { SetSlot(kAnimeSlotSelWidth, v); }
  void SelHeight(int32_t v) { SetSlot(kAnimeSlotSelHeight, v); }
  void AnimationSpeed(int32_t v) { SetSlot(kAnimeSlotAnimationSpeed, v); }
  void PaletteSize(int32_t v) { SetSlot(kAnimeSlotPaletteSize, v); }
  // The sheet and cell sizes the settings give, within the bounds.
  AnimeSizes SettingsSizes() const;

  // ---- Events of the file controller ----
  void Dialog_ALTTest(bool& ALT);
  void Dialog_ALTClear();
  void Dialog_InitDataTest(bool& ResultFail);
  void Dialog_LoadDataTest(const std::u16string& Filename, bool& ResultFail);
  void Dialog_Rename();
  void Dialog_Reset();
  void Dialog_SaveDataTest(const std::u16string& Filename, bool& ResultFail);
  void Dialog_SaveNameTest(const std::u16string& Filename, bool& ResultFail);
  // At least one pixel's alpha above 0 and one below 255.
  bool SheetHasAlpha();

  howDialog Dialog;
  PVAData SettingsTree;
  CtwBBI CellImage, SheetImage, SavedImage, UndoImage;
  const AnimePaneLayout& Layout() const { return layout_; }

 private:
  void BindDialog();
  void DefaultSettings();
  void Redraw() {}
  void UpdatePane() {}

  AnimePaletteWindow& window_;
  AnimePaneLayout layout_;
  bool loaded_ = false;
  // Divider drag: the pointer's last screen position, the time of the
  // last applied step.
  int32_t drag_x_ = 0, drag_y_ = 0;
  bool dragging_ = false;
  int32_t drag_time_ = 0;
};

}  // namespace tw
