// The main window's two draggable bars as data: the label bar (the menu
// labels, the size and settings labels) and the tool bar (zoom steps,
// colours, tool and brush size). Places are in pixels, the bars' own in the
// main window's client area, every control's relative to its bar.
#pragma once

#include <array>
#include <cstdint>

namespace tw {

struct BarRect {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

struct BarLabel {
  BarRect Place;
  const char16_t* Caption;
};

inline constexpr uint32_t kBarBackColor = 0xC0C0C0;

// Option1, the label bar, and lbmenu(0..4) on it.
inline constexpr BarRect kLabelBar{0, 0, 249, 20};
inline constexpr std::array<BarLabel, 5> kMenuLabels{{
    {{0, 0, 47, 18}, u"ﾌｧｲﾙ"},
    {{48, 0, 47, 18}, u"編集"},
    {{96, 0, 47, 18}, u"表示"},
    {{192, 0, 47, 18}, u"サイズ"},
    {{144, 0, 47, 18}, u"設定"},
}};
inline constexpr int32_t kLabelFile = 0, kLabelEdit = 1, kLabelView = 2, kLabelSize = 3,
                         kLabelSettings = 4;

// Option2, the tool bar, and its controls.
inline constexpr BarRect kToolBar{256, -1, 472, 22};
inline constexpr std::array<BarLabel, 6> kZoomLabels{{
    {{72, 0, 31, 18}, u"100%"},
    {{104, 0, 31, 18}, u"200%"},
    {{136, 0, 31, 18}, u"400%"},
    {{40, 0, 31, 18}, u"50%"},
    {{168, 0, 31, 18}, u"800%"},
    {{8, 0, 31, 18}, u"25%"},
}};
// The zoom each label sets: the leading number of its caption.
inline constexpr std::array<int32_t, 6> kZoomSteps{100, 200, 400, 50, 800, 25};

enum class ToolBarControl {
  ColorBox,    // PBoxSelectColor
  BkColorBox,  // PBoxSelectBKColor
  ColorLabel,  // lbcolor
  ToolBox,     // PBoxSelectTool
  ToolName,    // lbtoolname
  SizeBox,     // PBoxSelectSize
  SizeLabel,   // lbtoolsize
};

struct ToolBarItem {
  ToolBarControl Control;
  BarRect Place;
};

inline constexpr std::array<ToolBarItem, 7> kToolBarItems{{
    {ToolBarControl::ColorBox, {202, -1, 32, 18}},
    {ToolBarControl::BkColorBox, {205, 2, 32, 18}},
    {ToolBarControl::ColorLabel, {240, 0, 52, 18}},
    {ToolBarControl::ToolBox, {296, 0, 32, 20}},
    {ToolBarControl::ToolName, {330, 0, 74, 18}},
    {ToolBarControl::SizeBox, {408, 0, 20, 20}},
    {ToolBarControl::SizeLabel, {430, 0, 31, 18}},
}};

constexpr BarRect ToolBarItemPlace(ToolBarControl c) {
  for (const ToolBarItem& item : kToolBarItems)
    if (item.Control == c) return item.Place;
  return {};
}

// Where the icons are drawn into their boxes so that their middles meet.
inline constexpr int32_t kToolIconX = 0, kToolIconY = -6;
inline constexpr int32_t kSizeIconX = -6, kSizeIconY = -6;

}  // namespace tw
