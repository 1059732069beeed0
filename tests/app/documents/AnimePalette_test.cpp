// The animation palette's logic with a recorded window: settings with
// their defaults, bounds and damaged texts, the layout and the divider on
// the injected clock, undo and size change, the closing question, and the
// file controller's events (reading, writing by extension, refusals and
// failed writes). Every question is scripted.
#include "documents/AnimePalette.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/MainWindowPort.h"
#include "engine/ImageServices.h"
#include "engine/spLibShared.h"
#include "support/failing_writes.h"
#include "support/fake_clock.h"
#include "support/saved_files.h"
#include "support/scripted_dialogs.h"
#include "util/fs_path.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using platform::MessageAnswer;
using platform::WindowState;

using test::BitmapBits;
using test::kWriteFailed;
using test::ReadAll;

// A window that records what the palette asks and answers the size dialog
// from a script (nothing = Cancel).
struct RecordedWindow final : AnimePaletteWindow {
  // The recorded place is also what Position and InnerSize report, so the palette reads back its
  // own placement unless a test moves the window in between.
  void Place(int32_t l, int32_t t, int32_t w, int32_t h) override {
    left = l, top = t, width = w, height = h;
    ++places;
  }
  void Position(int32_t& l, int32_t& t) override { l = left, t = top; }
  void InnerSize(int32_t& w, int32_t& h) override { w = width, h = height; }
  WindowState State() override { return state; }
  void SetCaption(std::u16string_view c) override { caption = c; }
  void Arrange(const AnimePaneLayout& l) override { layout = l; }
  // The offered sizes are logged before the answer is looked up, so a cancelled dialog still
  // counts in shown. An empty queue and a queued nullopt both mean Cancel.
  std::optional<AnimeSizes> AskSizes(const AnimeSizes& current) override {
    shown.push_back(current);
    if (answers.empty()) return std::nullopt;
    const std::optional<AnimeSizes> a = answers.front();
    answers.pop_front();
    return a;
  }
  void TakeFocus() override { ++focus; }

  // Starting at -1 tells a window placed at 0, 0 from one that was not placed.
  int32_t left = -1, top = -1, width = 0, height = 0, places = 0, focus = 0;
  WindowState state = WindowState::Normal;
  std::u16string caption;
  AnimePaneLayout layout;
  std::vector<AnimeSizes> shown;
  std::deque<std::optional<AnimeSizes>> answers;
};

// The main window as the palette sees it: the loaded flag, the plug-ins'
// patterns and reads (which all fail).
struct PaletteMainWindow final : MainWindowPort {
  // Registers itself as the main window for its lifetime. Copying is ruled out because a copy's
  // destructor would clear the port while the first object still lives.
  PaletteMainWindow() { SetMainWindowPort(this); }
  ~PaletteMainWindow() override { SetMainWindowPort(nullptr); }
  PaletteMainWindow(const PaletteMainWindow&) = delete;
  PaletteMainWindow& operator=(const PaletteMainWindow&) = delete;
  // A nonzero result means the plug-ins could not read the file; the name is kept so a test can
  // see that they were asked.
  int32_t SPILoad(CtwBBI&, std::u16string_view filename) override {
    spiLoads.emplace_back(filename);
    return 1;
  }
  std::u16string SusieSupportedExt() override { return susieExt; }
  bool FrmAnimePaletteExist() override { return paletteLoaded; }
  void SetFrmAnimePaletteExist(bool loaded) override { paletteLoaded = loaded; }

  std::vector<std::u16string> spiLoads;
  std::u16string susieExt;
  bool paletteLoaded = false;
};

// A settings text holding the given numbers.
std::u16string SettingsText(const std::vector<double>& numbers) {
  PVAData t;
  // The count comes first, to make room for the numbers set below.
  t.NumberCount(static_cast<int32_t>(numbers.size()));
  for (size_t i = 0; i < numbers.size(); ++i) t.Number(static_cast<int32_t>(i), numbers[i]);
  return t.strData();
}

