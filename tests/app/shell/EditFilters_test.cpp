// The Edit menu's filter commands: dialog launchers through the hooks,
// the threshold prompt and the island cleaners, the colour replacement,
// the black-and-white antialiasing, the preset filters (direct and
// wrapped) and the added noise.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/shell/edit_fixture.h"
#include "image/BBIHeader.h"
#include "support/scripted_dialogs.h"

namespace tw {
namespace {

using test::Pattern;
using test::Pixels;
using test::PixelsOf;

// An image drawn from rows of characters, one colour per character.
void Grid(CtwBBI& im, const std::vector<std::string>& rows,
          const std::vector<std::pair<char, int32_t>>& colors) {
  // The size comes from the number of rows and the length of the first one, so there must be at
  // least one row and none may be longer than the first. A character without an entry in colors is
  // not written.
  im.CreateBBI(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 0);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      for (const auto& [c, color] : colors)
        if (rows[y][x] == c) im.dwSetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), color);
}

class EditFiltersTest : public test::EditDocumentTest {
 protected:
  // Hooks and app are the fixture's, so a hook set in a test is the one the command calls.
  EditCommands edit{app, clipboard, hooks, BBIFunction()};
};

// ---------------------------------------------------------------- launchers

TEST_F(EditFiltersTest, LaunchersRecordAStepOnlyWhenTheDialogApplied) {
  // The drawing writes to the image directly. Begin follows it here and in the tests below, so
  // that the steps counted later are only those of the commands.
  Pattern(doc.b, 4, 4);
  Begin();
  // Each row names its hook by a pointer to member, so the same checks run for all four launchers.
  const struct {
    int32_t index;
    std::function<bool()> TheAppCore::Hooks::*hook;
    const char16_t* caption;
  } rows[] = {{40, &TheAppCore::Hooks::RunChannelMixer, u"チャンネルミキサー"},
              {41, &TheAppCore::Hooks::RunCompositeFilter, u"複合フィルタ"},
              {46, &TheAppCore::Hooks::RunPhotoNoiseCleaner, u"輪郭を残してぼかす"},
              {47, &TheAppCore::Hooks::RunTextInput, u"文字の入力"}};
  for (const auto& row : rows) {
    // Calling an empty std::function throws, so the command has to look before it calls.
    edit.z編集_Click(row.index);  // empty hook: nothing
    int calls = 0;
    bool answer = false;
    hooks.*row.hook = [&] {
      ++calls;
      return answer;
    };
    // The dialog ran but answered false, as after a cancel; this click must add no step, the next
    // one must.
    edit.z編集_Click(row.index);
    answer = true;
    edit.z編集_Click(row.index);
    EXPECT_EQ(calls, 2) << row.index;
    ASSERT_FALSE(Steps().empty());
    EXPECT_EQ(Steps().back(), row.caption);
    hooks.*row.hook = nullptr;
  }
  // One step for each of the four rows, so the clicks with an empty hook and those answered false
  // added none.
  EXPECT_EQ(Steps().size(), 4u);
}

// ---------------------------------------------------------------- threshold

