/*
 * Checks how CGraphics keeps an image in memory, mirrors it on demand to a surface or texture, and
 * draws it onto the shared back buffer. A typical test paints the image with Fill, acts on the
 * object, then reads one stage of the path back: Px reads the image, SurfaceAt the mirror, DG the
 * back buffer, and the device's call log the vertices. Back buffer, video memory pool and engine
 * settings are shared state, so tests that mirror or draw set up a SceneEngine first. Pixels
 * written straight through bbi() bypass the object, and the drawing tests call Refresh after doing
 * so.
 */
#include "scene/CGraphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/ImageServices.h"
#include "engine/spLib.h"
#include "image/CtwBBIFunction.h"
#include "platform/glyph_raster.h"
#include "scene_fixture.h"

namespace tw {
namespace {

using namespace platform;
using test::BackBufferSpec;
using test::SceneEngine;
using test::SurfaceAt;

// Colours are 0xAARRGGBB. With alpha 255 the value exceeds INT32_MAX, hence the unsigned literal
// and the cast to a negative int32_t.
constexpr int32_t kRed = static_cast<int32_t>(0xFFFF0000u);
constexpr int32_t kBlue = static_cast<int32_t>(0xFF0000FFu);

// Passes all four channels, so whatever Add(..., false) left in the pixels is overwritten. The
// shifts of a negative colour drag in sign bits that the 0xFF masks remove; alpha is shifted as
// unsigned instead, so kRed gives 255 and not -1.
void Fill(CGraphics& g, int32_t w, int32_t h, int32_t color) {
  g.Add(w, h, false);
  g.ChooseColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF,
                static_cast<uint32_t>(color) >> 24);
}

uint32_t Px(CGraphics& g, int32_t x, int32_t y) {
  return static_cast<uint32_t>(g.bbi().dwGetPixel(x, y));
}

// The top byte is masked off, so back buffer checks compare red, green and blue only: an opaque
// red pixel reads as 0xFF0000.
uint32_t DG(int32_t x, int32_t y) { return SurfaceAt<uint32_t>(Shared().DG, x, y) & 0xFFFFFFu; }

// Snapshots the 480 rows at full pitch, including any padding between them, so two snapshots
// compare equal only if no byte changed. The copy is made between Lock and Unlock because mem is
// valid only in that span; a refused Lock gives an empty vector.
std::vector<uint8_t> DGBytes() {
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  std::vector<uint8_t> out;
  if (Shared().DG->Lock(mem, pitch) != kDDOk) return out;
  out.assign(mem, mem + static_cast<size_t>(pitch) * 480);
  Shared().DG->Unlock();
  return out;
}

BackBufferSpec Video() {
  BackBufferSpec s;
  s.video = true;
  return s;
}

// The image objects reach surfaces through the engine's services.
class ImageServicesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { spLibDraw::InstallImageServices(); }
};
// The variable exists to make the registration run during static initialisation, before the tests
// start. GoogleTest takes ownership of the environment and deletes it, so nothing here may do so.
const auto* const kServices = ::testing::AddGlobalTestEnvironment(new ImageServicesEnvironment);

// The engine object, so that its drawing events reach graphic objects.
struct EngineObjectScope {
  // The probe is set before spLibShared() is called, so the fixed answer of 2 is already in place
  // when the object is obtained.
  EngineObjectScope() {
    ReopenSpLibShared();
    spLib::SetCpuProbe([] { return 2; });
    lib = spLibShared();
  }
  // Reopening after the release lets a later scope obtain the shared object again. The probe is
  // global too, so it is put back to null.
  ~EngineObjectScope() {
    ReleaseSpLibShared();
    ReopenSpLibShared();
    spLib::SetCpuProbe(nullptr);
  }
  // Borrowed: the destructor gives the object up through ReleaseSpLibShared() and does not delete
  // it.
  spLib* lib = nullptr;
};

// ---- Image, colours, children, text ----

TEST(CGraphicsImage, CornerColours) {
  // Starts with render word 16, the same word that SetRender_Texture(false, false) gives. color()
  // sets corners 0 to 3 together, and ColorIndex(2, 255) then changes one of them. Indices 4 and
  // -1 lie outside the range: writes there are ignored and reads return 0.
  CGraphics g;
  EXPECT_EQ(g.GetRender(), 16);
  g.color(static_cast<int32_t>(0xFFFFFFFFu));
  g.ColorIndex(2, 255);
  struct Case {
    int32_t index;
    uint32_t value;
  } cases[] = {{0, 0xFFFFFFFFu}, {1, 0xFFFFFFFFu}, {2, 255}, {3, 0xFFFFFFFFu}, {4, 0}, {-1, 0}};
  g.ColorIndex(4, 7);
  g.ColorIndex(-1, 7);
  for (const Case& c : cases) EXPECT_EQ(static_cast<uint32_t>(g.ColorIndex(c.index)), c.value) << c.index;
  EXPECT_EQ(static_cast<uint32_t>(g.color()), 0xFFFFFFFFu);
}

