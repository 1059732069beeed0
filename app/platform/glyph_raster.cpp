/*
 * Holds the rasterizer pointer shared by the whole process; it is never null, so Glyphs()
 * dereferences it unchecked.
 */
#include "platform/glyph_raster.h"

namespace tw::platform {
namespace {
GlyphRasterizer g_headless;
GlyphRasterizer* g_current = &g_headless;
}  // namespace

GlyphRasterizer& Glyphs() { return *g_current; }

void SetGlyphRasterizer(GlyphRasterizer* rasterizer) {
  g_current = rasterizer != nullptr ? rasterizer : &g_headless;
}

}  // namespace tw::platform
