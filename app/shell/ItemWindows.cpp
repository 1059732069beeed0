/*
 * Hands the caller a newly made BItemWindow as an ItemWindow.
 */
#include "shell/ItemWindows.h"

namespace tw {

std::unique_ptr<ItemWindow> NewBItemWindow() { return std::make_unique<BItemWindow>(); }

}  // namespace tw