// An empty optional leaves that channel as it was. From the base 0x40102030, giving only alpha 200
// (0xC8) yields 0xC8102030, while giving 1, 2, 3 without alpha keeps 0x40 and yields 0x40010203.
TEST(CGraphicsImage, ChooseColorFillsOnlyTheGivenChannels) {
  struct Case {
    std::optional<int32_t> r, g, b, a;
    uint32_t expect;
  } cases[] = {
      {{}, {}, {}, 200, 0xC8102030u},
      {1, 2, 3, {}, 0x40010203u},
      {1, 2, 3, 4, 0x04010203u},
      {9, {}, {}, 7, 0x07092030u},
  };
  for (const Case& c : cases) {
    CGraphics g;
    g.Add(3, 2, false);
    g.bbi().ChooseColor(0x10, 0x20, 0x30, 0x40);
    g.ChooseColor(c.r, c.g, c.b, c.a);
    // (2, 1) is the last pixel of the 3 by 2 image, so the fill has to run to the end.
    EXPECT_EQ(Px(g, 2, 1), c.expect);
  }
}

// The clear flag matters even when the storage need not grow: 4 x 4 and 2 x 8 pixels both take 64
// bytes, and the old red would otherwise remain.
TEST(CGraphicsImage, AddClearsOnlyWhenAskedAndRefusedSizesKeepTheImage) {
  CGraphics g;
  Fill(g, 4, 4, kRed);
  g.Add(4, 4, false);
  EXPECT_EQ(Px(g, 3, 3), static_cast<uint32_t>(kRed));
  g.Add(2, 8, true);  // same byte size: old bytes cleared
  EXPECT_EQ(Px(g, 1, 7), 0u);
  Fill(g, 4, 4, kRed);
  // Both requests are refused, the first for its width, the second with a height of 1073741823
  // whose byte size does not fit in 32 bits. A refusal comes before any clearing, so the red 4 by
  // 4 image survives although the first call asked for a clear.
  g.Add(100000, 4, true);
  g.Add(4, -1 + (1 << 30), false);
  EXPECT_EQ(g.Width(), 4);
  EXPECT_EQ(g.Height(), 4);
  EXPECT_EQ(Px(g, 3, 3), static_cast<uint32_t>(kRed));
}

// ChildPush puts the current image on the stack and ChildPop brings the latest one back. Here red
// 2 x 2 and blue 5 x 3 are pushed and a 1 x 1 image is current, so the pops return blue first,
// then red.
TEST(CGraphicsChildren, PushAndPopAsAStack) {
  CGraphics g;
  Fill(g, 2, 2, kRed);
  g.ChildPush();
  Fill(g, 5, 3, kBlue);
  g.ChildPush();
  Fill(g, 1, 1, 0);
  ASSERT_EQ(g.GetChildCount(), 2);
  g.ChildPop();
  EXPECT_EQ(g.Width(), 5);
  EXPECT_EQ(Px(g, 4, 2), static_cast<uint32_t>(kBlue));
  g.ChildPop();
  EXPECT_EQ(g.Width(), 2);
  EXPECT_EQ(Px(g, 1, 1), static_cast<uint32_t>(kRed));
  // A pop with no children left does nothing: the red image stays current and the count stays 0.
  g.ChildPop();
  EXPECT_EQ(g.Width(), 2);
  EXPECT_EQ(g.GetChildCount(), 0);
}

// Valid indices run from 0 to count - 1, and others give null. ChildRedimPreserve(5) keeps the 7
// pixel wide child, whereas ChildRedim(5) replaces the children even though the count is already
// 5, so child 0 is back to the width of 1 that a new object has.
TEST(CGraphicsChildren, RedimEmptiesOrKeeps) {
  CGraphics g;
  g.ChildRedim(3);
  ASSERT_NE(g.Child(2), nullptr);
  Fill(*g.Child(0), 7, 1, kRed);
  EXPECT_EQ(g.Child(3), nullptr);
  EXPECT_EQ(g.Child(-1), nullptr);
  g.ChildRedimPreserve(5);
  EXPECT_EQ(g.Child(0)->Width(), 7);
  g.ChildRedim(5);
  EXPECT_EQ(g.Child(0)->Width(), 1);
  g.ChildRedim(0);
  EXPECT_EQ(g.GetChildCount(), 0);
  EXPECT_EQ(g.Child(0), nullptr);
}

