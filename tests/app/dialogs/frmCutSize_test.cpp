// The selection dialog's snapping: grids read from the field, left and
// top snapped down (toward zero), width and height up, the fields written;
// the dialog standing in for the numeric selection tool's; its load from
// the kept grid, typed fields and nudges over an open document.
#include "dialogs/frmCutSize.h"

#include <gtest/gtest.h>

#include "app/tools/tool_doc.h"
#include "documents/EditingState.h"
#include "util/ApiStrings.h"

namespace tw {
namespace {

// Drives the dialog without a window: text goes straight into Text1 (0 left, 1 top, 2 width, 3
// height, 4 grid) and results are read from Editing().SelectionRect, which outlives the tests.
// Commit takes the grid from its field but the four numbers from the shared rectangle, then writes
// both rectangle and fields. The fixture tests go through Form_Load first, and then through Type
// or Command1_Click, which reach the same rectangle by way of the field texts.
TEST(FrmCutSize, CommitSnapsToTheGridField) {
  const struct {
    const char16_t* grid;
    int32_t l, t, w, h;
    int32_t sl, st, sw, sh;
  } cases[] = {
      {u"8", 13, 7, 10, 1, 8, 0, 16, 8},
      {u"1", 13, 7, 10, 1, 13, 7, 10, 1},
      {u"5000", 7000, 4999, 1, 5001, 5000, 0, 5000, 10000},
      {u"0", 3, 3, 2, 2, 3, 3, 2, 2},     // below 1: 1
      {u"abc", 3, 3, 2, 2, 3, 3, 2, 2},   // not a number: 1
      {u"99999", 3, 3, 2, 2, 0, 0, 10000, 10000},
      {u"4", -3, -5, 0, -2, 0, -4, 0, 0},  // remainders take the value's sign
  };
  frmCutSize dialog;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.grid, c.grid + std::char_traits<char16_t>::length(c.grid)));
    // Fields 0 to 3 still hold the preceding case's results here, so a Commit that read them
    // instead of the rectangle would fail. With grid 8, left 13 becomes 8, top 7 becomes 0, width
    // 10 becomes 16 and height 1 becomes 8.
    Editing().SelectionRect.Create(c.l, c.t, c.w, c.h);
    dialog.Text1[4] = c.grid;
    dialog.Commit();
    const CRect& r = Editing().SelectionRect;
    EXPECT_EQ(r.Left, c.sl);
    EXPECT_EQ(r.Top, c.st);
    EXPECT_EQ(r.Width, c.sw);
    EXPECT_EQ(r.Height, c.sh);
    EXPECT_FALSE(dialog.Updating());
  }
  Editing().SelectionRect.Create(13, 7, 10, 1);
  dialog.Text1[4] = u"8";
  dialog.Commit();
  EXPECT_EQ(dialog.Text1[0], u"8");
  EXPECT_EQ(dialog.Text1[1], u"0");
  EXPECT_EQ(dialog.Text1[2], u"16");
  EXPECT_EQ(dialog.Text1[3], u"8");
  // Huge sizes stay within 32 bits.
  Editing().SelectionRect.Create(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX);
  // Rounding 2147483647 up to a multiple of 10000 would give 2147490000, past the 32-bit range.
  // The check asks for some multiple of the grid and leaves the exact value open.
  dialog.Text1[4] = u"10000";
  dialog.Commit();
  EXPECT_EQ(Editing().SelectionRect.Width % 10000, 0);
  // The editing state is shared by the whole process, so the huge rectangle has to go before
  // another test runs.
  Editing() = EditingState{};
}

// The inner scope ends the dialog's life while the test goes on. The installed pointer must then
// be null again, or the tool would keep a pointer to a destroyed dialog.
TEST(FrmCutSize, InstallsItselfWhileItLives) {
  EXPECT_EQ(mdTool::InstalledSelectionDialog(), nullptr);
  {
    frmCutSize dialog;
    EXPECT_EQ(mdTool::InstalledSelectionDialog(), &dialog);
    EXPECT_FALSE(dialog.Visible());
    dialog.Show();
    EXPECT_TRUE(dialog.Visible());
  }
  EXPECT_EQ(mdTool::InstalledSelectionDialog(), nullptr);
}

// The dialog over an open document: fields typed and nudged as the
// window passes them on.
class FrmCutSizeDoc : public test::ToolDocTest {
 protected:
  // Assigning the text does not tell the dialog anything, so the change call has to follow with
  // the same index.
  void Type(int32_t index, std::u16string_view text) {
    dialog.Text1[static_cast<size_t>(index)] = text;
    dialog.Text1_Change(index);
  }
  frmCutSize dialog;
  // Handed to Form_Load by address; a later change of the grid field writes its new value here.
  int32_t kept = 0;
};

// A kept grid below 1 (0 or -3) is shown and used as 1, which leaves 13 and 10 as they are. A kept
// 8 moves left to 8 and widens to 16.
TEST_F(FrmCutSizeDoc, OpeningSnapsToTheKeptGrid) {
  const struct {
    int32_t kept;
    const char16_t* shown;
    int32_t left, width;
    const char16_t* leftText;
  } cases[] = {{0, u"1", 13, 10, u"13"}, {8, u"8", 8, 16, u"8"}, {-3, u"1", 13, 10, u"13"}};
  for (const auto& c : cases) {
    Editing().SelectionRect.Create(13, 7, 10, 1);
    frmCutSize d;
    kept = c.kept;
    int written = 0;
    // Loading fills five fields but must report them once, as one batch.
    d.FieldsWritten = [&written] { ++written; };
    d.Form_Load(&kept);
    EXPECT_EQ(d.Text1[4], c.shown);
    EXPECT_EQ(Editing().SelectionRect.Left, c.left);
    EXPECT_EQ(Editing().SelectionRect.Width, c.width);
    EXPECT_EQ(d.Text1[0], c.leftText);
    EXPECT_EQ(written, 1);
  }
}

