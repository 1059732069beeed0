// The main window's logic, without the toolkit: the program's start-up,
// main loop and shutdown, the job registry's four jobs, the interface the
// documents, tools and tool windows call (colours, tool, brush size,
// message bits, caption, open-file test, plug-in loading), the document
// slots with their activation order, and the full-screen and
// single-document modes. The window itself is reached through
// MainWindowHost; documents' file handling through DocumentFiles.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/MainWindowPort.h"
#include "image/CtwBBI.h"
#include "platform/gdi.h"
#include "shell/MainBars.h"
#include "shell/MainWindowHost.h"
#include "shell/MenuTable.h"
#include "util/CJobPlus.h"

namespace tw {

class CMaxwell;

inline constexpr int32_t kDocumentSlots = 60;
inline constexpr int32_t kItemWindowSlots = 60;
// Client size the main window is set up with at start; leaving full
// screen (also at the end of start-up when full screen is off) sets the
// windowed height. Full screen covers the whole screen.
inline constexpr int32_t kMainClientWidth = 1016;
inline constexpr int32_t kMainClientHeight = 738;
inline constexpr int32_t kMainClientHeightWindowed = 718;
// Largest side of the first new document.
inline constexpr int32_t kNewDocumentMaxSide = 4096;
// Job message params of the label bar.
inline constexpr int32_t kLabelClickParam = 200;
inline constexpr int32_t kLabelPopupParam = 201;
// File menu entries whose captions name the modes.
inline constexpr int32_t kFileMenuFullScreen = 21;
inline constexpr int32_t kFileMenuSDI = 22;

class TheAppCore final : public MainWindowPort {
 public:
  // Services the dialogs, menus and tool windows install; empty ones do
  // nothing.
  struct Hooks {
    // The pop-up menu of label 0..2, shown under its label (LabelBottomLeft)
    // with the Edit paste entries and the trim entry enabled as given.
    std::function<void(int32_t label, bool pasteEnabled, bool trimEnabled)> ShowPopupMenu;
    // The numeric-selection (tool 3) and line-tool (tool 13) dialogs.
    std::function<void()> OpenNumericSelect, CloseNumericSelect;
    std::function<void()> OpenLineTool, CloseLineTool;
    // The animation palette: opened at start-up; asked before closing
    // (true cancels), then unloaded.
    std::function<void()> OpenAnimePalette;
    std::function<bool()> AnimePaletteUnloadALT;
    std::function<void()> UnloadAnimePalette;
    // A new tool window object (nullptr when there are none yet).
    std::function<std::unique_ptr<ItemWindow>()> NewItemWindow;
    // The first command-line argument, made absolute ("" for none).
    std::function<std::u16string()> CommandLine;
    // Decodes a file through the plug-in that takes it: 0 with a new
    // 24- or 32-bit image in image (none for a picture of another depth),
    // 24 for a 24-bit image still without alpha, else an error number.
    std::function<int32_t(std::unique_ptr<CtwBBI>& image, std::u16string_view filename)> PluginRead;
    // Opens the plug-in log store and collection at start-up; the joined
    // patterns of the plug-ins.
    std::function<std::u16string()> OpenPlugins;
    // After every pass of the main loop.
    std::function<void()> AfterPass;
    // Edit 40, 41, 46, 47: a filter dialog on a copy of the active image;
    // true when it was confirmed and its result copied back.
    std::function<bool()> RunChannelMixer, RunCompositeFilter, RunPhotoNoiseCleaner, RunTextInput;
    // Pop-ups placed with their top-left at client point (x, y) of the
    // main window: settings (after Reset), image size (modeless), brush
    // size, colour code (its text box focused).
    std::function<void(int32_t x, int32_t y)> ShowSettings, ShowSizeDialog, ShowBrushSize, ShowColorCode;
    // The about box.
    std::function<void()> ShowAbout;
    // Closes the pop-ups at exit, before the settings are written (the
    // colour code applies what was typed in it).
    std::function<void()> ClosePopups;
  };

  TheAppCore(MainWindowHost& host, DocumentFiles& files);
  ~TheAppCore() override;
  TheAppCore(const TheAppCore&) = delete;
  TheAppCore& operator=(const TheAppCore&) = delete;

  Hooks hooks;
  // The menu tree's item arrays: File, Edit followed by Moira in one
  // pop-up, View. Filled by the command modules at start-up; the label bar
  // shows them and the keyboard table calls them by index.
  MenuTable FileMenu, EditMenu, MoiraMenu, ViewMenu;

  // The program's whole life: start-up, main loop, shutdown.
  void Run();
  void StartUp();
  void MainLoop();
  // One pass of the main loop; false when the loop ends.
  bool Pass();
  void ShutDown();
  // The development project's change log.
  void ProjectLog();

  // The window's query-unload.
  void QueryUnload(bool& Cancel);
  // Writes a backup of every document changed since it was last loaded
  // or saved, as the quick backup does (no question), in the first folder
  // of BackupFolders that takes it. A document whose pixels are those of
  // its last such backup is not written again.
  void BackUpChangedDocuments();
  // Where those backups go, in order: the user's documents folder, the
  // home folder, the folder of the settings file (each with a trailing
  // backslash; an unknown one left out).
  static std::vector<std::u16string> BackupFolders();
  // Asks the window to close, as its close box does (the query-unload
  // runs and may refuse).
  void Unload();
  // A key pressed in the main window or one of its child windows, through
  // the key table.
  void KeyDown(int16_t KeyCode, int16_t Shift);
  // Files dropped on the window (file-system paths).
  void DropFiles(const std::vector<std::u16string>& files);

