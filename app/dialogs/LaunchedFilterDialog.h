// The filter dialogs as the main window's launchers drive them: loaded
// without being shown, handed the work image, shown modally, asked
// whether they were confirmed, then unloaded.
#pragma once

#include "image/CtwBBI.h"

namespace tw {

class BWork;

enum class FilterDialogKind { ChannelMixer, CompositeFilter, PhotoNoiseCleaner, TextInput };

// One loaded, not yet shown filter dialog. Destroying it unloads the form.
class LaunchedFilterDialog {
 public:
  virtual ~LaunchedFilterDialog() = default;
  // The dialog's hand-over call: Connect(work), Connect(work, document)
  // or Setup(work). The work image outlives the dialog.
  virtual void HandOver(CtwBBI& work, BWork& document) = 0;
  // Shows the dialog modally, owned by the main window.
  virtual void ShowModal() = 0;
  // True when the dialog was confirmed.
  virtual bool isOK() const = 0;
};

}  // namespace tw
