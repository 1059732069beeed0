// The light effects: the ray's count, spread and unclamped size, its Shift
// axes, aim and one-line preview; the flash's rings of four strokes and
// its fading; the beam's arm width, its release test, its hard edges at
// fill mode 0 and arms opaque next to the centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "image/CtwBBI.h"
#include "platform/picture_box.h"
#include "platform/random_source.h"
#include "support/fake_main_window.h"
#include "tools/mdTool.h"
#include "tools/mdTool_Exp1.h"
#include "effect_events.h"

namespace tw {
namespace {

namespace ex = mdTool_Exp1;

constexpr int32_t kWhite = static_cast<int32_t>(0xFFFFFFFFu);
constexpr int32_t kBlack = static_cast<int32_t>(0xFF000000u);
constexpr int32_t kRay = 33, kFlash = 41, kBeam = 42;

// Hands out the script's values in turn, from the start again at its end,
// and counts the draws.
struct ScriptedRandom : RandomSource {
  std::vector<float> script;
  int draws = 0;
  explicit ScriptedRandom(std::vector<float> values) : script(std::move(values)) {
    SetGeneralRandom(this);
  }
  ~ScriptedRandom() override { SetGeneralRandom(nullptr); }
  float Next() override { return script[static_cast<size_t>(draws++) % script.size()]; }
  void Seed(uint32_t) override {}
};

struct Box {
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  bool empty() const { return left > right; }
  void Add(int32_t x, int32_t y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

class LightEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig = AppConfigRecord{};
    AppConfig.Color = 0x000000;
    AppConfig.ToolSize = 1;
    Editing() = EditingState{};
    mdTool::InitToolTable();
    Open(64, 64, 64, 64);
  }
  void TearDown() override {
    AppConfig = AppConfigRecord{};
    Editing() = EditingState{};
  }
  void Open(int32_t w, int32_t h, int32_t cw, int32_t ch) {
    doc.b.CreateBBI(w, h, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) doc.b.dwSetPixel(x, y, kWhite);
    doc.ct.SetClientSize(cw, ch);
    doc.Active();
    doc.History.ClearUndo(u"新規作成");
  }
  void Event(int32_t tool, int32_t mL, int32_t x, int32_t y, int32_t mS = 0) {
    test::EffectEvent(doc, tool, mL, x, y, mS);
  }
  void Stroke(int32_t tool, int32_t x, int32_t y, int32_t dx, int32_t dy) {
    test::EffectStroke(doc, tool, x, y, dx, dy);
  }
  // The document is white but for one plus-pen line in black.
  void ExpectOneLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    CtwBBI ref;
    ref.CreateBBI(doc.b.Width(), doc.b.Height(), 0);
    ex::DrawLine5(ref, x1, y1, x2, y2, kBlack);
    int32_t inked = 0;
    for (int32_t y = 0; y < doc.b.Height(); ++y)
      for (int32_t x = 0; x < doc.b.Width(); ++x) {
        const bool want = ref.dwGetPixel(x, y) == kBlack;
        inked += want;
        ASSERT_EQ(doc.b.dwGetPixel(x, y), want ? kBlack : kWhite)
            << x << "," << y << " line " << x1 << "," << y1 << " - " << x2 << "," << y2;
      }
    EXPECT_GT(inked, 0);
  }
  Box Painted() const {
    Box b;
    for (int32_t y = 0; y < doc.b.Height(); ++y)
      for (int32_t x = 0; x < doc.b.Width(); ++x)
        if (doc.b.dwGetPixel(x, y) != kWhite) b.Add(x, y);
    return b;
  }
  std::u16string LastStepCaption() const {
    return doc.History.ItemCaption(doc.History.ItemCount() - 1);
  }
  int32_t Grey(int32_t x, int32_t y) const { return doc.b.dwGetPixel(x, y) & 0xFF; }
  // Client pixels the tool's preview flips: the preview is drawn once more
  // in XOR, which takes it off again, and the two pictures are compared.
  std::vector<std::pair<int32_t, int32_t>> PreviewPixels(int32_t tool) {
    const platform::PictureBox* c = doc.Client();
    const auto w = static_cast<int32_t>(c->ScaleWidth());
    const auto h = static_cast<int32_t>(c->ScaleHeight());
    std::vector<uint32_t> shown;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) shown.push_back(c->Pixel(x, y));
    int32_t t = tool;
    mdTool::ProcedureOf(tool)(doc, t, kOverlayPreview);
    std::vector<std::pair<int32_t, int32_t>> flipped;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (c->Pixel(x, y) != shown[static_cast<size_t>(y * w + x)]) flipped.push_back({x, y});
    return flipped;
  }