TEST(NoiseThresholdTest, AnswersParseTotally) {
  // Reading stops at the first character that does not fit, so "30abc" is 30, and text without a
  // number, an empty answer or a cancel is 0. Halves go to the even neighbour: 2.5 gives 2 and 3.5
  // gives 4. Numbers outside the range end at its nearest limit instead of overflowing, and "&H10"
  // is read as hexadecimal 16.
  const struct {
    std::optional<std::u16string> answer;
    int32_t threshold;
  } cases[] = {
      {u"30", 30},        {u"30.6", 31},          {u"30abc", 30},        {u"abc", 0},
      {u"", 0},           {std::nullopt, 0},      {u" 2.5", 2},          {u"3.5", 4},
      {u"-5", -5},        {u"1e400", INT32_MAX},  {u"-1e400", INT32_MIN}, {u"1e10", INT32_MAX},
      {u"-3e9", INT32_MIN}, {u"&H10", 16},        {u"0.4", 0},            {u"1e-400", 0},
      // Written back with 15 digits before the rounding: 3.5, then 4.
      {u"3.4999999999999996", 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NoiseThreshold(c.answer), c.threshold)
        << (c.answer ? std::string(c.answer->begin(), c.answer->end()) : "(cancel)");
}

// ---------------------------------------------------------------- cleaners

constexpr int32_t kBlack = 0;
// Black and white both have a zero top byte here, so the opaque black 0xFF000000 used for 'o'
// below is a different 32-bit value.
constexpr int32_t kWhite = 0xFFFFFF;

// Black islands of 3 and 4 pixels and an opaque black pixel on white.
const std::vector<std::string> kIslands = {
    "........",
    ".###....",
    "......#.",
    "..o...##",
    "......#.",
    "........",
};

TEST_F(EditFiltersTest, TheCleanerPaintsIslandsUpToTheThresholdOnAllThirtyTwoBits) {
  Grid(doc.b, kIslands, {{'.', kWhite}, {'#', kBlack}, {'o', static_cast<int32_t>(0xFF000000u)}});
  Begin();
  test::ScriptedDialogs dialogs;
  // The threshold itself still counts as noise: the island of 3 pixels in row 1 goes, and the one
  // of 4 around (6, 3) stays.
  dialogs.inputs = {u"3"};
  dialogs.messages = {platform::MessageAnswer::Ok};
  edit.z編集_Click(42);
  CtwBBI want;
  // Every '#' is first made white, and the four pixels of the larger island are then put back in
  // black. The 'o' is a single pixel and well under the threshold, but it stays because its top
  // byte keeps it from matching black.
  Grid(want, kIslands, {{'.', kWhite}, {'#', kWhite}, {'o', static_cast<int32_t>(0xFF000000u)}});
  for (int32_t y = 2; y <= 4; ++y) want.dwSetPixel(6, y, kBlack);
  want.dwSetPixel(7, 3, kBlack);
  EXPECT_EQ(PixelsOf(doc.b), PixelsOf(want));
  // The first question asks for the threshold, the second tells the number of islands painted.
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[0].text, u"最大ノイズのしきい値を指定してください");
  EXPECT_EQ(dialogs.asked[0].title, u"白黒画像用ノイズクリーナー");
  EXPECT_EQ(dialogs.asked[0].initial, u"30");
  EXPECT_EQ(dialogs.asked[1].text, u"1箇所を塗りつぶしました");
  EXPECT_EQ(Steps(), (std::vector<std::u16string>{u"白黒画像用ノイズクリーナー"}));
  ASSERT_EQ(app.busy.size(), 2u);
  EXPECT_EQ(app.busy[0].first, u"[白黒画像用ノイズクリーナー実行中………]");
  // One more pixel than the threshold: that island stays.
  dialogs.inputs = {u"3"};
  dialogs.messages = {platform::MessageAnswer::Ok};
  edit.z編集_Click(42);
  EXPECT_EQ(dialogs.asked.back().text, u"塗りつぶし箇所はありませんでした");
  // A run that paints nothing still reports so, but records no step.
  EXPECT_EQ(Steps().size(), 1u);
  EXPECT_EQ(PixelsOf(doc.b), PixelsOf(want));
}

TEST_F(EditFiltersTest, NegativeThresholdsReportNothingAndCancelEndsSilently) {
  Grid(doc.b, kIslands, {{'.', kWhite}, {'#', kBlack}, {'o', kBlack}});
  Begin();
  const Pixels before = PixelsOf(doc.b);
  test::ScriptedDialogs dialogs;
  // A negative threshold is not taken as a cancel: the run goes ahead, and since no island is that
  // small it reports that nothing was painted.
  dialogs.inputs = {u"-5"};
  dialogs.messages = {platform::MessageAnswer::Ok};
  edit.z編集_Click(42);
  EXPECT_EQ(dialogs.asked.back().text, u"塗りつぶし箇所はありませんでした");
  app.busy.clear();
  // A cancel, text without a number and 0.2 all come out as threshold 0, which ends the command
  // before any busy caption or report.
  for (std::optional<std::u16string> answer : {std::optional<std::u16string>{}, std::optional<std::u16string>{u"abc"},
                                               std::optional<std::u16string>{u"0.2"}}) {
    // Both commands ask for a threshold, so each round needs the answer twice.
    dialogs.inputs = {answer, answer};
    edit.z編集_Click(42);
    edit.z編集_Click(43);
  }
  // Every scripted answer was used, so each command did ask; that the last question was an input
  // shows that no report came after it.
  EXPECT_TRUE(dialogs.Spent());
  EXPECT_TRUE(app.busy.empty());
  EXPECT_EQ(dialogs.asked.back().kind, u"input");
  EXPECT_EQ(PixelsOf(doc.b), before);
  EXPECT_TRUE(Steps().empty());
}

