// The size pop-up: limits and presets from the document, the size fields
// and their ratio lock, and OK scaling the image or resizing its canvas
// at an anchor as one undo step, with the options kept.
#include "dialogs/frmSizeModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/tools/tool_doc.h"
#include "image/CtwBBIFunction.h"

namespace tw {
namespace {

// Plays a user of the size pop-up over a real document: Form_Load takes the document and
// AppConfig.SizeOptions, SetText and List1_Click edit the two size fields, and Ok applies them to
// doc.b, the undo history and the stored options. The document must be open and the options set
// before Form_Load, since the dialog copies its starting values there. Numbered gives pixels
// values that reveal their old position, so a test can tell where a resize put them. Ok also needs
// the document to be the active one, or it stores just the options.
class FrmSize : public test::ToolDocTest {
 protected:
  // A document whose pixel (x, y) is x + 256 * y (alpha 0xFF).
  void Numbered(int32_t w, int32_t h) {
    Open(w, h, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) doc.b.dwSetPixel(x, y, static_cast<int32_t>(0xFF000000u) | (x + 256 * y));
    app.active = &doc;
  }
  bool Listed(const std::u16string& line) const {
    return std::find(dialog.List1.begin(), dialog.List1.end(), line) != dialog.List1.end();
  }
  frmSizeModel dialog;
};

// The limit is 4000, or the image's own side when that is larger, as with 5000. Half drops the
// fraction, so 1x1 gives 0x0. Twice is offered while the doubled size fits: 2000 gives 4000, but
// 2500 would give 5000.
TEST_F(FrmSize, LimitsAndPresetsFollowTheImage) {
  const struct {
    int32_t w, h, maxW, maxH;
    const char16_t* half;
    const char16_t* twice;  // nullptr: not offered
  } cases[] = {{300, 200, 4000, 4000, u"150x100 (半分)", u"600x400 (２倍)"},
               {2500, 1000, 4000, 4000, u"1250x500 (半分)", nullptr},
               {5000, 30, 5000, 4000, u"2500x15 (半分)", nullptr},
               {2000, 2000, 4000, 4000, u"1000x1000 (半分)", u"4000x4000 (２倍)"},
               {1, 1, 4000, 4000, u"0x0 (半分)", u"2x2 (２倍)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    Open(c.w, c.h, 0);
    app.active = &doc;
    dialog.Form_Load(&doc);
    EXPECT_EQ(dialog.MaxWidth, c.maxW);
    EXPECT_EQ(dialog.MaxHeight, c.maxH);
    EXPECT_EQ(dialog.List1[0], u"--");
    EXPECT_EQ(dialog.List1[1], c.half);
    // Without the doubled size the separator moves up into its place, which makes the list one
    // entry shorter.
    EXPECT_EQ(dialog.List1[2], c.twice ? c.twice : u"--");
    EXPECT_EQ(dialog.List1.size(), c.twice ? 27u : 26u);
    EXPECT_TRUE(Listed(u"234x60"));
    // Decimal digits are ASCII, so copying the characters one by one gives the right UTF-16 text.
    const std::string ws = std::to_string(c.w), hs = std::to_string(c.h);
    EXPECT_EQ(dialog.Text1[0], std::u16string(ws.begin(), ws.end()));
    EXPECT_EQ(dialog.Text1[1], std::u16string(hs.begin(), hs.end()));
  }
}

// The width may reach 5000 here because the image has it, while the height stops at 4000. Halves
// round to even (2.5 to 2, 7.5 to 8). Input without a positive number leaves the field empty
// instead of showing 0.
TEST_F(FrmSize, FieldsAreRewrittenWithinTheirLimits) {
  Numbered(5000, 100);
  dialog.Form_Load(&doc);
  EXPECT_EQ(dialog.Text1[0], u"5000");
  EXPECT_EQ(dialog.Text1[1], u"100");
  const struct {
    int32_t index;
    const char16_t* typed;
    const char16_t* shown;
  } cases[] = {{0, u"12ab", u"12"}, {0, u"", u""},        {0, u"abc", u""},   {0, u"9000", u"5000"},
               {1, u"9000", u"4000"}, {1, u"-3", u""},    {1, u"2.5", u"2"},  {0, u"7.5", u"8"}};
  for (const auto& c : cases) {
    dialog.SetText(c.index, c.typed);
    EXPECT_EQ(dialog.Text1[static_cast<size_t>(c.index)], c.shown);
  }
  // Presets: height first, then width; separators do nothing.
  dialog.Text1 = {u"1", u"2"};
  // Entry 0 is a separator, entry 1 half of 5000x100, the last one 234x60; an index past the end
  // is ignored.
  dialog.List1_Click(0);
  EXPECT_EQ(dialog.Text1, (std::array<std::u16string, 2>{u"1", u"2"}));
  dialog.List1_Click(1);
  EXPECT_EQ(dialog.Text1, (std::array<std::u16string, 2>{u"2500", u"50"}));
  dialog.List1_Click(static_cast<int32_t>(dialog.List1.size()) - 1);
  EXPECT_EQ(dialog.Text1, (std::array<std::u16string, 2>{u"234", u"60"}));
  dialog.List1_Click(1000);
  EXPECT_EQ(dialog.Text1, (std::array<std::u16string, 2>{u"234", u"60"}));
}

TEST_F(FrmSize, RatioLockFollowsTheEditedSide) {
  Numbered(300, 200);
  // Must precede Form_Load, which copies the option into Check0.
  AppConfig.SizeOptions.KeepRatio = true;
  dialog.Form_Load(&doc);
  EXPECT_TRUE(dialog.Check0);
  // The image is 300x200, so width 150 gives height 100, and height 50 gives width 75.
  dialog.SetText(0, u"150");
  EXPECT_EQ(dialog.Text1[1], u"100");
  dialog.SetText(1, u"50");
  EXPECT_EQ(dialog.Text1[0], u"75");
  dialog.SetText(1, u"");
  EXPECT_EQ(dialog.Text1[0], u"1");  // at least 1
  // A preset: the width decides.
  dialog.List1_Click(4);  // 64x64
  // Height 64 goes in first and makes the width 96; width 64 then sets the height to 64 * 200 /
  // 300 = 42.67, rounded to 43.
  EXPECT_EQ(dialog.Text1[0], u"64");
  EXPECT_EQ(dialog.Text1[1], u"43");
}

// Anchors count by rows of three, from 0 at the top left to 8 at the bottom right. The old image
// moves by none, half or the whole of the size difference, halves rounding to even: 105 at anchor
// 4 gives 2.5, so 2, and 107 at anchor 7 gives 3.5, so 4. A shrinking canvas gives negative
// offsets. Anchor 12 acts as 8 and is stored as 8.
TEST_F(FrmSize, CanvasResizePlacesTheOldImageAtTheAnchor) {
  const struct {
    int32_t w, h, anchor, x, y;
  } cases[] = {{105, 101, 4, 2, 0}, {80, 80, 8, -20, -20}, {110, 90, 0, 0, 0},
               {110, 90, 2, 10, 0}, {107, 103, 7, 4, 3},   {80, 80, 12, -20, -20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.anchor);
    Numbered(100, 100);
    AppConfig.BKColor = 0x123456;
    // The members are ratio lock, scaling, method and anchor; false in second place selects the
    // canvas resize.
    AppConfig.SizeOptions = {false, false, 0, c.anchor};
    dialog.Form_Load(&doc);
    const std::string ws = std::to_string(c.w), hs = std::to_string(c.h);
    dialog.SetText(0, std::u16string(ws.begin(), ws.end()));
    dialog.SetText(1, std::u16string(hs.begin(), hs.end()));
    const int32_t before = doc.History.ItemCount();
    dialog.Ok();
    ASSERT_EQ(doc.b.Width(), c.w);
    ASSERT_EQ(doc.b.Height(), c.h);
    EXPECT_EQ(AppConfig.SizeOptions.Anchor, std::min(c.anchor, 8));
    for (int32_t y = 0; y < c.h; ++y) {
      for (int32_t x = 0; x < c.w; ++x) {
        // Going back from the new pixel to the old one: inside 0..99 it must carry its number,
        // outside it the background colour with alpha 0.
        const int32_t sx = x - c.x, sy = y - c.y;
        const int32_t want = sx >= 0 && sx < 100 && sy >= 0 && sy < 100
                                 ? static_cast<int32_t>(0xFF000000u) | (sx + 256 * sy)
                                 : 0x123456;
        ASSERT_EQ(doc.b.dwGetPixel(x, y), want) << x << "," << y;
      }
    }
    EXPECT_EQ(doc.History.ItemCount(), before + 1);
    EXPECT_EQ(LastCaption(), u"サイズ変更");
  }
}

TEST_F(FrmSize, ScalingUsesTheChosenMethod) {
  for (int32_t method = 0; method < 3; ++method) {
    SCOPED_TRACE(method);
    Numbered(40, 30);
    CtwBBI want, copy;
    // The expected image is made before Ok, which replaces the pixels of doc.b.
    copy.CreateBBICopy(doc.b);
    want.CreateBBI(70, 20, 0);
    if (method == 0) BBIFunction().BBIExpandBlt(want, copy);
    if (method == 1) BBIFunction().BBILinearAverage(want, copy);
    if (method == 2) BBIFunction().BBILinear(want, copy);
    AppConfig.SizeOptions = {false, true, method, 0};
    dialog.Form_Load(&doc);
    EXPECT_EQ(dialog.Option2, method);
    dialog.SetText(0, u"70");
    dialog.SetText(1, u"20");
    dialog.Ok();
    ASSERT_EQ(doc.b.Width(), 70);
    ASSERT_EQ(doc.b.Height(), 20);
    // Compares whole pixels, alpha included.
    EXPECT_EQ(0, std::memcmp(doc.b.Block().data(), want.Block().data(), want.Block().size()));
    EXPECT_EQ(LastCaption(), u"サイズ変更");
  }
}

TEST_F(FrmSize, SameSizeRecordsNoStepButKeepsTheOptions) {
  Numbered(30, 20);
  dialog.Form_Load(&doc);
  dialog.Option1 = 5;
  dialog.Option2 = 1;
  dialog.Check1 = true;
  const int32_t before = doc.History.ItemCount();
  dialog.Ok();
  EXPECT_EQ(doc.History.ItemCount(), before);
  // Option1 ends up as the anchor, Option2 as the method and Check1 as the scaling flag, though
  // the image did not change.
  EXPECT_EQ(AppConfig.SizeOptions, (ConfigSizeOptions{false, true, 1, 5}));
  // Empty fields give 1 x 1.
  dialog.Form_Load(&doc);
  dialog.SetText(0, u"");
  dialog.SetText(1, u"zz");
  dialog.Ok();
  EXPECT_EQ(doc.b.Width(), 1);
  EXPECT_EQ(doc.b.Height(), 1);
  // A document no longer active is left alone.
  dialog.Form_Load(&doc);
  dialog.SetText(0, u"9");
  // Deactivated after loading, so Ok has a document and a typed 9 but must not apply it; the
  // anchor is stored all the same.
  app.active = nullptr;
  dialog.Option1 = 7;
  dialog.Ok();
  EXPECT_EQ(doc.b.Width(), 1);
  EXPECT_EQ(AppConfig.SizeOptions.Anchor, 7);
  // Without a document only the options are stored.
  frmSizeModel empty;
  empty.Form_Load(nullptr);
  empty.Option1 = 3;
  empty.Ok();
  EXPECT_EQ(AppConfig.SizeOptions.Anchor, 3);
}

}  // namespace
}  // namespace tw
