// The four filter dialogs behind the launchers' seam: each kind loads its
// form, owned by the main window's widget, and shows it with exec().
#pragma once

#include <memory>

#include "dialogs/LaunchedFilterDialog.h"

class QWidget;

namespace tw {

std::unique_ptr<LaunchedFilterDialog> LoadFilterDialog(FilterDialogKind kind, QWidget* owner);

}  // namespace tw
