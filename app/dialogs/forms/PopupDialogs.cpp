/*
 * Opens and closes the owner's small windows so that at most one of each kind exists. The Show
 * methods drop the previous pop-up and build a new one, while the two tool dialogs are built once
 * and reused until closed. The QPointer members go null by themselves when a window is destroyed,
 * so a pop-up that closed itself needs no bookkeeping here.
 */
#include "dialogs/forms/PopupDialogs.h"

#include <QWidget>

#include "dialogs/forms/ToolDialogWindow.h"
#include "dialogs/forms/frmBrushSize.h"
#include "dialogs/forms/frmColorCode.h"
#include "dialogs/forms/frmConfig.h"
#include "dialogs/forms/frmSize.h"
#include "dialogs/forms/frmVersion.h"

namespace tw {
namespace {

// Closes a pop-up and frees it now, so that a new one takes its place.
template <typename T>
void Drop(QPointer<T>& window) {
  if (!window) return;
  // Closing first lets the window's close event run. The delete then frees it at once instead of
  // waiting for the event loop, and the QPointer becomes null.
  window->close();
  delete window.data();
}

}  // namespace

PopupDialogs::PopupDialogs(QWidget* owner) : owner_(owner) {}

PopupDialogs::~PopupDialogs() { CloseAll(); }

void PopupDialogs::CloseAll() {
  Drop(ColorCode);
  CloseNumericSelect();
  CloseLineTool();
  Drop(Settings);
  Drop(Size);
  Drop(BrushSize);
  Drop(About);
}

void PopupDialogs::ShowSettings(int32_t x, int32_t y) {
  Drop(Settings);
  Settings = new frmConfig(owner_);
  // AddModeJob is read when the settings call it, so it may be set after the pop-up opens.
  Settings->AddModeJob = [this] {
    if (AddModeJob) AddModeJob();
  };
  Settings->Reset();
  Settings->ShowAt(x, y);
}

void PopupDialogs::ShowSizeDialog(int32_t x, int32_t y) {
  Drop(Size);
  Size = new frmSize(owner_);
  Size->ShowAt(x, y);
}

void PopupDialogs::ShowBrushSize(int32_t x, int32_t y) {
  Drop(BrushSize);
  BrushSize = new frmBrushSize(owner_);
  BrushSize->ShowAt(x, y);
}

void PopupDialogs::ShowColorCode(int32_t x, int32_t y) {
  Drop(ColorCode);
  ColorCode = new frmColorCode(owner_);
  ColorCode->ShowFocused(x, y);
}

void PopupDialogs::ShowAbout() {
  Drop(About);
  About = new frmVersion(owner_, Version);
  About->ShowCentred();
}

void PopupDialogs::OpenNumericSelect() {
  // The window keeps a pointer to frmCutSizeGrid, so it must be gone before this object is;
  // CloseAll in the destructor sees to that.
  if (!CutSize) CutSize = new frmCutSizeWindow(owner_, &frmCutSizeGrid);
  CutSize->model.Show();
}

void PopupDialogs::CloseNumericSelect() {
  if (!CutSize) return;
  delete CutSize.data();
}

void PopupDialogs::OpenLineTool() {
  if (!LineTool) LineTool = new frmLineTool(owner_);
  LineTool->show();
}

void PopupDialogs::CloseLineTool() {
  if (!LineTool) return;
  delete LineTool.data();
}

}  // namespace tw