// Draws every glyph as a filled square, headless.
class BlockGlyphs : public GlyphRasterizer {
 public:
  // pixels must have room for side * side values. The text and font are ignored, and the opaque
  // white result gives a drawn glyph an alpha that AlphaSum can measure.
  bool Draw(std::u16string_view, int32_t, std::u16string_view, int32_t side,
            uint32_t* pixels) override {
    for (int32_t i = 0; i < side * side; ++i) pixels[i] = 0xFFFFFFFFu;
    return true;
  }
};

// Adds up the alpha bytes as a measure of how much text has been drawn. A fully opaque 64 by 32
// image gives 2048 * 255 = 522240, far below the limit of uint32_t.
uint32_t AlphaSum(CGraphics& g) {
  uint32_t s = 0;
  for (int32_t y = 0; y < g.Height(); ++y)
    for (int32_t x = 0; x < g.Width(); ++x) s += Px(g, x, y) >> 24;
  return s;
}

// With the last argument true, LoadText only sizes the image and works out the layout, leaving the
// pixels transparent. LoadTextNext then handles one layout entry per call and returns true for it,
// and returns false on later calls. TextNext reads 1 while glyphs are pending and 0 afterwards.
TEST(CGraphicsText, WaitDrawsOneGlyphPerCall) {
  BlockGlyphs glyphs;
  SetGlyphRasterizer(&glyphs);
  CGraphics g;
  g.LoadText(u"ab c", 64, 32, 16, u"MS UI Gothic", 0, false, 0, 0, 0, 0, true);
  const auto layout = g.TextLayout();
  ASSERT_GE(layout.size(), 3u);
  EXPECT_EQ(g.Width(), 64);
  EXPECT_EQ(AlphaSum(g), 0u);
  EXPECT_EQ(g.TextNext(), 1);
  uint32_t before = 0;
  for (size_t i = 0; i < layout.size(); ++i) {
    EXPECT_TRUE(g.LoadTextNext()) << i;
    const uint32_t now = AlphaSum(g);
    // A space still uses up a call, but it need not add alpha, so growth is required only for the
    // other captions. The block glyph fills its square to the corner, which is why the top left
    // pixel of the rectangle can be checked.
    if (layout[i].caption != u" ") {
      EXPECT_GT(now, before) << i;
      EXPECT_EQ(Px(g, layout[i].rect.Left, layout[i].rect.Top) >> 24, 255u) << i;
    }
    before = now;
  }
  EXPECT_FALSE(g.LoadTextNext());
  EXPECT_FALSE(g.LoadTextNext());
  EXPECT_EQ(g.TextNext(), 0);

  // Without waiting, the same glyphs come at once.
  CGraphics all;
  all.LoadText(u"ab c", 64, 32, 16, u"MS UI Gothic", 0, false, 0, 0, 0, 0, false);
  // before now holds the total after the last waiting glyph, so both ways of drawing must give the
  // same amount of alpha.
  EXPECT_EQ(AlphaSum(all), before);
  EXPECT_FALSE(all.LoadTextNext());
  // The rasterizer is held by pointer and glyphs is a local, so the pointer has to be cleared
  // before the test returns.
  SetGlyphRasterizer(nullptr);
}

// ---- The mirror ----

TEST(CGraphicsMirror, RenderModeWords) {
  // The two flags add independent parts to the base word 16: alpha adds 513 and add adds 4, so
  // both together give 16 + 513 + 4 = 533.
  CGraphics g;
  struct Case {
    bool alpha, add;
    int32_t word;
  } cases[] = {{false, false, 16}, {true, false, 529}, {false, true, 20}, {true, true, 533}};
  for (const Case& c : cases) {
    g.SetRender_Texture(c.alpha, c.add);
    EXPECT_EQ(g.GetRender(), c.word);
  }
}

// Both sides are halved together, rounding down but not below 1, until the larger one is within
// the limit. 1000 x 600 goes to 500 x 300 and then 250 x 150; 257 x 3 becomes 128 x 1 after one
// step. 256 equals the limit and stays whole.
TEST(CGraphicsMirror, HalvesUntilTheSourceFitsTheLimit) {
  SceneEngine engine{Video()};
  engine.Engine().TextureLimit = 256;
  struct Case {
    int32_t w, h, halves, hw, hh;
  } cases[] = {{1000, 600, 2, 250, 150}, {1000, 1, 2, 250, 1}, {256, 256, 0, 0, 0}, {257, 3, 1, 128, 1}};
  for (const Case& c : cases) {
    CGraphics g;
    Fill(g, c.w, c.h, kRed);
    ASSERT_TRUE(g.ExistDDSTexture(true, true)) << c.w;
    EXPECT_EQ(g.HalfCount(), c.halves) << c.w;
    if (c.halves > 0) {
      EXPECT_EQ(g.HalfWidth(), c.hw);
      EXPECT_EQ(g.HalfHeight(), c.hh);
      // Reads the last pixel of the half copy, so the reduced image must cover its full stated
      // size.
      EXPECT_EQ(SurfaceAt<uint32_t>(g.Surface(), c.hw - 1, c.hh - 1), 0xFFFF0000u) << c.w;
    }
    EXPECT_LE(g.tw(), 256.0f);
  }
}

