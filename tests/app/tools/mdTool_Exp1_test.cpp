// The effect stage and its helpers: the byte-angle tables, the plus-pen
// lines, the work image at fill modes 0..2 (doubled and averaged at 2),
// the two stamps (alpha blend keeps the image's alpha, signed add moves
// the colour by 2c - 255), the undo step per effect and the scale limit
// of huge images.
#include "tools/mdTool_Exp1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"
#include "support/fake_main_window.h"
#include "tools/mdTool.h"

namespace tw {
namespace {

namespace ex = mdTool_Exp1;

constexpr int32_t kSaturn = 31;
constexpr int32_t kSphere = 32;

// Works out the expected entry in the order the exact comparisons rely on: the float step is
// widened to double, the sine is taken in double, and only the result is rounded to float.
// Starting from a double step would give other values.
float TableSin(int32_t i) {
  return static_cast<float>(std::sin(static_cast<double>(i) * static_cast<double>(0.024543688f)));
}
float TableCos(int32_t i) {
  return static_cast<float>(std::cos(static_cast<double>(i) * static_cast<double>(0.024543688f)));
}

TEST(TrigTables, EntriesAndWrapping) {
  ex::InitTrigTables();
  EXPECT_EQ(ex::EffectState().Built, 1);
  EXPECT_EQ(ex::kTrigStep, 0.024543688f);
  EXPECT_EQ(ex::LookupSin(0), 0.0f);
  EXPECT_EQ(ex::LookupSin(256), 0.0f);
  // Negative angles wrap round the 256 entries instead of mirroring, so -1 is entry 255.
  EXPECT_EQ(ex::LookupSin(-1), ex::LookupSin(255));
  EXPECT_EQ(ex::LookupSin(-1), TableSin(255));
  EXPECT_EQ(ex::LookupCos(64), TableCos(64));
  EXPECT_NE(ex::LookupCos(64), 0.0f);  // the step is not exactly pi / 128
  EXPECT_LT(std::fabs(ex::LookupCos(64)), 1e-5f);
  const struct { int32_t angle, index; } cases[] = {
      {1, 1},     {63, 63},   {64, 64},      {128, 128},  {200, 200},      {255, 255},
      {257, 1},   {-256, 0},  {-255, 1},     {-64, 192},  {INT32_MAX, 255}, {INT32_MIN, 0},
      {1000, 232}};
  // The index is the low eight bits of the angle: 1000 is 3 * 256 + 232 and gives 232, -64 gives
  // 192, and INT32_MIN gives 0. The extremes show that no angle is out of range.
  for (const auto& c : cases) {
    EXPECT_EQ(ex::LookupSin(c.angle), TableSin(c.index)) << c.angle;
    EXPECT_EQ(ex::LookupCos(c.angle), TableCos(c.index)) << c.angle;
  }
  // A second build leaves the tables as they are.
  float before = ex::LookupSin(10);
  ex::InitTrigTables();
  EXPECT_EQ(ex::LookupSin(10), before);
}

// Collects the coordinates of pixels that differ from the background. The whole value is compared,
// alpha included, and a set lets overlapping lines be merged without duplicates.
std::set<std::pair<int32_t, int32_t>> Painted(const CtwBBI& im, int32_t background) {
  std::set<std::pair<int32_t, int32_t>> s;
  for (int32_t y = 0; y < im.Height(); ++y)
    for (int32_t x = 0; x < im.Width(); ++x)
      if (im.dwGetPixel(x, y) != background) s.insert({x, y});
  return s;
}

TEST(DrawLine5, PlusPenLineReplacesPixelsAlphaIncluded) {
  CtwBBI im;
  im.CreateBBI(32, 32, 0);
  BBIFunction().BBIClear(im, 255, 255, 255, 255);
  const int32_t color = 0x12345678;
  ex::DrawLine5(im, 5, 10, 15, 10, color);
  // The union of the primitive's own line at the five pen offsets.
  std::set<std::pair<int32_t, int32_t>> want;
  const int32_t shifts[5][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0, 0}};
  for (const auto& d : shifts) {
    CtwBBI one;
    one.CreateBBI(32, 32, 0);
    // Drawn with -1 on an image of zeros, so any touched pixel shows up against background 0.
    BBIFunction().BBIDrawLine(one, 5 + d[0], 10 + d[1], 15 + d[0], 10 + d[1], 0, -1);
    auto p = Painted(one, 0);
    // Guards the comparison below: if the primitive drew nothing, the expected set would be empty
    // and prove little.
    ASSERT_GE(p.size(), 10u);
    want.insert(p.begin(), p.end());
  }
  for (int32_t x = 6; x <= 15; ++x)
    for (int32_t y = 9; y <= 11; ++y) EXPECT_TRUE(want.count({x, y})) << x << "," << y;
  // (5, 9) is the start of the line shifted up by one. Its absence shows that this primitive
  // leaves out its first point. (16, 11) lies past the end of the line shifted down, and (10, 12)
  // is two rows from the centre, beyond the pen.
  EXPECT_FALSE(want.count({5, 9}) || want.count({16, 11}) || want.count({10, 12}));
  // The target was cleared to 255 in all four channels, so its background reads as -1.
  EXPECT_EQ(Painted(im, -1), want);
  // The exact value, with its alpha of 0x12, shows that the pen overwrites pixels and does not
  // blend.
  for (const auto& p : want) EXPECT_EQ(im.dwGetPixel(p.first, p.second), color);

