// What the frame pump asks of the display module: the back buffers, the
// display set-up, presenting, the debug drawing and the full-screen
// switch. The default is the engine's drawing module; tests install
// recorders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/spLibDraw.h"

namespace tw {

enum class PumpSurface { DG, DFG, DFGZBuffer };

class CMaxwellDraw {
 public:
  virtual ~CMaxwellDraw() = default;
  // The back buffer, the second buffer or its z-buffer; null when absent.
  virtual DDS Surface(PumpSurface which);
  // The display set-up with the configuration's display fields.
  virtual void DirectDrawInit(int32_t Width, int32_t Height, const int32_t (&PixelBitsList)[5],
                              int32_t PixelBits, int32_t RefreshRate, bool Fullscreen,
                              bool HALGraphics, bool Direct3DDevice, bool AttachZBuffer,
                              bool TextureCompress, bool Disable32BitTexture, bool HalfSize,
                              bool DFGDoubleZBuffer);
  // Copies the back buffer, or a rectangle of it, to the window.
  virtual void PresentDG(const RECT& Rect, bool WaitVsink, bool ForceBorders);
  // Makes sure the second buffer exists (mode 5).
  virtual void CopyDGDFG(int32_t Mode);
  virtual void DrawDebugText(std::u16string_view Text, int32_t X, int32_t Y);
  // Kind 1 is a rounded box; colours are 0xBBGGRR.
  virtual void DrawDDSShape(const DDS& Surface, int32_t Kind, int32_t X, int32_t Y, int32_t Width,
                            int32_t Height, bool Fill, int32_t DrawStyle, int32_t Color,
                            int32_t DrawWidth);
  virtual void ReportVRAM();
  virtual bool IsFullScreen();
  virtual bool SetFullScreen(bool Fullscreen);
  virtual std::u16string SupportList();
  virtual std::u16string NonSupportList();
};

// The module in use; the default until SetMaxwellDraw.
CMaxwellDraw& MaxwellDraw();
// Installs a module (not owned); nullptr restores the default.
void SetMaxwellDraw(CMaxwellDraw* draw);

}  // namespace tw