class AnimePaletteTest : public ::testing::Test {
 protected:
  // An empty configuration makes Load use its defaults, and a fresh directory lets tests check
  // that nothing was written.
  void SetUp() override {
    AppConfig = AppConfigRecord{};
    spLibDraw::InstallImageServices();
    Shared().DDraw = std::make_shared<platform::DirectDraw>();
    std::string tmpl = (fs::temp_directory_path() / "twanimeXXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and the
    // final name is read from it afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    clock.ms = 100000;
  }
  void TearDown() override {
    Shared().DDraw.reset();
    AppConfig = AppConfigRecord{};
    std::error_code ec;
    // Gives the owner full rights back first, as a directory without write permission could not be
    // emptied. Errors go to ec, so cleaning up does not throw.
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
    EXPECT_TRUE(ask.Spent());
  }
  std::u16string Name(const std::string& file) const { return FromNativePath((dir / file).string()); }
  // Asks through the palette's own handler, which answers in its reference argument; that argument
  // starts as false.
  bool Changed() {
    bool alt = false;
    palette.Dialog_ALTTest(alt);
    return alt;
  }
  // Fills the sheet with one colour (0xAARRGGBB).
  void Fill(int32_t color) {
    for (int32_t y = 0; y < palette.SheetImage.Height(); ++y)
      for (int32_t x = 0; x < palette.SheetImage.Width(); ++x)
        palette.SheetImage.dwSetPixel(x, y, color);
  }
  // Queues the name the save dialog will return, then runs the save under a new name. True means
  // the document was not saved, whether refused or cancelled.
  bool SaveAs(const std::string& file) {
    ask.files.push_back(Name(file));
    return palette.Dialog.SaveDocumentReName();
  }

  test::FakeClock clock;
  PaletteMainWindow app;
  test::ScriptedDialogs ask;
  RecordedWindow window;
  // Declared after the window, which it uses by reference, and after the main window port. Members
  // are destroyed in reverse order, so both outlive the palette.
  AnimePalette palette{window};
  fs::path dir;
};

// Spaces between digits are skipped, text after the number is dropped, &H starts a hexadecimal
// number and halves round to even (64.5 gives 64, 65.5 gives 66). Text without a number takes the
// lower bound, and numbers too large for a double end at the bound on their side.
TEST(AnimeSizeValue, TextsGiveNumbersWithinTheBounds) {
  struct Case {
    std::u16string text;
    int32_t lowest, highest, expected;
  } cases[] = {
      {u"20", 32, 8192, 32},       {u"9000", 32, 8192, 8192},  {u"", 32, 8192, 32},
      {u"", 8, 4096, 8},           {u"abc", 32, 8192, 32},     {u"abc", 8, 4096, 8},
      {u"64.5", 8, 4096, 64},      {u"65.5", 8, 4096, 66},     {u"&H100", 8, 4096, 256},
      {u"1e400", 32, 8192, 8192},  {u"-1e400", 32, 8192, 32},  {u" 1 2 8 ", 8, 4096, 128},
      {u"-5", 8, 4096, 8},         {u"100px", 8, 4096, 100},   {u"&HFFFFFFFFFF", 8, 4096, 4096},
      {u"2.5e2", 8, 4096, 250},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AnimeSizeValue(c.text, c.lowest, c.highest), c.expected)
        << std::string(c.text.begin(), c.text.end());
}

TEST_F(AnimePaletteTest, DefaultsPlaceTheWindowAndMakeANewClearedSheet) {
  palette.Load();
  EXPECT_TRUE(app.FrmAnimePaletteExist());
  EXPECT_EQ(window.left, 0);
  EXPECT_EQ(window.top, 0);
  EXPECT_EQ(window.width, 640);
  EXPECT_EQ(window.height, 240);
  // The divider is 4 wide, so the right pane starts at 160 + 4 = 164 and gets 640 - 164 = 476.
  EXPECT_EQ(window.layout, (AnimePaneLayout{160, 160, 164, 476, 240}));
  EXPECT_EQ(palette.SettingsTree.NumberCount(), 30);
  EXPECT_EQ(palette.SettingsTree.DataCount(), 30);
  EXPECT_EQ(palette.SettingsTree.ChildCount(), 0);
  // In slot order: divider, window width and height, left and top, sheet width and height, cell
  // width and height, then three that start at 0.
  const int32_t expected[12] = {160, 640, 240, 0, 0, 512, 512, 128, 128, 0, 0, 0};
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(palette.Slot(i), expected[i]) << i;
  EXPECT_EQ(palette.SheetImage.Width(), 512);
  EXPECT_EQ(palette.SheetImage.Height(), 512);
  EXPECT_EQ(palette.CellImage.Width(), 128);
  // The far corner shows that the whole sheet was cleared, alpha included.
  EXPECT_EQ(palette.SheetImage.dwGetPixel(511, 511), 0);
  EXPECT_EQ(window.caption, u"新規作成 - アニメーションパレット");
  EXPECT_FALSE(Changed());
  EXPECT_TRUE(ask.asked.empty());
}

TEST_F(AnimePaletteTest, LoadingAndUnloadingSetTheMainWindowsFlag) {
  palette.Load();
  EXPECT_TRUE(palette.Loaded());
  EXPECT_TRUE(app.FrmAnimePaletteExist());
  palette.Unload();
  EXPECT_FALSE(palette.Loaded());
  EXPECT_FALSE(app.FrmAnimePaletteExist());
  EXPECT_FALSE(palette.UnloadALT());  // no controller: nothing to ask
  // Unload is what writes the settings text back to the configuration.
  EXPECT_FALSE(AppConfig.AnimePaletteSettings.empty());
}

// The divider stays at 32 or more and at least 16 from the right edge. When both cannot hold, the
// right edge wins: inner width 40 gives 24, and 10 gives 0. The right pane takes inner width -
// divider - 4, but not less than 1.
TEST_F(AnimePaletteTest, DividerIsClampedAndPanesNeverNegative) {
  palette.Load();
  struct Case {
    int32_t inner, asked, div, paletteWidth;
  } cases[] = {
      {640, 10, 32, 604},  {640, 1000, 624, 12}, {640, 160, 160, 476}, {640, -50, 32, 604},
      {40, 1000, 24, 12},  {40, 30, 24, 12},     {10, 100, 0, 6},      {0, 100, 0, 1},
  };
  for (const Case& c : cases) {
    // SetDivPos asks the window for its inner size, so the width must be set before the call.
    window.width = c.inner;
    palette.SetDivPos(c.asked);
    const AnimePaneLayout& l = window.layout;
    EXPECT_EQ(palette.DivPos(), c.div) << c.inner << " " << c.asked;
    EXPECT_EQ(l.dividerLeft, c.div);
    EXPECT_EQ(l.animationWidth, c.div);
    EXPECT_EQ(l.paletteLeft, c.div + 4);
    EXPECT_EQ(l.paletteWidth, c.paletteWidth) << c.inner << " " << c.asked;
    EXPECT_GE(l.animationWidth, 0);
  }
}

// Unlike SetDivPos, Resize does not clamp the divider: at inner width 100 it stays at 160, and the
// right pane, which would get -64, falls back to 1. Height 0 becomes 1 in the same way.
TEST_F(AnimePaletteTest, ResizeFollowsTheInnerSizeButKeepsTheDivider) {
  palette.Load();
  window.width = 900;
  window.height = 0;
  palette.Resize();
  EXPECT_EQ(window.layout, (AnimePaneLayout{160, 160, 164, 736, 1}));
  window.width = 100;
  window.height = 50;
  palette.Resize();
  EXPECT_EQ(window.layout, (AnimePaneLayout{160, 160, 164, 1, 50}));
  EXPECT_EQ(palette.DivPos(), 160);
  // A minimized window keeps its last layout; width 500 would otherwise give the pane 336.
  window.state = WindowState::Minimized;
  window.width = 500;
  palette.Resize();
  EXPECT_EQ(window.layout.paletteWidth, 1);
}

// Movement is measured from the last step taken, not from the last event. The move to 530 is
// ignored and leaves 510 as the reference, so 540 adds 30 to 170.
TEST_F(AnimePaletteTest, DividerDragStepsAtMostOncePer20ms) {
  palette.Load();
  palette.DividerMove(900, 0);  // not pressed: nothing
  EXPECT_EQ(palette.DivPos(), 160);
  palette.DividerPress(500, 40);
  palette.DividerMove(510, 41);
  EXPECT_EQ(palette.DivPos(), 170);
  clock.Advance(19);
  palette.DividerMove(530, 41);  // too soon: the travel waits
  EXPECT_EQ(palette.DivPos(), 170);
  clock.Advance(1);
  palette.DividerMove(540, 41);
  EXPECT_EQ(palette.DivPos(), 200);
  // Past the left bound and back: the clamped position moves at once.
  clock.Advance(20);
  // A step beyond the bound still makes 100 the new reference. The next move to 110 therefore
  // gives 32 + 10 = 42, without first making up the travel that was cut off.
  palette.DividerMove(100, 41);
  EXPECT_EQ(palette.DivPos(), 32);
  clock.Advance(20);
  palette.DividerMove(110, 41);
  EXPECT_EQ(palette.DivPos(), 42);
  palette.DividerRelease();
  clock.Advance(20);
  palette.DividerMove(300, 41);
  EXPECT_EQ(palette.DivPos(), 42);
}

TEST_F(AnimePaletteTest, SettingsComeBackAfterReopening) {
  palette.Load();
  palette.SpeedMenu(1);
  palette.ViewMenu(4);
  palette.SetDivPos(200);
  window.answers = {AnimeSizes{300, 200, 16, 24}};
  palette.EditMenu(kAnimeEditSize);
  // Set after Load, as a user's move would be; Unload reads the place from the window.
  window.left = 30, window.top = 40, window.width = 700, window.height = 300;
  ask.messages = {MessageAnswer::No};  // the resized sheet is unsaved
  // False means that closing may go on. The question belongs to UnloadALT and the storing to
  // Unload, so both are called, in this order.
  EXPECT_FALSE(palette.UnloadALT());
  palette.Unload();

  // A second window and palette share nothing with the first pair but the stored configuration, so
  // the values below must have come through the settings text.
  RecordedWindow again;
  AnimePalette reopened(again);
  reopened.Load();
  EXPECT_EQ(again.left, 30);
  EXPECT_EQ(again.top, 40);
  EXPECT_EQ(again.width, 700);
  EXPECT_EQ(again.height, 300);
  EXPECT_EQ(reopened.DivPos(), 200);
  EXPECT_EQ(reopened.AnimationSpeed(), 1);
  EXPECT_EQ(reopened.PaletteSize(), 4);
  EXPECT_EQ(reopened.SheetImage.Width(), 300);
  EXPECT_EQ(reopened.SheetImage.Height(), 200);
  EXPECT_EQ(reopened.CellImage.Width(), 16);
  EXPECT_EQ(reopened.CellImage.Height(), 24);
  reopened.Unload();
}

TEST_F(AnimePaletteTest, WindowPlaceIsStoredOnlyInTheNormalState) {
  for (WindowState state : {WindowState::Normal, WindowState::Minimized, WindowState::Maximized}) {
    // The stored place differs from the one set on the window below, so the reopened window shows
    // which of the two was kept.
    AppConfig.AnimePaletteSettings = SettingsText({160, 640, 240, 5, 6, 512, 512, 128, 128, 0, 0, 0});
    RecordedWindow w;
    AnimePalette p(w);
    p.Load();
    w.left = 70, w.top = 80, w.width = 400, w.height = 100;
    w.state = state;
    p.Unload();
    RecordedWindow w2;
    AnimePalette p2(w2);
    p2.Load();
    // A minimized or maximized window must leave the earlier normal place in the settings.
    const bool normal = state == WindowState::Normal;
    EXPECT_EQ(w2.left, normal ? 70 : 5);
    EXPECT_EQ(w2.top, normal ? 80 : 6);
    EXPECT_EQ(w2.width, normal ? 400 : 640);
    EXPECT_EQ(w2.height, normal ? 100 : 240);
    p2.Unload();
  }
}

// Five numbers cover just the divider and the window's place. Reading a slot past the end gives 0,
// and storing there is dropped without lengthening the list, so the speed stays 0.
TEST_F(AnimePaletteTest, ShortSettingsReadZeroAndStoreNothingThere) {
  AppConfig.AnimePaletteSettings = SettingsText({100, 500, 200, 1, 2});
  palette.Load();
  for (int32_t slot = 5; slot < 12; ++slot) EXPECT_EQ(palette.Slot(slot), 0) << slot;
  EXPECT_EQ(palette.DivPos(), 100);
  palette.SpeedMenu(3);
  EXPECT_EQ(palette.AnimationSpeed(), 0);
  // Missing sizes give the smallest sheet and cell.
  EXPECT_EQ(palette.SheetImage.Width(), 32);
  EXPECT_EQ(palette.CellImage.Height(), 8);
  palette.Unload();
  EXPECT_EQ(palette.SettingsTree.NumberCount(), 5);
}

// One unusable number discards the whole text: the case with divider 90 and a cell width of 1e300
// comes up with divider 160. Numbers merely out of bounds are clamped one by one, and halves round
// to even (700.5 gives 700, 301.5 gives 302).
TEST_F(AnimePaletteTest, StoredSizesGetTheDialogsBoundsAndDamagedTextsTheDefaults) {
  struct Case {
    std::u16string text;
    AnimeSizes sheetAndCell;
    int32_t divPos;
  } cases[] = {
      {SettingsText({160, 640, 240, 0, 0, 100000, 40, 100000, 1}), {8191, 40, 4096, 8}, 160},
      {SettingsText({160, 640, 240, 0, 0, 40, 100000, 8, 8}), {40, 8192, 8, 8}, 160},
      {SettingsText({160, 640, 240, 0, 0, -7, 20, 0, 5000}), {32, 32, 8, 4096}, 160},
      {SettingsText({160, 640, 240, 0, 0, 700.5, 301.5, 64, 64}), {700, 302, 64, 64}, 160},
      // Not a 32-bit number: the whole text is refused.
      {SettingsText({1e12, 640, 240, 0, 0, 50, 50, 50, 50}), {512, 512, 128, 128}, 160},
      {SettingsText({90, 640, 240, 0, 0, 64, 64, 1e300, 8}), {512, 512, 128, 128}, 160},
      // A count beyond what the text holds.
      {u"\\n 99999999\r\n:5\r\n\\e\r\n", {512, 512, 128, 128}, 160},
      {u"\\n 1e20\r\n:5\r\n\\e\r\n", {512, 512, 128, 128}, 160},
  };
  for (const Case& c : cases) {
    AppConfig.AnimePaletteSettings = c.text;
    RecordedWindow w;
    AnimePalette p(w);
    p.Load();
    // Sizes are taken from the images made and compared again through the palette's own numbers
    // below. Both must show 8191 for a stored width of 100000.
    const AnimeSizes made{p.SheetImage.Width(), p.SheetImage.Height(), p.CellImage.Width(),
                          p.CellImage.Height()};
    EXPECT_EQ(made, c.sheetAndCell) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(p.DivPos(), c.divPos);
    EXPECT_EQ((AnimeSizes{p.UniWidth(), p.UniHeight(), p.SelWidth(), p.SelHeight()}),
              c.sheetAndCell);
  }
}

// Undo swaps the sheet with its copy instead of copying back, so a second undo restores the later
// state.
TEST_F(AnimePaletteTest, UndoExchangesTheSheetAndItsCopy) {
  palette.Load();
  palette.SheetImage.dwSetPixel(3, 4, 0x7F112233);
  // The copy must be taken before the change, since undo can bring back just what it holds.
  palette.BackupSheet();
  palette.SheetImage.dwSetPixel(3, 4, 0x01020304);
  palette.EditMenu(kAnimeEditUndo);
  EXPECT_EQ(palette.SheetImage.dwGetPixel(3, 4), 0x7F112233);
  EXPECT_TRUE(Changed());
  palette.EditMenu(kAnimeEditUndo);
  EXPECT_EQ(palette.SheetImage.dwGetPixel(3, 4), 0x01020304);
  EXPECT_EQ(palette.UndoImage.dwGetPixel(3, 4), 0x7F112233);
  // The entries without an action change nothing.
  for (int32_t item : {kAnimeEditCopy, kAnimeEditPaste, kAnimeEditDelete, 5})
    palette.EditMenu(item);
  EXPECT_EQ(palette.SheetImage.dwGetPixel(3, 4), 0x01020304);
  EXPECT_TRUE(window.shown.empty());
}

TEST_F(AnimePaletteTest, SizeChangeExtendsWithTransparentBlackAndCrops) {
  palette.Load();
  Fill(static_cast<int32_t>(0xFF336699));
  // The sheet grows from 512x512 to 600x520 with its top left corner fixed, so the old pixels end
  // at column and row 511 and the new ones are 0.
  window.answers = {AnimeSizes{600, 520, 64, 32}};
  palette.EditMenu(kAnimeEditSize);
  ASSERT_EQ(window.shown.size(), 1u);
  EXPECT_EQ(window.shown[0], (AnimeSizes{512, 512, 128, 128}));
  EXPECT_EQ(palette.SheetImage.Width(), 600);
  EXPECT_EQ(palette.SheetImage.Height(), 520);
  EXPECT_EQ(static_cast<uint32_t>(palette.SheetImage.dwGetPixel(511, 511)), 0xFF336699u);
  EXPECT_EQ(palette.SheetImage.dwGetPixel(512, 0), 0);
  EXPECT_EQ(palette.SheetImage.dwGetPixel(0, 512), 0);
  EXPECT_EQ(palette.CellImage.Width(), 64);
  EXPECT_EQ(palette.CellImage.Height(), 32);
  // The undo copy keeps the sheet as it was before the change, in its old size.
  EXPECT_EQ(palette.UndoImage.Width(), 512);
  EXPECT_TRUE(Changed());
  window.answers = {AnimeSizes{40, 50, 8, 8}};
  palette.EditMenu(kAnimeEditSize);
  EXPECT_EQ(palette.SheetImage.Width(), 40);
  EXPECT_EQ(palette.SheetImage.Height(), 50);
  EXPECT_EQ(static_cast<uint32_t>(palette.SheetImage.dwGetPixel(39, 49)), 0xFF336699u);
  // The dialog's widest sheet is one more than any image can be.
  window.answers = {AnimeSizes{8192, 40, 4096, 4096}};
  palette.EditMenu(kAnimeEditSize);
  EXPECT_EQ(palette.SheetImage.Width(), 8191);
  EXPECT_EQ(palette.SheetImage.Height(), 40);
  EXPECT_EQ(palette.CellImage.Width(), 4096);
  // Cancelled: nothing changes.
  palette.EditMenu(kAnimeEditSize);
  EXPECT_EQ(palette.SheetImage.Width(), 8191);
  // Still the 40 wide sheet from before the last accepted change: a cancelled dialog must not
  // replace the undo copy.
  EXPECT_EQ(palette.UndoImage.Width(), 40);
}

// New first asks about the changes, then clears the sheet and offers the size dialog. With no
// answer queued that dialog counts as cancelled, so the sheet stays 100x80 but empty.
TEST_F(AnimePaletteTest, NewWithTheSizeDialogCancelledKeepsTheSizeCleared) {
  palette.Load();
  window.answers = {AnimeSizes{100, 80, 8, 8}};
  palette.EditMenu(kAnimeEditSize);
  Fill(static_cast<int32_t>(0xFF00FF00));
  ask.messages = {MessageAnswer::No};  // discard the changes
  const int32_t focus = window.focus;
  palette.FileMenu(kAnimeFileNew);
  EXPECT_EQ(palette.SheetImage.Width(), 100);
  EXPECT_EQ(palette.SheetImage.Height(), 80);
  EXPECT_EQ(palette.SheetImage.dwGetPixel(50, 40), 0);
  // The discarded picture is still in the undo copy.
  EXPECT_EQ(static_cast<uint32_t>(palette.UndoImage.dwGetPixel(50, 40)), 0xFF00FF00u);
  // One dialog came from the size change above and one from New.
  EXPECT_EQ(window.shown.size(), 2u);
  EXPECT_GT(window.focus, focus);
  EXPECT_FALSE(Changed());
}

TEST_F(AnimePaletteTest, ClosingQuestionComesOnceAndCancelKeepsTheSheet) {
  palette.Load();
  EXPECT_FALSE(palette.UnloadALT());  // unchanged: no question
  palette.SheetImage.dwSetPixel(0, 0, 0x12345678);
  ask.messages = {MessageAnswer::Cancel};
  // True stops the closing, and the sheet has to stay as it was.
  EXPECT_TRUE(palette.UnloadALT());
  EXPECT_EQ(palette.SheetImage.dwGetPixel(0, 0), 0x12345678);
  ask.messages = {MessageAnswer::No};
  // No gives the changes up, which is why the close after it has nothing left to ask.
  EXPECT_FALSE(palette.UnloadALT());
  EXPECT_FALSE(palette.UnloadALT());  // the second close asks nothing
  EXPECT_EQ(ask.asked.size(), 2u);
  EXPECT_EQ(ask.asked[0].text, u"変更点を保存しますか？");
}

TEST_F(AnimePaletteTest, ControllerGetsThePalettesFiltersAndTheMainWindow) {
  app.susieExt = u"*.pi;*.mag";
  palette.Load();
  // Built from a count and a character, because a literal u"\0" taken as a C string would end
  // before its first character and add nothing.
  const std::u16string nul(1, u'\0');
  EXPECT_EQ(palette.Dialog.DialogFilter, u"*.bmp;*.dib;*.bbi;*.pi;*.mag" + nul + u"すべてのファイル" + nul + u"*.*");
  EXPECT_EQ(palette.Dialog.DialogFilterCaption, u"*.bmp;*.pi;*.mag");
  EXPECT_EQ(palette.Dialog.DialogType, u"アニメーション画像ファイル");
  EXPECT_EQ(palette.Dialog.DialogTypeForSave, u"ビットマップ");
  EXPECT_EQ(palette.Dialog.DialogFilterForSaveExpand,
            u"ﾎﾟｰﾀﾌﾞﾙﾈｯﾄﾜｰｸｸﾞﾗﾌｨｯｸｽ(*.png)" + nul + u"*.png" + nul);
  EXPECT_FALSE(palette.Dialog.AutoCaption());
  RecordedWindow w;
  AnimePalette plain(w);
  // With no plug-in patterns the caption must not end in a stray semicolon.
  app.susieExt.clear();
  plain.Load();
  EXPECT_EQ(plain.Dialog.DialogFilterCaption, u"*.bmp");
}

// The last extension of the file name decides, so a dot in a directory name does not count, nor
// does .bmp in front of .txt. A .dib can be opened but not saved.
TEST_F(AnimePaletteTest, SaveNameTestTakesBitmapPngAndBbiInAnyCase) {
  struct Case {
    std::u16string name;
    bool fail;
  } cases[] = {{u"/a/b.bmp", false}, {u"/a/b.BMP", false}, {u"/a/b.Png", false},
               {u"/a/b.bbi", false}, {u"/a/b.jpg", true},  {u"/a/b", true},
               {u"/a.bmp/b", true},  {u"/a/b.bmp.txt", true}, {u"/a/b.dib", true}};
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so a handler that left it untouched would
    // fail the case.
    bool fail = !c.fail;
    palette.Dialog_SaveNameTest(c.name, fail);
    EXPECT_EQ(fail, c.fail) << std::string(c.name.begin(), c.name.end());
  }
}

