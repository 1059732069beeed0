// Starts an SDL subsystem without SDL's own signal handlers: SDL would
// turn SIGTERM and SIGINT into a quit event that nobody reads, so the
// program would never hear of them.
#pragma once

#include <cstdint>

namespace tw::platform {

// SDL_InitSubSystem with signal handling left to the program; true when
// the subsystem started.
bool StartSdlSubsystem(uint32_t flags);

}  // namespace tw::platform
