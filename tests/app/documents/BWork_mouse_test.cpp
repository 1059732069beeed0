// The document's mouse road: phases, buttons and modifier words, the
// pointer in image pixels, the choice between tool, eyedropper, hand and
// right-button actions, and the once-per-frame pan.
#include <gtest/gtest.h>

#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "engine/spLibInput.h"
#include "support/fake_main_window.h"

namespace tw {
namespace {

struct Call {
  int32_t phase, mL, mx, my, mB, mS, color;
  bool operator==(const Call&) const = default;
};

[[maybe_unused]] std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{phase " << c.phase << " mL " << c.mL << " (" << c.mx << ", " << c.my << ") mB "
            << c.mB << " mS " << c.mS << " color " << c.color << "}";
}

struct RecordingDispatch : ToolDispatch {
  std::vector<Call> tool;
  int32_t right = 0;
  RecordingDispatch() { SetToolDispatch(this); }
  ~RecordingDispatch() override { SetToolDispatch(nullptr); }
  void ApplyTool(BWork& d, int32_t phase) override {
    tool.push_back({phase, d.mL, d.mx, d.my, d.mB, d.mS, AppConfig.Color});
  }
  void ApplyToolRightButton(BWork&) override { ++right; }
};

class BWorkMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig = AppConfigRecord{};
    AppConfig.Color = 0x112233;
    AppConfig.BKColor = 0xFFFFFF;
    Editing() = EditingState{};
    spLibInput::KeySpace = 0;
    spLibInput::MouseX = spLibInput::MouseY = 0;
    // A 10 x 10 image at 100% in a 60 x 40 client: tx 25, ty 15.
    doc.b.CreateBBI(10, 10, 0);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) doc.b.dwSetPixel(x, y, static_cast<int32_t>(0xFF000000u) | (y << 8) | x);
    doc.ct.SetClientSize(60, 40);
    doc.Active();
    app.colors.clear();
    app.itemMessages.clear();
  }
  void TearDown() override {
    AppConfig = AppConfigRecord{};
    spLibInput::KeySpace = 0;
    Editing() = EditingState{};
  }
  void Down(int16_t b, int16_t s, float x, float y) { doc.Client()->FireMouseDown(b, s, x, y); }
  void Move(int16_t b, int16_t s, float x, float y) { doc.Client()->FireMouseMove(b, s, x, y); }
  void Up(int16_t b, int16_t s, float x, float y) { doc.Client()->FireMouseUp(b, s, x, y); }
  std::vector<int32_t> Phases() const {
    std::vector<int32_t> v;
    for (const Call& c : d.tool) v.push_back(c.mL);
    return v;
  }

  test::FakeMainWindow app;
  RecordingDispatch d;
  BWork doc;
};

TEST_F(BWorkMouse, PhasesOfAClickAndADrag) {
  Down(1, 0, 30, 20);
  Up(1, 0, 30, 20);
  EXPECT_EQ(Phases(), (std::vector<int32_t>{1, -2}));
  d.tool.clear();
  Down(1, 0, 30, 20);  // the previous release's phase returns to 0 first
  for (int i = 0; i < 3; ++i) Move(1, 0, 31.0f + i, 20);
  Up(1, 0, 34, 20);
  EXPECT_EQ(Phases(), (std::vector<int32_t>{1, 2, 3, 4, -5}));
  EXPECT_EQ(d.tool.back().mx, 9);  // 34 - 25
  EXPECT_EQ(d.tool.back().my, 5);
  for (const Call& c : d.tool) EXPECT_EQ(c.phase, 0);
}

TEST_F(BWorkMouse, InactiveDocumentsTakeNoPress) {
  doc.DisActive();
  Down(1, 0, 30, 20);
  Up(1, 0, 30, 20);
  EXPECT_TRUE(d.tool.empty());
  EXPECT_EQ(doc.mL, 0);
  // The frame still reports the click so the main window activates it.
  EXPECT_TRUE(doc.ct.ContainerActive);
}