// Alpha that is 255 throughout or 0 throughout carries no information and gives a 24-bit file. A
// single pixel with 0x80 is enough for 32 bits.
TEST_F(AnimePaletteTest, BitmapDepthFollowsTheAlphaInformation) {
  palette.Load();
  struct Case {
    uint32_t fill;
    bool onePixel128;
    std::string file;
    int32_t bits;
  } cases[] = {{0xFF102030, false, "opaque.bmp", 24},
               {0xFF102030, true, "one128.bmp", 32},
               {0x00102030, false, "clear.bmp", 24},
               {0xFF102030, true, "UPPER.BMP", 32}};
  for (const Case& c : cases) {
    Fill(static_cast<int32_t>(c.fill));
    if (c.onePixel128) palette.SheetImage.dwSetPixel(5, 5, static_cast<int32_t>(0x80102030u));
    EXPECT_FALSE(SaveAs(c.file)) << c.file;
    EXPECT_EQ(BitmapBits(dir / c.file), c.bits) << c.file;
    EXPECT_EQ(palette.Dialog.GetName(), Name(c.file));
    EXPECT_FALSE(Changed());
  }
  // One save dialog per case and nothing else: a bitmap can hold the alpha, so no warning comes.
  EXPECT_EQ(ask.asked.size(), 4u);
}