// One side above 32 is enough: 33 x 10 becomes 16 x 5, while 32 x 32 is left alone. No texture
// limit is involved.
TEST(CGraphicsMirror, HalfSizeDisplayHalvesOnceAbove32) {
  SceneEngine engine{Video()};
  engine.Engine().DisplaySettings.HalfSize = true;
  CGraphics keep, halve;
  Fill(keep, 32, 32, kRed);
  Fill(halve, 33, 10, kRed);
  ASSERT_TRUE(keep.ExistDDSTexture(true, true));
  ASSERT_TRUE(halve.ExistDDSTexture(true, true));
  EXPECT_EQ(keep.HalfCount(), 0);
  EXPECT_EQ(halve.HalfCount(), 1);
  EXPECT_EQ(halve.HalfWidth(), 16);
  EXPECT_EQ(halve.HalfHeight(), 5);
}

// The texture here is 128 x 64 for a 100 x 60 image, so tu() and tv() give the used share: 100 /
// 128 = 0.78125 and 60 / 64 = 0.9375. The probed points include the first column to the right,
// (100, 0), and the first row below, (0, 60).
TEST(CGraphicsMirror, LargerTextureKeepsTheImageTopLeftAndTransparentBlackBeyond) {
  SceneEngine engine{Video()};
  CGraphics g;
  Fill(g, 100, 60, kRed);
  ASSERT_TRUE(g.ExistDDSTexture(true, true));
  EXPECT_EQ(g.tw(), 128.0f);
  EXPECT_EQ(g.th(), 64.0f);
  EXPECT_FLOAT_EQ(g.tu(), 0.78125f);
  EXPECT_FLOAT_EQ(g.tv(), 0.9375f);
  EXPECT_EQ(SurfaceAt<uint32_t>(g.Surface(), 99, 59), 0xFFFF0000u);
  for (auto [x, y] : {std::pair{100, 0}, {127, 63}, {0, 60}, {99, 63}})
    EXPECT_EQ(SurfaceAt<uint32_t>(g.Surface(), x, y), 0u) << x << "," << y;
}

// Changing the colour marks the mirror stale and drops the half copy at once, which is why
// HalfCount reads 0 before the next request. That request halves the new blue image again, to 250
// x 150, so (100, 100) lies inside it.
TEST(CGraphicsMirror, RefreshRebuildsTheHalfCopyFromTheCurrentImage) {
  SceneEngine engine{Video()};
  engine.Engine().TextureLimit = 256;
  CGraphics g;
  Fill(g, 1000, 600, kRed);
  ASSERT_TRUE(g.ExistDDSTexture(true, true));
  g.ChooseColor(0, 0, 255, 255);
  EXPECT_EQ(g.HalfCount(), 0);
  EXPECT_FALSE(g.SurfaceFresh());
  ASSERT_TRUE(g.ExistDDSTexture(true, true));
  EXPECT_EQ(g.HalfCount(), 2);
  EXPECT_EQ(SurfaceAt<uint32_t>(g.Surface(), 100, 100), 0xFF0000FFu);
}

// The limit of 256 applies to textures only. The plain surface replaces the texture and takes the
// full 300 x 20, and its last pixel (299, 19) is read to show that it was filled from the whole
// image.
TEST(CGraphicsMirror, PlainSurfaceAfterATextureIsFullSize) {
  SceneEngine engine{Video()};
  engine.Engine().TextureLimit = 256;
  CGraphics g;
  Fill(g, 300, 20, kRed);
  ASSERT_TRUE(g.ExistDDSTexture(true, true));
  const DDS texture = g.Surface();
  ASSERT_TRUE(g.ExistDDS(true));
  EXPECT_FALSE(g.IsTexture());
  EXPECT_NE(g.Surface(), texture);
  EXPECT_EQ(spLibDraw::GetDDSInfo(g.Surface()).Width, 300);
  EXPECT_EQ(spLibDraw::GetDDSInfo(g.Surface()).Height, 20);
  EXPECT_EQ(SurfaceAt<uint32_t>(g.Surface(), 299, 19) & 0xFFFFFFu, 0xFF0000u);
}

// The back buffer is dropped after the engine is set up, so its absence alone makes both kinds of
// mirror fail. The image itself can still be filled.
TEST(CGraphicsMirror, NoBackBufferNoMirror) {
  SceneEngine engine{Video()};
  Shared().DG.reset();
  CGraphics g;
  Fill(g, 8, 8, kRed);
  EXPECT_FALSE(g.ExistDDSTexture(true, true));
  EXPECT_FALSE(g.ExistDDS(true));
  EXPECT_EQ(g.Surface(), nullptr);
}

