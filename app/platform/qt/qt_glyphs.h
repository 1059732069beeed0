// Glyphs drawn with Qt's font engine, anti-aliased, white on black.
#pragma once

#include "platform/glyph_raster.h"

namespace tw::platform {

class QtGlyphRasterizer final : public GlyphRasterizer {
 public:
  bool Draw(std::u16string_view face, int32_t pixelHeight, std::u16string_view text, int32_t side,
            uint32_t* pixels) override;
};

// Installs the Qt dialogs, desktop, glyph rasterizer and surface painter
// for the program.
void InstallQtPlatform();

}  // namespace tw::platform
