// The File menu: its item table and its handler, which creates, opens and
// saves documents, writes backups, switches the display and document
// modes, opens the settings and about boxes and closes the program. The
// document work itself is the document's and its file controller's.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/MenuTable.h"

namespace tw {

class TheAppCore;

// Keyword of the backup operations for the user's documents folder.
inline constexpr const char16_t* kBackupFolder = u"MyDocument";

// The File menu's items in display order (entries 21 and 22 as designed,
// before the mode switches name them).
std::vector<MenuItem> FileMenuItems();
// Fills app.FileMenu with the items and the handler.
void InstallFileMenu(TheAppCore& app);
// Runs File item Index; indices without a command do nothing. Index 15
// (no item) is the quick backup of the Backspace key.
void zファイル_Click(TheAppCore& app, int32_t Index);

}  // namespace tw