  test::FakeMainWindow app;
  BWork doc;
};

TEST_F(LightEffects, ToolsAreRegistered) {
  const struct { int32_t tool; const char16_t* name; } cases[] = {
      {kRay, u"光線"}, {kFlash, u"閃光"}, {kBeam, u"ビーム"}};
  for (const auto& c : cases) {
    EXPECT_NE(mdTool::ProcedureOf(c.tool), nullptr) << c.tool;
    EXPECT_EQ(mdTool::ToolName(c.tool), c.name);
  }
}

// ---- 光線 ----

TEST_F(LightEffects, RayCountAndSpreadFollowTheUnclampedSize) {
  // Each ray draws cos(0) = 1, u, sin(64) ~ 1, u: all rays end at the
  // current point moved by (L u, -L u), L = 50 size + 5.
  const struct { int32_t size, rays; float u; int32_t reach; } cases[] = {
      {1, 21, 0.2f, 11},     // L 55
      {20, 211, 0.02f, 20},  // L 1005
      {0, 11, 0.6f, 3},      // L 5: not clamped up to 1
      {30, 311, 0.01f, 15},  // L 1505: not clamped down to 20
      {-1, 1, 0.2f, -9},     // L -45: one ray, pointing the other way
  };
  for (const auto& c : cases) {
    SetUp();
    AppConfig.ToolSize = c.size;
    ScriptedRandom rnd({0.0f, c.u, 64.0f / 255.0f, c.u});
    const int32_t steps = doc.History.ItemCount();
    Event(kRay, 1, 20, 40);  // a click: the sheaf still goes out
    Event(kRay, -1, 20, 40);
    EXPECT_EQ(rnd.draws, 4 * c.rays) << c.size;
    EXPECT_EQ(doc.History.ItemCount(), steps + 1) << c.size;
    EXPECT_EQ(doc.History.ItemCaption(steps), u"光線");
    // One plus-pen line from (20, 40) to (20 + reach, 40 - reach).
    ExpectOneLine(20, 40, 20 + c.reach, 40 - c.reach);
  }
  // A size of -2 gives no ray at all, yet the release is a step.
  SetUp();
  AppConfig.ToolSize = -2;
  ScriptedRandom rnd({0.5f});
  const int32_t steps = doc.History.ItemCount();
  Event(kRay, 1, 20, 40);
  Event(kRay, -1, 20, 40);
  EXPECT_EQ(rnd.draws, 0);
  EXPECT_TRUE(Painted().empty());
  EXPECT_EQ(doc.History.ItemCount(), steps + 1);
}

TEST_F(LightEffects, RayAimsAtTheReleasePoint) {
  ScriptedRandom rnd({0.0f});  // every ray ends on the current point
  Event(kRay, 1, 10, 10);
  Event(kRay, 2, 20, 20);
  Event(kRay, -1, 40, 30);
  EXPECT_EQ(ex::EffectState().Ray.CurrentX, 40);
  EXPECT_EQ(ex::EffectState().Ray.CurrentY, 30);
  ExpectOneLine(10, 10, 40, 30);
}

