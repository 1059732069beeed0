// The main window's pop-ups and tool dialogs, one of each at a time: the
// settings, size, brush-size and colour-code pop-ups at a client point of
// the owner, the about box, and the selection and line tool dialogs that
// the tool choice opens and closes. The program hands these to the main
// window's hooks.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>

#include "platform/process.h"

class QWidget;

namespace tw {

class frmBrushSize;
class frmColorCode;
class frmConfig;
class frmCutSizeWindow;
class frmLineTool;
class frmSize;
class frmVersion;

class PopupDialogs {
 public:
  // owner: the main window's widget (not owned; outlives this object).
  explicit PopupDialogs(QWidget* owner);
  // Closes whatever is still open (the colour code applies its field).
  ~PopupDialogs();
  void CloseAll();
  PopupDialogs(const PopupDialogs&) = delete;
  PopupDialogs& operator=(const PopupDialogs&) = delete;

  void ShowSettings(int32_t x, int32_t y);
  void ShowSizeDialog(int32_t x, int32_t y);
  void ShowBrushSize(int32_t x, int32_t y);
  void ShowColorCode(int32_t x, int32_t y);
  void ShowAbout();
  void OpenNumericSelect();
  void CloseNumericSelect();
  void OpenLineTool();
  void CloseLineTool();

  // Adds the mode job (full screen, single document) to the registry.
  std::function<void()> AddModeJob;
  // The program's version numbers for the about box.
  platform::ProgramVersion Version;
  // The selection dialog's grid, kept between openings (0 until set).
  int32_t frmCutSizeGrid = 0;

  // Open windows (null when closed).
  QPointer<frmConfig> Settings;
  QPointer<frmSize> Size;
  QPointer<frmBrushSize> BrushSize;
  QPointer<frmColorCode> ColorCode;
  QPointer<frmVersion> About;
  QPointer<frmCutSizeWindow> CutSize;
  QPointer<frmLineTool> LineTool;

 private:
  QWidget* owner_;
};

}  // namespace tw