// The pool has room for one 512 x 512 texture at 4 bytes a pixel, 1048576 bytes, so a and b cannot
// both stay at full size. The shared limit drops to 512 and then 256; two 256 x 256 textures need
// only 524288 bytes and fit.
TEST(CGraphicsMirror, ExhaustedVideoMemoryHalvesEveryTexture) {
  EngineObjectScope lib;
  SceneEngine engine{Video()};
  engine.Engine().TextureNonLocalKB = 0;
  auto& pool = *Shared().DDraw->localVideo;
  pool.total = pool.used + 512 * 512 * 4;
  CGraphics a, b;
  Fill(a, 512, 512, kRed);
  Fill(b, 512, 512, kBlue);
  std::vector<int32_t> limits{engine.Engine().TextureLimit};
  // The limit can fall while one object is mirrored after the other already was, so the second
  // round asks both again under the final limit.
  for (int round = 0; round < 2; ++round) {
    for (CGraphics* g : {&a, &b}) {
      EXPECT_TRUE(g->ExistDDSTexture(true, true));
      if (limits.back() != engine.Engine().TextureLimit) limits.push_back(engine.Engine().TextureLimit);
    }
  }
  EXPECT_EQ(limits, (std::vector<int32_t>{0, 512, 256}));
  for (CGraphics* g : {&a, &b}) {
    ASSERT_NE(g->Surface(), nullptr);
    EXPECT_EQ(g->tw(), 256.0f);
    EXPECT_EQ(g->HalfCount(), 1);
  }
  EXPECT_EQ(SurfaceAt<uint32_t>(a.Surface(), 10, 10), 0xFFFF0000u);
  EXPECT_EQ(SurfaceAt<uint32_t>(b.Surface(), 10, 10), 0xFF0000FFu);
}

// With no free byte in the pool, the request still succeeds. The limit goes to 1, yet the texture
// is not shrunk to match: its pixel (63, 63) is still there and red.
TEST(CGraphicsMirror, NoVideoMemoryEndsInManagedTextures) {
  EngineObjectScope lib;
  SceneEngine engine{Video()};
  engine.Engine().TextureNonLocalKB = 0;
  auto& pool = *Shared().DDraw->localVideo;
  pool.total = pool.used;
  CGraphics g;
  Fill(g, 64, 64, kRed);
  EXPECT_TRUE(g.ExistDDSTexture(true, true));
  EXPECT_EQ(engine.Engine().TextureLimit, 1);
  EXPECT_EQ(SurfaceAt<uint32_t>(g.Surface(), 63, 63), 0xFFFF0000u);
}