// The warning comes after the save dialog. Cancelling it must leave no file behind, and the
// document keeps its untitled name and its unsaved state; the second try takes the same route with
// Ok.
TEST_F(AnimePaletteTest, PngWarningCancelWritesNothingAndOkWrites) {
  palette.Load();
  Fill(static_cast<int32_t>(0xFF405060));
  palette.SheetImage.dwSetPixel(1, 1, 0x40405060);
  ask.messages = {MessageAnswer::Cancel};
  EXPECT_TRUE(SaveAs("sheet.png"));
  EXPECT_FALSE(fs::exists(dir / "sheet.png"));
  EXPECT_EQ(ask.asked.back().title, u"このドキュメントにはアルファ情報があります");
  EXPECT_EQ(ask.asked.back().buttons, platform::MessageButtons::OkCancel);
  EXPECT_EQ(ask.asked.back().icon, platform::MessageKind::Warning);
  EXPECT_EQ(palette.Dialog.GetName(), kUntitledName);
  EXPECT_TRUE(Changed());
  ask.messages = {MessageAnswer::Ok};
  EXPECT_FALSE(SaveAs("sheet.png"));
  EXPECT_TRUE(fs::exists(dir / "sheet.png"));
  EXPECT_FALSE(Changed());
  // Without alpha information there is no warning.
  Fill(static_cast<int32_t>(0xFF405060));
  const size_t asked = ask.asked.size();
  EXPECT_FALSE(SaveAs("opaque.png"));
  EXPECT_EQ(ask.asked.size(), asked + 1);  // the save dialog only
}

