// The scatter tools driven through a document's mouse events with a
// scripted random source that counts its draws: the fork's spray offsets
// and movement copies, the pinch's colours, outside pointers and repaint
// box, the bling's three scaled blends against a plain reference and its
// accepted pointer range, the Moira scribble's walk, and one undo step per
// stroke that undo and redo bring back exactly.
#include "tools/mdToolScatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "documents/CHistory.h"
#include "platform/random_source.h"
#include "support/scaled_clip.h"
#include "support/test_seed.h"
#include "tool_doc.h"
#include "tool_grid.h"

namespace tw {
namespace {

constexpr int32_t kWhite = static_cast<int32_t>(0xFFFFFFFFu);
constexpr int32_t kInk = 0x204060;
constexpr float kAlmostOne = 0.99999994f;  // the largest float below 1

constexpr int32_t kFork = 30;
constexpr int32_t kPinch = 43;
constexpr int32_t kBling = 52;
constexpr int32_t kMoira = 53;

// Hands out the script's numbers in turn (cycling), or numbers of a
// seeded stream when the script is empty, and counts the draws.
struct ScriptedRandom : RandomSource {
  std::vector<float> script;
  std::mt19937 rng{1};
  int draws = 0;
  ScriptedRandom() { SetGeneralRandom(this); }
  ~ScriptedRandom() override { SetGeneralRandom(nullptr); }
  ScriptedRandom(const ScriptedRandom&) = delete;
  ScriptedRandom& operator=(const ScriptedRandom&) = delete;
  float Next() override {
    const size_t i = static_cast<size_t>(draws++);
    if (!script.empty()) return script[i % script.size()];
    return static_cast<float>(rng() >> 8) * (1.0f / 16777216.0f);
  }
  void Seed(uint32_t) override {}
};

class Scatter : public test::ToolDocTest {
 protected:
  void SetUp() override {
    ToolDocTest::SetUp();
    AppConfig.Color = kInk;
    AppConfig.ToolSize = 1;
  }
  // Opens the document and records the rectangle of every region step
  // the undo list stores (before the document trims it to the image).
  void OpenRecording(int32_t w, int32_t h, int32_t colour) {
    Open(w, h, colour);
    stored.clear();
    storedFull.clear();
    if (recording) return;
    recording = true;
    CHistory::Handler inner = doc.History.HistoryOperate;
    doc.History.HistoryOperate = [this, inner](int32_t slot, int32_t op, const CRect* dirt) {
      if (op == kHistoryStore) {
        stored.push_back(dirt != nullptr ? *dirt : CRect{});
        storedFull.push_back(dirt == nullptr);
      }
      inner(slot, op, dirt);
    };
  }
  // The image's pixels, row by row.
  std::vector<int32_t> Pixels() const {
    std::vector<int32_t> p;
    for (int32_t y = 0; y < doc.b.Height(); ++y)
      for (int32_t x = 0; x < doc.b.Width(); ++x) p.push_back(doc.b.dwGetPixel(x, y));
    return p;
  }
  void Fill(const std::function<int32_t(int32_t, int32_t)>& colour) {
    for (int32_t y = 0; y < doc.b.Height(); ++y)
      for (int32_t x = 0; x < doc.b.Width(); ++x) doc.b.dwSetPixel(x, y, colour(x, y));
    doc.History.ClearUndo(u"新規作成");
  }
  void Click(int32_t tool, int32_t x, int32_t y) {
    AppConfig.Tool = tool;
    Down(x, y);
    Up(x, y);
  }
  static void ExpectRect(const CRect& r, int32_t left, int32_t top, int32_t w, int32_t h) {
    EXPECT_EQ(r.Left, left);
    EXPECT_EQ(r.Top, top);
    EXPECT_EQ(r.Width, w);
    EXPECT_EQ(r.Height, h);
  }