TEST_F(LightEffects, RayShiftKeepsTheLongerAxis) {
  const struct { int32_t x, y, wantX, wantY; } cases[] = {
      {10, 30, 0, 30}, {30, 10, 30, 0}, {20, 20, 20, 0}, {-10, 30, 0, 30}};
  for (const auto& c : cases) {
    SetUp();
    Event(kRay, 1, 0, 0);
    Event(kRay, 2, c.x, c.y, kModShift);
    const ex::EffectPoints& p = ex::EffectState().Ray;
    EXPECT_EQ(p.CurrentX, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(p.CurrentY, c.wantY) << c.x << "," << c.y;
    // The drag's box spans both ends, inclusive.
    const CRect& r = Editing().SelectionRect;
    EXPECT_EQ(r.Left, std::min(0, c.wantX));
    EXPECT_EQ(r.Top, 0);
    EXPECT_EQ(r.Width, std::abs(c.wantX) + 1);
    EXPECT_EQ(r.Height, c.wantY + 1);
  }
  // Shift with another key held does not constrain.
  Event(kRay, 2, 10, 30, kModShift | kModCtrl);
  EXPECT_EQ(ex::EffectState().Ray.CurrentX, 10);
}

TEST_F(LightEffects, RayOverlayFallsBackOnEveryEventAndTheBoxStays) {
  ScriptedRandom rnd({0.5f});
  Event(kRay, 1, 5, 6);
  EXPECT_EQ(Editing().OverlayState, kOverlayPreview);
  Event(kRay, 2, 15, 9);
  EXPECT_EQ(Editing().OverlayState, kOverlayPreview);
  Event(kRay, -1, 15, 9);
  EXPECT_EQ(Editing().OverlayState, kOverlayNone);
  const CRect& r = Editing().SelectionRect;
  EXPECT_EQ(r.Left, 5);
  EXPECT_EQ(r.Top, 6);
  EXPECT_EQ(r.Width, 11);
  EXPECT_EQ(r.Height, 4);
  // An event of mouse phase 0 also clears the overlay and draws nothing.
  Editing().OverlayState = kOverlayPreview;
  const int32_t steps = doc.History.ItemCount();
  Event(kRay, 0, 30, 30);
  EXPECT_EQ(Editing().OverlayState, kOverlayNone);
  EXPECT_EQ(doc.History.ItemCount(), steps);
  EXPECT_TRUE(PreviewPixels(kRay).empty());
}

TEST_F(LightEffects, RayPreviewSitsInTheMiddleOfZoomedPixels) {
  // half = nearest(zoom / 200): 0.5 and 2.5 go to the even neighbour.
  const struct { int32_t zoom, half; } cases[] = {{100, 0}, {300, 2}, {500, 2}};
  for (const auto& c : cases) {
    SetUp();
    Open(32, 32, 200, 200);
    doc.SetZoom(c.zoom);
    Event(kRay, 1, 4, 10);
    Event(kRay, 2, 20, 10);
    const int32_t k = c.zoom / 100;
    const int32_t x1 = doc.tx() + 4 * k + c.half, x2 = doc.tx() + 20 * k + c.half;
    const int32_t y = doc.ty() + 10 * k + c.half;
    const auto flipped = PreviewPixels(kRay);
    ASSERT_FALSE(flipped.empty()) << c.zoom;
    Box b;
    for (auto [px, py] : flipped) b.Add(px, py);
    EXPECT_EQ(b.top, y) << c.zoom;
    EXPECT_EQ(b.bottom, y) << c.zoom;
    EXPECT_EQ(b.left, x1) << c.zoom;
    EXPECT_GE(b.right, x2 - 1) << c.zoom;
    EXPECT_LE(b.right, x2) << c.zoom;
  }
}

TEST_F(LightEffects, RayGradationFadesTowardItsEnd) {
  for (int32_t fill : {1, 2}) {
    SetUp();
    AppConfig.FillMode = fill;
    AppConfig.ToolSize = 1;
    ScriptedRandom rnd({0.0f, 0.5f, 0.0f, 0.0f});  // ends at (cx + 27.5, cy)
    Event(kRay, 1, 10, 30);
    Event(kRay, -1, 10, 30);
    EXPECT_EQ(rnd.draws, 84);
    // Supersampled, the one-pixel line covers half of each block.
    EXPECT_LT(Grey(11, 30), fill == 1 ? 40 : 150) << fill;
    EXPECT_LT(Grey(11, 30), Grey(24, 30)) << fill;
    EXPECT_LT(Grey(24, 30), Grey(35, 30)) << fill;
    EXPECT_GT(Grey(35, 30), 200) << fill;
  }
}

// ---- 閃光 ----

TEST_F(LightEffects, FlashNeedsAWidth) {
  ScriptedRandom rnd({0.3f});
  const int32_t steps = doc.History.ItemCount();
  Stroke(kFlash, 32, 32, 0, 20);
  EXPECT_EQ(rnd.draws, 0);
  EXPECT_TRUE(Painted().empty());
  EXPECT_EQ(doc.History.ItemCount(), steps);
  EXPECT_EQ(Editing().OverlayState, kOverlayPreview);  // the outline stays
}

TEST_F(LightEffects, FlashDrawsFourStrokesPerRing) {
  // Two draws a stroke; rings from nearest(|dx|) down to 0 by the step.
  const struct { int32_t fill, dx, dy, rings; } cases[] = {
      {0, 10, 0, 11}, {0, 10, 50, 11}, {0, 10, 51, 21},  {1, -10, -51, 21},
      {2, 10, 0, 21}, {2, 10, 51, 41}, {0, 1, 0, 2},     {0, -3, 7, 4}};
  for (const auto& c : cases) {
    SetUp();
    AppConfig.FillMode = c.fill;
    ScriptedRandom rnd({0.1f, 0.7f});
    const int32_t steps = doc.History.ItemCount();
    Stroke(kFlash, 32, 32, c.dx, c.dy);
    EXPECT_EQ(rnd.draws, c.rings * 4 * 2) << c.fill << " " << c.dx << " " << c.dy;
    EXPECT_EQ(doc.History.ItemCount(), steps + 1);
    EXPECT_EQ(doc.History.ItemCaption(steps), u"閃光");
    EXPECT_FALSE(Painted().empty());
  }
}

TEST_F(LightEffects, FlashStrokesFollowTheDrawnAngleAndLength) {
  // theta = u0 x 6.289, f = 1 + u1 / 2; drag (10, 5) from (32, 32): the
  // longest stroke reaches (32 + 10 f cos, 32 + (10 sin + 5 cos) f).
  const struct { float u0, u1; int32_t endX, endY; } cases[] = {
      {0.0f, 0.0f, 42, 37},
      {0.0f, 0.999f, 47, 39},
      {0.5f, 0.0f, 22, 27},
      {0.25f, 0.0f, 32, 42},
  };
  for (const auto& c : cases) {
    SetUp();
    ScriptedRandom rnd({c.u0, c.u1});
    Stroke(kFlash, 32, 32, 10, 5);
    const Box b = Painted();
    EXPECT_EQ(b.left, std::min(32, c.endX) - 1) << c.u0 << " " << c.u1;
    EXPECT_EQ(b.right, std::max(32, c.endX) + 1) << c.u0 << " " << c.u1;
    EXPECT_EQ(b.top, std::min(32, c.endY) - 1) << c.u0 << " " << c.u1;
    EXPECT_EQ(b.bottom, std::max(32, c.endY) + 1) << c.u0 << " " << c.u1;
    EXPECT_EQ(doc.b.dwGetPixel(c.endX, c.endY), kBlack);
  }
}

TEST_F(LightEffects, FlashLongStrokesAreTheFaintest) {
  AppConfig.FillMode = 1;
  ScriptedRandom rnd({0.0f, 0.0f});  // all strokes along the drag
  Stroke(kFlash, 20, 30, 20, 0);
  // The outer ring is transparent, the inner strokes overwrite the outer
  // ones, the centre ends opaque.
  EXPECT_EQ(Grey(41, 30), 255);
  EXPECT_EQ(Grey(20, 30), 0);
  EXPECT_LT(Grey(25, 30), Grey(30, 30));
  EXPECT_LT(Grey(30, 30), Grey(36, 30));
  // (30, 30) is last drawn by the ring of radius 9: alpha 140.
  EXPECT_NEAR(Grey(30, 30), 255 - 140, 8);
}

TEST_F(LightEffects, FlashPreviewIsTheSphereOutline) {
  Event(kFlash, 1, 32, 32);
  Event(kFlash, 2, 57, 32);
  const auto flipped = PreviewPixels(kFlash);
  ASSERT_GT(flipped.size(), 40u);
  for (auto [x, y] : flipped) {
    const double d = std::hypot(x - 32, y - 32);
    EXPECT_GE(d, 23.5) << x << "," << y;
    EXPECT_LE(d, 26.0) << x << "," << y;
  }
  EXPECT_TRUE(Painted().empty());
}

// ---- ビーム ----

TEST_F(LightEffects, BeamArmWidthGrowsPastAHundredPixelsOfDrag) {
  // A release draws when the arm length |dx| reaches the half-width W.
  const struct { int32_t toolSize, dy, W; } cases[] = {
      {5, 0, 5},     {5, 103, 5},    {5, -103, 5}, {5, 104, 6}, {5, 140, 15},
      {5, -140, 15}, {0, 0, 1},      {30, 0, 20},  {1, 101, 1}, {20, 500, 120}};
  for (const auto& c : cases) {
    for (int32_t L : {c.W - 1, c.W}) {
      SetUp();
      AppConfig.ToolSize = c.toolSize;
      const int32_t steps = doc.History.ItemCount();
      Stroke(kBeam, 32, 32, L, c.dy);
      EXPECT_EQ(doc.History.ItemCount(), steps + (L >= c.W ? 1 : 0))
          << c.toolSize << " " << c.dy << " L " << L;
      if (L >= c.W) {
        EXPECT_EQ(LastStepCaption(), u"ビーム");
      } else {
        EXPECT_TRUE(Painted().empty()) << c.toolSize << " " << c.dy;
      }
    }
  }
}

TEST_F(LightEffects, BeamAtFillZeroIsHardEdged) {
  AppConfig.FillMode = 0;
  AppConfig.ToolSize = 5;
  Stroke(kBeam, 32, 32, 20, 0);  // W 5, L 20
  int32_t black = 0;
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const int32_t p = doc.b.dwGetPixel(x, y);
      ASSERT_TRUE(p == kWhite || p == kBlack) << x << "," << y << " " << std::hex << p;
      black += p == kBlack;
    }
  EXPECT_GT(black, 100);
  // Solid centre and arms, clear tips and corners of the centre square.
  const struct { int32_t x, y; bool inked; } probes[] = {
      {32, 32, true},  {40, 32, true},  {24, 32, true},  {32, 40, true},  {32, 24, true},
      {34, 34, true},  {30, 30, true},  {51, 32, false}, {13, 32, false}, {32, 51, false},
      {32, 13, false}, {37, 37, false}, {27, 27, false}, {40, 36, false}, {28, 40, false}};
  for (const auto& p : probes)
    EXPECT_EQ(doc.b.dwGetPixel(p.x, p.y), p.inked ? kBlack : kWhite) << p.x << "," << p.y;
  const Box b = Painted();
  EXPECT_GE(b.left, 12);
  EXPECT_LE(b.right, 52);
  EXPECT_GE(b.top, 12);
  EXPECT_LE(b.bottom, 52);
}

