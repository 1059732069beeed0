// The effect tools' shared protocol (press, Shift rule, preview, release
// test, one undo step per effect) and the ring effects: ring counts by
// step, the random draws of the corona and the particles, the solid disc
// of the sphere and the extent of the cylinder's stack.
#include <gtest/gtest.h>

#include <cmath>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "image/CtwBBI.h"
#include "platform/random_source.h"
#include "support/fake_main_window.h"
#include "tools/mdTool.h"
#include "tools/mdTool_Exp1.h"
#include "effect_events.h"

namespace tw {
namespace {

namespace ex = mdTool_Exp1;

// All 32 bits set, so this equals -1 as the signed value dwGetPixel returns. It is the background
// the tests compare against.
constexpr int32_t kWhite = static_cast<int32_t>(0xFFFFFFFFu);

// Hands out 0.25 and 0.75 in turn and counts the draws.
struct ScriptedRandom : RandomSource {
  int draws = 0;
  // Installs itself as the general random source for as long as it lives, so it must be declared
  // before the stroke whose draws are to be counted.
  ScriptedRandom() { SetGeneralRandom(this); }
  ~ScriptedRandom() override { SetGeneralRandom(nullptr); }
  // The count before the increment picks the value: draw 0 gives 0.25, draw 1 gives 0.75, draw 2
  // gives 0.25 again.
  float Next() override { return (draws++ % 2) == 0 ? 0.25f : 0.75f; }
  // Ignored, so seeding cannot disturb the fixed sequence or the count.
  void Seed(uint32_t) override {}
};

class RingEffects : public ::testing::Test {
 protected:
  // Some tests call this again in mid-body to get a fresh white image. It also resets AppConfig,
  // so settings such as FillMode must be assigned after the call.
  void SetUp() override {
    AppConfig = AppConfigRecord{};
    AppConfig.Color = 0x000000;
    mdTool::InitToolTable();
    doc.b.CreateBBI(64, 64, 0);
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) doc.b.dwSetPixel(x, y, kWhite);
    doc.ct.SetClientSize(64, 64);
    doc.Active();
    doc.History.ClearUndo(u"新規作成");
    Editing().OverlayState = kOverlayNone;
  }
  void TearDown() override {
    AppConfig = AppConfigRecord{};
    Editing().OverlayState = kOverlayNone;
  }
  void Event(int32_t tool, int32_t mL, int32_t x, int32_t y, int32_t mS = 0) {
    test::EffectEvent(doc, tool, mL, x, y, mS);
  }
  void Stroke(int32_t tool, int32_t x, int32_t y, int32_t dx, int32_t dy) {
    test::EffectStroke(doc, tool, x, y, dx, dy);
  }
  // Each comparison adds 0 or 1. The whole pixel is compared, so a change of alpha alone counts
  // too.
  int32_t Painted() const {
    int32_t n = 0;
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) n += doc.b.dwGetPixel(x, y) != kWhite;
    return n;
  }
  // First and last row holding a changed pixel.
  std::pair<int32_t, int32_t> Rows() const {
    // Both stay -1 when nothing was painted.
    int32_t lo = -1, hi = -1;
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x)
        if (doc.b.dwGetPixel(x, y) != kWhite) {
          if (lo < 0) lo = y;
          hi = y;
        }
    return {lo, hi};
  }

  test::FakeMainWindow app;
  BWork doc;
};

TEST_F(RingEffects, ToolsAreRegistered) {
  for (int32_t t : {31, 32, 40, 50, 51}) EXPECT_NE(mdTool::ProcedureOf(t), nullptr) << t;
}

// A drag of one pixel to the left is rejected on release, while one pixel to the right paints. The
// count taken beforehand is also the index of the first new undo item, which is why the caption is
// read at steps.
TEST_F(RingEffects, SaturnReleaseTestAndUndoStep) {
  int32_t steps = doc.History.ItemCount();
  Stroke(31, 32, 32, -1, 0);
  EXPECT_EQ(Painted(), 0);
  EXPECT_EQ(doc.History.ItemCount(), steps);
  EXPECT_EQ(Editing().OverlayState, kOverlayPreview);  // the outline stays
  Stroke(31, 32, 32, 1, 0);
  EXPECT_GT(Painted(), 0);
  EXPECT_EQ(doc.History.ItemCount(), steps + 1);
  EXPECT_EQ(doc.History.ItemCaption(steps), u"土星");
  EXPECT_EQ(Editing().OverlayState, kOverlayNone);
  Stroke(31, 32, 32, 1, 0);
  EXPECT_EQ(doc.History.ItemCount(), steps + 2);
}

TEST_F(RingEffects, SaturnSizeOneIsOneRingAtTheDragRadius) {
  AppConfig.FillMode = 0;
  AppConfig.ToolSize = 1;
  Stroke(31, 32, 32, 20, 0);
  // The ring passes through (52, 32) and (12, 32); the centre stays clear.
  EXPECT_NE(doc.b.dwGetPixel(52, 32), kWhite);
  EXPECT_NE(doc.b.dwGetPixel(12, 32), kWhite);
  EXPECT_EQ(doc.b.dwGetPixel(32, 32), kWhite);
  EXPECT_EQ(doc.b.dwGetPixel(42, 32), kWhite);
  // A clean image is needed here, because the first ring would otherwise still be there.
  SetUp();
  AppConfig.FillMode = 0;
  AppConfig.ToolSize = 20;  // rings from the centre
  Stroke(31, 32, 32, 20, 0);
  EXPECT_NE(doc.b.dwGetPixel(32, 32), kWhite);
  EXPECT_NE(doc.b.dwGetPixel(42, 32), kWhite);
}

