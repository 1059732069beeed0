// DirectInput stand-in. The system keyboard and mouse read what the window
// toolkit fed into the input feed (DirectInput scan codes, relative mouse
// movement, wheel in 120 per notch, buttons); joysticks come from SDL2's
// joystick subsystem alone, so it all runs without a display.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/directx.h"

namespace tw::platform {

inline constexpr int32_t kDIOk = 0;
inline constexpr int32_t kDIErrGeneric = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t kDIErrNotAcquired = static_cast<int32_t>(0x8007000Cu);
inline constexpr int32_t kDIErrInputLost = static_cast<int32_t>(0x8007001Eu);

inline constexpr int32_t kDISCLNonExclusiveBackground = 6;
inline constexpr int32_t kDISCLNonExclusiveForeground = 10;

struct DIMouseState {
  int32_t lX = 0;
  int32_t lY = 0;
  int32_t lZ = 0;
  uint8_t rgbButtons[4] = {};
};

struct DIJoyState {
  int32_t lX = 0;
  int32_t lY = 0;
  int32_t lZ = 0;
  int32_t lRx = 0;
  int32_t lRy = 0;
  int32_t lRz = 0;
  int32_t rglSlider[2] = {};
  uint32_t rgdwPOV[4] = {};
  uint8_t rgbButtons[32] = {};
};

enum class DIDataFormat { Keyboard, Mouse, Joystick };
enum class DIProperty { DeadZone, Saturation };

// Axis object offsets of the joystick state.
inline constexpr int32_t kDIJOFSX = 0;
inline constexpr int32_t kDIJOFSY = 4;

class InputDevice : public DxObject {
 public:
  virtual int32_t SetDataFormat(DIDataFormat) { return kDIOk; }
  virtual int32_t SetCooperativeLevel(WindowHandle, int32_t) { return kDIOk; }
  virtual int32_t Acquire() = 0;
  virtual int32_t Unacquire() = 0;
  virtual int32_t Poll() { return kDIOk; }
  // Fills a keyboard (256 bytes), DIMouseState or DIJoyState record of
  // exactly `size` bytes.
  virtual int32_t GetDeviceState(int32_t size, void* data) = 0;
  virtual int32_t SetProperty(DIProperty, int32_t /*offset*/, int32_t /*value*/) {
    return kDIErrGeneric;
  }
  virtual int32_t SetRange(int32_t /*offset*/, int32_t /*min*/, int32_t /*max*/) {
    return kDIErrGeneric;
  }
  virtual int32_t GetRange(int32_t /*offset*/, int32_t& /*min*/, int32_t& /*max*/) {
    return kDIErrGeneric;
  }
};

inline const std::string kGuidSysKeyboard = "GUID_SysKeyboard";
inline const std::string kGuidSysMouse = "GUID_SysMouse";

class DirectInput : public DxObject {
 public:
  // nullptr when there is no such device.
  virtual std::shared_ptr<InputDevice> CreateDevice(const std::string& guid) = 0;
  // Instance identifiers of the attached joysticks, in enumeration order.
  virtual std::vector<std::string> EnumJoysticks() = 0;
};

// The system DirectInput: keyboard and mouse from the input feed,
// joysticks from SDL2.
std::shared_ptr<DirectInput> CreateSystemDirectInput();

// What the toolkit reports, gathered between two device reads. Everything
// runs on the window thread.
namespace input_feed {
void KeyDown(int32_t scanCode);
void KeyUp(int32_t scanCode);
// The application lost focus: no release will come, so every key and
// button counts as up.
void FocusLost();
void MouseMotion(int32_t dx, int32_t dy);
// Wheel steps in device units (120 per notch), summed until the next read.
void Wheel(int32_t delta);
void MouseButton(int32_t button, bool down);
// Copies the key table.
void ReadKeys(uint8_t (&keys)[256]);
// The movement and wheel since the last take, then zero; buttons as held.
void TakeMouse(DIMouseState& state);
void Reset();
}  // namespace input_feed

}  // namespace tw::platform