TEST_F(LightEffects, BeamArmsAreOpaqueNextToTheCentre) {
  for (int32_t fill : {1, 2}) {
    SetUp();
    AppConfig.FillMode = fill;
    AppConfig.ToolSize = 5;
    Stroke(kBeam, 32, 32, 20, 0);
    bool soft = false;
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) soft |= Grey(x, y) > 20 && Grey(x, y) < 235;
    EXPECT_TRUE(soft) << fill;
    EXPECT_LT(Grey(32, 32), 8) << fill;
    // Each arm along its axis, from next to the centre square to its tip.
    const struct { int32_t ux, uy; } arms[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& a : arms) {
      int32_t previous = -1;
      for (int32_t d = 6; d <= 19; ++d) {
        const int32_t g = Grey(32 + a.ux * d, 32 + a.uy * d);
        EXPECT_GE(g, previous) << fill << " arm " << a.ux << "," << a.uy << " at " << d;
        previous = g;
      }
      EXPECT_LT(Grey(32 + a.ux * 6, 32 + a.uy * 6), 48) << fill << " " << a.ux << "," << a.uy;
      EXPECT_GT(Grey(32 + a.ux * 19, 32 + a.uy * 19), 200) << fill << " " << a.ux << "," << a.uy;
      // Both halves of the arm, two pixels off its axis.
      for (int32_t side : {-2, 2}) {
        const auto at = [&](int32_t d) {
          return Grey(32 + a.ux * d + a.uy * side, 32 + a.uy * d + a.ux * side);
        };
        EXPECT_LT(at(7) + 60, at(18)) << fill << " arm " << a.ux << "," << a.uy << " side " << side;
      }
      // The arm fades toward its edge too.
      const int32_t ex = 32 + a.ux * 8 + a.uy * 4, ey = 32 + a.uy * 8 + a.ux * 4;
      EXPECT_GT(Grey(ex, ey), Grey(32 + a.ux * 8, 32 + a.uy * 8)) << fill;
    }
  }
}

