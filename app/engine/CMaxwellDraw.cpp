/*
 * Passes the frame pump's display requests on to the engine's drawing module and decides which
 * object receives them. Callers reach the current object through one pointer, which starts at a
 * built-in default and can be swapped. Back buffers are looked up in the shared engine state at
 * each request, so none is held here.
 */
#include "engine/CMaxwellDraw.h"

#include "engine/spLibShared.h"

namespace tw {

DDS CMaxwellDraw::Surface(PumpSurface which) {
  const EngineShared& s = Shared();
  switch (which) {
    case PumpSurface::DG: return s.DG;
    case PumpSurface::DFG: return s.DFG;
    case PumpSurface::DFGZBuffer: return s.DFGZBuffer;
  }
  // Reached only with a value outside the enumeration; it then looks like an absent buffer.
  return nullptr;
}

void CMaxwellDraw::DirectDrawInit(int32_t Width, int32_t Height, const int32_t (&PixelBitsList)[5],
                                  int32_t PixelBits, int32_t RefreshRate, bool Fullscreen,
                                  bool HALGraphics, bool Direct3DDevice, bool AttachZBuffer,
                                  bool TextureCompress, bool Disable32BitTexture, bool HalfSize,
                                  bool DFGDoubleZBuffer) {
  // The set-up call has no parameter for this list, so it travels through the module's globals and
  // must be stored first.
  for (int i = 0; i < 5; ++i) spLibDraw::Globals().PixelBitsList[i] = PixelBitsList[i];
  spLibDraw::DirectDrawInit(Width, Height, PixelBits, RefreshRate, Fullscreen, HALGraphics,
                            Direct3DDevice, AttachZBuffer, TextureCompress, Disable32BitTexture,
                            HalfSize, DFGDoubleZBuffer);
}

void CMaxwellDraw::PresentDG(const RECT& Rect, bool WaitVsink, bool ForceBorders) {
  spLibDraw::PresentDG(Rect, WaitVsink, ForceBorders);
}

void CMaxwellDraw::CopyDGDFG(int32_t Mode) { spLibDraw::CopyDGDFG(Mode); }

void CMaxwellDraw::DrawDebugText(std::u16string_view Text, int32_t X, int32_t Y) {
  spLibDraw::DrawDebugText(std::u16string(Text), X, Y);
}

void CMaxwellDraw::DrawDDSShape(const DDS& Surface, int32_t Kind, int32_t X, int32_t Y,
                                int32_t Width, int32_t Height, bool Fill, int32_t DrawStyle,
                                int32_t Color, int32_t DrawWidth) {
  // The order changes on the way: Kind moves behind the size, Fill behind the style.
  spLibDraw::DrawDDSShape(Surface, X, Y, Width, Height, Kind, Color, DrawWidth, DrawStyle, Fill, 0);
}

void CMaxwellDraw::ReportVRAM() { spLibDraw::ReportVRAM(); }

bool CMaxwellDraw::IsFullScreen() { return spLibDraw::IsFullScreen(); }

bool CMaxwellDraw::SetFullScreen(bool Fullscreen) { return spLibDraw::SetFullScreen(Fullscreen); }

std::u16string CMaxwellDraw::SupportList() { return spLibDraw::Globals().SupportList; }

std::u16string CMaxwellDraw::NonSupportList() { return spLibDraw::Globals().NonSupportList; }

namespace {
CMaxwellDraw g_default;
// Not owned and never null, because the setter turns null into the default; the accessor can
// therefore dereference it unchecked.
CMaxwellDraw* g_current = &g_default;
}  // namespace

CMaxwellDraw& MaxwellDraw() { return *g_current; }

void SetMaxwellDraw(CMaxwellDraw* draw) { g_current = draw != nullptr ? draw : &g_default; }

}  // namespace tw