// The rows repeat every eight pixels, so compression has much to gain: the raw pixels take 1048576
// bytes, and the file must stay under a quarter of that, 262144.
TEST_F(AnimePaletteTest, BbiSavesCompressedAndReadsBack) {
  palette.Load();
  for (int32_t y = 0; y < 512; ++y)
    for (int32_t x = 0; x < 512; ++x) palette.SheetImage.dwSetPixel(x, y, (x & 7) << 24 | y);
  EXPECT_FALSE(SaveAs("sheet.bbi"));
  EXPECT_LT(fs::file_size(dir / "sheet.bbi"), 512u * 512u * 4u / 4u);
  CtwBBI back;
  ASSERT_EQ(back.Load(Name("sheet.bbi"), u""), 0);
  // Column 7 has alpha 7, so this also shows that alpha survives the file.
  EXPECT_EQ(back.dwGetPixel(7, 300), (7 << 24) | 300);
}

TEST_F(AnimePaletteTest, OtherExtensionsAreRefusedAndWriteNothing) {
  palette.Load();
  palette.SheetImage.dwSetPixel(0, 0, 1);
  // Answers the refusal message, which has just an Ok button.
  ask.messages = {MessageAnswer::Ok};
  EXPECT_TRUE(SaveAs("sheet.jpg"));
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_EQ(ask.asked.back().text, u"保存できません " + Name("sheet.jpg"));
  EXPECT_EQ(ask.asked.back().buttons, platform::MessageButtons::Ok);
  EXPECT_EQ(palette.Dialog.GetName(), kUntitledName);
  EXPECT_TRUE(Changed());
}