  // Ends far outside the image are clipped.
  CtwBBI clip;
  clip.CreateBBI(32, 32, 0);
  ex::DrawLine5(clip, -100000, 16, 100000, 16, color);
  for (int32_t x = 0; x < 32; ++x) EXPECT_EQ(clip.dwGetPixel(x, 16), color) << x;
  // Nothing is compared here; the call only has to return. Halving the limits keeps the span at
  // 2147483647, which still fits an int32_t.
  ex::DrawLine5(clip, INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2, color);
}

TEST(DrawLine5, ColourLineEndsOnItsTwoColoursUnshifted) {
  CtwBBI im;
  im.CreateBBI(32, 32, 0);
  const int32_t c1 = static_cast<int32_t>(0xFF000000u);
  const int32_t c2 = static_cast<int32_t>(0x80FFFFFFu);
  ex::DrawLine5Color(im, 5, 10, 25, 10, c1, c2);
  // The unshifted line is drawn last, so its ends keep the two colours.
  EXPECT_EQ(im.dwGetPixel(5, 10), c1);
  EXPECT_EQ(im.dwGetPixel(25, 10), c2);
  // The shifted copies carry the run too: the pen is three pixels thick.
  EXPECT_NE(im.dwGetPixel(15, 9), 0);
  EXPECT_NE(im.dwGetPixel(15, 11), 0);
  EXPECT_NE(im.dwGetPixel(4, 10), 0);
  EXPECT_NE(im.dwGetPixel(26, 10), 0);
  // Two pixels from the line is outside the pen, which reaches just one pixel to each side.
  EXPECT_EQ(im.dwGetPixel(15, 12), 0);
  EXPECT_EQ(im.dwGetPixel(3, 10), 0);
}

// Runs the effect stage directly. Open performs phase 0 and yields the work image, the test paints
// coverage into it by hand, and Close performs phase 1, which stamps it into the document and adds
// an undo step. The members work and scale carry the state from one phase to the other.
class EffectStage : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig = AppConfigRecord{};
    mdTool::InitToolTable();
    NewDocument(32, 24, static_cast<int32_t>(0xFFFFFFFFu));
  }
  void TearDown() override {
    AppConfig = AppConfigRecord{};
    Editing().OverlayState = kOverlayNone;
  }
  // Replaces the image and restarts the undo history, so a loop can begin each case with known
  // pixels. AppConfig is left as it is.
  void NewDocument(int32_t w, int32_t h, int32_t fill) {
    doc.b.CreateBBI(w, h, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) doc.b.dwSetPixel(x, y, fill);
    doc.ct.SetClientSize(w, h);
    doc.Active();
    doc.History.ClearUndo(u"新規作成");
  }
  // The stage reads AppConfig here, so FillMode has to be set before the call.
  CtwBBI* Open(int32_t tool = kSaturn) {
    ex::RunEffectStage(0, doc, tool, work, scale);
    return work;
  }
  void Close(int32_t tool = kSaturn) { ex::RunEffectStage(1, doc, tool, work, scale); }

  test::FakeMainWindow app;
  BWork doc;
  CtwBBI* work = nullptr;
  float scale = 0.0f;
};

