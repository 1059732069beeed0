// A graphic object's text drawn with Qt's glyphs: glyph pixels appear in
// the laid-out boxes and nowhere else.
#include <gtest/gtest.h>

#include "engine/spLibShared.h"
#include "platform/qt/qt_glyphs.h"
#include "qt_app.h"
#include "scene/CGraphics.h"

namespace tw {
namespace {

using namespace platform;

TEST(QtSceneText, LoadTextDrawsGlyphPixelsInsideTheirBoxes) {
  test::QtApp();
  QtGlyphRasterizer r;
  SetGlyphRasterizer(&r);
  Shared().BBIString = std::make_unique<CtwBBIString>();
  Shared().BBIString->FontFolder(u"Z:\\nonexistent\\tw\\");
  {
    CGraphics g;
    g.LoadText(u"W漢", 96, 40, 24, u"MS UI Gothic", 0, false, 0, 0, 0, 0, false);
    ASSERT_EQ(g.TextLayout().size(), 2u);
    for (const TextBoxItem& item : g.TextLayout()) {
      int lit = 0;
      for (int32_t y = item.rect.Top; y < item.rect.Top + item.rect.Height; ++y)
        for (int32_t x = item.rect.Left; x < item.rect.Left + item.rect.Width; ++x)
          lit += (static_cast<uint32_t>(g.bbi().dwGetPixel(x, y)) >> 24) > 128;
      EXPECT_GT(lit, 10) << "glyph " << static_cast<int>(item.caption[0]);
    }
    // Past the last box the image stays transparent black.
    const TextBoxItem& last = g.TextLayout().back();
    for (int32_t x = last.rect.Left + last.rect.Width; x < 96; ++x)
      EXPECT_EQ(g.bbi().dwGetPixel(x, 5), 0) << x;
  }
  Shared().BBIString.reset();
  SetGlyphRasterizer(nullptr);
}

}  // namespace
}  // namespace tw