TEST_F(EditFiltersTest, TheMarkerPaintsSmallIslandsOfTheForegroundColourRed) {
  AppConfig.Color = static_cast<int32_t>(0xFF00FF00u);  // matched with alpha 0
  Grid(doc.b, kIslands, {{'.', kWhite}, {'#', 0x00FF00}, {'o', 0x00FF00}});
  Begin();
  test::ScriptedDialogs dialogs;
  // 3.4 is rounded to 3, so islands of up to 3 pixels are marked.
  dialogs.inputs = {u"3.4"};
  dialogs.messages = {platform::MessageAnswer::Ok};
  edit.z編集_Click(43);
  EXPECT_EQ(dialogs.asked[0].title, u"ノイズの検出");
  // The two are the row of 3 pixels and the single 'o', which is drawn in the same green here. The
  // island of 4 keeps its colour.
  EXPECT_EQ(dialogs.asked[1].text, u"2箇所を赤で塗りつぶしました");
  EXPECT_EQ(doc.b.dwGetPixel(1, 1), 0xFF0000);
  EXPECT_EQ(doc.b.dwGetPixel(2, 3), 0xFF0000);
  EXPECT_EQ(doc.b.dwGetPixel(6, 3), 0x00FF00);
  EXPECT_EQ(Steps(), (std::vector<std::u16string>{u"選択色のノイズを検出 [Ctrl+Shift+N]"}));
  EXPECT_EQ(app.busy[0].first, u"[選択色のノイズを検出………]");
}

TEST_F(EditFiltersTest, OtherColoursBecomeTheBackgroundColourWithTheirAlpha) {
  AppConfig.Color = static_cast<int32_t>(0x40112233u);
  AppConfig.BKColor = static_cast<int32_t>(0x80AABBCCu);
  Pattern(doc.b, 6, 5);
  // Two pixels have the foreground's colour but other top bytes than its 0x40. Both must be kept,
  // so the comparison has to leave the alpha out.
  doc.b.dwSetPixel(1, 1, static_cast<int32_t>(0xC0112233u));
  doc.b.dwSetPixel(4, 3, 0x00112233);
  Begin();
  const Pixels before = PixelsOf(doc.b);
  edit.z編集_Click(44);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const int32_t was = before[2 + y * 6 + x];
      const bool fore = (was & 0xFFFFFF) == 0x112233;
      // A replaced pixel keeps its own top byte and takes only the three colour bytes, so the 0x80
      // of BKColor is not used: 0x12345678 would become 0x12AABBCC.
      const int32_t want = fore ? was : static_cast<int32_t>((was & 0xFF000000u) | 0xAABBCC);
      EXPECT_EQ(doc.b.dwGetPixel(x, y), want) << x << "," << y;
    }
  EXPECT_EQ(Steps(), (std::vector<std::u16string>{u"選択色以外をすべて背景色に置き換える [Shift+N]"}));
  // Without the foreground colour the whole image turns.
  AppConfig.Color = 0x010101;
  // The alpha is still compared with the image from before the first run, as neither run may
  // change it.
  edit.z編集_Click(44);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x)
      EXPECT_EQ(doc.b.dwGetPixel(x, y),
                static_cast<int32_t>((before[2 + y * 6 + x] & 0xFF000000u) | 0xAABBCC));
}

