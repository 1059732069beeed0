/*
 * Checks a layer stack through what it hands out: the reported dirty region, pixels of the layer
 * and output images, and text state. A stub rasterizer supplies the glyphs, so no expected pixel
 * depends on an installed font. The fixture puts a fresh text object into the shared state before
 * a test and drops it afterwards. Text tests then queue characters on a layer and run composes one
 * by one, since a compose is what advances typing and uses up dirt.
 */
#include "engine/CLayer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/spLibShared.h"
#include "image/CtwBBIString.h"
#include "platform/glyph_raster.h"

namespace tw {
namespace {

// Draws every glyph as a white square in the middle of its cell.
struct SquareGlyphs final : platform::GlyphRasterizer {
  // The rasterizer is registered as a process-wide pointer, so the object must outlive any
  // drawing. Clearing it in the destructor keeps later tests from calling a dead object.
  SquareGlyphs() { platform::SetGlyphRasterizer(this); }
  ~SquareGlyphs() override { platform::SetGlyphRasterizer(nullptr); }
  bool Draw(std::u16string_view, int32_t, std::u16string_view, int32_t side, uint32_t* pixels) override {
    // Only the middle half in each direction is written: a side of 20 whitens rows and columns 5
    // to 14. The corners stay as they came, which lets a test tell a glyph's body from its ground.
    for (int32_t y = side / 4; y < side * 3 / 4; ++y)
      for (int32_t x = side / 4; x < side * 3 / 4; ++x) pixels[y * side + x] = 0xFFFFFFFFu;
    return true;
  }
};

CRect R(int32_t x, int32_t y, int32_t w, int32_t h) {
  CRect r;
  r.Create(x, y, w, h);
  return r;
}

// Position and size in one string make a mismatch readable in the test output; R(0, 20, 10, 20)
// gives "0,20 10x20".
std::string S(const CRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width) + "x" +
         std::to_string(r.Height);
}

class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Text is laid out only while this object exists. The glyphs member is built before SetUp and
    // destroyed after TearDown, so the text object does not outlive the rasterizer.
    Shared().BBIString = std::make_unique<CtwBBIString>();
    Shared().BBIString->FontFolder(u"Z:\\nonexistent\\tw\\");  // nothing is saved
  }
  void TearDown() override { Shared().BBIString.reset(); }

  // One compose; the reported region.
  CRect Compose(CLayer& layer) {
    CtwBBI* out = nullptr;
    CRect dirt;
    dirt.Create(9, 9, 9, 9);  // must be replaced
    layer.DoCompose(out, dirt);
    // The caller receives a pointer to the layer's own output image, not a copy, so it must not be
    // freed or kept beyond the layer.
    EXPECT_EQ(out, &layer.ComposeBBI());
    return dirt;
  }

  SquareGlyphs glyphs;
};

TEST_F(LayerTest, ResizeKeepsAtLeastEightAndWithinTheImageLimits) {
  struct Case {
    int32_t w, h, count;
    int32_t wantW, wantH, wantCount;
  };
  // Each row passes a bound: width 3 rises to 8, width 100000 falls to 8191, while a height may
  // reach 32767. Counts below 1 become 1, and huge ones stop at kMaxLayers. The INT32 extremes
  // catch a clamp that comes after arithmetic that could overflow.
  const std::vector<Case> cases = {
      {3, 3, 0, 8, 8, 1},
      {-5, 40, -2, 8, 40, 1},
      {100000, 8, 3, 8191, 8, 3},
      {8, 100000, 1, 8, 32767, 1},
      {INT32_MIN, INT32_MAX, INT32_MAX, 8, 32767, CLayer::kMaxLayers},
  };
  for (const Case& c : cases) {
    CLayer layer;
    layer.Resize(c.w, c.h, c.count);
    EXPECT_EQ(S(layer.ComposeRect()), S(R(0, 0, c.wantW, c.wantH))) << c.w << "x" << c.h;
    EXPECT_EQ(layer.LayerCount(), c.wantCount);
    EXPECT_EQ(layer.ComposeBBI().Width(), c.wantW);
    EXPECT_EQ(layer.ComposeBBI().Height(), c.wantH);
    // Each layer's text box is the whole area; layer 0 is wholly dirty.
    EXPECT_EQ(S(layer.Config(c.wantCount - 1)->TextBox), S(R(0, 0, c.wantW, c.wantH)));
    EXPECT_EQ(S(*layer.Dirt(0)), S(R(0, 0, c.wantW, c.wantH)));
  }
  // Without a Resize the object already holds the minimum: 8 x 8, one layer, scale 1.
  CLayer fresh;
  EXPECT_EQ(S(fresh.ComposeRect()), "0,0 8x8");
  EXPECT_EQ(fresh.LayerCount(), 1);
  EXPECT_EQ(fresh.ComposeScale(), 1.0f);
}

