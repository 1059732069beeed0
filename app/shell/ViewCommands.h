// The View menu (tool windows and the animation palette), the two bars'
// commands and the hidden size and settings items: what a press on a
// label or box of the bars does, and where the pop-ups open. Places are
// client pixels of the main window; the bars' current places are the
// main window's (TheAppCore::Option1, Option2).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window.h"
#include "shell/MainBars.h"
#include "shell/MenuTable.h"

namespace tw {

class TheAppCore;

// View item 30: the animation palette.
inline constexpr int32_t kViewAnimePalette = 30;
// View item 12: the tools window (the tool bar's tool box opens it).
inline constexpr int32_t kViewTools = 12;

std::vector<MenuItem> ViewMenuItems();
void InstallViewMenu(TheAppCore& app);
// The tool-window key of View item Index, or -1.
int32_t ViewItemWindowKey(int32_t Index);
void z表示_Click(TheAppCore& app, int32_t Index);

// A press on label 0..4 of the label bar.
void LabelBarPress(TheAppCore& app, int32_t label);
// A press and a double click on zoom label 0..5.
void ZoomLabelPress(TheAppCore& app, int32_t index);
void ZoomLabelDblClick(TheAppCore& app, int32_t index);
// A press on a control of the tool bar.
void ToolBarPress(TheAppCore& app, ToolBarControl control);

// The hidden items "サイズ(&S)" and "設定(&C)": the dialog's top-left at
// the mouse pointer (x, y in client pixels; without them, where the
// pointer is now).
void サイズ_Click(TheAppCore& app, int32_t x, int32_t y);
void 設定_Click(TheAppCore& app, int32_t x, int32_t y);
void サイズ_Click(TheAppCore& app);
void 設定_Click(TheAppCore& app);

// The mouse pointer in the main window's client pixels.
void MouseClientPos(TheAppCore& app, int32_t& x, int32_t& y);
// Moves a form's top-left corner to the main window's client point
// (x, y); its size stays.
void PlaceForm(TheAppCore& app, platform::Form& form, int32_t x, int32_t y);

}  // namespace tw