TEST_F(EditFiltersTest, AntialiasingIsTheSmallerOfImageAndBlurRaisedToGrey) {
  const std::vector<std::string> drawing = {"........", "..####..", "..#..#..", "..####..",
                                            "........", "#......#"};
  Grid(doc.b, drawing, {{'.', static_cast<int32_t>(0xFFFFFFFFu)}, {'#', static_cast<int32_t>(0xFF000000u)}});
  Begin();
  CtwBBI blur;
  blur.CreateBBICopy(doc.b);
  // The blur is made here with the same two calls on a copy, so the command's result can be
  // compared exactly. It has to be done before the click, which changes doc.b.
  BBIFunction().BBIBltUBlur(blur, blur, 0, 0, 0, 0, 0, 0, 2);
  BBIFunction().BBIBltVBlur(blur, blur, 0, 0, 0, 0, 0, 0, 2);
  const Pixels image = PixelsOf(doc.b), blurred = PixelsOf(blur);
  edit.z編集_Click(45);
  int32_t grey = 0;
  for (size_t i = 2; i < image.size(); ++i) {
    uint32_t want = 0;
    // Each of the four bytes is worked out by itself, alpha included. The blur is raised to at
    // least 128 and the smaller of it and the image is kept: a white byte of 255 over a blur of 90
    // becomes 128, over a blur of 200 it becomes 200, and a black byte stays 0.
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t a = (static_cast<uint32_t>(image[i]) >> shift) & 0xFF;
      const uint32_t b = std::max<uint32_t>((static_cast<uint32_t>(blurred[i]) >> shift) & 0xFF, 128);
      want |= std::min(a, b) << shift;
    }
    // Turns the position in the list back into a pixel of the image 8 wide: i = 13 is the 11th
    // after the first, so x = 3 and y = 1.
    const int32_t x = static_cast<int32_t>(i - 2) % 8, y = static_cast<int32_t>(i - 2) / 8;
    EXPECT_EQ(doc.b.dwGetPixel(x, y), static_cast<int32_t>(want)) << x << "," << y;
    grey += (want & 0xFF) > 0 && (want & 0xFF) < 255;
  }
  // At least one byte must lie between black and white, or the drawing would not have tested any
  // smoothing.
  EXPECT_GT(grey, 0);
  EXPECT_EQ(Steps(), (std::vector<std::u16string>{u"白黒画像のアンチエイリアス"}));
}

// ---------------------------------------------------------------- presets

// The presets' values as listed for the menu items.
std::vector<float> PresetValues(int32_t index) {
  // Each text lists "position = value" pairs; positions not named keep the filter's default. A
  // menu number that is not in the table makes at() throw.
  static const std::map<int32_t, const char*> table = {
      {50, "0 = 1.0, 14 = 0.3, 17 = 0.6, 18 = 0.66"},
      {51, "0 = 0.75, 18 = 0.7, 21 = 0.624358"},
      {52, "0 = 0.45, 10 = 0.55, 14 = 0.1, 15 = 0.2, 16 = 0.15, 17 = 0.8, 18 = 0.8"},
      {53, "0 = 0.531, 10 = 0.6, 14 = 0.4, 17 = 0.8, 18 = 0.8, 21 = 0.531"},
      {54, "0 = 0.44, 1 = 0.01, 2 = 0.04, 3 = 0.01, 4 = 0.96, 5 = 0.98, 6 = 0.99, 10 = 0.51, 21 = 0.531"},
      {55, "0 = 0.44, 1 = 0.04, 2 = 0.01, 3 = 0.01, 4 = 0.99, 5 = 0.98, 6 = 0.96, 10 = 0.51, 21 = 0.531"},
      {56, "0 = 0.44, 1 = 0.01, 2 = 0.01, 3 = 0.04, 4 = 0.99, 5 = 0.96, 6 = 0.96, 10 = 0.51, 21 = 0.531"},
      {57, "0 = 0.1, 1 = 0.02, 2 = 0.05, 3 = 0.09, 4 = 0.96, 5 = 0.98, 6 = 0.995, 20 = 0.5, 21 = 0.57"},
      {58, "0 = 0.61, 1 = 0.1, 2 = 0.14, 3 = 0.26, 4 = 0.88, 5 = 0.71, 6 = 0.84, 10 = 0.62, 11 = 0.1, "
           "20 = 0.5, 21 = 0.63"},
  };
  std::vector<float> v;
  // The defaults have to come first: they give the list its length, and the positions below are
  // written without a range check.
  CtwBBIFunction::MageGetDefaultValue(v);
  const char* p = table.at(index);
  while (*p != '\0') {
    char* end = nullptr;
    const long i = std::strtol(p, &end, 10);
    // strtol stops before the " = ", whose three characters are skipped here. After the value, a
    // comma means two more characters to skip; otherwise the end of the text is reached and the
    // loop stops. In "0 = 1.0, 14 = 0.3" the second round thus starts at "14".
    p = end + 3;  // " = "
    v[static_cast<size_t>(i)] = std::strtof(p, &end);
    p = *end == ',' ? end + 2 : end;
  }
  return v;
}

