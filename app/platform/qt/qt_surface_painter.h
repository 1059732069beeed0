// Shapes and text drawn on surfaces with QPainter: GDI-like aliased lines
// and boxes (right and bottom edges excluded), the surface's pen, fill,
// font and text background, face names through the installed-font map.
#pragma once

#include "platform/draw_surface.h"

namespace tw::platform {

class QtSurfacePainter final : public SurfacePainter {
 public:
  bool Paint(const SurfaceShape& shape, const SurfaceDrawState& state, uint32_t* pixels,
             int32_t width, int32_t height, int32_t pitch) override;
};

// Installs the painter for the program (the drawing module's surfaces).
void InstallQtSurfacePainter();

}  // namespace tw::platform
