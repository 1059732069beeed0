// Settings of the frame pump: the loop (sleep, pacing), painting requests,
// the game behaviours of the input step, and the device set-up that
// Connect applies once. The defaults suit a full-screen-capable game; the
// editor turns most of it off before connecting.
#pragma once

#include <cstdint>

#include "util/CRect.h"

namespace tw {

class CMaxwellConfig {
 public:
  CMaxwellConfig();

  // Sets the ten display fields of the same names, in this order.
  void AddDDraw(int32_t ddWidth, int32_t ddHeight, bool ddFullscreen, bool ddHALGraphics,
                bool ddDirect3DDevice, bool ddAttachZBuffer, bool ddTextureCompress,
                bool ddDisable32BitTexture, bool ddHalfSize, bool ddDFGDoubleZBuffer);

  // Loop.
  int32_t SleepTime = 0;   // ms slept at the start of every Poll
  int32_t SleepFrame = 0;  // pacing budget in 1/60 s; below 1 no pacing
  bool SleepSaver = false;
  bool WaitVsink = false;
  // Painting: the owner paints or restores itself when set.
  bool PaintManual = false;
  bool RestoreManual = false;
  // What the next frame presents; cleared after each present.
  CRect PaintRect;
  bool PaintAllFlag = false;
  // Game behaviours of the input step (GameAppService is their master
  // switch).
  bool GameAppService = false;
  bool FullScreenMenu = false;
  bool DebugService = false;
  bool Frame60To120 = false;
  bool ifMouseWheelthenUnload = false;
  bool ifEscapeKeythenUnload = false;
  // Display set-up.
  bool ddInit = false;
  int32_t ddWidth = 0;
  int32_t ddHeight = 0;
  int32_t ddRefreshRate = 0;
  // Candidate depths in the order tried; 0 is the desktop's depth.
  int32_t ddPixelBits1 = 0;
  int32_t ddPixelBits2 = 0;
  int32_t ddPixelBits3 = 0;
  int32_t ddPixelBits4 = 0;
  int32_t ddPixelBits5 = 0;
  bool ddFullscreen = false;
  bool ddHALGraphics = false;
  bool ddDirect3DDevice = false;
  bool ddAttachZBuffer = false;
  bool ddTextureCompress = false;
  bool ddDisable32BitTexture = false;
  bool ddHalfSize = false;
  bool ddDFGDoubleZBuffer = false;
  // Input set-up.
  bool diInit = false;
  int32_t diCreateVKeyCounts = 0;
  // Sound set-up.
  bool dsInit = false;
  int32_t dsHz = 0;
  int32_t dsBits = 0;
  int32_t dsChannel = 0;
};

}  // namespace tw
