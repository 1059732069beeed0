/*
 * Runs the input start-up and the per-frame polls against fake DirectInput devices whose state the
 * tests set by hand. A poll reads a device and turns each key or button into a frame counter; the
 * virtual pads are then worked out from that device state, so their poll comes last in a frame.
 * The fakes write their calls to one shared log, which shows the order of the set-up. Input state,
 * shared objects and platform hooks are global, so the fixture installs them before start-up and
 * resets them after each test.
 */
#include "engine/spLibInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/spLib.h"
#include "engine/spLibShared.h"
#include "platform/window.h"

// Counts allocations made through operator new, to show the polls make none.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> g_news{0};
}
// Replaces the operator for the whole test program, so allocations in the code under test count
// too. malloc(0) may return null, while new must not, hence the request for at least one byte.
void* operator new(std::size_t n) {
  ++g_news;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Both forms must use free, because the memory came from malloc above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tw {
namespace {

namespace in = spLibInput;
using platform::DIJoyState;
using platform::DIMouseState;

// A device whose next results and state the test sets.
class FakeDevice : public platform::InputDevice {
 public:
  // The log is borrowed, not owned: it may be null, and otherwise has to outlive the device.
  FakeDevice(std::string n, std::vector<std::string>* log) : name(std::move(n)), log_(log) {}
  int32_t SetDataFormat(platform::DIDataFormat) override { return Log("format"); }
  int32_t SetCooperativeLevel(platform::WindowHandle, int32_t flags) override {
    return Log("level " + std::to_string(flags));
  }
  int32_t Acquire() override {
    acquired = true;
    return Log("acquire");
  }
  // Leaves the acquired flag as it was. A test that wants to see a device acquired again has to
  // clear the flag itself.
  int32_t Unacquire() override { return Log("unacquire"); }
  int32_t Poll() override { return pollResult; }
  // Tells the three kinds of state apart by the size asked for. On a failure the caller's buffer
  // is not touched, so whatever it held before remains.
  int32_t GetDeviceState(int32_t size, void* data) override {
    if (stateResult < 0) return stateResult;
    if (size == 256) std::memcpy(data, keys, 256);
    else if (size == sizeof(DIMouseState)) std::memcpy(data, &mouse, size);
    else if (size == sizeof(DIJoyState)) std::memcpy(data, &joy, size);
    else return platform::kDIErrGeneric;
    mouse.lX = mouse.lY = mouse.lZ = 0;  // movement is per read
    return 0;
  }
  // The property is turned into text such as "sat 4=7000" and compared with the one chosen to
  // fail. A failed call leaves no log entry.
  int32_t SetProperty(platform::DIProperty p, int32_t offset, int32_t value) override {
    const std::string what = (p == platform::DIProperty::DeadZone ? "dead " : "sat ") +
                             std::to_string(offset) + "=" + std::to_string(value);
    return what == failProperty ? platform::kDIErrGeneric : Log(what);
  }
  int32_t SetRange(int32_t offset, int32_t min, int32_t max) override {
    range = max;
    return Log("range " + std::to_string(offset) + "=" + std::to_string(min) + ".." +
               std::to_string(max));
  }
  // Gives back the last maximum set, whatever the axis. It stays 0 until a range is set, and the
  // read itself is not logged.
  int32_t GetRange(int32_t, int32_t& min, int32_t& max) override {
    min = 0;
    max = range;
    return 0;
  }

  std::string name;
  int32_t pollResult = 0;
  int32_t stateResult = 0;
  uint8_t keys[256] = {};
  DIMouseState mouse;
  DIJoyState joy;
  bool acquired = false;
  int32_t range = 0;
  std::string failProperty;

 private:
  // Returns 0 so that a method can log and report success in one statement.
  int32_t Log(const std::string& s) {
    if (log_ != nullptr) log_->push_back(name + ": " + s);
    return 0;
  }
  std::vector<std::string>* log_;
};

class FakeDirectInput : public platform::DirectInput {
 public:
  std::shared_ptr<platform::InputDevice> CreateDevice(const std::string& guid) override {
    auto d = std::make_shared<FakeDevice>(guid, &log);
    // The failure is handed over when the device is made, so it has to be chosen before start-up.
    // It goes to names that begin with "joy"; keyboard and mouse never get it.
    if (guid.rfind("joy", 0) == 0 && !failJoyProperty.empty()) d->failProperty = failJoyProperty;
    devices.push_back(d);
    return d;
  }
  std::vector<std::string> EnumJoysticks() override { return joysticks; }
  // Returns the first device made under that name, or null if there was none. Devices from earlier
  // start-ups stay in the list, so after a second one this can give an older device.
  FakeDevice* Device(const std::string& guid) {
    for (auto& d : devices)
      if (d->name == guid) return d.get();
    return nullptr;
  }
  std::vector<std::shared_ptr<FakeDevice>> devices;
  std::vector<std::string> joysticks;
  std::vector<std::string> log;
  std::string failJoyProperty;
};

class FakeDX7 : public platform::DirectX7 {
 public:
  explicit FakeDX7(std::shared_ptr<FakeDirectInput> di) : di_(std::move(di)) {}
  std::shared_ptr<platform::DirectInput> DirectInputCreate() override { return di_; }

 private:
  std::shared_ptr<FakeDirectInput> di_;
};

class CursorAt : public platform::Desktop {
 public:
  void CursorPos(int32_t& px, int32_t& py) override { px = x, py = y; }
  int32_t x = 0, y = 0;
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in::ResetState();
    di = std::make_shared<FakeDirectInput>();
    // The factory holds this fixture's address, so TearDown must take it out before the fixture is
    // destroyed.
    platform::SetDirectX7Factory([this] { return std::make_shared<FakeDX7>(di); });
    spLib::SetCpuProbe([] { return 1; });
    platform::SetDesktop(&cursor);
    ReopenSpLibShared();
    spLibShared()->Connect(&form);
  }
  void TearDown() override {
    // Released before being opened again, so that the next test begins with a new shared object
    // that has no form connected.
    ReleaseSpLibShared();
    ReopenSpLibShared();
    Shared() = {};
    platform::SetDirectX7Factory(nullptr);
    spLib::SetCpuProbe(nullptr);
    platform::SetDesktop(nullptr);
    in::ResetState();
  }
  void Init(int32_t pads, int joysticks) {
    di->joysticks.clear();
    for (int i = 0; i < joysticks; ++i) di->joysticks.push_back("joy" + std::to_string(i));
    in::DirectInputInit(pads);
  }
  FakeDevice* Keyboard() { return di->Device(platform::kGuidSysKeyboard); }
  FakeDevice* Mouse() { return di->Device(platform::kGuidSysMouse); }
  FakeDevice* Joy(int i) { return di->Device("joy" + std::to_string(i)); }
  // Copies the map into a vector so that a whole pad can be compared at once: ten buttons, then
  // up, down, left and right.
  std::vector<int32_t> Sources(int pad) {
    return std::vector<int32_t>(std::begin(in::VKeyMaps[pad].Source), std::end(in::VKeyMaps[pad].Source));
  }

  platform::HeadlessForm form;
  CursorAt cursor;
  std::shared_ptr<FakeDirectInput> di;
};

// A held key counts up; on release the counter turns negative for one frame and so tells how long
// the key was held, 3 becoming -3, then goes to 0. At INT32_MAX it stays put instead of wrapping,
// and its negative still fits.
TEST(CountFrames, HeldReleasedAndSaturated) {
  struct Case {
    int32_t start;
    std::vector<bool> presses;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {0, {true, true, true, false, false, false}, {1, 2, 3, -3, 0, 0}},
      {0, {true, false, true}, {1, -1, 1}},  // pressed again right after release
      {INT32_MAX - 1, {true, true, false, false}, {INT32_MAX, INT32_MAX, -INT32_MAX, 0}},
  };
  for (const Case& c : cases) {
    int32_t counter = c.start;
    std::vector<int32_t> seen;
    for (bool p : c.presses) {
      in::CountFrames(counter, p);
      seen.push_back(counter);
    }
    EXPECT_EQ(seen, c.expected) << "from " << c.start;
  }
}

TEST_F(InputTest, StartUpMakesTheDevicesOnTheMainForm) {
  Init(1, 5);
  EXPECT_EQ(in::JoystickCount, 4) << "only four of five joysticks";
  EXPECT_EQ(Joy(4), nullptr);
  const std::vector<std::string> expected = {
      "GUID_SysKeyboard: format", "GUID_SysKeyboard: level 6", "GUID_SysKeyboard: acquire",
      "GUID_SysMouse: format",    "GUID_SysMouse: level 6",    "GUID_SysMouse: acquire",
      "joy0: format",             "joy0: level 10",            "joy0: dead 0=3000",
      "joy0: dead 4=3000",        "joy0: sat 0=7000",          "joy0: sat 4=7000",
      "joy0: range 0=0..65535",   "joy0: range 4=0..65535",    "joy0: acquire"};
  // Checked first because the comparison below copies that many entries from the front of the log.
  // The entries of the other joysticks follow and are not compared.
  ASSERT_GE(di->log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(di->log.begin(), di->log.begin() + expected.size()), expected);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(in::JoystickStates[i].Active);
    // The middle of the range 0..65535 is 32767.5, which is rounded to 32768.
    EXPECT_EQ(in::JoystickStates[i].CenterX, 32768);
    EXPECT_EQ(in::JoystickStates[i].CenterY, 32768);
  }
  // A second start-up replaces the devices.
  int terminated = 0;
  const int32_t id = spLibShared()->OnTerminateInput.Listen([&] { ++terminated; });
  Init(1, 0);
  EXPECT_EQ(terminated, 1);
  EXPECT_EQ(in::JoystickCount, 0);
  // The listener refers to a local variable, so it must be removed before the test ends.
  spLibShared()->OnTerminateInput.Unlisten(id);
}

TEST_F(InputTest, AFailedPropertyEndsThatJoysticksSetUpOnly) {
  // The second saturation call comes after the dead zones and before the ranges. The ranges and
  // centres are therefore never set and the centre stays 0, while the joystick is still acquired
  // and active.
  di->failJoyProperty = "sat 4=7000";
  Init(1, 1);
  EXPECT_TRUE(in::JoystickStates[0].Active);
  EXPECT_TRUE(Joy(0)->acquired);
  EXPECT_EQ(in::JoystickStates[0].CenterX, 0);
  EXPECT_EQ(in::JoystickStates[0].CenterY, 0);
}

TEST_F(InputTest, NothingWithoutAMainForm) {
  spLibShared()->UnConnect();
  in::DirectInputInit(1);
  EXPECT_TRUE(di->devices.empty());
  EXPECT_EQ(in::VKeyCount, 0);
  // The polls still run: counters stay 0, the cursor is followed.
  cursor.x = 5;
  // The position comes from the desktop cursor and not from the mouse device, so it is followed
  // even though no device was made.
  in::PollMouse();
  in::PollKeyboard();
  in::PollJoysticks();
  in::PollVKeys();
  EXPECT_EQ(in::MouseX, 5);
  EXPECT_EQ(in::MouseMoved, 1);
  EXPECT_EQ(in::KeySpace, 0);
  EXPECT_EQ(in::MouseLeft, 0);
}

TEST_F(InputTest, NamedKeysCountAnyOfTheirScanCodes) {
  Init(1, 0);
  auto* kb = Keyboard();
  std::vector<int32_t> shift, arrow, enter;
  // Moving from 42 to 54 through a frame with both down keeps the shift count running: 1, 2, 3, 4.
  // The change from 200 to 208 likewise counts on for the arrow counter, although the separate up
  // and down counters each start and end on their own.
  const std::vector<std::vector<int>> frames = {{42}, {42, 54}, {54}, {54, 200}, {208}, {156}, {}};
  for (const auto& down : frames) {
    std::memset(kb->keys, 0, 256);
    for (int k : down) kb->keys[k] = 0x80;
    in::PollKeyboard();
    shift.push_back(in::KeyShift);
    arrow.push_back(in::KeyArrow);
    enter.push_back(in::KeyEnter);
  }
  EXPECT_EQ(shift, (std::vector<int32_t>{1, 2, 3, 4, -4, 0, 0}));
  EXPECT_EQ(arrow, (std::vector<int32_t>{0, 0, 0, 1, 2, -2, 0}));
  EXPECT_EQ(enter, (std::vector<int32_t>{0, 0, 0, 0, 0, 1, -1}));
  EXPECT_EQ(in::KeyUp, 0);
  EXPECT_EQ(in::KeyDown, 0);
}

TEST_F(InputTest, MouseWheelButtonsAndAFailedRead) {
  Init(1, 0);
  auto* m = Mouse();
  cursor.x = 10, cursor.y = 20;
  m->mouse.lZ = 120;
  m->mouse.rgbButtons[0] = 0x80;
  in::PollMouse();
  EXPECT_EQ(in::MouseWheel, 120);
  EXPECT_EQ(in::MouseLeft, 1);
  EXPECT_EQ(in::MouseMoved, 1);

  // Lost device: no wheel step repeats, the button counts on, and the
  // device is acquired again.
  m->acquired = false;
  // The left button was down in the last good read. As the failed read brings nothing new, it
  // still counts as held and goes to 2, but the wheel is a movement and must not be repeated.
  m->stateResult = platform::kDIErrInputLost;
  m->mouse.lZ = 0;
  in::PollMouse();
  EXPECT_EQ(in::MouseWheel, 0);
  EXPECT_EQ(in::MouseLeft, 2);
  EXPECT_EQ(in::MouseMoved, 0);
  EXPECT_TRUE(m->acquired);

  m->stateResult = 0;
  m->mouse.rgbButtons[0] = 0;
  m->mouse.rgbButtons[1] = 0x80;
  in::PollMouse();
  EXPECT_EQ(in::MouseLeft, -2);
  EXPECT_EQ(in::MouseRight, 1);

  // A failed keyboard read keeps the keys it had.
  auto* kb = Keyboard();
  kb->keys[57] = 0x80;
  in::PollKeyboard();
  kb->keys[57] = 0;
  // The poll reports a device that is not acquired, but the read fails with a general error. The
  // device stays unacquired, so the error of the read is the one that decides.
  kb->pollResult = platform::kDIErrNotAcquired;
  kb->stateResult = platform::kDIErrGeneric;
  kb->acquired = false;
  in::PollKeyboard();
  EXPECT_EQ(in::KeySpace, 2);
  EXPECT_FALSE(kb->acquired) << "only lost or unacquired devices are acquired again";
}

TEST_F(InputTest, LosingFocusReleasesHeldKeys) {
  // The system devices, fed as the toolkit does.
  platform::SetDirectX7Factory(nullptr);
  // The shared objects made with the fake factory are dropped, so that the start-up below asks the
  // platform for its own devices.
  ReleaseSpLibShared();
  ReopenSpLibShared();
  Shared() = {};
  spLibShared()->Connect(&form);
  platform::input_feed::Reset();
  in::DirectInputInit(1);
  ASSERT_TRUE(Shared().DIKeyboard);
  platform::input_feed::KeyDown(57);
  platform::input_feed::MouseButton(0, true);
  platform::input_feed::Wheel(120);
  platform::input_feed::Wheel(120);
  in::PollKeyboard();
  in::PollMouse();
  EXPECT_EQ(in::KeySpace, 1);
  EXPECT_EQ(in::MouseWheel, 240) << "wheel steps between two reads add up";
  // No key-up or button-up is fed before this, so the release seen by the next polls comes from
  // the loss of focus alone. Without it the key would go on counting.
  platform::input_feed::FocusLost();
  in::PollKeyboard();
  in::PollMouse();
  EXPECT_EQ(in::KeySpace, -1);
  EXPECT_EQ(in::MouseLeft, -1);
  EXPECT_EQ(in::MouseWheel, 0);
  platform::input_feed::Reset();
}

TEST_F(InputTest, ThePollsAllocateNothing) {
  Init(1, 2);
  // Taken after start-up, which does allocate. The cursor moves in the loop so that the polls also
  // see a changed mouse position.
  const long before = g_news.load();
  for (int i = 0; i < 50; ++i) {
    cursor.x = i;
    in::PollMouse();
    in::PollKeyboard();
    in::PollJoysticks();
    in::PollVKeys();
  }
  EXPECT_EQ(g_news.load(), before);
}

// ---- Virtual pads ----

TEST_F(InputTest, PadDirectionsAndNewlyPressedButtons) {
  Init(1, 0);
  auto* kb = Keyboard();
  // Returns a copy of the pad, so a later frame does not change a result already taken. The
  // keyboard is read first because the pad is worked out from its keys.
  auto frame = [&](std::vector<int> down) {
    std::memset(kb->keys, 0, 256);
    for (int k : down) kb->keys[k] = 0x80;
    in::PollKeyboard();
    in::PollVKeys();
    return in::VKey[0];
  };
  auto k = frame({200, 203});  // up-left
  // The directions fit x - 3 * y with y = -1 for up: up and left give -1 + 3 = 2, up alone gives
  // 3.
  EXPECT_EQ(k.Direction, 2);
  EXPECT_EQ(k.x, -1);
  EXPECT_EQ(k.y, -1);
  k = frame({200, 203});
  EXPECT_EQ(k.DirectionFrames, 2);
  k = frame({200});
  EXPECT_EQ(k.Direction, 3);
  EXPECT_EQ(k.DirectionFrames, 1);
  k = frame({200, 208, 203, 205});  // opposites cancel
  EXPECT_EQ(k.Direction, 0);
  EXPECT_EQ(k.x, 0);
  EXPECT_EQ(k.y, 0);
  k = frame({46, 17});  // buttons 2 (C) and 7 (W)
  // Two buttons go down in the same frame and the higher one is reported, as its index plus one: 7
  // + 1 = 8. While they are held this is 0, because it stands for new presses.
  EXPECT_EQ(k.PushButton, 8);
  EXPECT_EQ(k.Button[2], 1);
  EXPECT_EQ(k.Button[7], 1);
  k = frame({46, 17});
  EXPECT_EQ(k.PushButton, 0);
  EXPECT_EQ(k.Button[7], 2);
  k = frame({});
  EXPECT_EQ(k.Direction, 0);
  // The frame of cancelled opposites was the first at rest. The two button frames and this empty
  // one follow, which makes four.
  EXPECT_EQ(k.DirectionFrames, 4) << "no input keeps counting the rest direction";
}

TEST_F(InputTest, DefaultPadMaps) {
  // Key codes are 0x1000 plus the scan code: 0x102C is key 44 and 0x10C8 is key 200, up. Joystick
  // buttons start at 0x4000 and directions at 0x2000, with 256 added per joystick.
  const std::vector<int32_t> one = {0x102C, 0x102D, 0x102E, 0x101E, 0x101F, 0x1020, 0x1010,
                                    0x1011, 0x1012, 0x1013, 0x10C8, 0x10D0, 0x10CB, 0x10CD};
  const std::vector<int32_t> twoA = {0x102C, 0x102D, 0x102E, 0x101E, 0x101F, 0x1020, 0x1010,
                                     0x1011, 0x1012, 0x1013, 0x1023, 0x1031, 0x1030, 0x1032};
  const std::vector<int32_t> twoB = {0x104F, 0x1050, 0x1051, 0x104B, 0x104C, 0x104D, 0x1047,
                                     0x1048, 0x1049, 0x104E, 0x10C8, 0x10D0, 0x10CB, 0x10CD};
  auto joy = [](int p) {
    std::vector<int32_t> v;
    for (int b = 0; b < 10; ++b) v.push_back(0x4000 + 256 * p + b);
    for (int d = 0; d < 4; ++d) v.push_back(0x2000 + 256 * p + d);
    return v;
  };
  Init(1, 0);
  EXPECT_EQ(in::VKeyCount, 1);
  EXPECT_EQ(Sources(0), one);

  in::ResetState();
  Init(2, 0);
  EXPECT_EQ(Sources(0), twoA);
  EXPECT_EQ(Sources(1), twoB);

  in::ResetState();
  // Six pads are asked for and four are made. The joysticks take the first three; the one pad left
  // over gets the single-player keys, while two left over, as in the last case, share the
  // keyboard.
  Init(6, 3);
  EXPECT_EQ(in::VKeyCount, 4);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(Sources(p), joy(p));
  EXPECT_EQ(Sources(3), one);

  in::ResetState();
  Init(4, 2);
  EXPECT_EQ(Sources(0), joy(0));
  EXPECT_EQ(Sources(1), joy(1));
  EXPECT_EQ(Sources(2), twoA);
  EXPECT_EQ(Sources(3), twoB);
}

TEST_F(InputTest, JoystickSourcesCompareWithTheCentres) {
  Init(1, 1);
  auto* j = Joy(0);
  struct Case {
    int32_t x, y;
    int32_t direction;
  };
  // The axis is compared with the centre directly, so 32769 is already right. A small y means up:
  // (65535, 0) is up and right, 1 + 3 = 4, and y = 65535 gives -3.
  const Case cases[] = {{32768, 32768, 0}, {0, 32768, -1}, {65535, 0, 4}, {32768, 65535, -3},
                        {32769, 32768, 1}};
  for (const Case& c : cases) {
    j->joy.lX = c.x;
    j->joy.lY = c.y;
    in::PollJoysticks();
    in::PollVKeys();
    EXPECT_EQ(in::VKey[0].Direction, c.direction) << c.x << "," << c.y;
  }
  j->joy.rgbButtons[9] = 0x80;
  in::PollJoysticks();
  in::PollVKeys();
  EXPECT_EQ(in::VKey[0].PushButton, 10);
}

TEST_F(InputTest, MalformedSourceCodesNeverFire) {
  // Everything pressed: every key, every button of every slot, sticks
  // far from their centres.
  std::memset(in::DIKeyState, 0x80, sizeof in::DIKeyState);
  for (auto& j : in::JoystickStates) {
    std::memset(j.State.rgbButtons, 0x80, sizeof j.State.rgbButtons);
    j.State.lX = -5;
    j.State.lY = -5;
    j.CenterX = j.CenterY = 100;
  }
  // Among these are unknown kinds such as 0x3039, a fifth direction (0x2004), a fifth joystick
  // (0x4400) and negative numbers. An unchecked index from such a code would read past the state
  // arrays.
  const int32_t never[] = {0,      0x0039, 0x3039, 0x7039, 0x2004, 0x20FF, 0x2304 | 0x80,
                           0x4400, 0x4F1F, 0x4C00, 0x8000, -1,     INT32_MIN};
  for (int32_t code : never) EXPECT_FALSE(in::TestInputCode(code)) << std::hex << code;
  // The last valid values of each kind fire, such as joystick 3 with button 31 (0x431F). Key codes
  // use the low byte alone, so 0x13FF means key 255, just like 0x10FF.
  const int32_t fire[] = {0x1039, 0x10FF, 0x2000, 0x2302, 0x4000, 0x431F, 0x13FF};
  for (int32_t code : fire) EXPECT_TRUE(in::TestInputCode(code)) << std::hex << code;

  // Public maps holding such codes: the pad sees nothing.
  in::VKeyCount = 4;
  for (int p = 0; p < 4; ++p) {
    in::VKeyEnabled[p] = true;
    // Walks through the thirteen codes and starts one further along for each pad, so a code lands
    // in different slots, both buttons and directions.
    for (int i = 0; i < in::kVKeyInputs; ++i) in::VKeyMaps[p].Source[i] = never[(p + i) % 13];
  }
  in::PollVKeys();
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(in::VKey[p].PushButton, 0);
    EXPECT_EQ(in::VKey[p].Direction, 0);
  }
}

}  // namespace
}  // namespace tw
