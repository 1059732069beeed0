/*
 * Keeps keyboard and mouse state fed by the window toolkit and hands it, with SDL joysticks, to
 * the engine through DirectInput-style devices. The feed functions write one process-wide record,
 * and a FeedDevice reads it back: keys and buttons as held, movement as the sum since the last
 * read. SystemDirectInput chooses the device from an identifier, and joystick identifiers come
 * from its own enumeration. A device has to be acquired before its state can be read, and a
 * joystick's values are as fresh as the last SDL update, which Poll makes.
 */
#include "platform/direct_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sdl_start.h"

namespace tw::platform {

// ---- Input feed ----
namespace input_feed {
namespace {
// Keys and buttons hold 0x80 while down and 0 while up. The movement and wheel fields are running
// sums that TakeMouse empties.
struct Feed {
  uint8_t keys[256] = {};
  int32_t dx = 0, dy = 0, wheel = 0;
  uint8_t buttons[4] = {};
};
Feed& F() {
  static Feed f;
  return f;
}
// Sums saturate instead of overflowing.
int32_t Add(int32_t a, int32_t b) {
  // Adding in 64 bits cannot overflow, so INT32_MAX plus 1 is clamped back to INT32_MAX rather
  // than wrapping to a negative movement.
  const int64_t s = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}
}  // namespace

void KeyDown(int32_t scanCode) {
  // Code 0 and codes from 256 up are dropped, which keeps the index inside the table and entry 0
  // at zero.
  if (scanCode > 0 && scanCode < 256) F().keys[scanCode] = 0x80;
}
void KeyUp(int32_t scanCode) {
  if (scanCode > 0 && scanCode < 256) F().keys[scanCode] = 0;
}
void FocusLost() {
  // The movement and wheel sums stay, so the next mouse read still delivers what was gathered
  // before the focus went.
  std::memset(F().keys, 0, sizeof F().keys);
  std::memset(F().buttons, 0, sizeof F().buttons);
}
void MouseMotion(int32_t dx, int32_t dy) {
  F().dx = Add(F().dx, dx);
  F().dy = Add(F().dy, dy);
}
void Wheel(int32_t delta) { F().wheel = Add(F().wheel, delta); }
void MouseButton(int32_t button, bool down) {
  if (button >= 0 && button < 4) F().buttons[button] = down ? 0x80 : 0;
}
void ReadKeys(uint8_t (&keys)[256]) { std::memcpy(keys, F().keys, sizeof keys); }
void TakeMouse(DIMouseState& state) {
  state.lX = F().dx;
  state.lY = F().dy;
  state.lZ = F().wheel;
  std::memcpy(state.rgbButtons, F().buttons, sizeof state.rgbButtons);
  // Reading consumes the movement. The sums belong to the feed and not to a device, so with two
  // mouse devices the first to read gets the movement and the second gets zero.
  F().dx = F().dy = F().wheel = 0;
}
void Reset() { F() = Feed{}; }
}  // namespace input_feed

namespace {

// Keyboard or mouse view of the shared feed, chosen at construction. It holds no input of its own,
// only whether it is acquired.
class FeedDevice : public InputDevice {
 public:
  explicit FeedDevice(bool mouse) : mouse_(mouse) {}
  int32_t Acquire() override {
    acquired_ = true;
    return kDIOk;
  }
  int32_t Unacquire() override {
    acquired_ = false;
    return kDIOk;
  }
  int32_t GetDeviceState(int32_t size, void* data) override {
    if (!acquired_) return kDIErrNotAcquired;
    if (data == nullptr) return kDIErrGeneric;
    if (mouse_) {
      // The size is tested before TakeMouse runs, so a refused read loses no movement.
      if (size != static_cast<int32_t>(sizeof(DIMouseState))) return kDIErrGeneric;
      input_feed::TakeMouse(*static_cast<DIMouseState*>(data));
    } else {
      if (size != 256) return kDIErrGeneric;
      input_feed::ReadKeys(*static_cast<uint8_t(*)[256]>(data));
    }
    return kDIOk;
  }

