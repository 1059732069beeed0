// The main window's filter dialog launchers (Edit 40, 41, 46, 47): each
// shows its busy caption, hands a copy of the active document's image to
// its dialog, shows the dialog modally and, only when the dialog was
// confirmed (isOK), copies the work image back into the document. The
// dialogs themselves are reached through a seam, so the launchers run
// headless with a fake dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "dialogs/LaunchedFilterDialog.h"
#include "image/CtwBBI.h"
#include "shell/TheAppCore.h"

namespace tw {

class MainWindowPort;

struct FilterDialogSeam {
  // Loads the dialog form without showing it (nullptr: none to show).
  std::function<std::unique_ptr<LaunchedFilterDialog>(FilterDialogKind)> Load;
  // After the form is unloaded: the main window to the front and the
  // pending window events run once.
  std::function<void()> AfterDialog;
};

class FilterLaunchers {
 public:
  FilterLaunchers(MainWindowPort& app, FilterDialogSeam seam);

  // True when the dialog was confirmed and its result copied into the
  // active document's image; false without an active document.
  bool RunChannelMixer() { return Run(FilterDialogKind::ChannelMixer); }
  bool RunCompositeFilter() { return Run(FilterDialogKind::CompositeFilter); }
  bool RunPhotoNoiseCleaner() { return Run(FilterDialogKind::PhotoNoiseCleaner); }
  bool RunTextInput() { return Run(FilterDialogKind::TextInput); }

  // Installs the four launchers into the main window's hooks.
  void Install(TheAppCore::Hooks& hooks);

 private:
  bool Run(FilterDialogKind kind);

  MainWindowPort& app_;
  FilterDialogSeam seam_;
};

}  // namespace tw