TEST_F(BWorkMouse, OtherButtonsDuringAStrokeOnlyAdvanceThePhase) {
  Down(1, 0, 30, 20);
  Down(2, 0, 30, 20);  // right press: phase 2, nothing else
  EXPECT_EQ(doc.mL, 2);
  EXPECT_EQ(doc.mB, 1);
  Up(2, 0, 30, 20);    // ignored
  Move(3, 0, 30, 20);  // both held: ignored
  Move(1, 0, 31, 20);
  Up(1, 0, 31, 20);
  EXPECT_EQ(Phases(), (std::vector<int32_t>{1, 3, -4}));
  EXPECT_EQ(d.right, 0);
}

TEST_F(BWorkMouse, MovesBeforeTheFirstPressOnlyTrackThePointer) {
  Move(0, 0, 27, 18);
  EXPECT_EQ(doc.mx, 2);
  EXPECT_EQ(doc.my, 3);
  EXPECT_TRUE(d.tool.empty());
  Down(1, 0, 30, 20);
  Up(1, 0, 30, 20);
  d.tool.clear();
  Move(0, 0, 27, 18);  // once a stroke set mB, button-less moves are ignored
  EXPECT_EQ(doc.mx, 5);
}

TEST_F(BWorkMouse, PointerMapsWithTruncationTowardZero) {
  // 400% with tx 10: a 10 x 10 image (tw 40) in a 60 wide client.
  doc.SetZoom(400);
  ASSERT_EQ(doc.tx(), 10);
  const struct { float x; int32_t mx; } cases[] = {
      {8, 0},      // -200 \ 400 truncates to 0
      {6, -1},     // -400 \ 400
      {10, 0},  {13.9f, 0}, {14, 1}, {49, 9}, {50, 10}, {-1e30f, INT32_MIN / 400}, {1e30f, INT32_MAX / 400}};
  for (const auto& c : cases) {
    Move(0, 0, c.x, 0);
    EXPECT_EQ(doc.mx, c.mx) << c.x;
  }
}

TEST_F(BWorkMouse, ModifierWordsChooseTheLeftAction) {
  spLibInput::MouseX = 100;
  const struct { int16_t shift; int32_t space; bool tool, picked, panned; } cases[] = {
      {4, 0, false, true, false},  // Alt alone: eyedropper
      {5, 0, true, false, false},  // Alt with Shift: the tool
      {0, 1, false, false, true},  // Space alone: hand
      {2, 1, true, false, false},  // Space with Ctrl (10): the tool
      {0, 0, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shift + 8 * c.space);
    d.tool.clear();
    app.colors.clear();
    doc.Client()->SetDefaultPointer();
    spLibInput::KeySpace = c.space;
    Down(1, c.shift, 27, 18);
    EXPECT_EQ(doc.mT, c.shift | (c.space ? 8 : 0));
    Up(1, c.shift, 27, 18);
    EXPECT_EQ(!d.tool.empty(), c.tool);
    const std::vector<int32_t> picked{0x0302, 0x0302};
    EXPECT_EQ(app.colors, c.picked ? picked : std::vector<int32_t>());
    // The hand showed its pointer on the press and the default on release;
    // the eyedropper likewise, so only the hand and picker touch it.
    EXPECT_EQ(doc.Client()->MousePointer(), platform::kPointerDefault);
    EXPECT_EQ(Editing().PanFlag != 0, c.panned);
    Editing().PanFlag = 0;
  }
}

TEST_F(BWorkMouse, EyedropperOutsideTheImageChangesNothing) {
  AppConfig.RightButtonMode = 0;
  Down(2, 0, 5, 5);
  EXPECT_EQ(doc.Client()->MousePointer(), platform::kPointerCustom);
  EXPECT_EQ(doc.Client()->MouseIcon(), app.CurImage(1));
  Move(2, 0, 26, 16);  // inside: picks (1, 1)
  Up(2, 0, 59, 39);
  EXPECT_EQ(app.colors, std::vector<int32_t>{0x0101});
  EXPECT_EQ(doc.Client()->MousePointer(), platform::kPointerDefault);
  EXPECT_EQ(d.right, 3);  // the right-button hook on every event
  EXPECT_TRUE(d.tool.empty());
}