TEST_F(AnimePaletteTest, FailedWriteKeepsTheOldFileTheNameAndTheChanges) {
  palette.Load();
  Fill(static_cast<int32_t>(0xFF202020));
  ASSERT_FALSE(SaveAs("keep.bmp"));
  const std::vector<uint8_t> old = ReadAll(dir / "keep.bmp");
  palette.SheetImage.dwSetPixel(0, 0, static_cast<int32_t>(0xFF0000FFu));
  // Drops the first save's dialog from the log, so the count below covers the overwrite alone.
  ask.asked.clear();
  bool failed = false;
  {
    // The failing state lasts for this block; the result is kept in a variable and the checks run
    // once it has ended.
    test::FailingWrites failing(dir);
    ASSERT_TRUE(failing.Ready());
    ask.messages = {MessageAnswer::Ok};
    failed = palette.Dialog.SaveDocumentOverWrite();
  }
  EXPECT_TRUE(failed);
  ASSERT_EQ(ask.asked.size(), 1u);
  EXPECT_EQ(ask.asked[0].text, kWriteFailed);
  // The old file must survive byte for byte, so a failed overwrite may not have truncated it.
  EXPECT_EQ(ReadAll(dir / "keep.bmp"), old);
  EXPECT_EQ(palette.Dialog.GetName(), Name("keep.bmp"));
  EXPECT_TRUE(Changed());
}