 private:
  bool mouse_;
  bool acquired_ = false;
};

// One axis: range, dead zone and saturation in ten-thousandths.
struct Axis {
  int32_t min = 0, max = 65535;
  int32_t deadZone = 0, saturation = 10000;
  int32_t Map(int16_t raw) const {
    // The negative side has one step more than the positive, so each side has its own divisor and
    // both ends reach exactly -1 and 1.
    double v = raw < 0 ? raw / 32768.0 : raw / 32767.0;
    const double a = std::fabs(v);
    // Saturation is raised to at least the dead zone. When the two are equal, one of the first two
    // branches below is taken and the division by their difference is never reached.
    const double dz = deadZone / 10000.0, sat = std::max(saturation / 10000.0, dz);
    double t;
    if (a <= dz) t = 0;
    else if (a >= sat) t = 1;
    else t = (a - dz) / (sat - dz);
    if (v < 0) t = -t;
    const double span = static_cast<double>(max) - min;
    // Maps -1..1 onto min..max. With a dead zone of 2000, full saturation and the range -100..100,
    // a deflection of 0.6 gives t = (0.6 - 0.2) / 0.8 = 0.5 and the result 50.
    return static_cast<int32_t>(std::nearbyint(min + (t + 1) / 2 * span));
  }
};

class SdlJoystick : public InputDevice {
 public:
  explicit SdlJoystick(SDL_JoystickID id) : id_(id) {}
  ~SdlJoystick() override {
    if (joy_ != nullptr) SDL_JoystickClose(joy_);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  bool Open() {
    if (!StartSdlSubsystem(SDL_INIT_JOYSTICK)) return false;
    // SDL opens by device index, which shifts as sticks come and go, so the index is looked up
    // from the lasting instance id. If the stick has gone, joy_ stays null and CreateDevice
    // returns no device.
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) joy_ = SDL_JoystickOpen(i);
    return joy_ != nullptr;
  }
  int32_t Acquire() override {
    acquired_ = true;
    return kDIOk;
  }
  int32_t Unacquire() override {
    acquired_ = false;
    return kDIOk;
  }
  int32_t Poll() override {
    if (!acquired_) return kDIErrNotAcquired;
    SDL_JoystickUpdate();
    return SDL_JoystickGetAttached(joy_) ? kDIOk : kDIErrInputLost;
  }
  int32_t GetDeviceState(int32_t size, void* data) override {
    if (!acquired_) return kDIErrNotAcquired;
    if (data == nullptr || size != static_cast<int32_t>(sizeof(DIJoyState))) return kDIErrGeneric;
    if (!SDL_JoystickGetAttached(joy_)) return kDIErrInputLost;
    // Fields without a source here, such as lZ and the sliders, stay zero. The record is built
    // locally and copied at the end, so a failed read leaves the caller's buffer alone.
    DIJoyState s{};
    const int axes = SDL_JoystickNumAxes(joy_);
    // An axis the stick lacks reads as raw 0, the centre of its range.
    s.lX = axis_[0].Map(axes > 0 ? SDL_JoystickGetAxis(joy_, 0) : 0);
    s.lY = axis_[1].Map(axes > 1 ? SDL_JoystickGetAxis(joy_, 1) : 0);
    const int buttons = std::min(SDL_JoystickNumButtons(joy_), 32);
    // The caller has bounded the count to the 32 entries of rgbButtons; further buttons are not
    // reported.
    for (int b = 0; b < buttons; ++b) s.rgbButtons[b] = SDL_JoystickGetButton(joy_, b) ? 0x80 : 0;
    // DirectInput's value for a centred hat; hats are not read from SDL.
    for (auto& pov : s.rgdwPOV) pov = 0xFFFFFFFFu;
    std::memcpy(data, &s, sizeof s);
    return kDIOk;
  }
  int32_t SetProperty(DIProperty p, int32_t offset, int32_t value) override {
    Axis* a = AxisAt(offset);
    if (a == nullptr || value < 0 || value > 10000) return kDIErrGeneric;
    (p == DIProperty::DeadZone ? a->deadZone : a->saturation) = value;
    return kDIOk;
  }
  int32_t SetRange(int32_t offset, int32_t min, int32_t max) override {
    Axis* a = AxisAt(offset);
    // An empty or reversed range is refused, which keeps the span in Map positive.
    if (a == nullptr || min >= max) return kDIErrGeneric;
    a->min = min, a->max = max;
    return kDIOk;
  }
  int32_t GetRange(int32_t offset, int32_t& min, int32_t& max) override {
    Axis* a = AxisAt(offset);
    if (a == nullptr) return kDIErrGeneric;
    min = a->min, max = a->max;
    return kDIOk;
  }

 private:
  Axis* AxisAt(int32_t offset) {
    return offset == kDIJOFSX ? &axis_[0] : offset == kDIJOFSY ? &axis_[1] : nullptr;
  }
  SDL_JoystickID id_;
  SDL_Joystick* joy_ = nullptr;
  bool acquired_ = false;
  Axis axis_[2];
};

class SystemDirectInput : public DirectInput {
 public:
  // The result is remembered so that the destructor gives back only a start that succeeded.
  // Without SDL the keyboard and mouse still work.
  SystemDirectInput() { sdl_ = StartSdlSubsystem(SDL_INIT_JOYSTICK); }
  ~SystemDirectInput() override {
    if (sdl_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  std::shared_ptr<InputDevice> CreateDevice(const std::string& guid) override {
    if (guid == kGuidSysKeyboard) return std::make_shared<FeedDevice>(false);
    if (guid == kGuidSysMouse) return std::make_shared<FeedDevice>(true);
    const std::string prefix = "SDL:";
    if (!sdl_ || guid.rfind(prefix, 0) != 0) return nullptr;
    char* end = nullptr;
    const long id = std::strtol(guid.c_str() + prefix.size(), &end, 10);
    // The number must run to the end of the text: "SDL:3" opens instance 3, while "SDL:3x" and
    // "SDL:-1" give no device.
    if (end == nullptr || *end != '\0' || id < 0) return nullptr;
    auto joy = std::make_shared<SdlJoystick>(static_cast<SDL_JoystickID>(id));
    if (!joy->Open()) return nullptr;
    return joy;
  }
  std::vector<std::string> EnumJoysticks() override {
    std::vector<std::string> ids;
    if (!sdl_) return ids;
    SDL_JoystickUpdate();
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
      ids.push_back("SDL:" + std::to_string(SDL_JoystickGetDeviceInstanceID(i)));
    return ids;
  }

 private:
  bool sdl_ = false;
};

}  // namespace

std::shared_ptr<DirectInput> CreateSystemDirectInput() {
  return std::make_shared<SystemDirectInput>();
}

}  // namespace tw::platform
