/*
 * Fills in the frame pump's default settings and offers one call that replaces the ten display
 * fields together. The constructor routes its own display defaults through that call, then sets
 * the fields the call leaves alone. Only values are stored; no device is touched.
 */
#include "engine/CMaxwellConfig.h"

namespace tw {

CMaxwellConfig::CMaxwellConfig() {
  SleepTime = 1;
  SleepFrame = 1;
  SleepSaver = true;
  WaitVsink = true;
  PaintManual = false;
  RestoreManual = false;
  GameAppService = true;
  FullScreenMenu = true;
  DebugService = true;
  ifMouseWheelthenUnload = true;
  ifEscapeKeythenUnload = true;
  AddDDraw(640, 480, false, false, false, false, false, false, false, false);
  ddInit = true;
  ddRefreshRate = 0;
  // Listed in the order tried: the desktop's depth, then 32, 16 and 24 bits, then the desktop's
  // depth again.
  ddPixelBits1 = 0;
  ddPixelBits2 = 32;
  ddPixelBits3 = 16;
  ddPixelBits4 = 24;
  ddPixelBits5 = 0;
  diCreateVKeyCounts = 4;
  diInit = true;
  dsHz = 44100;
  dsBits = 16;
  dsChannel = 2;
  dsInit = true;
}

void CMaxwellConfig::AddDDraw(int32_t Width, int32_t Height, bool Fullscreen, bool HALGraphics,
                              bool Direct3DDevice, bool AttachZBuffer, bool TextureCompress,
                              bool Disable32BitTexture, bool HalfSize, bool DFGDoubleZBuffer) {
  ddWidth = Width;
  ddHeight = Height;
  ddFullscreen = Fullscreen;
  ddHALGraphics = HALGraphics;
  ddDirect3DDevice = Direct3DDevice;
  ddAttachZBuffer = AttachZBuffer;
  ddTextureCompress = TextureCompress;
  ddDisable32BitTexture = Disable32BitTexture;
  ddHalfSize = HalfSize;
  ddDFGDoubleZBuffer = DFGDoubleZBuffer;
}

}  // namespace tw
