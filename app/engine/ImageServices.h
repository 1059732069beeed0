// Installs the engine's surface services and hidden picture box for the
// image objects (called once at start-up, and by tests).
#pragma once

namespace tw::spLibDraw {

void InstallImageServices();

}  // namespace tw::spLibDraw