TEST(PresetValuesTest, TheHueValueIsTheListedFloat) {
  // Compares the bits and not a decimal, so that even a difference in the last place of the float
  // is seen.
  EXPECT_EQ(std::bit_cast<uint32_t>(PresetValues(51)[21]), 0x3F1FD5EDu);
}

TEST_F(EditFiltersTest, DirectPresetsRunTheFilterOnceOnTheWholeImage) {
  for (int32_t index = 54; index <= 58; ++index) {
    Pattern(doc.b, 13, 9, static_cast<uint32_t>(index));
    Begin();
    // A selection is set on purpose: the expected image is filtered whole, so the test fails if
    // the command keeps to the rectangle.
    Editing().OverlayState = kOverlaySelection;  // ignored
    Editing().SelectionRect.Create(1, 1, 2, 2);
    CtwBBI want;
    want.CreateBBICopy(doc.b);
    BBIFunction().Mage(want, PresetValues(index));
    // Entries of the presets before this one would add up, and the count of two below would no
    // longer hold.
    app.busy.clear();
    const Pixels before = PixelsOf(doc.b);
    edit.z編集_Click(index);
    // Without this, a preset that does nothing on this pattern would pass by equality alone.
    EXPECT_NE(PixelsOf(doc.b), before) << index;
    EXPECT_EQ(PixelsOf(doc.b), PixelsOf(want)) << index;
    const std::u16string caption = EditCommands::EditTable().Find(index)->Caption;
    EXPECT_EQ(Steps(), (std::vector<std::u16string>{caption})) << index;
    ASSERT_EQ(app.busy.size(), 2u);
    EXPECT_EQ(app.busy[0].first, u"[" + caption + u"を実行中………]");
  }
}

// The wrapped run built pixel by pixel: the image as a tile around
// (before, top) in a work image, margins beyond one tile left 0.
CtwBBI HandWrapped(const CtwBBI& image, const std::vector<float>& values, WrapMargins mx,
                   WrapMargins my) {
  const int32_t w = image.Width(), h = image.Height();
  CtwBBI work;
  // The work image is larger than the picture by both margins on each axis, and the picture itself
  // starts at (mx.before, my.before).
  work.CreateBBI(w + mx.before + mx.after, h + my.before + my.after, 0);
  for (int32_t y = 0; y < work.Height(); ++y)
    for (int32_t x = 0; x < work.Width(); ++x) {
      const int32_t sx = x - mx.before, sy = y - my.before;
      // Only one repeat on each side is filled. With a width of 23 and a margin of 50, the columns
      // 0 to 26 lie more than one tile to the left and are skipped.
      if (sx < -w || sx >= 2 * w || sy < -h || sy >= 2 * h) continue;
      // Adding w first keeps the remainder from being negative: for a width of 23, sx = -1 reads
      // column 22 and sx = 23 reads column 0.
      work.dwSetPixel(x, y, image.dwGetPixel((sx + w) % w, (sy + h) % h));
    }
  // Both runs work on the same image with its margins. The margins are not filled again from the
  // picture in between, so the second run sees them as the first one left them.
  BBIFunction().Mage(work, values);
  BBIFunction().Mage(work, values);
  CtwBBI out;
  out.CreateBBI(w, h, 0);
  // Only the middle is taken back, so the margins never reach the result.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) out.dwSetPixel(x, y, work.dwGetPixel(x + mx.before, y + my.before));
  return out;
}

TEST_F(EditFiltersTest, WrappedPresetsFilterTheImageAsATileTwice) {
  for (int32_t index = 50; index <= 53; ++index) {
    // The image is smaller than the margin before it on both axes, so the part that stays 0 is
    // tested as well.
    Pattern(doc.b, 23, 17, static_cast<uint32_t>(index));
    Begin();
    const CtwBBI want = HandWrapped(doc.b, PresetValues(index), {}, {});
    const Pixels before = PixelsOf(doc.b);
    edit.z編集_Click(index);
    EXPECT_NE(PixelsOf(doc.b), before) << index;
    EXPECT_EQ(PixelsOf(doc.b), PixelsOf(want)) << index;
    EXPECT_EQ(Steps().size(), 1u);
  }
}

