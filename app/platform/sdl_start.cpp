#include "platform/sdl_start.h"

#include <SDL.h>

namespace tw::platform {

bool StartSdlSubsystem(uint32_t flags) {
  // Read when the event subsystem starts, which every SDL start implies.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(flags) == 0;
}

}  // namespace tw::platform