  ScriptedRandom rnd;
  std::vector<CRect> stored;
  std::vector<bool> storedFull;
  bool recording = false;
};

TEST_F(Scatter, ToolsAreRegisteredAndActOnMouseEventsOnly) {
  const struct { int32_t tool; const char16_t* name; } tools[] = {
      {kFork, u"フォーク"}, {kPinch, u"ピンチ"}, {kBling, u"ブリング"}, {kMoira, u"モイラ"}};
  for (const auto& t : tools) {
    SCOPED_TRACE(t.tool);
    EXPECT_EQ(mdTool::ToolName(t.tool), t.name);
    ASSERT_NE(mdTool::ProcedureOf(t.tool), nullptr);
    Open(32, 32, kWhite);
    Fill([](int32_t x, int32_t y) { return (x * 7 + y * 13) % 5 == 0 ? kWhite : 0x102030; });
    const std::vector<int32_t> before = Pixels();
    AppConfig.Tool = t.tool;
    doc.mx = doc.my = 16;
    // A preview repaint (phase 4) and a mouse event with phase 0 do nothing.
    doc.mL = 1;
    mdTool::ApplyTool(doc, 4);
    doc.mL = 0;
    mdTool::ApplyTool(doc, 0);
    EXPECT_EQ(rnd.draws, 0);
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(doc.History.ItemCount(), 1);
  }
}

TEST_F(Scatter, ForkOffsetsReachSizeLessSixTenthsTimes24) {
  // Every stroke of a click takes the same three numbers (angle, x
  // length, y length), so the click leaves one dot at the offset.
  const struct { int32_t size; float a, rx, ry; int32_t dx, dy; } cases[] = {
      {1, 0.0f, kAlmostOne, 0.5f, 10, 0},    // 9.6 rounds to 10
      {1, 0.5f, kAlmostOne, 0.5f, -10, 0},   // half a turn
      {1, 0.25f, 0.5f, kAlmostOne, 0, 10},   // a quarter turn: down
      {1, 0.75f, 0.1f, kAlmostOne, 0, -10},  // three quarters: up
      {1, 0.125f, 0.5f, 0.5f, 3, 3},         // 4.8 x 0.7071 = 3.39
      {1, 0.0f, 0.0f, kAlmostOne, 0, 0},
      {2, 0.0f, kAlmostOne, 0.0f, 34, 0},    // 33.6
      {2, 0.0f, 0.5f, 0.0f, 17, 0},          // 16.8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.a << " " << c.rx << " " << c.ry);
    Open(64, 64, kWhite);
    AppConfig.ToolSize = c.size;
    rnd.script = {c.a, c.rx, c.ry};
    rnd.draws = 0;
    Click(kFork, 20, 32);
    EXPECT_EQ(rnd.draws, 3 * (2 * c.size + 2));
    EXPECT_EQ(Count(kInk), 1);
    EXPECT_EQ(doc.b.dwGetPixel(20 + c.dx, 32 + c.dy), kInk);
    EXPECT_EQ(LastCaption(), u"フォーク");
  }
}

TEST_F(Scatter, ForkSprayAtSizeOneStaysWithinTenPixels) {
  rnd.rng.seed(test::SeedFor(30));
  for (int32_t i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    Open(64, 64, kWhite);
    rnd.draws = 0;
    Click(kFork, 32, 32);
    EXPECT_EQ(rnd.draws, 12);  // four strokes of three numbers
    int32_t marked = 0;
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        if (doc.b.dwGetPixel(x, y) == kWhite) continue;
        ++marked;
        EXPECT_EQ(doc.b.dwGetPixel(x, y), kInk);
        EXPECT_LE(std::abs(x - 32), 10) << x << "," << y;
        EXPECT_LE(std::abs(y - 32), 10) << x << "," << y;
      }
    EXPECT_GE(marked, 1);
  }
}

TEST_F(Scatter, ForkDragCopiesTheMovementAndRecordsItsBoxes) {
  OpenRecording(64, 48, kWhite);
  rnd.script = {0.0f, 0.5f, 0.5f};  // every offset (5, 0)
  AppConfig.Tool = kFork;
  Down(10, 20);
  Move(30, 20);
  Up(30, 20);
  EXPECT_EQ(rnd.draws, 24);
  EXPECT_EQ(test::Window(doc.b, 13, 19, 25, 3, kInk),
            (std::vector<std::string>{".........................",
                                      "..#####################..",
                                      "........................."}));
  EXPECT_EQ(Count(kInk), 21);
  ASSERT_EQ(stored.size(), 1u);
  // The dot at (15, 20) and the line to (35, 20), each grown by 16.
  ExpectRect(stored[0], -1, 4, 53, 33);
  EXPECT_EQ(doc.History.ItemCount(), 2);
}

TEST_F(Scatter, PinchStepRectangleReachesTheOrigin) {
  ExpectRect(mdTool::PinchStepRect(48, 40, 50, 40, 2), -20, -20, 90, 80);
  ExpectRect(mdTool::PinchStepRect(5, 6, 7, 8, 1), -10, -10, 27, 28);
  ExpectRect(mdTool::PinchStepRect(-50, -60, -40, -60, 1), -60, -70, 70, 80);

  // Size 2 around (40, 40) with every radius 5 x 2: the last pass has
  // its outer point at (50, 40) and its inner at (48, 40). The stroke's
  // undo region is that box united with the ring the passes can reach,
  // (40 - 22, 40 - 22) to (40 + 22, 40 + 22).
  OpenRecording(64, 64, kWhite);
  AppConfig.ToolSize = 2;
  rnd.script = {0.5f};
  Click(kPinch, 40, 40);
  EXPECT_EQ(rnd.draws, mdTool::kPinchPasses);
  ASSERT_EQ(stored.size(), 1u);
  ExpectRect(stored[0], -20, -20, 90, 83);
  EXPECT_EQ(LastCaption(), u"ピンチ");
}

TEST_F(Scatter, PinchPaintsTheOuterPointsColour) {
  // A uniform half-transparent image: the plain pinch redraws each pixel
  // in its own value (the foreground colour is not used); the smoothed
  // pinch writes the same colour made opaque, only within the ring.
  constexpr int32_t kHalf = 0x40112233;
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    Open(48, 48, kHalf);
    AppConfig.FillMode = mode;
    AppConfig.ToolSize = 2;
    rnd.script = {0.2f, 0.5f, kAlmostOne};
    rnd.draws = 0;
    Click(kPinch, 24, 24);
    EXPECT_EQ(rnd.draws, mdTool::kPinchPasses);
    int32_t changed = 0, opaque = 0;
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 48; ++x) {
        const int32_t p = doc.b.dwGetPixel(x, y);
        if (p == kHalf) continue;
        ++changed;
        EXPECT_EQ(p & 0xFFFFFF, kHalf & 0xFFFFFF) << x << "," << y;
        EXPECT_LE((x - 24) * (x - 24) + (y - 24) * (y - 24), 22 * 22) << x << "," << y;
        opaque += (static_cast<uint32_t>(p) >> 24) == 0xFF;
      }
    if (mode == 0) {
      EXPECT_EQ(changed, 0);
    } else {
      EXPECT_GT(opaque, 0);
    }
  }
}

