#include "platform/sdl_start.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/direct_input.h"
#include "platform/sound.h"

namespace tw::platform {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT};

bool DefaultAction(int sig) {
  struct sigaction now {};
  return sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_DFL;
}

// Every place that starts SDL, held while the check runs: SDL hooks the
// quit signals when its event subsystem starts, and lets go when it ends.
struct Site {
  const char* name;
  std::function<std::shared_ptr<void>()> start;
};

TEST(SdlStart, SubsystemsLeaveTheQuitSignalsToTheProgram) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const Site sites[] = {
      {"joysticks", [] { return std::shared_ptr<void>(CreateSystemDirectInput()); }},
      {"sound",
       [] {
         auto player = std::make_shared<SdlSoundPlayer>();
         player->PlayMemory({'R', 'I', 'F', 'F'});  // starts the audio subsystem
         return std::shared_ptr<void>(player);
       }},
      {"plain start",
       [] {
         const bool up = StartSdlSubsystem(SDL_INIT_EVENTS);
         return std::shared_ptr<void>(nullptr, [up](void*) {
           if (up) SDL_QuitSubSystem(SDL_INIT_EVENTS);
         });
       }},
  };
  for (const Site& site : sites) {
    for (int sig : kQuitSignals) signal(sig, SIG_DFL);
    const std::shared_ptr<void> held = site.start();
    ASSERT_NE(SDL_WasInit(SDL_INIT_EVENTS), 0u) << site.name << ": SDL did not start";
    for (int sig : kQuitSignals)
      EXPECT_TRUE(DefaultAction(sig)) << site.name << " took signal " << sig;
  }
}

}  // namespace
}  // namespace tw::platform