TEST_F(LayerTest, ResizeDropsEarlierLayers) {
  CLayer layer;
  layer.Resize(16, 16, 2);
  layer.Config(1)->FontSize = 40;
  layer.bbi(1)->dwSetPixel(0, 0, 5);
  // AllRemove keeps the number of layers but puts them back to their initial state: the font size
  // returns from 40 to 20 and the image painted above is gone.
  layer.AllRemove();
  EXPECT_EQ(layer.LayerCount(), 2);
  EXPECT_EQ(layer.Config(1)->FontSize, 20);
  EXPECT_EQ(layer.Layer(1)->bbi, nullptr);
}

// With two layers only 0 and 1 are valid. Other indices must leave the layers alone and give
// neutral answers (null, empty text, 0, zero region), yet they still become the current index.
TEST_F(LayerTest, IndexOutOfRangeDoesNothingButIsStored) {
  CLayer layer;
  layer.Resize(16, 16, 2);
  EXPECT_EQ(layer.bbi(5), nullptr);
  EXPECT_EQ(layer.Index(), 5);
  EXPECT_EQ(layer.Config(), nullptr);  // the stored index stands for the omitted one
  EXPECT_EQ(layer.Dirt(-1), nullptr);
  EXPECT_EQ(layer.Text(7), u"");
  layer.Text(9, u"abc");
  layer.TextOut(-3, u"abc");
  layer.Command(2, u"abc");
  layer.Remove(2, true);
  layer.Locate(2, 1, 1);
  layer.TextNoWait(2);
  layer.Redraw(2);
  EXPECT_EQ(layer.TextWaitCount(2), 0);
  EXPECT_TRUE(layer.TextRgn(2).IsZero());
  EXPECT_EQ(layer.Index(), 2);
  // A bad stored index has no lasting effect: the next valid one works and replaces it.
  EXPECT_NE(layer.bbi(1), nullptr);
  EXPECT_EQ(layer.Index(), 1);
}

TEST_F(LayerTest, IdleComposeReportsNothingAndDrawsNothing) {
  CLayer layer;
  layer.Resize(16, 16, 1);
  layer.bbi(0)->ChooseColor(10, 20, 30, 255);
  EXPECT_EQ(S(Compose(layer)), "0,0 16x16");
  // Pixels are packed as alpha, red, green, blue, so colour (10, 20, 30, 255) reads back as FF 0A
  // 14 1E.
  EXPECT_EQ(static_cast<uint32_t>(layer.ComposeBBI().dwGetPixel(15, 15)), 0xFF0A141Eu);
  // This mark is written straight into the output. A second compose that drew anything here would
  // put 0xFF0A141E back, so its survival shows that nothing was drawn.
  layer.ComposeBBI().dwSetPixel(3, 3, 0x12345678);
  EXPECT_TRUE(Compose(layer).IsZero());
  EXPECT_EQ(layer.ComposeBBI().dwGetPixel(3, 3), 0x12345678);
}

