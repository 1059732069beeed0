/*
 * Maps a key code and shift state to a command and carries it out. The tables only hold data, so
 * looking a key up has no effect until the command is run. Menu commands go through the same Click
 * handlers as the menus, while colour, display and closing commands call the application directly.
 * The paste commands change the shared selection rectangle and work only while a paste is floating
 * over an open document.
 */
#include "shell/KeyCommands.h"

#include <array>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "shell/TheAppCore.h"
#include "tools/mdToolSelect.h"
#include "util/numbers.h"

namespace tw {
namespace {

constexpr KeyCommand File(int32_t i) { return {KeyAction::File, i}; }
constexpr KeyCommand Edit(int32_t i) { return {KeyAction::Edit, i}; }
constexpr KeyCommand Moira(int32_t i) { return {KeyAction::Moira, i}; }
constexpr KeyCommand View(int32_t i) { return {KeyAction::View, i}; }
constexpr KeyCommand Do(KeyAction a) { return {a}; }
constexpr KeyCommand Move(int32_t dx, int32_t dy) { return {KeyAction::PasteMove, 0, dx, dy}; }
constexpr KeyCommand Place(int32_t k) { return {KeyAction::PastePlace, k}; }
// The virtual key code of a letter equals its uppercase ASCII code, so a lowercase argument would
// match a different key.
constexpr int16_t Letter(char c) { return static_cast<int16_t>(c); }
// Function keys start at code 112: F(1) is 111 + 1.
constexpr int16_t F(int n) { return static_cast<int16_t>(111 + n); }

// The array size is written out, so adding a row means raising the count as well.
constexpr std::array<KeyRow, 21> kPlain{{
    {8, File(15)},
    {13, Do(KeyAction::PasteCommit)},
    {27, Do(KeyAction::CloseMain)},
    {37, Move(-1, 0)},
    {38, Move(0, -1)},
    {39, Move(1, 0)},
    {40, Move(0, 1)},
    {46, Edit(13)},
    {Letter('A'), View(30)},
    {Letter('D'), Do(KeyAction::BlackOnWhite)},
    {Letter('F'), Do(KeyAction::ToggleFullScreen)},
    {Letter('X'), Do(KeyAction::FlipColors)},
    {97, Place(1)},
    {98, Place(2)},
    {99, Place(3)},
    {100, Place(4)},
    {101, Place(5)},
    {102, Place(6)},
    {103, Place(7)},
    {104, Place(8)},
    {105, Place(9)},
}};

constexpr std::array<KeyRow, 2> kShift{{
    {Letter('R'), Edit(35)},
    {Letter('N'), Edit(44)},
}};

constexpr std::array<KeyRow, 25> kCtrl{{
    {Letter('B'), File(12)}, {Letter('C'), Edit(11)}, {Letter('E'), Edit(46)},
    {Letter('F'), Edit(41)}, {Letter('G'), Edit(36)}, {Letter('H'), Edit(32)},
    {Letter('I'), Edit(30)}, {Letter('M'), Edit(40)}, {Letter('N'), Edit(42)},
    {Letter('O'), File(1)},  {Letter('R'), Edit(33)}, {Letter('S'), File(10)},
    {Letter('T'), Edit(47)}, {Letter('V'), Edit(12)}, {Letter('W'), Edit(31)},
    {Letter('X'), Edit(10)}, {Letter('Z'), Edit(0)},  {F(1), Edit(50)},
    {F(2), Edit(51)},        {F(3), Edit(52)},        {F(4), Edit(53)},
    {F(5), Edit(57)},        {F(6), Edit(58)},        {F(7), Edit(59)},
    {F(8), Moira(12)},
}};

constexpr std::array<KeyRow, 7> kCtrlShift{{
    {Letter('A'), View(30)},
    {Letter('G'), Edit(37)},
    {Letter('N'), Edit(43)},
    {Letter('R'), Edit(34)},
    {Letter('S'), File(11)},
    {Letter('V'), Edit(14)},
    {Letter('X'), Edit(15)},
}};

// nullptr only for actions that are not menus. RunKeyCommand calls it for the four menu actions
// alone and so uses the result unchecked.
MenuTable* MenuOf(TheAppCore& app, KeyAction a) {
  switch (a) {
    case KeyAction::File: return &app.FileMenu;
    case KeyAction::Edit: return &app.EditMenu;
    case KeyAction::Moira: return &app.MoiraMenu;
    case KeyAction::View: return &app.ViewMenu;
    default: return nullptr;
  }
}

}  // namespace

// The state is a bit mask: 1 for Shift, 2 for Ctrl, 3 for both. Any other value has no keys.
std::span<const KeyRow> KeyTable(int16_t shift) {
  switch (shift) {
    case 0: return kPlain;
    case 1: return kShift;
    case 2: return kCtrl;
    case 3: return kCtrlShift;
    default: return {};
  }
}

KeyCommand LookupKey(int16_t shift, int16_t keyCode) {
  // The first matching row wins, so a key listed twice in a table would run only its earlier
  // command.
  for (const KeyRow& row : KeyTable(shift))
    if (row.Key == keyCode) return row.Command;
  return {};
}

void PastePlacement(int32_t k, int32_t W, int32_t H, int32_t w, int32_t h, int32_t& left, int32_t& top) {
  // The digits lie as on the numeric keypad: 1 is column 0, row 2 (bottom left), and 9 is column
  // 2, row 0 (top right).
  const int64_t col = (k - 1) % 3, row = 2 - (k - 1) / 3;
  // With W 100 and w 40 the step is 30, so the columns start at 0, 30 and 60. A paste wider than
  // the image gives a negative step: w 140 yields 0, -20 and -40, which still lines up the left
  // edges, centres and right edges. The difference is taken in 64 bits and clamped at the end.
  left = ClampToInt(col * ((static_cast<int64_t>(W) - w) / 2));
  top = ClampToInt(row * ((static_cast<int64_t>(H) - h) / 2));
}

void RunKeyCommand(TheAppCore& app, const KeyCommand& c) {
  switch (c.Action) {
    case KeyAction::None:
      return;
    case KeyAction::File:
    case KeyAction::Edit:
    case KeyAction::Moira:
    case KeyAction::View: {
      MenuTable* menu = MenuOf(app, c.Action);
      // A menu whose handler is not installed ignores the key.
      if (menu->Click) menu->Click(c.Arg);
      return;
    }
    case KeyAction::CloseMain:
      app.Unload();
      return;
    case KeyAction::BlackOnWhite:
      app.SetColor(0);
      app.SetBkColor(0xFFFFFF);
      return;
    case KeyAction::ToggleFullScreen:
      app.SetFullScreen(!AppConfig.FullScreen);
      return;
    case KeyAction::FlipColors:
      app.FlipFBColor();
      return;
    case KeyAction::PasteCommit:
    case KeyAction::PasteMove:
    case KeyAction::PastePlace:
      break;
  }
  EditingState& ed = Editing();
  BWork* doc = app.Act();
  // Without a floating paste these keys do nothing, so the arrows can't shift an ordinary
  // selection.
  if (ed.OverlayState != kOverlayPaste || doc == nullptr) return;
  // A reference, so the changes below reach the shared editing state directly.
  CRect& r = ed.SelectionRect;
  if (c.Action == KeyAction::PasteCommit) {
    mdTool::CommitPaste(doc);
    // Cleared only after CommitPaste has run, so the commit still finds the paste state set.
    ed.OverlayState = kOverlayNone;
  } else if (c.Action == KeyAction::PasteMove) {
    // Moves by the row's step, with no limit at the image's edges; the paste may hang over them.
    r.Left = WrapAdd(r.Left, c.Dx);
    r.Top = WrapAdd(r.Top, c.Dy);
  } else {
    // Width and height are only read; the new corner is written straight into the rectangle.
    PastePlacement(c.Arg, doc->b.Width(), doc->b.Height(), r.Width, r.Height, r.Left, r.Top);
  }
  doc->RePaint();
}

}  // namespace tw