TEST_F(AnimePaletteTest, OpeningAFileTakesItsSizeAndShowsItInTheSizeDialog) {
  CtwBBI file;
  file.CreateBBI(700, 300, 0);
  file.ChooseColor(10, 20, 30, 255);
  // The last pixel gets a value with its own alpha, which shows that the size, the row order and
  // the 32-bit depth come through.
  file.dwSetPixel(699, 299, 0x11223344);
  ASSERT_EQ(file.SaveToBitmapFormat(Name("wide.bmp"), 32, u""), 0);
  palette.Load();
  ask.files = {Name("wide.bmp")};
  palette.FileMenu(kAnimeFileOpen);  // the size dialog is cancelled
  EXPECT_EQ(palette.SheetImage.Width(), 700);
  EXPECT_EQ(palette.SheetImage.Height(), 300);
  EXPECT_EQ(palette.SheetImage.dwGetPixel(699, 299), 0x11223344);
  ASSERT_EQ(window.shown.size(), 1u);
  // The dialog offers the size read from the file together with the cell size already in use.
  EXPECT_EQ(window.shown[0], (AnimeSizes{700, 300, 128, 128}));
  EXPECT_EQ(window.caption, u"wide.bmp - アニメーションパレット");
  // The sheet that was open before the file is now the undo copy.
  EXPECT_EQ(palette.UndoImage.Width(), 512);
  EXPECT_FALSE(Changed());
  // A file no reader takes: a message, and the sheet and name stay.
  { std::ofstream(dir / "junk.bmp") << "not an image"; }
  ask.files = {Name("junk.bmp")};
  ask.messages = {MessageAnswer::Ok};
  palette.FileMenu(kAnimeFileOpen);
  EXPECT_EQ(ask.asked.back().text, u"ファイルの読み込みに失敗しました");
  EXPECT_EQ(ask.asked.back().title, u"ファイルを開けません");
  EXPECT_EQ(palette.SheetImage.Width(), 700);
  EXPECT_EQ(palette.Dialog.GetName(), Name("wide.bmp"));
  EXPECT_EQ(window.shown.size(), 1u);
  // Just the junk file got as far as the plug-ins; the bitmap was read without them.
  ASSERT_EQ(app.spiLoads.size(), 1u);  // the plug-ins were asked in between
}

TEST_F(AnimePaletteTest, PngFilesAreReadThroughTheCodec) {
  palette.Load();
  Fill(static_cast<int32_t>(0xFF405060));
  ASSERT_FALSE(SaveAs("round.png"));
  // Clears the sheet, so the colour checked after loading can come from nowhere but the file.
  ASSERT_FALSE(palette.Dialog.NewDocument());
  EXPECT_EQ(palette.SheetImage.dwGetPixel(0, 0), 0);
  ASSERT_FALSE(palette.Dialog.LoadDocument(Name("round.png")));
  // The codec gives colours with alpha 0.
  EXPECT_EQ(palette.SheetImage.dwGetPixel(10, 10), 0x405060);
  EXPECT_EQ(palette.SheetImage.Width(), 512);
}

}  // namespace
}  // namespace tw