TEST_F(Scatter, PinchBesideTheImageDrawsOnlyWhereItsPointsLie) {
  // The pointer 10 pixels left of the image, every radius 10: only outer
  // points in column 0 fall inside. The plain pinch draws them (in
  // column 0's colour, which spills into column 1); the smoothed pinch
  // needs the inner point inside too, which never happens.
  constexpr int32_t kEdge = static_cast<int32_t>(0xFF0000C0u);
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Open(32, 64, kWhite);
    Fill([](int32_t x, int32_t) { return x == 0 ? kEdge : kWhite; });
    AppConfig.FillMode = mode;
    AppConfig.ToolSize = 2;
    rnd.script = {0.5f};
    rnd.draws = 0;
    Click(kPinch, -10, 32);
    EXPECT_EQ(rnd.draws, mdTool::kPinchPasses);
    int32_t column1 = 0;
    for (int32_t y = 0; y < 64; ++y) {
      EXPECT_EQ(doc.b.dwGetPixel(0, y), kEdge);
      for (int32_t x = 2; x < 32; ++x) EXPECT_EQ(doc.b.dwGetPixel(x, y), kWhite) << x << "," << y;
      const int32_t p = doc.b.dwGetPixel(1, y);
      if (p == kWhite) continue;
      EXPECT_EQ(p, kEdge);
      EXPECT_NEAR(y, 32, 4);
      ++column1;
    }
    if (mode == 0)
      EXPECT_GT(column1, 0);
    else
      EXPECT_EQ(column1, 0);
  }
}

// ---- Bling against a plain reference ----

using Image = std::vector<uint32_t>;

uint32_t Mix(uint32_t d, uint32_t s, uint32_t w) {
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    const uint32_t a = (d >> sh) & 0xFF, b = (s >> sh) & 0xFF;
    out |= ((a * (256 - w) + b * w) >> 8) << sh;
  }
  return out;
}