// The steps build on each other: a step changes one field and the other numbers carry over. The
// overlay shows the selection while width and height are both above 0.
TEST_F(FrmCutSizeDoc, TypedFieldsMoveTheSelectionWithinTheirBounds) {
  Open(64, 64, 0xFFFFFF);
  app.active = &doc;
  dialog.Form_Load(&kept);
  const struct {
    int32_t index;
    const char16_t* text;
    int32_t overlay, left, top, width, height;
  } steps[] = {
      {0, u"12", kOverlayNone, 12, 0, 0, 0},  // width and height still 0
      {2, u"5", kOverlayNone, 12, 0, 5, 0},
      {3, u"7ab", kOverlaySelection, 12, 0, 5, 7},  // leading number read
      {0, u"-5", kOverlaySelection, 0, 0, 5, 7},    // negative: 0
      {1, u"99999", kOverlaySelection, 0, 10000, 5, 7},
      {2, u"0", kOverlayNone, 0, 10000, 0, 7},  // hidden, numbers kept
      {2, u"abc", kOverlayNone, 0, 10000, 0, 7},
  };
  // Form_Load has already worked on whatever rectangle was there, so the zeros are set after it;
  // the first step relies on width and height being 0.
  Editing().SelectionRect.Create(0, 0, 0, 0);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.index);
    Type(s.index, s.text);
    const CRect& r = Editing().SelectionRect;
    EXPECT_EQ(Editing().OverlayState, s.overlay);
    EXPECT_EQ(r.Left, s.left);
    EXPECT_EQ(r.Top, s.top);
    EXPECT_EQ(r.Width, s.width);
    EXPECT_EQ(r.Height, s.height);
  }
}

TEST_F(FrmCutSizeDoc, GridFieldSnapsAndKeepsAtMostAThousand) {
  Open(64, 64, 0xFFFFFF);
  app.active = &doc;
  dialog.Form_Load(&kept);
  const struct {
    const char16_t* grid;
    int32_t keptGrid, snappedWidth;
  } cases[] = {{u"5000", 1000, 5000}, {u"8", 8, 16}, {u"0", 1, 10}, {u"xyz", 1, 10}};
  for (const auto& c : cases) {
    // The grid change of the preceding case left snapped numbers in the fields, so they are typed
    // afresh. The grid comes last because its change does the snapping: 10 becomes 5000, 16, or
    // stays 10 with grid 1.
    Type(0, u"13");
    Type(1, u"7");
    Type(2, u"10");
    Type(3, u"1");
    Type(4, c.grid);
    EXPECT_EQ(kept, c.keptGrid);
    EXPECT_EQ(Editing().SelectionRect.Width, c.snappedWidth);
    EXPECT_EQ(ApiStrings::LVal(dialog.Text1[2]), c.snappedWidth);
  }
  // The next opening shows the kept grid.
  frmCutSize next;
  // The last case typed no number, so 1 is what was kept.
  next.Form_Load(&kept);
  EXPECT_EQ(next.Text1[4], u"1");
  kept = 1000;
  next.Form_Load(&kept);
  EXPECT_EQ(next.Text1[4], u"1000");
}

TEST_F(FrmCutSizeDoc, NudgesWriteTheSumAndTheChangeClamps) {
  Open(64, 64, 0xFFFFFF);
  app.active = &doc;
  dialog.Form_Load(&kept);
  // The grid goes in first, so the numbers typed after it stay unsnapped: left remains 3, and the
  // first click gives 3 - 8 = -5.
  Type(4, u"8");
  Type(0, u"3");
  Type(1, u"20");
  Type(2, u"2147483647");
  Type(3, u"4");
  const struct {
    int32_t button, field;
    const char16_t* text;
  } clicks[] = {
      {2, 0, u"-5"},          // left - grid: written negative
      {3, 0, u"3"},           // left + grid
      {0, 1, u"12"},          // top - grid
      {1, 1, u"20"},          // top + grid
      {5, 2, u"2147483647"},  // held within 32 bits
      {6, 3, u"-4"},
      {7, 3, u"4"},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.button);
    dialog.Command1_Click(c.button);
    EXPECT_EQ(dialog.Text1[static_cast<size_t>(c.field)], c.text);
  }
  dialog.Command1_Click(2);
  // The field keeps the text -5 while the rectangle gets the clamped 0; the width text 2147483647
  // likewise counts as 10000.
  EXPECT_EQ(Editing().SelectionRect.Left, 0);  // -5 read within 0..10000
  EXPECT_EQ(Editing().SelectionRect.Width, 10000);
  // Height 4 - 8 = -4 is read as 0, which hides the selection.
  dialog.Command1_Click(6);
  EXPECT_EQ(Editing().OverlayState, kOverlayNone);
}

TEST_F(FrmCutSizeDoc, WithoutADocumentTypingChangesNothing) {
  app.active = nullptr;
  Editing().SelectionRect.Create(1, 2, 3, 4);
  // The paste overlay serves as a marker: loading or typing that touched the state would replace
  // it.
  Editing().OverlayState = kOverlayPaste;
  dialog.Form_Load(&kept);
  Type(0, u"40");
  Type(4, u"9");
  EXPECT_EQ(Editing().OverlayState, kOverlayPaste);
  EXPECT_TRUE(Editing().SelectionRect.RectCompare([] {
    CRect r;
    r.Create(1, 2, 3, 4);
    return r;
  }()));
  EXPECT_EQ(kept, 0);
}

}  // namespace
}  // namespace tw
