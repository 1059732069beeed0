// Drawing text into a square pixel buffer for the glyph cache: white
// strokes on black, the font's cell height given in pixels. The toolkit
// supplies the drawing (Qt in app/platform/qt); headless, nothing is drawn.
#pragma once

#include <cstdint>
#include <string_view>

namespace tw::platform {

class GlyphRasterizer {
 public:
  virtual ~GlyphRasterizer() = default;
  // Draws text at (0, 0) in the face at pixelHeight into side x side packed
  // pixels (0xAARRGGBB, rows top first), which hold black on entry. True
  // when the text was drawn.
  virtual bool Draw(std::u16string_view face, int32_t pixelHeight, std::u16string_view text,
                    int32_t side, uint32_t* pixels) {
    (void)face, (void)pixelHeight, (void)text, (void)side, (void)pixels;
    return false;
  }
};

// The rasterizer in use; the headless one until SetGlyphRasterizer.
GlyphRasterizer& Glyphs();
// Installs a rasterizer (not owned); nullptr restores the headless one.
void SetGlyphRasterizer(GlyphRasterizer* rasterizer);

}  // namespace tw::platform