TEST_F(LightEffects, BeamPreviewTracesTheArmsEdges) {
  AppConfig.ToolSize = 5;
  Event(kBeam, 1, 32, 32);
  Event(kBeam, 2, 52, 40);  // W 5, L 20
  const auto flipped = PreviewPixels(kBeam);
  ASSERT_FALSE(flipped.empty());
  int32_t onColumns[2] = {0, 0}, onRows[2] = {0, 0};
  for (auto [x, y] : flipped) {
    const bool column = (x == 27 || x == 37) && y >= 12 && y <= 52;
    const bool row = (y == 27 || y == 37) && x >= 12 && x <= 52;
    EXPECT_TRUE(column || row) << x << "," << y;
    if (column) ++onColumns[x == 37];
    if (row) ++onRows[y == 37];
  }
  // Each segment is 41 pixels long; crossings flip twice and drop out.
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_GE(onColumns[i], 36) << i;
    EXPECT_GE(onRows[i], 36) << i;
  }
  EXPECT_TRUE(Painted().empty());
  // A release shorter than the width leaves the outline on.
  Event(kBeam, 2, 35, 32);
  Event(kBeam, -1, 35, 32);
  EXPECT_EQ(Editing().OverlayState, kOverlayPreview);
  EXPECT_TRUE(Painted().empty());
}

}  // namespace
}  // namespace tw
