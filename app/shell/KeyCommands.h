// The main window's keys as data: (modifier state, key code) to a command.
// Most keys run a menu item by index, exactly as choosing it would; a few
// act on the colours, the display mode or a floating paste. Key codes are
// the toolkit's (Backspace 8, Enter 13, Esc 27, arrows 37-40, Delete 46,
// letters 65-90, keypad 1-9 97-105, F1-F8 112-119); the modifier state is
// Shift 1, Ctrl 2, Alt 4, and any state with Alt does nothing.
#pragma once

#include <cstdint>
#include <span>

namespace tw {

class TheAppCore;

enum class KeyAction {
  None,
  File,              // File menu item Arg
  Edit,              // Edit menu item Arg
  Moira,             // Moira menu item Arg
  View,              // View menu item Arg
  CloseMain,         // the main window's close request
  BlackOnWhite,      // foreground black, background white
  ToggleFullScreen,  // full screen on or off
  FlipColors,        // foreground and background swapped
  PasteCommit,       // the floating paste drawn into the document
  PasteMove,         // the floating paste moved by (Dx, Dy)
  PastePlace,        // the floating paste put on keypad cell Arg (1..9)
};

struct KeyCommand {
  KeyAction Action = KeyAction::None;
  int32_t Arg = 0;
  int32_t Dx = 0, Dy = 0;
  bool operator==(const KeyCommand&) const = default;
};

struct KeyRow {
  int16_t Key;
  KeyCommand Command;
};

// The rows of one modifier state (0, 1 Shift, 2 Ctrl, 3 Ctrl+Shift);
// empty for every other state.
std::span<const KeyRow> KeyTable(int16_t shift);
// The command of a key; None for keys without a row.
KeyCommand LookupKey(int16_t shift, int16_t keyCode);

// Top-left corner of a w x h paste placed on keypad cell k (1..9) of a
// W x H image, as the keypad is laid out: 7 top-left, 5 centred, 3
// bottom-right, with division truncating toward zero (an odd difference
// falls one pixel short of the far edge; a paste larger than the image
// goes negative).
void PastePlacement(int32_t k, int32_t W, int32_t H, int32_t w, int32_t h, int32_t& left, int32_t& top);

// Runs a command on the main window. The floating-paste commands do
// nothing unless a paste floats over an active document.
void RunKeyCommand(TheAppCore& app, const KeyCommand& command);

}  // namespace tw