TEST_F(EffectStage, WorkImageSizeAndScaleByFillMode) {
  const struct { int32_t fill; float scale; int32_t w, h; } cases[] = {
      {0, 1.0f, 32, 24}, {1, 1.0f, 32, 24}, {2, 2.0f, 64, 48}};
  for (const auto& c : cases) {
    AppConfig.FillMode = c.fill;
    CtwBBI* w = Open();
    ASSERT_NE(w, nullptr);
    // Compares addresses: the stage hands out a shared image that the test must not delete, and a
    // later request may reuse it.
    EXPECT_EQ(w, &BBIFunction().Wrk(c.w, c.h));  // the shared work image
    EXPECT_EQ(scale, c.scale) << c.fill;
    EXPECT_EQ(w->Width(), c.w) << c.fill;
    EXPECT_EQ(w->Height(), c.h) << c.fill;
    EXPECT_TRUE(Painted(*w, 0).empty()) << c.fill;
  }
  // Any other phase sets only the scale.
  AppConfig.FillMode = 2;
  Open();
  work->dwSetPixel(3, 3, 0x11223344);
  int32_t tool = kSaturn;
  // Zeroed so that the 2.0 checked below can only come from the phase 7 call.
  scale = 0.0f;
  int32_t steps = doc.History.ItemCount();
  ex::RunEffectStage(7, doc, tool, work, scale);
  EXPECT_EQ(scale, 2.0f);
  EXPECT_EQ(work->dwGetPixel(3, 3), 0x11223344);
  EXPECT_EQ(doc.History.ItemCount(), steps);
  EXPECT_EQ(Painted(doc.b, static_cast<int32_t>(0xFFFFFFFFu)).size(), 0u);
}

TEST_F(EffectStage, FineFillAveragesTheDoubledWorkImage) {
  AppConfig.FillMode = 2;
  AppConfig.Color = 0x000000;
  Open();
  // Block (0, 0): all four covered; block (1, 0): two of four; block
  // (2, 0): one of four.
  const int32_t a = static_cast<int32_t>(0xFF000000u);
  for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {3, 1}, {4, 0}})
    work->dwSetPixel(x, y, a);
  Close();
  // Black over white keeps the three colour channels equal, so the lowest byte is enough.
  auto grey = [&](int32_t x, int32_t y) { return doc.b.dwGetPixel(x, y) & 0xFF; };
  EXPECT_EQ(grey(0, 0), 0);
  // Two of four covered pixels give half coverage: 255 / 2 is about 128. One of four leaves 255 *
  // 3 / 4, about 191. The tolerance of 2 allows for rounding in the average and in the blend.
  EXPECT_NEAR(grey(1, 0), 128, 2);
  EXPECT_NEAR(grey(2, 0), 191, 2);
  EXPECT_EQ(grey(3, 0), 255);
  EXPECT_EQ(grey(0, 1), 255);
  for (int32_t x = 0; x < 3; ++x)
    EXPECT_EQ(static_cast<uint32_t>(doc.b.dwGetPixel(x, 0)) >> 24, 0xFFu);
}

// At these modes a work pixel maps to the image pixel with the same coordinates, so one painted
// pixel must change exactly one.
TEST_F(EffectStage, CoarseFillStampsWithoutAveraging) {
  for (int32_t fill : {0, 1}) {
    NewDocument(32, 24, static_cast<int32_t>(0xFFFFFFFFu));
    AppConfig.FillMode = fill;
    AppConfig.Color = 0x000000;
    Open();
    work->dwSetPixel(1, 0, static_cast<int32_t>(0xFF000000u));
    Close();
    EXPECT_EQ(doc.b.dwGetPixel(1, 0) & 0xFFFFFF, 0) << fill;
    EXPECT_EQ(doc.b.dwGetPixel(0, 0) & 0xFFFFFF, 0xFFFFFF) << fill;
    EXPECT_EQ(Painted(doc.b, static_cast<int32_t>(0xFFFFFFFFu)).size(), 1u) << fill;
  }
}

TEST_F(EffectStage, BlendStampKeepsTheImagesAlpha) {
  // Add blend without a gradation fill is a plain blend too.
  const struct { int32_t fill, add; } cases[] = {{0, 0}, {0, 1}, {1, 0}, {2, 0}};
  for (const auto& c : cases) {
    NewDocument(32, 24, 0x40102030);
    AppConfig.FillMode = c.fill;
    AppConfig.AddBlend = c.add;
    AppConfig.Color = 0xFF8000;
    Open();
    // The work image is filled with opaque black, yet the result below is 0xFF8000. It supplies
    // only the coverage; the colour comes from AppConfig.
    BBIFunction().BBIClear(*work, 0, 0, 0, 255);
    Close();
    // Two opposite corners and an inner point, to show that the stamp reaches the whole image.
    for (auto [x, y] : {std::pair{0, 0}, {31, 23}, {10, 5}}) {
      int32_t p = doc.b.dwGetPixel(x, y);
      EXPECT_EQ(static_cast<uint32_t>(p) >> 24, 0x40u) << c.fill << "," << c.add;
      EXPECT_EQ(p & 0xFFFFFF, 0xFF8000) << c.fill << "," << c.add;
    }
  }
}