TEST(WrapMarginsTest, MarginsShrinkToTheRoomUnderTheLimit) {
  // Up to a side of 8131 the usual 50 and 10 fit exactly under 8191. Beyond that the room left is
  // shared in the same proportion, with the part before rounded down and the rest after: 8150
  // leaves 41, of which 41 * 50 / 60 gives 34 and 7 remain. With a room of 1 the whole pixel goes
  // after the image.
  const struct {
    int32_t side, limit, before, after;
  } cases[] = {{100, 8191, 50, 10}, {8131, 8191, 50, 10}, {8132, 8191, 49, 10},
               {8150, 8191, 34, 7}, {8191, 8191, 0, 0},   {32766, 32767, 0, 1}};
  for (const auto& c : cases) {
    const WrapMargins m = WrapMarginsFor(c.side, c.limit);
    EXPECT_EQ(m.before, c.before) << c.side;
    EXPECT_EQ(m.after, c.after) << c.side;
  }
}

// Too wide for the usual margins: the work image keeps within the width
// limit and the filter still sees the image as a tile.
TEST_F(EditFiltersTest, WrappedPresetsOnWideImagesUseTheRoomLeft) {
  Pattern(doc.b, 8150, 2, 9);
  Begin();
  // The margins of 34 and 7 bring the width to exactly 8191. The height of 2 is far from its
  // limit, so that axis keeps the usual margins.
  const CtwBBI want = HandWrapped(doc.b, PresetValues(50), {34, 7}, {});
  const Pixels before = PixelsOf(doc.b);
  edit.z編集_Click(50);
  EXPECT_NE(PixelsOf(doc.b), before);
  EXPECT_EQ(PixelsOf(doc.b), PixelsOf(want));
}

// ---------------------------------------------------------------- noise

TEST_F(EditFiltersTest, AddedNoiseBlendsColourAndKeepsAlpha) {
  Pattern(doc.b, 5, 3);
  // One opaque and one fully transparent pixel, so a change of the alpha would show at either end.
  doc.b.dwSetPixel(0, 0, static_cast<int32_t>(0xFF102030u));
  doc.b.dwSetPixel(1, 0, 0x00405060);
  Begin();
  std::vector<int32_t> drawn;
  std::mt19937 rng = test::TestRng(7);
  // Stands in for the random source: it checks the range asked for and notes each number, so the
  // test can repeat the blend with the same ones. The fixed seed makes every run alike.
  edit.Rnd = [&](int32_t lo, int32_t hi) {
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
    drawn.push_back(static_cast<int32_t>(rng() % 256));
    return drawn.back();
  };
  // The second round adds noise to the result of the first, and before is read anew each time.
  for (int round = 0; round < 2; ++round) {
    const Pixels before = PixelsOf(doc.b);
    drawn.clear();
    edit.z編集_Click(59);
    // Three numbers for each of the 5 * 3 = 15 pixels, one for each colour byte and none for the
    // alpha.
    ASSERT_EQ(drawn.size(), 45u);
    for (int32_t i = 0; i < 15; ++i) {
      const uint32_t s = static_cast<uint32_t>(before[2 + i]);
      uint32_t want = s & 0xFF000000u;
      for (int c = 0; c < 3; ++c) {  // blue, green, red drawn in that order
        const uint32_t d = (s >> (8 * c)) & 0xFF, n = static_cast<uint32_t>(drawn[i * 3 + c]);
        // The weights 25 and 231 add up to 256, so the shift by 8 gives a weighted mean that
        // cannot pass 255 or spill into the next byte. A byte of 16 with a noise of 200 gives
        // (5000 + 3696) >> 8 = 33.
        want |= ((n * 25 + d * 231) >> 8) << (8 * c);
      }
      EXPECT_EQ(doc.b.dwGetPixel(i % 5, i / 5), static_cast<int32_t>(want)) << i;
    }
  }
  EXPECT_EQ(Steps(), (std::vector<std::u16string>(2, u"ノイズを加える")));
}

}  // namespace
}  // namespace tw