// Changes the set of living objects while the release event is being delivered, so the delivery
// must cope with one vanishing and another appearing.
TEST(CGraphicsMirror, EngineEventsReleaseAndRebuildEveryLivingObject) {
  EngineObjectScope lib;
  SceneEngine engine{Video()};
  // A listener ahead of the graphic objects drops one and makes another.
  auto doomed = std::make_unique<CGraphics>();
  std::unique_ptr<CGraphics> made;
  lib.lib->OnVideoMemoryRelease.Listen([&] {
    doomed.reset();
    // The null check keeps the first replacement if the event fires again; resetting doomed a
    // second time is harmless.
    if (!made) made = std::make_unique<CGraphics>();
  });
  CGraphics keep;
  Fill(keep, 20, 20, kRed);
  Fill(*doomed, 20, 20, kRed);
  ASSERT_TRUE(keep.ExistDDSTexture(true, true));
  ASSERT_TRUE(doomed->ExistDDSTexture(true, true));
  lib.lib->DirectDrawVideoMemoryRelease();
  EXPECT_EQ(doomed, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(keep.Surface(), nullptr);
  EXPECT_FALSE(keep.SurfaceExists());
  // The release dropped only the surface, so this event can rebuild it from the image still in
  // memory. The object made during the release gets a texture too, although nobody asked it for
  // one.
  lib.lib->DirectDrawVideoMemoryCash();
  ASSERT_NE(keep.Surface(), nullptr);
  EXPECT_EQ(SurfaceAt<uint32_t>(keep.Surface(), 5, 5), 0xFFFF0000u);
  EXPECT_TRUE(made->IsTexture());
  lib.lib->DirectDrawExit(true);
  EXPECT_EQ(keep.Surface(), nullptr);
}

// This object is built when the engine object does not exist yet, so it can start listening only
// later, when ExistDDS makes its mirror. The exit event must then free that mirror.
TEST(CGraphicsMirror, ObjectsMadeBeforeTheEngineObjectHearItOnceMirrored) {
  CGraphics early;
  Fill(early, 8, 8, kRed);
  EngineObjectScope lib;
  SceneEngine engine{Video()};
  ASSERT_TRUE(early.ExistDDS(true));
  lib.lib->DirectDrawExit(true);
  EXPECT_EQ(early.Surface(), nullptr);
}

// After LoadDDSTex the surface alone holds the pixels, so Release has to copy them into the image
// before dropping it. The probed point is the last one inside both sizes: if a 300 wide image has
// a texture 256 wide, x is 255.
TEST(CGraphicsMirror, LoadDDSTexPixelsSurviveRelease) {
  SceneEngine engine{Video()};
  DDS src = spLibDraw::CreateDDS32(64, 64);
  ASSERT_NE(src, nullptr);
  ASSERT_EQ(src->BltColorFill(nullptr, 0xFF00FF00u), kDDOk);
  struct Case {
    int32_t limit, w, h;
  } cases[] = {{0, 32, 32}, {0, 64, 16}, {256, 300, 40}};
  for (const Case& c : cases) {
    engine.Engine().TextureLimit = c.limit;
    CGraphics g;
    g.LoadDDSTex(src, c.w, c.h);
    EXPECT_TRUE(g.SurfaceOnlyPixels());
    EXPECT_TRUE(g.SurfaceFresh());
    // What lies inside both the texture and the image comes back.
    const int32_t x = std::min(c.w, static_cast<int32_t>(g.tw())) - 1;
    const int32_t y = std::min(c.h, static_cast<int32_t>(g.th())) - 1;
    g.Release();
    EXPECT_EQ(g.Surface(), nullptr);
    EXPECT_EQ(Px(g, 0, 0), 0xFF00FF00u) << c.w;
    EXPECT_EQ(Px(g, x, y), 0xFF00FF00u) << c.w;
  }
}

TEST(CGraphicsMirror, ReleaseCopiesNothingBackFromALostTexture) {
  SceneEngine engine{Video()};
  DDS src = spLibDraw::CreateDDS32(16, 16);
  ASSERT_NE(src, nullptr);
  ASSERT_EQ(src->BltColorFill(nullptr, 0xFF00FF00u), kDDOk);
  CGraphics g;
  Fill(g, 16, 16, kRed);
  g.LoadDDSTex(src, 16, 16);
  g.bbi().ChooseColor(1, 2, 3, 4);  // behind the object's back: what Release may overwrite
  // With the surface lost, its pixels cannot be relied on, so Release must leave the image
  // untouched. The marker 0x04010203 surviving, instead of green 0xFF00FF00, proves that no copy
  // was made.
  g.Surface()->SetLost(true);
  g.Release();
  EXPECT_EQ(Px(g, 5, 5), 0x04010203u);
  EXPECT_EQ(g.Surface(), nullptr);
}

// ---- Drawing ----

TEST(CGraphicsDraw, DirectDrawCentredCoversTheSizeAroundThePoint) {
  SceneEngine engine{BackBufferSpec{}};
  CGraphics g;
  Fill(g, 21, 21, kRed);
  // Width and height of 0 mean the whole image. 21 pixels centred on 100 start at 100 - 10 = 90
  // and end at 110, so 89 and 111 must stay black.
  g.DrawDDraw(100, 100, 0, 0, 0, 0, true, false);
  EXPECT_EQ(DG(90, 90), 0xFF0000u);
  EXPECT_EQ(DG(110, 110), 0xFF0000u);
  EXPECT_EQ(DG(89, 90), 0u);
  EXPECT_EQ(DG(111, 110), 0u);
  EXPECT_EQ(DG(110, 111), 0u);
}

TEST(CGraphicsDraw, DirectDrawOffTheBufferBlitsNothing) {
  SceneEngine engine{BackBufferSpec{}};
  CGraphics g;
  Fill(g, 16, 16, kRed);
  const auto before = DGBytes();
  // Column 640 is the first one past the buffer, and -40 + 32 = -8 ends short of it, so neither
  // blit touches a pixel.
  g.DrawDDrawStretch(640, 10, 16, 16, 0, 0, 0, 0, false, false);
  g.DrawDDrawStretch(-40, -40, 32, 32, 0, 0, 0, 0, false, false);
  g.DrawDDraw(10, 10, 16, 16, 10, 10, false, false);  // source beyond the image
  EXPECT_EQ(DGBytes(), before);
  // Partly on: clipped to the buffer.
  g.DrawDDraw(630, 470, 0, 0, 0, 0, false, false);
  // From (630, 470) a 16 pixel square would reach 645 and 485; only the part up to the last pixel
  // (639, 479) is drawn.
  EXPECT_EQ(DG(639, 479), 0xFF0000u);
}

// These values make plain int32_t sums such as x + w or x - w / 2 leave the range, so clipping has
// to cope with that for both centre modes. In the last row INT32_MIN + INT32_MAX = -1, which ends
// just left of the buffer.
TEST(CGraphicsDraw, AbsurdPositionsAndSizesDrawNothingAndDoNotFail) {
  SceneEngine engine{BackBufferSpec{}};
  CGraphics g;
  Fill(g, 16, 16, kRed);
  const auto before = DGBytes();
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  struct Case {
    int32_t x, y, w, h, sx, sy;
  } cases[] = {{kMin, kMin, 16, 16, 0, 0}, {kMax, kMax, 16, 16, 0, 0}, {0, 0, -16, -16, 0, 0},
               {10, 10, 16, 16, kMax, kMin}, {kMin, 0, kMax, 1, 0, 0}};
  for (const Case& c : cases) {
    for (bool center : {false, true}) {
      g.DrawDDraw(c.x, c.y, c.w, c.h, c.sx, c.sy, center, false);
      g.DrawDDrawStretch(c.x, c.y, c.w, c.h, c.sx, c.sy, c.w, c.h, center, true);
      g.DrawGDI(c.x, c.y, c.w, c.h, c.sx, c.sy, center);
      CRect r;
      r.Create(c.sx, c.sy, c.w, c.h);
      g.DrawGDIRgn(r, c.x, c.y, center);
      g.DrawDDrawRgn(r, c.x, c.y, center, false);
      EXPECT_EQ(DGBytes(), before) << c.x << " " << c.y << " " << c.w << " " << c.h << " " << center;
    }
  }
  // Sizes far beyond the image copy only the image.
  g.DrawGDI(10, 10, kMax, kMax, 0, 0, false);
  // The image is 16 pixels wide, so drawing from 10 ends at 25 despite the enormous size
  // requested.
  EXPECT_EQ(DG(25, 25), 0xFF0000u);
  EXPECT_EQ(DG(26, 25), 0u);
}

// The left half of the image is blue and the right half red. The keyed blit leaves out blue, so
// the background 0x112233 shows at x = 1 while red arrives at x = 5. The second, unkeyed blit at x
// = 20 copies the blue as well.
TEST(CGraphicsDraw, KeyedBlitSkipsTheKeyColour) {
  SceneEngine engine{BackBufferSpec{}};
  Shared().DG->BltColorFill(nullptr, 0x00112233u);
  CGraphics g;
  Fill(g, 8, 8, kBlue);
  BBIFunction().fxOut(g.bbi(), 4, 0, 4, 8, kRed);
  // fxOut wrote to the image without the object knowing, so Refresh tells it that its mirror no
  // longer matches.
  g.Refresh();
  g.DrawDDraw(0, 0, 0, 0, 0, 0, false, true);
  EXPECT_EQ(DG(1, 1), 0x112233u);
  EXPECT_EQ(DG(5, 1), 0xFF0000u);
  g.DrawDDraw(20, 0, 0, 0, 0, 0, false, false);
  EXPECT_EQ(DG(21, 1), 0x0000FFu);
}

// Position and size are both halved: 10 becomes 5 and 64 becomes 32, so the square covers 5 to 36.
TEST(CGraphicsDraw, HalfSizeScalesDeviceContextDraws) {
  SceneEngine engine{BackBufferSpec{}};
  engine.Engine().DisplaySettings.HalfSize = true;
  CGraphics g;
  Fill(g, 64, 64, kRed);
  g.DrawGDI(10, 10, 0, 0, 0, 0, false);
  EXPECT_EQ(DG(5, 5), 0xFF0000u);
  EXPECT_EQ(DG(36, 36), 0xFF0000u);
  EXPECT_EQ(DG(4, 5), 0u);
  EXPECT_EQ(DG(37, 36), 0u);
  EXPECT_EQ(DG(36, 37), 0u);
}

// The region's own origin is added to the position, so source (2, 3) lands on (102, 103). With
// size 4 x 5 the last pixel is (105, 107).
TEST(CGraphicsDraw, DeviceContextDrawAtFullSize) {
  SceneEngine engine{BackBufferSpec{}};
  CGraphics g;
  Fill(g, 10, 10, kRed);
  CRect r;
  r.Create(2, 3, 4, 5);
  g.DrawGDIRgn(r, 100, 100, false);
  EXPECT_EQ(DG(102, 103), 0xFF0000u);
  EXPECT_EQ(DG(105, 107), 0xFF0000u);
  EXPECT_EQ(DG(101, 103), 0u);
  EXPECT_EQ(DG(106, 107), 0u);
  EXPECT_EQ(DG(105, 108), 0u);
}

// An empty region issues no draw call. The region from 8 to 24 on a 64 pixel texture gives
// coordinates 8 / 64 = 0.125 and 24 / 64 = 0.375. Screen positions are shifted by half a pixel, 8
// to 7.5 and 24 to 23.5. Vertex 0 is the top left corner and vertex 3 the bottom right.
TEST(CGraphicsDraw, Direct3DRegionQuad) {
  SceneEngine engine{BackBufferSpec{}};
  CGraphics g;
  Fill(g, 64, 64, kRed);
  ASSERT_TRUE(engine.IMDevice().SceneBegin());
  CRect empty;
  g.DrawD3DDrawRgn(empty, 0, 0, 0, 0, false, false);
  EXPECT_EQ(engine.Dev().CountCalls("DrawPrimitive"), 0u);
  CRect r;
  r.Create(8, 8, 16, 16);
  g.DrawD3DDrawRgn(r, 0, 0, 0, 0, false, false);
  ASSERT_EQ(engine.Dev().CountCalls("DrawPrimitive"), 1u);
  // The expected texture coordinates below divide by 64, so they hold only for a texture of
  // exactly that width.
  ASSERT_EQ(g.tw(), 64.0f);
  const D3DCallRecord& call = engine.Dev().log.back();
  ASSERT_EQ(call.name, "DrawPrimitive");
  const D3DTLVERTEX tl = call.Vertex<D3DTLVERTEX>(0), br = call.Vertex<D3DTLVERTEX>(3);
  EXPECT_FLOAT_EQ(tl.tu, 0.125f);
  EXPECT_FLOAT_EQ(tl.tv, 0.125f);
  EXPECT_FLOAT_EQ(br.tu, 0.375f);
  EXPECT_FLOAT_EQ(br.tv, 0.375f);
  EXPECT_FLOAT_EQ(tl.sx, 7.5f);
  EXPECT_FLOAT_EQ(tl.sy, 7.5f);
  EXPECT_FLOAT_EQ(br.sx, 23.5f);
  EXPECT_FLOAT_EQ(br.sy, 23.5f);
  EXPECT_EQ(engine.Dev().TextureSurface(0), g.Surface().get());
  engine.IMDevice().SceneEnd();
}

// Unlike the region quad, the polygon keeps its positions as given, 10 staying 10. Coordinates
// from 0 to 1 refer to the image and are scaled to the used part of the 128 x 64 texture, so 1
// becomes 0.78125 across and 0.9375 down. Corner colour 1 goes to vertex 1.
TEST(CGraphicsDraw, Direct3DPolygonIsNotShifted) {
  SceneEngine engine{Video()};
  CGraphics g;
  Fill(g, 100, 60, kRed);
  g.ColorIndex(1, 0x11223344);
  ASSERT_TRUE(engine.IMDevice().SceneBegin());
  g.DrawD3DPolygon(10, 20, 110, 20, 10, 80, 0, 0, 1, 0, 0, 1);
  const D3DCallRecord& call = engine.Dev().log.back();
  ASSERT_EQ(call.name, "DrawPrimitive");
  const D3DTLVERTEX v0 = call.Vertex<D3DTLVERTEX>(0), v1 = call.Vertex<D3DTLVERTEX>(1),
                    v2 = call.Vertex<D3DTLVERTEX>(2);
  EXPECT_FLOAT_EQ(v0.sx, 10.0f);
  EXPECT_FLOAT_EQ(v0.sy, 20.0f);
  EXPECT_FLOAT_EQ(v1.sx, 110.0f);
  EXPECT_FLOAT_EQ(v1.tu, 0.78125f);
  EXPECT_FLOAT_EQ(v1.tv, 0.0f);
  EXPECT_FLOAT_EQ(v2.tv, 0.9375f);
  EXPECT_EQ(v1.color, static_cast<uint32_t>(0x11223344));
  engine.IMDevice().SceneEnd();
}

TEST(CGraphicsDraw, Direct3DQuadDrawsTheImagePixels) {
  BackBufferSpec setup;
  // This test reads pixels back, so the device has to really draw; the two tests before it read
  // only the recorded calls.
  setup.render = true;
  SceneEngine engine{setup};
  CGraphics g;
  Fill(g, 16, 16, kRed);
  BBIFunction().fxOut(g.bbi(), 8, 0, 8, 16, kBlue);
  g.Refresh();
  engine.IMDevice().SceneClear(true, true, 0);
  ASSERT_TRUE(engine.IMDevice().SceneBegin());
  // The 16 pixel image is stretched to 32, covering x from 100 to 131 with the colour change at
  // 116. The probes at 98, 105, 125 and 133 keep clear of those borders.
  g.DrawD3DDraw(100, 50, 32, 32, 0, 0, false, false);
  engine.IMDevice().SceneEnd();
  EXPECT_EQ(DG(105, 60), 0xFF0000u);
  EXPECT_EQ(DG(125, 60), 0x0000FFu);
  EXPECT_EQ(DG(98, 60), 0u);
  EXPECT_EQ(DG(133, 60), 0u);
}

}  // namespace
}  // namespace tw