// From (10, 10), the drag to (30, 18) is 20 across and 8 down, so Shift pulls y back to 10. The
// drag to (14, 40) is 4 across and 30 down and keeps its y. Adding Ctrl turns the rule off.
TEST_F(RingEffects, ShiftKeepsMostlyLevelDragsLevel) {
  Event(31, 1, 10, 10);
  Event(31, 2, 30, 18, kModShift);
  EXPECT_EQ(ex::EffectState().Saturn.CurrentY, 10);
  EXPECT_EQ(ex::EffectState().Saturn.CurrentX, 30);
  Event(31, 2, 14, 40, kModShift);
  EXPECT_EQ(ex::EffectState().Saturn.CurrentY, 40);
  Event(31, 2, 30, 18, kModShift | kModCtrl);
  EXPECT_EQ(ex::EffectState().Saturn.CurrentY, 18);
}

TEST_F(RingEffects, RingStepByDragHeightAndScale) {
  // Rings of the corona: one draw each, radius 0..10.
  const struct { int32_t fill, dy, draws; } corona[] = {
      {1, 50, 11}, {1, 51, 21}, {2, 50, 21}, {2, 51, 41}, {0, -51, 21}};
  // The count is the number of intervals plus one: 10 intervals give 11 rings. A drag height over
  // 50 doubles the intervals, and so does fill mode 2, so both together give 40 intervals and 41
  // rings. The -51 case shows that the height counts by its magnitude.
  for (const auto& c : corona) {
    SetUp();
    AppConfig.FillMode = c.fill;
    // Declared inside the loop, so every case starts counting from zero.
    ScriptedRandom rnd;
    Stroke(50, 32, 32, 10, c.dy);
    EXPECT_EQ(rnd.draws, c.draws) << c.fill << " " << c.dy;
  }
  // Particles: per ring one draw plus one per point of 257; never halved.
  const struct { int32_t fill, dy, rings; } particles[] = {{1, 50, 11}, {2, 50, 11}, {2, 51, 21}};
  for (const auto& c : particles) {
    SetUp();
    AppConfig.FillMode = c.fill;
    ScriptedRandom rnd;
    Stroke(51, 32, 32, 10, c.dy);
    // 258 is 1 + 257, so 11 rings take 2838 draws and 21 rings take 5418.
    EXPECT_EQ(rnd.draws, c.rings * 258) << c.fill << " " << c.dy;
    EXPECT_GT(Painted(), 0);
  }
}

TEST_F(RingEffects, SphereAndCoronaNeedAWidth) {
  for (int32_t tool : {32, 50}) {
    SetUp();
    ScriptedRandom rnd;
    Stroke(tool, 32, 32, 0, 20);
    EXPECT_EQ(Painted(), 0) << tool;
    // No draws at all means the effect gives up before it asks for random numbers.
    EXPECT_EQ(rnd.draws, 0) << tool;
  }
}

TEST_F(RingEffects, SphereAtFillZeroIsASolidDisc) {
  AppConfig.FillMode = 0;
  Stroke(32, 32, 32, 12, 0);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      // The drag sets a radius of 12. Pixels between distance 11 and 15 are not checked, which
      // leaves room for the thickness and rounding of the rim.
      double d = std::hypot(x - 32, y - 32);
      if (d <= 11) {
        EXPECT_EQ(doc.b.dwGetPixel(x, y), static_cast<int32_t>(0xFF000000u)) << x << "," << y;
      }
      if (d >= 15) {
        EXPECT_EQ(doc.b.dwGetPixel(x, y), kWhite) << x << "," << y;
      }
    }
}

// The stack spans the press row and the release row in either direction, and the ring adds 4 rows
// at both ends. With dy = -20 it covers rows 8 to 36, with dy = 20 rows 28 to 56.
TEST_F(RingEffects, CylinderStackRunsFromItsLowerEnd) {
  const struct { int32_t dy, top, bottom; } cases[] = {
      {0, 32 - 4, 32 + 4}, {-20, 12 - 4, 32 + 4}, {20, 32 - 4, 52 + 4}};
  for (const auto& c : cases) {
    SetUp();
    AppConfig.FillMode = 0;
    Stroke(40, 32, 32, 10, c.dy);
    auto [lo, hi] = Rows();
    EXPECT_EQ(lo, c.top) << c.dy;
    EXPECT_EQ(hi, c.bottom) << c.dy;
  }
  SetUp();
  // Without a width there is nothing to draw, even though the drag is 20 high.
  Stroke(40, 32, 32, 0, 20);
  EXPECT_EQ(Painted(), 0);
}

TEST_F(RingEffects, PreviewDrawsTheRingOutlineInXor) {
  Event(32, 1, 32, 32);
  Event(32, 2, 42, 32);  // repaints: the image, then the outline
  const platform::PictureBox* c = doc.Client();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->DrawMode, platform::kDrawXorPen);
  int32_t flipped = 0;
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x)
      if ((c->Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        ++flipped;
        // The drag radius is 10, so flipped pixels must lie close to that circle.
        double d = std::hypot(x - 32, y - 32);
        EXPECT_GE(d, 9.0) << x << "," << y;
        EXPECT_LE(d, 10.5) << x << "," << y;
      }
  EXPECT_GT(flipped, 0);
  EXPECT_EQ(Painted(), 0);  // the image itself is untouched
  // The same outline drawn again in XOR clears it.
  int32_t tool = 32;
  ex::ApplySphere(doc, tool, kOverlayPreview);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) EXPECT_EQ(c->Pixel(x, y) & 0xFFFFFF, 0xFFFFFFu);
  // No outline once the overlay is off.
  Editing().OverlayState = kOverlayNone;
  // If the overlay state were ignored, this third XOR pass would bring the outline back.
  ex::ApplySphere(doc, tool, kOverlayPreview);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) EXPECT_EQ(c->Pixel(x, y) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace tw
