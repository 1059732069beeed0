// The selection dialog's snapping: grids read from the field, left and
// top snapped down (toward zero), width and height up, the fields written;
// and the dialog standing in for the numeric selection tool's.
#include "dialogs/frmCutSize.h"

#include <gtest/gtest.h>

#include "documents/EditingState.h"

namespace tw {
namespace {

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
  dialog.Text1[4] = u"10000";
  dialog.Commit();
  EXPECT_EQ(Editing().SelectionRect.Width % 10000, 0);
  Editing() = EditingState{};
}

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

}  // namespace
}  // namespace tw