TEST_F(BWorkMouse, RightButtonModes) {
  // Mode 1 swaps once per press, however long the drag.
  AppConfig.RightButtonMode = 1;
  Down(2, 0, 30, 20);
  Move(2, 0, 31, 20);
  Move(2, 0, 32, 20);
  Up(2, 0, 32, 20);
  EXPECT_EQ(app.flips, 1);
  EXPECT_EQ(AppConfig.Color, 0xFFFFFF);
  EXPECT_EQ(AppConfig.BKColor, 0x112233);
  EXPECT_EQ(d.right, 4);

  // Mode 2: white when the colour is black, else black; on the press only.
  AppConfig.RightButtonMode = 2;
  app.colors.clear();
  AppConfig.Color = 0;
  Down(2, 0, 30, 20);
  Up(2, 0, 30, 20);
  Down(2, 0, 30, 20);
  Move(2, 0, 30, 21);
  Up(2, 0, 30, 20);
  EXPECT_EQ(app.colors, (std::vector<int32_t>{0xFFFFFF, 0}));

  // Mode 3: the tool draws with the background colour; the colour comes
  // back with no message.
  AppConfig.RightButtonMode = 3;
  AppConfig.Color = 0x445566;
  AppConfig.BKColor = 0x778899;
  app.colors.clear();
  app.itemBits = 0;
  d.tool.clear();
  Down(2, 0, 30, 20);
  Move(2, 0, 31, 20);
  Up(2, 0, 31, 20);
  ASSERT_EQ(d.tool.size(), 3u);
  for (const Call& c : d.tool) {
    EXPECT_EQ(c.color, 0x778899);
    EXPECT_EQ(c.mB, 2);
  }
  EXPECT_EQ(AppConfig.Color, 0x445566);
  EXPECT_TRUE(app.colors.empty());
  EXPECT_EQ(app.itemBits & kItemMessageColor, 0);

  // Any other mode: only the hook.
  AppConfig.RightButtonMode = 7;
  d.right = 0;
  d.tool.clear();
  Down(2, 0, 30, 20);
  Up(2, 0, 30, 20);
  EXPECT_EQ(d.right, 2);
  EXPECT_TRUE(d.tool.empty());
}

TEST_F(BWorkMouse, HandPansOncePerFrameFollowingTheScreenPointer) {
  // A 100 x 100 image: pan ranges 50.
  doc.b.CreateBBI(100, 100, 0);
  doc.SetupWork();
  spLibInput::MouseX = 500;
  spLibInput::MouseY = 300;
  Down(4, 0, 30, 20);
  EXPECT_EQ(doc.Client()->MousePointer(), platform::kPointerCustom);
  EXPECT_EQ(doc.Client()->MouseIcon(), app.CurImage(0));
  Editing().PanFlag = 0;  // the main loop's pass ends
  spLibInput::MouseX = 475;  // half the pan range to the left
  spLibInput::MouseY = 310;
  Move(4, 0, 0, 0);
  EXPECT_FLOAT_EQ(doc.CX(), 0.5f);
  EXPECT_FLOAT_EQ(doc.CY(), -0.2f);
  spLibInput::MouseX = 400;
  Move(4, 0, 0, 0);  // same frame: no pan
  EXPECT_FLOAT_EQ(doc.CX(), 0.5f);
  Editing().PanFlag = 0;
  Move(4, 0, 0, 0);  // next frame: from the anchor, clamped
  EXPECT_FLOAT_EQ(doc.CX(), 1.0f);
  Up(4, 0, 0, 0);
  EXPECT_EQ(doc.Client()->MousePointer(), platform::kPointerDefault);
  EXPECT_TRUE(d.tool.empty());
}

}  // namespace
}  // namespace tw
