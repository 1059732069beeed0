// The input module: the DirectInput keyboard, mouse and up to four
// joysticks, read once a frame into process-wide state: cursor position,
// wheel, held-frames counters of two mouse buttons and twelve named keys,
// raw device states and the four virtual pads. Nothing here allocates
// once the devices exist.
#pragma once

#include <cstdint>

#include "platform/direct_input.h"

namespace tw::spLibInput {

struct JoystickState {
  bool Active = false;
  platform::DIJoyState State;
  int32_t CenterX = 0;
  int32_t CenterY = 0;
};

// Input sources of one pad: buttons 0 to 9, then up, down, left, right.
inline constexpr int kVKeyUp = 10;
inline constexpr int kVKeyDown = 11;
inline constexpr int kVKeyLeft = 12;
inline constexpr int kVKeyRight = 13;
inline constexpr int kVKeyInputs = 14;
struct VKeyMap {
  int32_t Source[kVKeyInputs] = {};
};

struct VKeyState {
  int32_t Button[10] = {};
  int32_t PushButton = 0;
  int32_t DirectionFrames = 0;
  int32_t Direction = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// Source kinds (code & 0x7000).
inline constexpr int32_t kSourceKey = 0x1000;
inline constexpr int32_t kSourceAxis = 0x2000;
inline constexpr int32_t kSourceButton = 0x4000;

inline int32_t MouseMoved = 0;
inline int32_t MouseX = 0;
inline int32_t MouseY = 0;
inline int32_t MouseWheel = 0;
inline int32_t MouseLeft = 0;
inline int32_t MouseRight = 0;
inline int32_t FormMouseMoved = 0;
inline int32_t FormMouseLeft = 0;
inline int32_t FormMouseRight = 0;
inline float ClientMouseX = 0;
inline float ClientMouseY = 0;

inline int32_t KeyEscape = 0;
inline int32_t KeyEnter = 0;
inline int32_t KeyCtrl = 0;
inline int32_t KeyShift = 0;
inline int32_t KeyAlt = 0;
inline int32_t KeySpace = 0;
inline int32_t KeyBackSpace = 0;
inline int32_t KeyArrow = 0;
inline int32_t KeyUp = 0;
inline int32_t KeyDown = 0;
inline int32_t KeyLeft = 0;
inline int32_t KeyRight = 0;

inline VKeyState VKey[4];
inline VKeyMap VKeyMaps[4];
inline bool VKeyEnabled[4] = {};
inline int32_t VKeyCount = 0;

inline platform::DIMouseState DIMouseState;
inline uint8_t DIKeyState[256] = {};
inline JoystickState JoystickStates[4];
inline int32_t JoystickCount = 0;

// Creates the devices on the engine's main form and lays down the default
// pad maps; nothing without a main form.
void DirectInputInit(int32_t requestedPads);
void SetJoystickProperties(platform::InputDevice& device, int32_t slot);

void PollMouse();
void PollKeyboard();
void PollJoysticks();
void ReadMouse();
void ReadKeyboard();
void ReadJoysticks();
// Held-frames rule: 1, 2, 3 ... while pressed (stopping at the 32-bit
// maximum), the negative count on the frame after release, then 0.
void CountFrames(int32_t& counter, bool pressed);

void SetJoystickVKeys();
void SetKeyboardVKey1(int32_t pad);
void SetKeyboardVKey2(int32_t pad);
// The default maps for n joysticks and `pads` pads in use.
void SetDefaultVKeys(int32_t joysticks, int32_t pads);
bool TestInputCode(int32_t code);
void PollVKeys();
// results in the order of VKeyMap.
void UpdateVKey(int32_t pad, const bool (&results)[kVKeyInputs]);

// Back to the state at load (tests, a new start-up of the program).
void ResetState();

}  // namespace tw::spLibInput