// 0x80 is 128 and moves a channel by 2 * 128 - 255 = 1, from 0x40 to 0x41. 0x7F moves it by -1 to
// 0x3F, and 0x81 by 3 to 0x43. Black and white move it by -255 and 255, where the result stops at
// 0 and 0xFF.
TEST_F(EffectStage, SignedAddMovesEachChannelByTwiceTheColourLess255) {
  const struct { int32_t color, before, after; } cases[] = {
      {0x808080, 0x404040, 0x414141},  // barely changes
      {0x000000, 0x404040, 0x000000},  // black darkens
      {0xFFFFFF, 0x404040, 0xFFFFFF},
      {0x7F8081, 0x404040, 0x3F4143},
  };
  for (int32_t fill : {1, 2}) {
    for (const auto& c : cases) {
      NewDocument(32, 24, static_cast<int32_t>(0x80000000u) | c.before);
      AppConfig.FillMode = fill;
      AppConfig.AddBlend = 1;
      AppConfig.Color = c.color;
      Open();
      BBIFunction().BBIClear(*work, 0, 0, 0, 255);
      work->dwSetPixel(0, 0, 0);  // uncovered: left alone (at fill 2 a quarter)
      // Image pixel (0, 0) is averaged from four work pixels at fill 2. All four must be cleared,
      // or the remaining three quarters of coverage would still shift the colour.
      if (fill == 2) {
        work->dwSetPixel(1, 0, 0);
        work->dwSetPixel(0, 1, 0);
        work->dwSetPixel(1, 1, 0);
      }
      Close();
      EXPECT_EQ(doc.b.dwGetPixel(5, 5) & 0xFFFFFF, c.after) << std::hex << c.color << " " << fill;
      EXPECT_EQ(doc.b.dwGetPixel(0, 0) & 0xFFFFFF, c.before) << std::hex << c.color << " " << fill;
    }
  }
}

TEST_F(EffectStage, EveryEffectIsAnUndoStepOfItsOwn) {
  Editing().OverlayState = kOverlayPreview;
  int32_t before = doc.History.ItemCount();
  Open(kSaturn);
  work->dwSetPixel(2, 2, static_cast<int32_t>(0xFF000000u));
  Close(kSaturn);
  EXPECT_EQ(Editing().OverlayState, kOverlayNone);
  // The first Close switched the overlay off, so it is turned on again to make the last check mean
  // something.
  Editing().OverlayState = kOverlayPreview;
  Open(kSaturn);
  Close(kSaturn);
  Open(kSphere);
  Close(kSphere);
  // Two runs of the same tool are not merged, and a run that painted nothing still counts. The
  // assertion stops the test before the captions are read at indexes that might not exist.
  ASSERT_EQ(doc.History.ItemCount(), before + 3);
  EXPECT_EQ(doc.History.ItemCaption(before), u"土星");
  EXPECT_EQ(doc.History.ItemCaption(before + 1), u"土星");
  EXPECT_EQ(doc.History.ItemCaption(before + 2), u"球");
  EXPECT_EQ(Editing().OverlayState, kOverlayNone);
  // A tool number outside the table still makes a step.
  Open(500);
  Close(500);
  EXPECT_EQ(doc.History.ItemCount(), before + 4);
}

// Width and height have separate limits: 4095 wide still doubles to 8190 and 16383 high to 32766,
// while one pixel more in either direction drops the scale to 1 despite fill mode 2.
TEST_F(EffectStage, HugeImagesRunAtScaleOne) {
  AppConfig.FillMode = 2;
  const struct { int32_t w, h; float scale; } cases[] = {
      {4095, 1, 2.0f}, {4096, 1, 1.0f}, {1, 16383, 2.0f}, {1, 16384, 1.0f}};
  for (const auto& c : cases) {
    NewDocument(c.w, c.h, static_cast<int32_t>(0xFFFFFFFFu));
    EXPECT_EQ(ex::EffectScale(doc), c.scale) << c.w << "x" << c.h;
    Open();
    EXPECT_EQ(work->Width(), static_cast<int32_t>(c.w * c.scale));
    EXPECT_EQ(work->Height(), static_cast<int32_t>(c.h * c.scale));
    // A single work pixel is the full coverage of image pixel (0, 0) at scale 1, but only a
    // quarter of it at scale 2.
    work->dwSetPixel(0, 0, static_cast<int32_t>(0xFF000000u));
    AppConfig.Color = 0;
    Close();
    // One of four covered pixels at scale 2: a quarter of the way to black.
    EXPECT_NEAR(doc.b.dwGetPixel(0, 0) & 0xFF, c.scale > 1 ? 191 : 0, 1) << c.w;
  }
}

}  // namespace
}  // namespace tw
