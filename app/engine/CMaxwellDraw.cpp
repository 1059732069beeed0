#include "engine/CMaxwellDraw.h"

namespace tw {

DDS CMaxwellDraw::Surface(PumpSurface) { return nullptr; }

void CMaxwellDraw::DirectDrawInit(int32_t, int32_t, const int32_t (&)[5], int32_t, int32_t, bool,
                                  bool, bool, bool, bool, bool, bool, bool) {}

void CMaxwellDraw::PresentDG(const RECT&, bool, bool) {}

void CMaxwellDraw::CopyDGDFG(int32_t) {}

void CMaxwellDraw::DrawDebugText(std::u16string_view, int32_t, int32_t) {}

void CMaxwellDraw::DrawDDSShape(const DDS&, int32_t, int32_t, int32_t, int32_t, int32_t, bool,
                                int32_t, int32_t, int32_t) {}

void CMaxwellDraw::ReportVRAM() {}

bool CMaxwellDraw::IsFullScreen() { return false; }

bool CMaxwellDraw::SetFullScreen(bool) { return false; }

std::u16string CMaxwellDraw::SupportList() { return {}; }

std::u16string CMaxwellDraw::NonSupportList() { return {}; }

namespace {
CMaxwellDraw g_default;
CMaxwellDraw* g_current = &g_default;
}  // namespace

CMaxwellDraw& MaxwellDraw() { return *g_current; }

void SetMaxwellDraw(CMaxwellDraw* draw) { g_current = draw != nullptr ? draw : &g_default; }

}  // namespace tw