TEST_F(LayerTest, OnlyTheDirtyRegionIsRecomposed) {
  CLayer layer;
  layer.Resize(16, 16, 2);
  layer.bbi(0)->ChooseColor(0, 0, 255, 255);
  layer.bbi(1)->ChooseColor(255, 0, 0, 255);
  layer.Dirt(1)->Create(4, 4, 2, 2);  // layer 1 shows a 2 x 2 square
  // Layer 0 is still wholly dirty from Resize, so the union with layer 1's small square is the
  // whole area.
  EXPECT_EQ(S(Compose(layer)), "0,0 16x16");
  EXPECT_EQ(static_cast<uint32_t>(layer.ComposeBBI().dwGetPixel(4, 4)), 0xFFFF0000u);
  EXPECT_EQ(static_cast<uint32_t>(layer.ComposeBBI().dwGetPixel(6, 6)), 0xFF0000FFu);
  // Paint both images green; only the marked region reaches the output.
  layer.bbi(0)->ChooseColor(0, 255, 0, 255);
  layer.bbi(1)->ChooseColor(0, 255, 0, 255);
  // The region covers 5 to 8 in both directions. Pixels (5, 5) and (8, 8) turn green, while (4, 4)
  // keeps the old red and (9, 9) the old blue although both layer images are green there by now.
  layer.Dirt(0)->Create(5, 5, 4, 4);
  EXPECT_EQ(S(Compose(layer)), "5,5 4x4");
  EXPECT_EQ(static_cast<uint32_t>(layer.ComposeBBI().dwGetPixel(5, 5)), 0xFF00FF00u);
  EXPECT_EQ(static_cast<uint32_t>(layer.ComposeBBI().dwGetPixel(8, 8)), 0xFF00FF00u);
  EXPECT_EQ(static_cast<uint32_t>(layer.ComposeBBI().dwGetPixel(4, 4)), 0xFFFF0000u);
  EXPECT_EQ(static_cast<uint32_t>(layer.ComposeBBI().dwGetPixel(9, 9)), 0xFF0000FFu);
  // A removed layer is recomposed from the ones below it.
  layer.bbi(0)->ChooseColor(0, 0, 0, 255);
  layer.Remove(1);
  EXPECT_EQ(S(Compose(layer)), "4,4 2x2");  // layer 1's region
  EXPECT_EQ(static_cast<uint32_t>(layer.ComposeBBI().dwGetPixel(4, 4)), 0xFF000000u);
  EXPECT_FALSE(layer.Layer(1)->Visible);
}

TEST_F(LayerTest, HalfScaleWidensTheRegionToWholePairs) {
  CLayer layer;
  layer.Resize(16, 16, 1);
  layer.SetComposeScale(0.5f);
  layer.bbi(0)->ChooseColor(0, 0, 255, 255);
  EXPECT_EQ(S(Compose(layer)), "0,0 9x9");  // (0, 0, 18, 18) halved
  // Fills the output with a marker value so that the loop below can tell rewritten pixels from
  // untouched ones.
  layer.ComposeBBI().ChooseColor(1, 1, 1, 1);
  layer.bbi(0)->ChooseColor(255, 255, 0, 255);
  layer.Dirt(0)->Create(3, 5, 4, 4);
  // The start (3, 5) goes down to the even (2, 4) and the size 4 grows to 6, so halving gives
  // whole numbers: (1, 2) with size 3. Without the widening, edge pixels that mix old and new
  // source pixels would stay stale.
  EXPECT_EQ(S(Compose(layer)), "1,2 3x3");  // widened to (2, 4, 6, 6)
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 1 && x < 4 && y >= 2 && y < 5;
      EXPECT_EQ(static_cast<uint32_t>(layer.ComposeBBI().dwGetPixel(x, y)),
                inside ? 0xFFFFFF00u : 0x01010101u)
          << x << "," << y;
    }
}

TEST_F(LayerTest, TypingShowsOneGlyphEveryWaitPlusOneComposes) {
  CLayer layer;
  layer.Resize(64, 32, 1);
  Compose(layer);
  layer.Config(0)->TextWait = 2;
  layer.Text(0, u"abc");
  EXPECT_EQ(layer.TextWaitCount(0), 3);
  EXPECT_EQ(S(layer.TextRgn(0)), "0,0 30x20");
  // The first compose reports the whole area because new text replaces what the layer showed. With
  // a wait of 2 the glyphs then appear at composes 3, 5 and 7, each reporting only its own 10 x 20
  // cell, and the composes between report nothing.
  const std::vector<std::string> want = {"0,0 64x32", "0,0 0x0",   "0,0 10x20", "0,0 0x0",
                                         "10,0 10x20", "0,0 0x0", "20,0 10x20", "0,0 0x0"};
  const std::vector<int32_t> pending = {3, 3, 2, 2, 1, 1, 0, 0};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(S(Compose(layer)), want[i]) << "compose " << i + 1;
    EXPECT_EQ(layer.TextWaitCount(0), pending[i]) << "compose " << i + 1;
  }
  // The glyphs were added to the layer image and composed.
  EXPECT_NE(layer.bbi(0)->dwGetPixel(25, 10), 0);
  EXPECT_NE(layer.ComposeBBI().dwGetPixel(25, 10), 0);
  EXPECT_EQ(layer.bbi(0)->dwGetPixel(40, 10), 0);
  EXPECT_EQ(layer.Text(0), u"abc");

  // Without a wait every glyph shows at the first compose.
  layer.Config(0)->TextWait = 0;
  layer.Text(0, u"abc");
  Compose(layer);
  EXPECT_EQ(layer.TextWaitCount(0), 0);
}