// Three nearest-pixel scaled blends of one copy, each window grown by g
// around the pointer.
void ReferenceBling(Image& im, int32_t W, int32_t H, int32_t px, int32_t py) {
  const Image copy = im;
  const struct { int32_t g; float opacity; } passes[] = {{5, 0.18f}, {15, 0.06f}, {45, 0.02f}};
  for (const auto& p : passes) {
    int32_t dx = px - W - p.g, dy = py - H - p.g, dw = 2 * W + 2 * p.g, dh = 2 * H + 2 * p.g;
    int32_t sx = px - W, sy = py - H, sw = 2 * W, sh = 2 * H;
    test::ClipScaled(W, H, sx, sy, sw, sh, dx, dy, dw, dh);
    test::ClipScaled(W, H, dx, dy, dw, dh, sx, sy, sw, sh);
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) continue;
    const auto w = static_cast<uint32_t>(p.opacity * 256.0f);
    for (int32_t r = 0; r < dh; ++r) {
      const int64_t srow = sy + int64_t{r} * sh / dh;
      for (int32_t q = 0; q < dw; ++q) {
        const int64_t scol = sx + int64_t{q} * sw / dw;
        uint32_t& d = im.at(static_cast<size_t>((dy + r) * W + dx + q));
        d = Mix(d, copy.at(static_cast<size_t>(srow * W + scol)), w);
      }
    }
  }
}

TEST_F(Scatter, BlingBlendsThreeEnlargedCopiesCentredOnThePointer) {
  constexpr int32_t W = 37, H = 29;
  std::mt19937 rng = test::TestRng(52);
  const struct { int32_t x, y; } pointers[][2] = {
      {{W, H}, {0, 0}}, {{18, 14}, {20, 15}}, {{1, H - 1}, {W - 1, 2}}, {{0, H}, {W, 0}}};
  for (const auto& drag : pointers) {
    SCOPED_TRACE(testing::Message() << drag[0].x << "," << drag[0].y);
    Open(W, H, kWhite);
    Fill([&](int32_t, int32_t) { return static_cast<int32_t>(rng()); });
    Image expected;
    for (int32_t p : Pixels()) expected.push_back(static_cast<uint32_t>(p));
    const std::vector<int32_t> before = Pixels();
    AppConfig.Tool = kBling;
    // Each event blends into the result of the one before.
    Down(drag[0].x, drag[0].y);
    ReferenceBling(expected, W, H, drag[0].x, drag[0].y);
    Move(drag[1].x, drag[1].y);
    ReferenceBling(expected, W, H, drag[1].x, drag[1].y);
    Up(drag[1].x, drag[1].y);
    Image got;
    for (int32_t p : Pixels()) got.push_back(static_cast<uint32_t>(p));
    EXPECT_EQ(got, expected);
    EXPECT_NE(Pixels(), before);
    EXPECT_EQ(rnd.draws, 0);
    EXPECT_EQ(LastCaption(), u"ブリング");
    EXPECT_TRUE(LastSlot().Full);
  }
}

TEST_F(Scatter, BlingAcceptsPointersFromTheOriginToTheFarCorner) {
  constexpr int32_t W = 40, H = 30;
  std::mt19937 rng = test::TestRng(53);
  const struct { int32_t x, y; bool works; } cases[] = {
      {W, H, true},      {W + 1, H, false}, {W, H + 1, false}, {0, 0, true},
      {-1, 0, false},    {0, -1, false},    {W / 2, H, true},  {-300, 900, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Open(W, H, kWhite);
    Fill([&](int32_t, int32_t) { return static_cast<int32_t>(rng()); });
    const std::vector<int32_t> before = Pixels();
    AppConfig.Tool = kBling;
    Down(c.x, c.y);
    EXPECT_EQ(Pixels() != before, c.works);
    Up(c.x, c.y);
    // The release records the step either way.
    EXPECT_EQ(doc.History.ItemCount(), 2);
  }
}

// ---- Moira scribble ----

TEST_F(Scatter, MoiraPressLeavesOnlyTheDotAtThePressPoint) {
  // All 396 lines have length 0: a plain stroke line marks one pixel, a
  // smoothed one marks nothing; both grow the region by 16 and then 30.
  const struct { int32_t fillMode, dots; } cases[] = {{0, 1}, {1, 0}};
  rnd.rng.seed(test::SeedFor(53));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fillMode);
    OpenRecording(64, 64, kWhite);
    AppConfig.FillMode = c.fillMode;
    rnd.draws = 0;
    Click(kMoira, 30, 33);
    EXPECT_EQ(rnd.draws, 2 * mdTool::kMoiraPasses);
    EXPECT_EQ(Count(kInk), c.dots);
    if (c.dots == 1) {
      EXPECT_EQ(doc.b.dwGetPixel(30, 33), kInk);
    }
    ASSERT_EQ(stored.size(), 1u);
    ExpectRect(stored[0], 30 - 46, 33 - 46, 93, 93);
    EXPECT_EQ(LastCaption(), u"モイラ");
  }
}

