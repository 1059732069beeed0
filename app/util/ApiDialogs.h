// Utility object family: file and folder dialogs, the desktop size, the
// cursor, text on a canvas, opening files with their application, and
// placing, dragging and setting up forms. Questions go through the
// platform's dialogs, time through its clock, so all of it runs headless
// in tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/window.h"

namespace tw {

// What the file dialog core makes of its arguments before asking.
struct FileDialogSetup {
  platform::FileDialogRequest request;
  // Code-page bytes of the name buffer: the default name padded to 512,
  // or its own length when longer.
  int32_t nameBufferBytes = 0;
};

// Result of ShellEx and ShellExplore when the application started (any
// value above 32 means success); 0 when it did not.
inline constexpr int32_t kShellStarted = 42;

class ApiDialogs {
 public:
  // The chosen path, or empty text when cancelled.
  static std::u16string ShowSaveDialog(platform::Window* ownerForm, std::u16string_view sFileFilter,
                                       std::u16string_view sDefExt, int32_t lFilterIndex,
                                       std::u16string_view sDefName, std::u16string_view sInitDir,
                                       std::u16string_view sTitle);
  static std::u16string ShowLoadDialog(platform::Window* ownerForm, std::u16string_view sFileFilter,
                                       std::u16string_view sDefExt, int32_t lFilterIndex,
                                       std::u16string_view sDefName, std::u16string_view sInitDir,
                                       std::u16string_view sTitle);
  static std::u16string ShowSaveDialogInstant(platform::Window* ownerForm,
                                              std::u16string_view sFileFilter);
  static std::u16string ShowLoadDialogInstant(platform::Window* ownerForm,
                                              std::u16string_view sFileFilter);
  // The chosen folder, or empty text when cancelled.
  static std::u16string ShowFolderDialog(platform::Form* ownerForm,
                                         std::u16string_view DialogTitle);
  // The file dialog core up to the question.
  static FileDialogSetup PrepareFileDialog(bool save, platform::Window* ownerForm,
                                           std::u16string_view sFileFilter,
                                           std::u16string_view sDefExt, int32_t lFilterIndex,
                                           std::u16string_view sDefName,
                                           std::u16string_view sInitDir,
                                           std::u16string_view sTitle);

  // ---- Screen, mouse and text ----
  static int32_t DTWidth();
  static int32_t DTHeight();
  static void SetupObjectMove(platform::Window* object, int32_t x, int32_t y, int32_t w, int32_t h);
  static void GetMousePos(int32_t& x, int32_t& y);
  static int32_t GetMouseX();
  static int32_t GetMouseY();
  static void SetMousePos(int32_t x, int32_t y);
  static int32_t TextBoxCursorLine(const platform::Control& edit);
  static void TextOut(platform::TextCanvas& TergetObject, std::u16string_view Text, int32_t x,
                      int32_t y, std::optional<uint32_t> color = std::nullopt,
                      const platform::Font* font = nullptr);
  static int32_t TextWidth(platform::TextCanvas& hdc, std::u16string_view Text);
  static int32_t TextHeight(platform::TextCanvas& hdc, std::u16string_view Text);
  // Opens the file with its application; Parameters and Style are not
  // passed on (documents take none).
  static int32_t ShellEx(platform::Window* From, std::u16string_view Filename,
                         std::u16string_view Parameters, int32_t Style);
  static int32_t ShellExplore(platform::Window* From, std::u16string_view Filename);

  // ---- Forms and windows ----
  static void FormToCenter(platform::Form& form);
  static void FormMove(platform::Form& TergetForm);
  void Move1(platform::Window& Terget, int32_t x, int32_t y);
  void Move2(platform::Window& Terget, int32_t x, int32_t y, std::optional<double> STPPx = std::nullopt,
             std::optional<double> STPPy = std::nullopt);
  void Move3();
  void MoveObject(platform::Window& Terget, platform::Window* Owner, bool MoveStart, bool MoveEnd);
  static void FormOnPosition(const platform::Window& Terget, int32_t& x, int32_t& y);
  static bool FormIn(const platform::Window& Terget, double px, double py);
  static std::optional<int32_t> SetupForm(
      platform::Form* TergetForm, std::optional<int32_t> x = std::nullopt,
      std::optional<int32_t> y = std::nullopt, std::optional<int32_t> w = std::nullopt,
      std::optional<int32_t> h = std::nullopt, std::optional<int32_t> TopKeep = std::nullopt,
      std::optional<int32_t> FontSize = std::nullopt,
      std::optional<std::u16string> FontName = std::nullopt,
      std::optional<bool> TitleReleace = std::nullopt,
      std::optional<bool> InvisibleAllMenu = std::nullopt);
  static bool hasMenu(platform::Form& TergetForm);
  // 0 when the face was accepted, 1 when the fallback face was set.
  static int32_t SetupFont(platform::Font& objFont, std::u16string_view sFontName);
  static platform::Window* Client(platform::Form& form);
  static bool hasPictureBox(platform::Form& form);

 private:
  // Window drag (Move1 to Move3).
  int32_t drag_x_ = 0;
  int32_t drag_y_ = 0;
  bool dragging_ = false;
  int32_t drag_time_ = 0;
  int32_t drag_dx_ = 0;
  int32_t drag_dy_ = 0;
  // Child drag (MoveObject).
  int32_t obj_x_ = 0;
  int32_t obj_y_ = 0;
  int32_t obj_time_ = 0;
  bool obj_active_ = false;
};

}  // namespace tw