TEST_F(LayerTest, WaitsAreWholeNumbersHalvesToEven) {
  CLayer layer;
  layer.Resize(64, 32, 1);
  // Halves go to the even neighbour, so 1.5 and 2.5 both give 2 and 0.5 gives 0. 1e20 must
  // saturate, because converting a float outside the int range is undefined in C++. Each glyph
  // holds its own wait, hence two equal entries.
  for (auto [wait, want] : std::vector<std::pair<float, int32_t>>{
           {0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-3.0f, -3}, {1e20f, INT32_MAX}}) {
    layer.Config(0)->TextWait = wait;
    layer.Text(0, u"ab");
    EXPECT_EQ(layer.Layer(0)->TextWaits, (std::vector<int32_t>{want, want})) << wait;
  }
  // Negative waits count as none: both glyphs at the next compose.
  layer.Config(0)->TextWait = -3;
  layer.Text(0, u"ab");
  Compose(layer);
  EXPECT_EQ(layer.TextWaitCount(0), 0);
}

TEST_F(LayerTest, CommandAppendsBehindPendingGlyphsThenStartsAtTheCursor) {
  CLayer layer;
  layer.Resize(64, 64, 1);
  layer.Config(0)->TextWait = 1;
  layer.Locate(0, 0, 20);
  layer.Command(0, u"ab");
  EXPECT_EQ(layer.Layer(0)->TextChars, (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(S(layer.Layer(0)->TextRects[0]), "0,20 10x20");
  EXPECT_EQ(layer.Config(0)->CurX, 20);
  Compose(layer);
  Compose(layer);  // "a" shows
  // "b" is still pending, so "c" joins the same list and starts where the cursor stands, at x =
  // 20. Text() returns just the latest string, while the list and the region cover all three
  // glyphs.
  layer.Command(0, u"c");
  EXPECT_EQ(layer.Layer(0)->TextChars, (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(S(layer.Layer(0)->TextRects[2]), "20,20 10x20");
  EXPECT_EQ(layer.Text(0), u"c");
  EXPECT_EQ(layer.TextWaitCount(0), 2);
  EXPECT_EQ(S(layer.TextRgn(0)), "0,20 30x20");
  for (int i = 0; i < 6; ++i) Compose(layer);
  EXPECT_EQ(layer.TextWaitCount(0), 0);
  // Nothing is pending any more, so the finished glyphs are dropped and a new list starts. The
  // cursor is kept, which puts "d" at x = 30.
  layer.Command(0, u"d");
  EXPECT_EQ(layer.Layer(0)->TextChars, (std::vector<std::u16string>{u"d"}));
  EXPECT_EQ(S(layer.Layer(0)->TextRects[0]), "30,20 10x20");
  EXPECT_EQ(layer.TextWaitCount(0), 1);
}

TEST_F(LayerTest, TextOutDrawsAtOnceOverTheImage) {
  CLayer layer;
  layer.Resize(64, 32, 1);
  Compose(layer);
  // A mark outside the text: TextOut must add to the image without clearing it first, and without
  // using or changing the configured wait of 5.
  layer.bbi(0)->dwSetPixel(60, 30, 0x11223344);
  layer.Config(0)->TextWait = 5;
  layer.TextOut(0, u"ab");
  EXPECT_EQ(layer.Config(0)->TextWait, 5.0f);
  EXPECT_EQ(layer.TextWaitCount(0), 0);
  EXPECT_NE(layer.bbi(0)->dwGetPixel(15, 10), 0);
  EXPECT_EQ(layer.bbi(0)->dwGetPixel(60, 30), 0x11223344) << "no removal first";
  EXPECT_EQ(S(Compose(layer)), "0,0 64x32") << "the whole region is redrawn";
}

TEST_F(LayerTest, ColouredGlyphsAreBlendedInTheirColour) {
  CLayer layer;
  layer.Resize(64, 32, 1);
  layer.Config(0)->TextColor = static_cast<int32_t>(0xFF00FF00u);
  layer.Config(0)->FontAntiAreas = false;  // glyph alpha from its strokes
  layer.TextOut(0, u"a");
  const uint32_t centre = static_cast<uint32_t>(layer.bbi(0)->dwGetPixel(5, 10));
  EXPECT_EQ(centre & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(layer.bbi(0)->dwGetPixel(0, 0) & 0xFFFFFF, 0) << "the glyph's ground stays clear";
}

TEST_F(LayerTest, RemoveWithDeleteImageClearsWhatTheLayerShowed) {
  CLayer layer;
  layer.Resize(16, 16, 2);
  layer.bbi(1)->ChooseColor(9, 9, 9, 9);
  // Never composed: its region is empty, nothing is filled.
  layer.Remove(1, true);
  EXPECT_EQ(layer.bbi(1)->dwGetPixel(0, 0), 0x09090909);
  EXPECT_TRUE(layer.Layer(1)->Blank);
  // Blank lasts until the next compose, which clears it and leaves the layer hidden.
  Compose(layer);
  EXPECT_FALSE(layer.Layer(1)->Blank);
  EXPECT_FALSE(layer.Layer(1)->Visible);
  // Shown, then removed: its region and its pending dirt are cleared.
  layer.Dirt(1)->Create(2, 2, 3, 3);
  Compose(layer);
  layer.Dirt(1)->Create(10, 10, 2, 2);
  // Both the shown square (2 to 4) and the dirt not yet composed (10 to 11) are cleared. Pixel (0,
  // 0) belongs to neither and keeps its value.
  layer.Remove(1, true);
  EXPECT_EQ(layer.bbi(1)->dwGetPixel(2, 2), 0);
  EXPECT_EQ(layer.bbi(1)->dwGetPixel(11, 11), 0);
  EXPECT_EQ(layer.bbi(1)->dwGetPixel(0, 0), 0x09090909);
}

TEST_F(LayerTest, TextOperationsRepeatAlongTheChainEachLayerOnce) {
  CLayer layer;
  layer.Resize(64, 32, 4);
  // The chain runs 1, 2, 3 and back to 1. An operation stops at a layer it has already visited,
  // otherwise this loop would not end. Starting at 2 reaches the same three layers, and the
  // current index stays at the layer the caller named.
  layer.Config(1)->TextMultiPost = 2;
  layer.Config(2)->TextMultiPost = 3;
  layer.Config(3)->TextMultiPost = 1;  // back to the start
  layer.Config(0)->TextMultiPost = 0;
  layer.Index(0);
  layer.Text(1, u"ab");
  for (int32_t i : {1, 2, 3}) EXPECT_EQ(layer.Text(i), u"ab") << i;
  EXPECT_EQ(layer.Text(0), u"");
  layer.Locate(2, 7, 8);
  EXPECT_EQ(layer.Index(), 2);
  for (int32_t i : {1, 2, 3}) EXPECT_EQ(layer.Config(i)->CurX, 7) << i;
  layer.Remove(3);
  for (int32_t i : {1, 2, 3}) EXPECT_EQ(layer.Text(i), u"") << i;
  EXPECT_EQ(layer.Index(), 3);
  // A layer naming itself repeats nothing.
  layer.Config(0)->TextMultiPost = 0;
  layer.Config(1)->TextMultiPost = 1;
  layer.TextOut(1, u"a");
  EXPECT_EQ(layer.Text(1), u"a");
  EXPECT_EQ(layer.Text(2), u"");
  // A number past the stack ends the chain.
  layer.Config(1)->TextMultiPost = 99;
  layer.Command(1, u"x");
  EXPECT_EQ(layer.Index(), 1);
}

TEST_F(LayerTest, WithoutTheTextObjectNothingIsLaidOut) {
  Shared().BBIString.reset();
  CLayer layer;
  layer.Resize(16, 16, 1);
  layer.Text(0, u"abc");
  // The string is stored even though no glyphs can be made from it, so a caller still reads back
  // what it set.
  EXPECT_EQ(layer.Text(0), u"abc");
  EXPECT_EQ(layer.Layer(0)->TextCount, 0);
  EXPECT_EQ(layer.TextWaitCount(0), 0);
  Compose(layer);
  layer.Command(0, u"d");
  EXPECT_EQ(layer.Text(0), u"d");
}

TEST_F(LayerTest, AbsurdScalesNeverFail) {
  CLayer layer;
  layer.Resize(16, 16, 1);
  // Only a normal return is asked for here: a huge, negative, zero or NaN scale has no useful
  // region to compare. The check after the loop shows that a huge scale is cut to the 16 x 16
  // image.
  for (float s : {1e30f, -2.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}) {
    layer.SetComposeScale(s);
    const CRect d = Compose(layer);
    (void)d;
  }
  layer.SetComposeScale(1e30f);
  EXPECT_EQ(S(Compose(layer)), "0,0 16x16");
}

}  // namespace
}  // namespace tw