TEST_F(Scatter, MoiraWalksFromThePreviousPointAndSmoothsFiveSteps) {
  // Every number 0.75 with a drag of length 8: each pass moves the walk
  // by (0.5, 0.5) from the press point. The rounded walk is 32, 33, 34,
  // 34, 34, 35, 36, ..., its smoothed mean reaches 34 at pass 4, so the
  // lines run down the diagonal from (34, 34) out of the image.
  OpenRecording(64, 64, kWhite);
  rnd.script = {0.75f};
  AppConfig.Tool = kMoira;
  Down(32, 32);
  Move(40, 32);
  Up(40, 32);
  EXPECT_EQ(rnd.draws, 4 * mdTool::kMoiraPasses);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const bool on = (x == 32 && y == 32) || (x == y && x >= 34);
      EXPECT_EQ(doc.b.dwGetPixel(x, y) == kInk, on) << x << "," << y;
    }
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].Left, 32 - 46);
  EXPECT_EQ(stored[0].Top, 32 - 46);
  EXPECT_GT(stored[0].Width, 200);
}

// ---- Undo ----

TEST_F(Scatter, EveryStrokeIsOneStepThatUndoAndRedoBringBack) {
  // Rows of different colours, so that pulled and blended colours show;
  // the pinch's long radii reach rows its repaint box leaves out.
  // In seamless mode the fork's long offsets and the Moira walk that
  // leaves the image come back on the wrapped copies, which the stroke's
  // region must cover too.
  const struct { int32_t tool, fillMode, size; float number; int32_t seamless; } cases[] = {
      {kFork, 0, 3, 0.0f, 0},   {kFork, 1, 3, 0.0f, 0},  {kPinch, 0, 2, 0.99f, 0},
      {kPinch, 1, 2, 0.99f, 0}, {kBling, 0, 1, 0.0f, 0}, {kMoira, 0, 1, 0.0f, 0},
      {kMoira, 1, 1, 0.0f, 0},  {kFork, 0, 3, 0.0f, 1},  {kMoira, 0, 1, 0.75f, 1},
      {kMoira, 1, 1, 0.75f, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tool << " " << c.fillMode << " " << c.seamless);
    Open(64, 64, kWhite);
    Fill([](int32_t, int32_t y) {
      return static_cast<int32_t>(0xFF000000u | static_cast<uint32_t>(y) * 0x030507u);
    });
    AppConfig.FillMode = c.fillMode;
    AppConfig.ToolSize = c.size;
    AppConfig.Seamless = c.seamless;
    if (c.number > 0.0f) {
      rnd.script = {c.number};
    } else {
      rnd.script.clear();
      rnd.rng.seed(test::SeedFor(static_cast<uint32_t>(c.tool * 10 + c.fillMode)));
    }
    const std::vector<int32_t> before = Pixels();
    AppConfig.Tool = c.tool;
    Down(32, 30);
    Move(36, 33);
    Move(28, 35);
    Up(28, 35);
    const std::vector<int32_t> after = Pixels();
    EXPECT_NE(after, before);
    ASSERT_EQ(doc.History.ItemCount(), 2);
    EXPECT_EQ(LastCaption(), mdTool::ToolName(c.tool));
    doc.History.Undo(0);
    EXPECT_EQ(Pixels(), before);
    doc.History.Undo(1);
    EXPECT_EQ(Pixels(), after);
  }
}

}  // namespace
}  // namespace tw