  // ---- Jobs ----
  void Job_Coming(int32_t Index, int32_t param, int32_t msg);
  void StartupJob(int32_t Index, int32_t param, int32_t msg);
  void PollJob(int32_t Index, int32_t param, int32_t msg);
  void ModeJob(int32_t Index, int32_t param, int32_t msg);
  void MessageJob(int32_t Index, int32_t param, int32_t msg);
  // The zoom one wheel step gives.
  static int32_t WheelZoom(int32_t wheel, int32_t zoom);

  // ---- Main-window interface ----
  BWork* Act() override;
  void SetActiveDocument(std::optional<int32_t> slot) override;
  platform::Form* MainForm() override { return &host_.EventForm().AsForm(); }
  int32_t TestOpenDocuments(std::u16string_view filename) override;
  int32_t LastDocumentX() override { return last_x_; }
  int32_t LastDocumentY() override { return last_y_; }
  void SetColor(int32_t color) override;
  void SetBkColor(int32_t color) override;
  void FlipFBColor() override;
  void SetTool(int32_t tool) override;
  void SetToolSize(int32_t size) override;
  void SendItemMessage(int32_t bits) override { PendingItemMessages |= bits; }
  void Busy(std::u16string_view text, bool clear) override;
  void SendJobMessage(int32_t key, int32_t param, int32_t msg) override;
  int32_t SPILoad(CtwBBI& image, std::u16string_view filename) override;
  std::u16string SusieSupportedExt() override { return susieSupportedExt; }
  bool FrmAnimePaletteExist() override { return frmAnimePaletteExist; }
  void SetFrmAnimePaletteExist(bool loaded) override { frmAnimePaletteExist = loaded; }
  CtwBBI* ToolImage() override { return tool_image_.get(); }
  CtwBBI* ToolSizeImage() override { return tool_size_image_.get(); }
  std::unique_ptr<CtwBBI> GetToolImage(int32_t tool, int32_t backColor);
  std::unique_ptr<CtwBBI> GetToolSizeImage(int32_t size, int32_t backColor) override;
  platform::PictureBoxForm& Form() override { return form_; }
  int32_t ScaleWidth() override { return form_.ScaleWidth; }
  int32_t ScaleHeight() override { return form_.ScaleHeight; }
  int32_t ZoomLabelCount() override { return 6; }
  std::u16string ZoomLabelCaption(int32_t index) override;
  void SetZoomLabelBackColor(int32_t index, uint32_t toolkitColor) override;
  platform::GdiBitmapRef CurImage(int32_t index) override;

  // ---- Slots and modes ----
  int32_t NewDocumentSlot();
  void CloseDocumentSlot(std::optional<int32_t> slot = std::nullopt);
  void SetFullScreen(bool on);
  void SetSDI(bool on);
  BWork* Slot(int32_t slot) const;
  int32_t ActiveSlot() const { return active_slot_; }
  int32_t ActivationCounter() const { return activation_counter_; }
  int32_t OpenDocumentCount() const { return open_count_; }
  ItemWindow* ItemWindowAt(int32_t key) const;
  // Opens the tool window of an item key; an open one stores its state
  // and opens again where it was.
  void OpenItemWindow(int32_t key);
  DocumentFiles& Files() { return files_; }

  // ---- The bars ----
  // Places of the label bar and the tool bar (dragged by the user).
  BarRect Option1 = kLabelBar, Option2 = kToolBar;
  // The bottom-left corner of label 0..4 of the label bar, where its
  // pop-up opens.
  void LabelBottomLeft(int32_t label, int32_t& x, int32_t& y) const;

  // ---- State shown on the tool bar ----
  std::u16string lbcolor, lbtoolname, lbtoolsize;
  // Window-order colours of the colour boxes.
  int32_t PBoxSelectColor = 0, PBoxSelectBKColor = 0;
  // Back colours of the zoom labels (toolkit colours).
  std::array<uint32_t, 6> zoomLabelBack{};

  CJobPlus& Job() { return *job_; }
  CMaxwell* Pump() const { return m_.get(); }
  int32_t PendingItemMessages = 0;
  bool frmAnimePaletteExist = false;
  std::u16string susieSupportedExt;

 private:
  MainWindowHost& host_;
  DocumentFiles& files_;
  platform::PictureBoxForm form_;
  std::unique_ptr<CJobPlus> job_;
  std::unique_ptr<CMaxwell> m_;
  std::unique_ptr<CtwBBI> tool_image_, tool_size_image_;
  std::array<std::unique_ptr<BWork>, kDocumentSlots> slots_;
  std::array<std::unique_ptr<ItemWindow>, kItemWindowSlots> items_;
  int32_t active_slot_ = 0;
  int32_t activation_counter_ = 0;
  int32_t open_count_ = 0;
  int32_t last_x_ = 0, last_y_ = 0;
  bool shut_down_ = false;
  std::array<platform::GdiBitmapRef, 5> cur_images_;
};

}  // namespace tw
