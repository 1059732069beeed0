/*
 * Turns View menu choices and presses on the two bars into calls on the main window. Tool windows
 * open by key through OpenItemWindow, the menu labels send a job message, and the dialogs open
 * through hooks at a client point worked out from the bars' current places or the mouse. An empty
 * hook means nothing happens. No state is kept here between calls.
 */
#include "shell/ViewCommands.h"

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "shell/TheAppCore.h"
#include "util/ApiDialogs.h"
#include "util/numbers.h"

namespace tw {

std::vector<MenuItem> ViewMenuItems() {
  return {
      {10, u"ウィンドウ表示 : カラー(&C)", true, u""},
      {11, u"ウィンドウ表示 : カラーパレット(&P)", true, u""},
      {12, u"ウィンドウ表示 : ツール(&T)", true, u""},
      {13, u"ウィンドウ表示 : グラデーションパレット(&G)", true, u""},
      {14, u"ウィンドウ表示 : ブラシサイズ(&B)", true, u""},
      {15, u"ウィンドウ表示 : ヒストリー(&H)", true, u""},
      {16, u"ウィンドウ表示 : 実寸表示(&V)", true, u""},
      {17, u"ウィンドウ表示 : ツールグリッド(&G)", false, u""},
      {19, u"-", true, u""},
      {21, u"ファイルビューア", false, u""},
      {29, u"-", false, u""},
      {30, u"アニメーションパレット(&A) [Ctrl+Shift+A] [A]", true, u""},
      {31, u"モイラ(&M)", false, u""},
  };
}

void InstallViewMenu(TheAppCore& app) {
  app.ViewMenu.Items = ViewMenuItems();
  app.ViewMenu.Click = [&app](int32_t index) { z表示_Click(app, index); };
}

// An index from kItemColor to kItemToolGrid is its own key, so menu numbers and window keys must
// stay in step. 21 is mapped to kItemFileViewer, and -1 tells z表示_Click to open nothing.
int32_t ViewItemWindowKey(int32_t Index) {
  if (Index >= kItemColor && Index <= kItemToolGrid) return Index;
  if (Index == 21) return kItemFileViewer;
  if (Index == kItemMoira) return kItemMoira;
  return -1;
}

void z表示_Click(TheAppCore& app, int32_t Index) {
  // The animation palette opens through a hook, not as an item window, so it is handled before the
  // key lookup.
  if (Index == kViewAnimePalette) {
    if (app.hooks.OpenAnimePalette) app.hooks.OpenAnimePalette();
    return;
  }
  const int32_t key = ViewItemWindowKey(Index);
  if (key >= 0) app.OpenItemWindow(key);
}

void LabelBarPress(TheAppCore& app, int32_t label) {
  int32_t x = 0, y = 0;
  switch (label) {
    case kLabelFile:
    case kLabelEdit:
    case kLabelView:
      // The pop-up does not open here: the label number travels as msg, with 200 as param to mark
      // a click.
      app.SendJobMessage(app.Key(kJobMessages), kLabelClickParam, label);
      return;
    case kLabelSize:
      if (app.Act() == nullptr || !app.hooks.ShowSizeDialog) return;
      app.LabelBottomLeft(label, x, y);
      app.hooks.ShowSizeDialog(x, y);
      return;
    case kLabelSettings:
      if (!app.hooks.ShowSettings) return;
      app.LabelBottomLeft(label, x, y);
      app.hooks.ShowSettings(x, y);
      return;
    default:
      return;
  }
}

void ZoomLabelPress(TheAppCore& app, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(kZoomSteps.size())) return;
  if (BWork* doc = app.Act()) doc->SetZoom(kZoomSteps[static_cast<size_t>(index)]);
}

// Qt delivers the first press of a double click to ZoomLabelPress, so the zoom is already set by
// now and only CX and CY are put back to 0.
void ZoomLabelDblClick(TheAppCore& app, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(kZoomSteps.size())) return;
  BWork* doc = app.Act();
  if (doc == nullptr) return;
  doc->SetCX(0);
  doc->SetCY(0);
  doc->SetupWork();
}

void ToolBarPress(TheAppCore& app, ToolBarControl control) {
  const BarRect bar = app.Option2;
  switch (control) {
    case ToolBarControl::ColorBox:
    case ToolBarControl::ColorLabel: {
      if (!app.hooks.ShowColorCode) return;
      // Item places are relative to the bar, so the bar's corner is added. With the bar at Top 300
      // and a label at Top 40 and Height 20, the pop-up opens at y 360.
      const BarRect box = ToolBarItemPlace(ToolBarControl::ColorBox);
      const BarRect label = ToolBarItemPlace(ToolBarControl::ColorLabel);
      // Under the bar wherever it was dragged.
      app.hooks.ShowColorCode(bar.Left + box.Left, bar.Top + label.Top + label.Height);
      return;
    }
    case ToolBarControl::BkColorBox:
      return;
    case ToolBarControl::ToolBox:
    case ToolBarControl::ToolName:
      z表示_Click(app, kViewTools);
      return;
    case ToolBarControl::SizeBox:
    case ToolBarControl::SizeLabel: {
      if (!app.hooks.ShowBrushSize) return;
      const BarRect box = ToolBarItemPlace(ToolBarControl::SizeBox);
      app.hooks.ShowBrushSize(bar.Left + box.Left, bar.Top + box.Top + box.Height);
      return;
    }
  }
}

void サイズ_Click(TheAppCore& app, int32_t x, int32_t y) {
  if (app.Act() != nullptr && app.hooks.ShowSizeDialog) app.hooks.ShowSizeDialog(x, y);
}

void 設定_Click(TheAppCore& app, int32_t x, int32_t y) {
  if (app.hooks.ShowSettings) app.hooks.ShowSettings(x, y);
}

void サイズ_Click(TheAppCore& app) {
  int32_t x = 0, y = 0;
  MouseClientPos(app, x, y);
  サイズ_Click(app, x, y);
}

void 設定_Click(TheAppCore& app) {
  int32_t x = 0, y = 0;
  MouseClientPos(app, x, y);
  設定_Click(app, x, y);
}

// FormOnPosition shifts the point it is given by the form's place on the screen, so starting from
// 0 yields the origin to subtract: pointer 500 less origin 120 gives 380. Without a main form the
// result stays in screen pixels.
void MouseClientPos(TheAppCore& app, int32_t& x, int32_t& y) {
  ApiDialogs::GetMousePos(x, y);
  int32_t ox = 0, oy = 0;
  if (platform::Form* main = app.MainForm()) ApiDialogs::FormOnPosition(*main, ox, oy);
  x = WrapSub(x, ox);
  y = WrapSub(y, oy);
}

// The reverse of MouseClientPos: x and y are by-value copies, turned from client to screen pixels
// before the form is placed.
void PlaceForm(TheAppCore& app, platform::Form& form, int32_t x, int32_t y) {
  if (platform::Form* main = app.MainForm()) ApiDialogs::FormOnPosition(*main, x, y);
  ApiDialogs::SetupForm(&form, x, y);
}

}  // namespace tw
