/*
 * Sends key codes with a shift mask to KeyDown and checks what they reach. The first fixture
 * replaces the click handlers of four menus with recorders, so commands are named rather than
 * carried out, and then compares the key tables row by row with the expected list. The second
 * keeps the real handlers and floats a small paste over a 10x8 document, because the paste keys
 * act on the shared editing state. The placement arithmetic is also tested directly, without an
 * application.
 */
#include "shell/KeyCommands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/shell_fixture.h"

namespace tw {
namespace {

// Bits of one mask, so they combine with | and the possible values run from 0 to 7.
constexpr int16_t kShift = 1, kCtrl = 2, kAlt = 4;
// Letter keys use the code of the capital letter. A small letter would name another key: 'a' is
// 97, which is keypad 1 here.
constexpr int16_t Key(char c) { return static_cast<int16_t>(c); }
// F1 is 112, so Fn(8) gives 119.
constexpr int16_t Fn(int n) { return static_cast<int16_t>(111 + n); }

// The command text must match what Press returns: the menu's name and item index, or the word for
// a direct command.
struct Expect {
  int16_t shift;
  int16_t key;
  const char* command;  // "" for none
};

// Every key of the tables except the floating-paste ones, with what it
// must reach.
const std::vector<Expect> kCommands = {
    {0, 8, "File 15"}, {0, 27, "close"}, {0, 46, "Edit 13"}, {0, Key('A'), "View 30"},
    {0, Key('D'), "black on white"}, {0, Key('F'), "full screen"}, {0, Key('X'), "flip"},
    {kCtrl, Key('B'), "File 12"}, {kCtrl, Key('C'), "Edit 11"}, {kCtrl, Key('E'), "Edit 46"},
    {kCtrl, Key('F'), "Edit 41"}, {kCtrl, Key('G'), "Edit 36"}, {kCtrl, Key('H'), "Edit 32"},
    {kCtrl, Key('I'), "Edit 30"}, {kCtrl, Key('M'), "Edit 40"}, {kCtrl, Key('N'), "Edit 42"},
    {kCtrl, Key('O'), "File 1"}, {kCtrl, Key('R'), "Edit 33"}, {kCtrl, Key('S'), "File 10"},
    {kCtrl, Key('T'), "Edit 47"}, {kCtrl, Key('V'), "Edit 12"}, {kCtrl, Key('W'), "Edit 31"},
    {kCtrl, Key('X'), "Edit 10"}, {kCtrl, Key('Z'), "Edit 0"}, {kCtrl, Fn(1), "Edit 50"},
    {kCtrl, Fn(2), "Edit 51"}, {kCtrl, Fn(3), "Edit 52"}, {kCtrl, Fn(4), "Edit 53"},
    {kCtrl, Fn(5), "Edit 57"}, {kCtrl, Fn(6), "Edit 58"}, {kCtrl, Fn(7), "Edit 59"},
    {kCtrl, Fn(8), "Moira 12"},
    {kCtrl | kShift, Key('A'), "View 30"}, {kCtrl | kShift, Key('G'), "Edit 37"},
    {kCtrl | kShift, Key('N'), "Edit 43"}, {kCtrl | kShift, Key('R'), "Edit 34"},
    {kCtrl | kShift, Key('S'), "File 11"}, {kCtrl | kShift, Key('V'), "Edit 14"},
    {kCtrl | kShift, Key('X'), "Edit 15"},
    {kShift, Key('R'), "Edit 35"}, {kShift, Key('N'), "Edit 44"},
    // Keys that do nothing.
    {kCtrl, Key('A'), ""}, {kCtrl, Key('D'), ""}, {kCtrl, Key('J'), ""}, {kCtrl, Key('K'), ""},
    {kCtrl, Key('L'), ""}, {kCtrl, Key('P'), ""}, {kCtrl, Key('Q'), ""}, {kCtrl, Key('U'), ""},
    {kCtrl, Key('Y'), ""}, {kCtrl, 46, ""}, {kCtrl, 27, ""},
    {kCtrl | kAlt, Key('B'), ""}, {kAlt, Key('A'), ""}, {kAlt, Key('F'), ""}, {kAlt, 27, ""},
    {kAlt | kShift, Key('R'), ""}, {kCtrl | kShift | kAlt, Key('S'), ""}, {kCtrl | kAlt, Key('Z'), ""},
    {kShift, Key('B'), ""}, {kShift, Key('A'), ""}, {kShift, 27, ""}, {kCtrl | kShift, Key('B'), ""},
    {kCtrl | kShift, Key('I'), ""}, {0, Key('Q'), ""}, {0, Key('B'), ""}, {0, Fn(1), ""},
};

// The floating-paste keys.
const std::set<std::pair<int16_t, int16_t>> kPasteKeys = {
    {0, 13}, {0, 37}, {0, 38}, {0, 39}, {0, 40}, {0, 97}, {0, 98}, {0, 99},
    {0, 100}, {0, 101}, {0, 102}, {0, 103}, {0, 104}, {0, 105},
};

class KeyCommandsTest : public test::ShellFixture {
 protected:
  // The recorders go in before any key is pressed and no document is started, so the menu keys are
  // tested for their target alone.
  void SetUp() override {
    ShellFixture::SetUp();
    const auto record = [this](const char* name) {
      return [this, name](int32_t i) { reached_.push_back(std::string(name) + " " + std::to_string(i)); };
    };
    core_->FileMenu.Click = record("File");
    core_->EditMenu.Click = record("Edit");
    core_->MoiraMenu.Click = record("Moira");
    core_->ViewMenu.Click = record("View");
  }
  // What one key reached: a menu item, or the effect of a direct command.
  std::string Press(int16_t shift, int16_t key) {
    reached_.clear();
    // Both colours are set before every press to values that are neither black nor white. A swap
    // or a reset is then visible, and the effect of the previous press is gone.
    core_->SetColor(0x123456);
    core_->SetBkColor(0x654321);
    const int unloads = host_.form.unloadRequests;
    // The mode is not reset between presses, so only a change against this value counts.
    const bool full = AppConfig.FullScreen;
    core_->KeyDown(key, shift);
    if (host_.form.unloadRequests != unloads) reached_.push_back("close");
    if (AppConfig.FullScreen != full) reached_.push_back("full screen");
    if (AppConfig.Color == 0 && AppConfig.BKColor == 0xFFFFFF) reached_.push_back("black on white");
    if (AppConfig.Color == 0x654321 && AppConfig.BKColor == 0x123456) reached_.push_back("flip");
    std::string all;
    // Joins everything the key reached. A key that triggered two commands would give a text such
    // as "File 12, close", which equals no expected entry.
    for (const std::string& r : reached_) all += (all.empty() ? "" : ", ") + r;
    return all;
  }
  std::vector<std::string> reached_;
};

TEST_F(KeyCommandsTest, EveryKeyReachesItsCommandAndNoOther) {
  for (const Expect& e : kCommands)
    EXPECT_EQ(Press(e.shift, e.key), e.command) << "shift " << e.shift << " key " << e.key;
  // The tables hold no row beyond those above.
  std::set<std::pair<int16_t, int16_t>> listed = kPasteKeys;
  // Keys expected to do nothing are left out, so a table row for one of them is reported as
  // unexpected.
  for (const Expect& e : kCommands)
    if (*e.command) listed.insert({e.shift, e.key});
  size_t rows = 0;
  // The values 0 to 7 cover all combinations of the three modifier bits.
  for (int16_t shift = 0; shift < 8; ++shift)
    for (const KeyRow& row : KeyTable(shift)) {
      ++rows;
      EXPECT_TRUE(listed.count({shift, row.Key})) << "unexpected row: shift " << shift << " key " << row.Key;
    }
  // The listed set holds 41 command keys and 14 paste keys, 55 in all. The loop above catches
  // extra rows; this count also catches a missing row or one entered twice.
  EXPECT_EQ(rows, listed.size());
}

TEST_F(KeyCommandsTest, FullScreenKeyTogglesBothWays) {
  core_->KeyDown(Key('F'), 0);
  EXPECT_TRUE(AppConfig.FullScreen);
  core_->KeyDown(Key('F'), 0);
  EXPECT_FALSE(AppConfig.FullScreen);
}

TEST(PastePlacement, KeypadCellsOnTheImage) {
  struct Case {
    int32_t k, W, H, w, h, left, top;
  };
  // The expected positions are 0, 1 or 2 times half the free space, rounded toward zero. A 3x3
  // paste on 10x8 leaves 7 and 5, halved to 3 and 2, so keypad 5 gives 3, 2 and keypad 3 gives 6,
  // 4. On 11x9 the free space is even, 8 and 6, and the paste meets the edge exactly. A width of
  // 15 on 10 leaves -5, halved to -2 and doubled to -4.
  const Case cases[] = {
      {7, 10, 8, 3, 3, 0, 0},   {5, 10, 8, 3, 3, 3, 2},  {3, 10, 8, 3, 3, 6, 4},
      {1, 10, 8, 3, 3, 0, 4},   {9, 10, 8, 3, 3, 6, 0},  {8, 10, 8, 4, 2, 3, 0},
      {2, 11, 9, 3, 3, 4, 6},   {6, 11, 9, 3, 3, 8, 3},
      // A paste larger than the image: keypad 9 goes left only, 3 both ways.
      {9, 10, 8, 15, 12, -4, 0}, {3, 10, 8, 15, 12, -4, -4}, {5, 10, 8, 13, 11, -1, -1},
  };
  for (const Case& c : cases) {
    // Starts from a value no case expects, so a coordinate that is never written fails.
    int32_t left = 99, top = 99;
    PastePlacement(c.k, c.W, c.H, c.w, c.h, left, top);
    EXPECT_EQ(std::make_tuple(left, top), std::make_tuple(c.left, c.top))
        << "k " << c.k << " " << c.W << "x" << c.H << " paste " << c.w << "x" << c.h;
  }
}

class PasteKeysTest : public test::ShellFixture {
 protected:
  // The size has to be saved before Started() creates the document. The paste is a red 3x3 square
  // at 2, 1, and its state is switched on only after image and rectangle are ready.
  void SetUp() override {
    ShellFixture::SetUp();
    Saved().NewSize = {10, 8};
    Started();
    doc_ = core_->Act();
    ASSERT_NE(doc_, nullptr);
    EditingState& ed = Editing();
    ed.PasteImage.CreateBBI(3, 3, 0);
    ed.PasteImage.ChooseColor(255, 0, 0, 255);
    ed.SelectionRect.Create(2, 1, 3, 3);
    ed.OverlayState = kOverlayPaste;
    // Clears requests left by the start, so Repainted() reports only what the keys cause.
    core_->PendingItemMessages = 0;
  }
  const CRect& Rect() const { return Editing().SelectionRect; }
  bool Repainted() const { return (core_->PendingItemMessages & kItemMessageRealSize) != 0; }
  BWork* doc_ = nullptr;
};

TEST_F(PasteKeysTest, KeypadPlacesThePasteThroughTheKeyTable) {
  // Keypad codes are 96 plus the digit. Each press below places the paste anew from the image
  // size, whatever the position before it.
  core_->KeyDown(99, 0);  // keypad 3
  EXPECT_EQ(std::make_pair(Rect().Left, Rect().Top), std::make_pair(6, 4)) << "one pixel short of the edge";
  EXPECT_TRUE(Repainted());
  core_->KeyDown(103, 0);  // keypad 7
  EXPECT_EQ(std::make_pair(Rect().Left, Rect().Top), std::make_pair(0, 0));
  core_->KeyDown(101, 0);  // keypad 5
  EXPECT_EQ(std::make_pair(Rect().Left, Rect().Top), std::make_pair(3, 2));
  EXPECT_EQ(Rect().Width, 3);
  EXPECT_EQ(Editing().OverlayState, kOverlayPaste);
}

TEST_F(PasteKeysTest, ArrowsMoveByOnePixelPastTheEdge) {
  // Begins at the left edge and near the bottom. One step left gives -1, and two steps down give 9
  // on an image 8 pixels high, so the arrows do not stop at the border.
  Editing().SelectionRect.Create(0, 7, 3, 3);
  core_->KeyDown(37, 0);  // left
  core_->KeyDown(40, 0);  // down
  core_->KeyDown(40, 0);
  EXPECT_EQ(std::make_pair(Rect().Left, Rect().Top), std::make_pair(-1, 9));
  core_->KeyDown(39, 0);  // right
  core_->KeyDown(38, 0);  // up
  EXPECT_EQ(std::make_pair(Rect().Left, Rect().Top), std::make_pair(0, 8));
  EXPECT_TRUE(Repainted());
  // With Shift the arrows do nothing.
  core_->KeyDown(37, kShift);
  EXPECT_EQ(Rect().Left, 0);
}

TEST_F(PasteKeysTest, EnterCommitsThePasteWithItsStep) {
  const int32_t steps = doc_->History.ItemCount();
  core_->KeyDown(13, 0);
  EXPECT_EQ(Editing().OverlayState, kOverlayNone);
  EXPECT_EQ(doc_->History.ItemCount(), steps + 1);
  EXPECT_EQ(doc_->History.ItemCaption(doc_->History.ItemCount() - 1), u"貼り付け");
  uint8_t r, g, b, a;
  // 2, 1 is the top left corner of the floating paste, so red here shows that it was drawn into
  // the document at its own position.
  doc_->b.GetPixel(2, 1, r, g, b, a);
  EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(255, 0, 0));
  EXPECT_TRUE(Repainted());
}

TEST_F(PasteKeysTest, WithoutAFloatingPasteThePasteKeysDoNothingNotEvenARepaint) {
  // The rectangle stays the same and only the state changes, so the keys must go by OverlayState
  // and not by the presence of a rectangle.
  Editing().OverlayState = kOverlaySelection;
  const int32_t steps = doc_->History.ItemCount();
  for (int16_t key : {13, 37, 38, 39, 40, 97, 101, 105}) core_->KeyDown(key, 0);
  EXPECT_FALSE(Repainted());
  EXPECT_EQ(std::make_pair(Rect().Left, Rect().Top), std::make_pair(2, 1));
  EXPECT_EQ(doc_->History.ItemCount(), steps);
  EXPECT_EQ(Editing().OverlayState, kOverlaySelection);
}

}  // namespace
}  // namespace tw
