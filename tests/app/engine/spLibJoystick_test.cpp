// A real SDL2 joystick (a virtual one SDL attaches) read through the
// system DirectInput stand-in and the input module.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/spLib.h"
#include "engine/spLibInput.h"
#include "engine/spLibShared.h"

namespace tw {
namespace {

namespace in = spLibInput;

// Puts one virtual SDL stick with 2 axes, 12 buttons and no hats behind the input module. The test
// keeps its own open handle because setting virtual axes and buttons needs one. SetUp attaches the
// stick before DirectInputInit, so the device already exists when the module starts.
class SdlJoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in::ResetState();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 12, 0);
    ASSERT_GE(index_, 0) << SDL_GetError();
    joy_ = SDL_JoystickOpen(index_);
    ASSERT_NE(joy_, nullptr) << SDL_GetError();
    spLib::SetCpuProbe([] { return 1; });
    ReopenSpLibShared();
    spLibShared()->Connect(&form_);
    in::DirectInputInit(1);
  }
  // GoogleTest runs this even after a failed ASSERT in SetUp, so joy_ and index_ may still hold
  // their initial values and are tested first. The engine is released while form_ still exists,
  // and the stick is closed before it is detached.
  void TearDown() override {
    ReleaseSpLibShared();
    ReopenSpLibShared();
    Shared() = {};
    spLib::SetCpuProbe(nullptr);
    in::ResetState();
    if (joy_ != nullptr) SDL_JoystickClose(joy_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  // Sets the stick and one frame of polls.
  void Frame(int16_t x, int16_t y) {
    // SDL holds virtual values back until its next joystick update, so both axes are set before
    // the poll.
    SDL_JoystickSetVirtualAxis(joy_, 0, x);
    SDL_JoystickSetVirtualAxis(joy_, 1, y);
    in::PollJoysticks();
    in::PollVKeys();
  }
  const in::JoystickState& Slot() { return in::JoystickStates[index_]; }

  platform::HeadlessForm form_;
  int index_ = -1;
  SDL_Joystick* joy_ = nullptr;
};

TEST_F(SdlJoystickTest, CentreDeadZoneDirectionsAndButtons) {
  ASSERT_LT(index_, 4) << "the virtual stick is among the first four";
  // Sticks already present take the lower indexes, which leaves the virtual one last.
  ASSERT_EQ(in::JoystickCount, index_ + 1);
  EXPECT_TRUE(Slot().Active);
  EXPECT_EQ(Slot().CenterX, 32768);
  EXPECT_EQ(Slot().CenterY, 32768);

  struct Case {
    int16_t x, y;
    int32_t lX, lY;
  };
  const Case cases[] = {
      {0, 0, 32768, 32768},           // at rest: exactly the centre
      {8000, -9000, 32768, 32768},    // inside the dead zone
      {32767, 0, 65535, 32768},       // saturated right
      {-32768, 32767, 0, 65535},      // saturated left, down
      // (16384 / 32767 - 0.3) / 0.4 of the way from the centre to 65535
      {16384, 0, 49153, 32768},
  };
  // 8000 / 32767 is about 0.24 and 9000 / 32767 about 0.27, both under the 0.3 where movement
  // starts. Full scale is reached at 0.3 + 0.4 = 0.7 of the travel.
  for (const Case& c : cases) {
    Frame(c.x, c.y);
    EXPECT_EQ(Slot().State.lX, c.lX) << c.x;
    EXPECT_EQ(Slot().State.lY, c.lY) << c.y;
  }
  if (index_ == 0) {
    Frame(0, 0);
    EXPECT_EQ(in::VKey[0].Direction, 0);
    Frame(-32768, -32768);
    EXPECT_EQ(in::VKey[0].Direction, 2) << "up-left";
    Frame(32767, 32767);
    EXPECT_EQ(in::VKey[0].Direction, -2) << "down-right";
  }

  // The button stays down until it is cleared below; its neighbour, button 2, is read as well to
  // catch an index that is off by one.
  SDL_JoystickSetVirtualButton(joy_, 3, 1);
  Frame(0, 0);
  EXPECT_NE(Slot().State.rgbButtons[3], 0);
  EXPECT_EQ(Slot().State.rgbButtons[2], 0);
  if (index_ == 0) {
    EXPECT_EQ(in::VKey[0].PushButton, 4);
  }
  SDL_JoystickSetVirtualButton(joy_, 3, 0);
  Frame(0, 0);
  EXPECT_EQ(Slot().State.rgbButtons[3], 0);
}

}  // namespace
}  // namespace tw
