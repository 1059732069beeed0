/*
 * Turns raw DirectInput readings into per-frame state that the rest of the program reads from the
 * variables in the header. DirectInputInit opens the devices held in Shared() and chooses pad
 * maps. After that, the Read functions copy device state into DIMouseState, DIKeyState and
 * JoystickStates, and the Poll functions derive counters from those copies. PollVKeys asks no
 * device itself: it tests mapped codes against the copies, so PollKeyboard and PollJoysticks must
 * run before it in a frame.
 */
#include "engine/spLibInput.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "engine/spLib.h"
#include "engine/spLibShared.h"
#include "util/ApiDialogs.h"
#include "util/numbers.h"

namespace tw::spLibInput {

namespace {

bool Failed(int32_t hr) { return hr < 0; }

// One poll and one state read; a device that lost its acquisition is
// acquired again for the next frame. True when the state was read.
bool ReadDevice(platform::InputDevice* device, int32_t size, void* data) {
  // Device slots are empty before start-up and when creation failed, so an empty one counts as a
  // failed read.
  if (device == nullptr) return false;
  const int32_t polled = device->Poll();
  const int32_t got = device->GetDeviceState(size, data);
  // A read error takes precedence over the poll result. A poll that reports lost input still
  // triggers Acquire even if the read itself worked, and that read is still used.
  const int32_t last = Failed(got) ? got : polled;
  if (last == platform::kDIErrNotAcquired || last == platform::kDIErrInputLost) device->Acquire();
  return !Failed(got);
}

bool Down(uint8_t scan) { return DIKeyState[scan] != 0; }

}  // namespace

void CountFrames(int32_t& counter, bool pressed) {
  // The release value lasts one frame: a count of 3 becomes -3 on release, then 0 here on the next
  // call. If the key is pressed again at once, -3 becomes 0 and then 1, so a new press starts from
  // 1.
  if (counter < 0) counter = 0;
  if (pressed) {
    // Stopping at the maximum also keeps the negation on release within range, since -INT32_MAX
    // fits in 32 bits.
    if (counter != INT32_MAX) ++counter;
  } else {
    counter = -counter;
  }
}

void ReadMouse() {
  platform::DIMouseState read;
  if (ReadDevice(Shared().DIMouse.get(), sizeof read, &read)) {
    DIMouseState = read;
  } else {
    // Movement is per read: a failed read moved nothing (the buttons keep
    // their state).
    DIMouseState.lX = DIMouseState.lY = DIMouseState.lZ = 0;
  }
}

// Reads into a local buffer so that a failed read leaves DIKeyState whole. Keys held at that
// moment stay down, and their counters go on rising until a later read succeeds.
void ReadKeyboard() {
  uint8_t read[256];
  if (ReadDevice(Shared().DIKeyboard.get(), sizeof read, read))
    std::memcpy(DIKeyState, read, sizeof read);
}

void ReadJoysticks() {
  for (int32_t i = 0; i < JoystickCount && i < 4; ++i) {
    // Active is set once DirectInputInit has created and configured the device, so slots without
    // one are passed over and keep their last State.
    if (!JoystickStates[i].Active) continue;
    platform::DIJoyState read;
    if (ReadDevice(Shared().DIJoysticks[i].get(), sizeof read, &read))
      JoystickStates[i].State = read;
  }
}

void PollMouse() {
  int32_t x = 0, y = 0;
  ApiDialogs::GetMousePos(x, y);
  // Movement is judged by the cursor position changing since the previous poll, not by the
  // relative lX and lY of the device. The first poll after a reset therefore compares against 0,
  // 0.
  if (x == MouseX && y == MouseY) {
    MouseMoved = 0;
  } else {
    MouseX = x;
    MouseY = y;
    MouseMoved = 1;
  }
  ReadMouse();
  // Must follow ReadMouse, which zeroes lZ on failure; otherwise an old wheel step would be
  // reported again.
  MouseWheel = DIMouseState.lZ;
  CountFrames(MouseLeft, DIMouseState.rgbButtons[0] != 0);
  CountFrames(MouseRight, DIMouseState.rgbButtons[1] != 0);
}

void PollKeyboard() {
  ReadKeyboard();
  CountFrames(KeyEscape, Down(1));
  // Two codes joined here share one counter, so moving from one key to the other without a gap
  // continues the count instead of starting at 1.
  CountFrames(KeyEnter, Down(28) || Down(156));
  CountFrames(KeyCtrl, Down(29) || Down(157));
  CountFrames(KeyShift, Down(42) || Down(54));
  CountFrames(KeyAlt, Down(56) || Down(184));
  CountFrames(KeySpace, Down(57));
  CountFrames(KeyBackSpace, Down(14));
  CountFrames(KeyUp, Down(200));
  CountFrames(KeyDown, Down(208));
  CountFrames(KeyLeft, Down(203));
  CountFrames(KeyRight, Down(205));
  // Counts frames with at least one arrow down, so it can stand at 10 while KeyRight, pressed
  // later, stands at 2.
  CountFrames(KeyArrow, Down(200) || Down(208) || Down(203) || Down(205));
}

void PollJoysticks() { ReadJoysticks(); }

// Prepares the X and Y axes of one joystick and stores their centres for TestInputCode. The first
// failed call ends the work, and centres not yet reached keep their earlier values.
void SetJoystickProperties(platform::InputDevice& device, int32_t slot) {
  if (slot < 0 || slot > 3) return;
  using platform::DIProperty;
  for (DIProperty p : {DIProperty::DeadZone, DIProperty::Saturation}) {
    // DirectInput measures both properties in ten-thousandths of the travel from the centre:
    // movement below 30 % reads as centred, and beyond 70 % as the extreme.
    const int32_t value = p == DIProperty::DeadZone ? 3000 : 7000;
    if (Failed(device.SetProperty(p, platform::kDIJOFSX, value))) return;
    if (Failed(device.SetProperty(p, platform::kDIJOFSY, value))) return;
  }
  for (int32_t offset : {platform::kDIJOFSX, platform::kDIJOFSY}) {
    if (Failed(device.SetRange(offset, 0, 65535))) return;
    int32_t min = 0, max = 0;
    if (Failed(device.GetRange(offset, min, max))) return;
    // Uses the range read back from the device, not the one requested. TestInputCode compares with
    // this value without a margin, so tolerance for a resting stick has to come from the dead
    // zone.
    const int32_t centre = NearestInt(max / 2.0);
    (offset == platform::kDIJOFSX ? JoystickStates[slot].CenterX : JoystickStates[slot].CenterY) =
        centre;
  }
}

void DirectInputInit(int32_t requestedPads) {
  // Looks the engine up without creating it, so calling this never runs the engine's start-up.
  spLib* lib = spLibSharedIfAny();
  if (lib == nullptr || lib->MainForm() == nullptr) return;
  const platform::WindowHandle window = lib->MainForm()->Handle();
  lib->DirectInputExit();
  EngineShared& s = Shared();
  if (s.DX7) s.DInput = s.DX7->DirectInputCreate();

  // Clamped to 0 to 4 because the pad arrays have four entries; a request for 6 gives 4.
  VKeyCount = requestedPads < 0 ? 0 : requestedPads > 4 ? 4 : requestedPads;
  for (int32_t p = 0; p < VKeyCount; ++p) VKeyEnabled[p] = true;

  JoystickCount = 0;
  if (!s.DInput) {
    // Without DirectInput the pads still get keyboard maps, so the map tables are filled on this
    // path too.
    SetDefaultVKeys(0, VKeyCount);
    return;
  }
  s.DIKeyboard = s.DInput->CreateDevice(platform::kGuidSysKeyboard);
  if (s.DIKeyboard) {
    s.DIKeyboard->SetDataFormat(platform::DIDataFormat::Keyboard);
    // Background access keeps keyboard and mouse readable while another window is in front.
    // Joysticks are opened for the foreground, so they lose acquisition when the window does, and
    // ReadDevice acquires them again.
    s.DIKeyboard->SetCooperativeLevel(window, platform::kDISCLNonExclusiveBackground);
    s.DIKeyboard->Acquire();
  }
  s.DIMouse = s.DInput->CreateDevice(platform::kGuidSysMouse);
  if (s.DIMouse) {
    s.DIMouse->SetDataFormat(platform::DIDataFormat::Mouse);
    s.DIMouse->SetCooperativeLevel(window, platform::kDISCLNonExclusiveBackground);
    s.DIMouse->Acquire();
  }
  const auto ids = s.DInput->EnumJoysticks();
  JoystickCount = ids.size() > 4 ? 4 : static_cast<int32_t>(ids.size());
  for (int32_t i = 0; i < JoystickCount; ++i) {
    s.DIJoysticks[i] = s.DInput->CreateDevice(ids[i]);
    auto& joy = s.DIJoysticks[i];
    if (!joy) continue;
    joy->SetDataFormat(platform::DIDataFormat::Joystick);
    joy->SetCooperativeLevel(window, platform::kDISCLNonExclusiveForeground);
    // DirectInput refuses a new data format or axis range on an acquired device, so configuration
    // has to come before Acquire.
    SetJoystickProperties(*joy, i);
    JoystickStates[i].Active = true;
    joy->Acquire();
  }
  // Runs last because the choice of maps depends on the final joystick count.
  SetDefaultVKeys(JoystickCount, VKeyCount);
}

// ---- Virtual pads ----

void SetJoystickVKeys() {
  // A code packs the kind, the joystick slot times 256 and the axis direction or button. Pad 2's
  // left is 0x2202 and its button 5 is 0x4205. All four pads are filled, so keyboard maps must be
  // laid over them afterwards.
  for (int32_t p = 0; p < 4; ++p) {
    VKeyMap& m = VKeyMaps[p];
    m.Source[kVKeyUp] = 0x2000 + 256 * p;
    m.Source[kVKeyDown] = 0x2001 + 256 * p;
    m.Source[kVKeyLeft] = 0x2002 + 256 * p;
    m.Source[kVKeyRight] = 0x2003 + 256 * p;
    for (int32_t b = 0; b < 10; ++b) m.Source[b] = 0x4000 + 256 * p + b;
  }
}

namespace {
// Scan codes come in VKeyMap order: ten buttons, then up, down, left, right. Scan code 200 is
// stored as 0x10C8.
void SetKeys(int32_t pad, const uint8_t (&scan)[kVKeyInputs]) {
  if (pad < 0 || pad > 3) return;
  for (int i = 0; i < kVKeyInputs; ++i) VKeyMaps[pad].Source[i] = kSourceKey + scan[i];
}
}  // namespace

void SetKeyboardVKey1(int32_t pad) {
  SetKeys(pad, {44, 45, 46, 30, 31, 32, 16, 17, 18, 19, 200, 208, 203, 205});
}

void SetKeyboardVKey2(int32_t pad) {
  SetKeys(pad, {44, 45, 46, 30, 31, 32, 16, 17, 18, 19, 35, 49, 48, 50});
  // With pad 3 the second half would fall on pad 4, which SetKeys ignores.
  SetKeys(pad + 1, {79, 80, 81, 75, 76, 77, 71, 72, 73, 78, 200, 208, 203, 205});
}

// Joysticks take the first n pads, and the keyboard serves up to two pads after them. With n = 1
// and c = 3, pad 0 uses the joystick while pads 1 and 2 share the keyboard. With no joystick, pads
// beyond the first two keep the maps they had.
void SetDefaultVKeys(int32_t n, int32_t c) {
  if (n >= 1) {
    SetJoystickVKeys();
    if (n < c) {
      if (c == n + 1) SetKeyboardVKey1(n);
      else SetKeyboardVKey2(n);
    }
  } else if (c <= 1) {
    SetKeyboardVKey1(0);
  } else {
    SetKeyboardVKey2(0);
  }
}

bool TestInputCode(int32_t code) {
  // An unset source is 0, matches no kind and reads as released.
  switch (code & 0x7000) {
    case kSourceKey:
      return DIKeyState[code & 0xFF] != 0;
    case kSourceAxis: {
      // The mask keeps the slot within 0 to 3, so a larger slot number wraps here, whereas the
      // button case rejects it.
      const JoystickState& j = JoystickStates[(code >> 8) & 3];
      switch (code & 0xFF) {
        case 0: return j.State.lY < j.CenterY;
        case 1: return j.State.lY > j.CenterY;
        case 2: return j.State.lX < j.CenterX;
        case 3: return j.State.lX > j.CenterX;
        default: return false;
      }
    }
    case kSourceButton: {
      const int32_t slot = (code >> 8) & 0xF;
      if (slot > 3) return false;
      return JoystickStates[slot].State.rgbButtons[code & 0x1F] != 0;
    }
    default:
      return false;
  }
}

void UpdateVKey(int32_t pad, const bool (&r)[kVKeyInputs]) {
  if (pad < 0 || pad > 3) return;
  VKeyState& k = VKey[pad];
  k.y = (r[kVKeyDown] ? 1 : 0) + (r[kVKeyUp] ? -1 : 0);
  k.x = (r[kVKeyRight] ? 1 : 0) + (r[kVKeyLeft] ? -1 : 0);
  // Gives each of the nine directions its own number from -4 to 4, with 0 for neutral. Up and
  // right means x = 1, y = -1, hence 4; down alone gives -3. Opposite inputs cancel before this
  // point.
  const int32_t d = k.x - 3 * k.y;
  if (d == k.Direction) {
    if (k.DirectionFrames != INT32_MAX) ++k.DirectionFrames;
  } else {
    k.Direction = d;
    // Neutral is counted like any other direction, so DirectionFrames also tells how long the pad
    // has been at rest.
    k.DirectionFrames = 1;
  }
  k.PushButton = 0;
  for (int32_t b = 0; b < 10; ++b) {
    CountFrames(k.Button[b], r[b]);
    // Holds the one-based number of a button pressed this frame, or 0. If buttons 2 and 5 go down
    // together, the later one wins and the result is 6.
    if (k.Button[b] == 1) k.PushButton = b + 1;
  }
}

void PollVKeys() {
  const int32_t count = VKeyCount < 0 ? 0 : VKeyCount > 4 ? 4 : VKeyCount;
  for (int32_t p = 0; p < count; ++p) {
    // A disabled pad is not updated at all: its counters stay frozen and no release value is
    // produced.
    if (!VKeyEnabled[p]) continue;
    bool r[kVKeyInputs];
    for (int i : {kVKeyUp, kVKeyDown, kVKeyLeft, kVKeyRight}) r[i] = TestInputCode(VKeyMaps[p].Source[i]);
    for (int b = 0; b < 10; ++b) r[b] = TestInputCode(VKeyMaps[p].Source[b]);
    UpdateVKey(p, r);
  }
}

// Clears the module's variables but leaves the devices in Shared() alone. Pads end up disabled and
// without maps, so DirectInputInit has to run again before PollVKeys does anything.
void ResetState() {
  MouseMoved = MouseX = MouseY = MouseWheel = MouseLeft = MouseRight = 0;
  FormMouseMoved = FormMouseLeft = FormMouseRight = 0;
  ClientMouseX = ClientMouseY = 0;
  for (int32_t* k : {&KeyEscape, &KeyEnter, &KeyCtrl, &KeyShift, &KeyAlt, &KeySpace,
                     &KeyBackSpace, &KeyArrow, &KeyUp, &KeyDown, &KeyLeft, &KeyRight})
    *k = 0;
  for (auto& v : VKey) v = {};
  for (auto& m : VKeyMaps) m = {};
  for (auto& e : VKeyEnabled) e = false;
  VKeyCount = 0;
  DIMouseState = {};
  std::memset(DIKeyState, 0, sizeof DIKeyState);
  for (auto& j : JoystickStates) j = {};
  JoystickCount = 0;
}

}  // namespace tw::spLibInput
