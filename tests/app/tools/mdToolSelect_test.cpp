// The selection tools and the floating paste, driven through a document's
// mouse events: clicks, drags clamped to the image, presses inside a
// selection or a paste, moving and committing a paste, and the numeric
// selection's dialog calls.
#include "tools/mdToolSelect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_doc.h"

namespace tw {
namespace {

constexpr int32_t kWhite = static_cast<int32_t>(0xFFFFFFFFu);
constexpr int32_t kPaste = static_cast<int32_t>(0x80102030u);

// Records what the numeric selection asks of the dialog, with the state
// it sees at each call.
struct FakeDialog final : mdTool::SelectionDialog {
  FakeDialog() { mdTool::SetSelectionDialog(this); }
  ~FakeDialog() override { mdTool::SetSelectionDialog(nullptr); }
  bool Visible() override {
    calls.push_back("Visible");
    return visible;
  }
  void Show() override {
    calls.push_back("Show");
    visible = true;
  }
  void Commit() override {
    const CRect& r = Editing().SelectionRect;
    calls.push_back("Commit " + std::to_string(Editing().OverlayState) + " " +
                    std::to_string(r.Left) + "," + std::to_string(r.Top) + " " +
                    std::to_string(r.Width) + "x" + std::to_string(r.Height));
  }
  bool visible = false;
  std::vector<std::string> calls;
};

class Selection : public test::ToolDocTest {
 protected:
  void SetUp() override {
    ToolDocTest::SetUp();
    AppConfig.Tool = 2;
    Open(16, 16, kWhite);
  }
  static void ExpectRect(int32_t l, int32_t t, int32_t w, int32_t h) {
    const CRect& r = Editing().SelectionRect;
    EXPECT_EQ(r.Left, l);
    EXPECT_EQ(r.Top, t);
    EXPECT_EQ(r.Width, w);
    EXPECT_EQ(r.Height, h);
  }
  // A 2 x 2 paste floating at (4, 4).
  void FloatPaste() {
    EditingState& ed = Editing();
    ed.PasteImage.CreateBBI(2, 2, 0);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 2; ++x) ed.PasteImage.dwSetPixel(x, y, kPaste);
    ed.SelectionRect.Create(4, 4, 2, 2);
    ed.OverlayState = kOverlayPaste;
  }
};

TEST_F(Selection, AClickSelectsOnePixelAndEndsInStateZero) {
  for (int32_t tool : {2, 3}) {
    SCOPED_TRACE(tool);
    FakeDialog dialog;
    AppConfig.Tool = tool;
    Down(5, 5);
    EXPECT_EQ(Editing().OverlayState, kOverlaySelecting);
    ExpectRect(5, 5, 1, 1);
    Up(5, 5);
    EXPECT_EQ(Editing().OverlayState, kOverlayNone);
    ExpectRect(5, 5, 1, 1);
    EXPECT_TRUE(dialog.calls.empty());
  }
}

TEST_F(Selection, ATwoPixelDragStaysAndTheNumericToolCommitsItInTheDialog) {
  Down(5, 5);
  Move(6, 5);
  Up(6, 5);
  EXPECT_EQ(Editing().OverlayState, kOverlaySelection);
  ExpectRect(5, 5, 2, 1);

  FakeDialog dialog;
  AppConfig.Tool = 3;
  Down(1, 2);  // outside the selection: a new one
  Move(1, 3);
  Up(1, 3);
  EXPECT_EQ(dialog.calls, (std::vector<std::string>{"Visible", "Show", "Commit 2 1,2 1x2"}));
  dialog.calls.clear();
  Down(9, 9);
  Move(12, 10);
  Up(12, 10);
  EXPECT_EQ(dialog.calls, (std::vector<std::string>{"Visible", "Commit 2 9,9 4x2"}));
  // Without an installed dialog the tool still selects.
  mdTool::SetSelectionDialog(nullptr);
  Down(0, 0);
  Move(3, 0);
  Up(3, 0);
  EXPECT_EQ(Editing().OverlayState, kOverlaySelection);
  ExpectRect(0, 0, 4, 1);
}

TEST_F(Selection, DragsClampToTheImage) {
  const struct { int32_t px, py, x, y, l, t, w, h; } cases[] = {
      {3, 3, 100, -20, 3, 0, 13, 4},
      {-5, 40, 2, 2, 0, 2, 3, 14},
      {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 0, 0, 16, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.px);
    Editing().OverlayState = kOverlayNone;
    doc.mx = c.px;  // beyond what client coordinates reach
    doc.my = c.py;
    doc.mL = 1;
    doc.mB = 1;
    int32_t tool = 2;
    mdTool::ApplySelect(doc, tool);
    doc.mx = c.x;
    doc.my = c.y;
    doc.mL = 2;
    mdTool::ApplySelect(doc, tool);
    doc.mL = -3;
    mdTool::ApplySelect(doc, tool);
    ExpectRect(c.l, c.t, c.w, c.h);
    doc.mL = 0;
  }
}

TEST_F(Selection, PressingInsideASelectionChangesNothing) {
  Down(10, 4);
  Move(14, 8);
  Up(14, 8);
  ExpectRect(10, 4, 5, 5);
  Down(12, 6);
  Move(1, 1);
  Up(1, 1);
  EXPECT_EQ(Editing().OverlayState, kOverlaySelection);
  ExpectRect(10, 4, 5, 5);
  // Right and bottom edges are outside: x = 15 starts a new selection.
  Down(15, 6);
  EXPECT_EQ(Editing().OverlayState, kOverlaySelecting);
  ExpectRect(15, 6, 1, 1);
  Up(15, 6);
}

TEST_F(Selection, APasteMovesByTheDragAndIsCommittedByAPressOutside) {
  FloatPaste();
  Down(4, 4);
  Move(7, 2);
  Move(7, 2);
  Up(7, 2);
  EXPECT_EQ(Editing().OverlayState, kOverlayPaste);
  ExpectRect(7, 2, 2, 2);
  EXPECT_EQ(Count(kPaste), 0);
  EXPECT_EQ(doc.History.ItemCount(), 1);

  Down(-4, 12);  // outside: commit at the moved place, then a new selection
  EXPECT_EQ(Count(kPaste), 4);
  EXPECT_EQ(doc.b.dwGetPixel(7, 2), kPaste);
  EXPECT_EQ(doc.b.dwGetPixel(8, 3), kPaste);
  ASSERT_EQ(doc.History.ItemCount(), 2);
  EXPECT_EQ(LastCaption(), u"貼り付け");
  EXPECT_TRUE(LastSlot().Full);
  EXPECT_EQ(Editing().OverlayState, kOverlaySelecting);
  ExpectRect(0, 12, 1, 1);
  Up(-4, 12);
  EXPECT_EQ(Editing().OverlayState, kOverlayNone);
}

TEST_F(Selection, CommitPasteClipsAndAlwaysRecords) {
  FloatPaste();
  Editing().SelectionRect.Create(15, -1, 2, 2);  // one pixel inside
  mdTool::CommitPaste(&doc);
  EXPECT_EQ(Count(kPaste), 1);
  EXPECT_EQ(doc.b.dwGetPixel(15, 0), kPaste);
  EXPECT_EQ(Editing().OverlayState, kOverlayPaste);  // the caller's to change
  Editing().SelectionRect.Create(INT32_MAX - 1, INT32_MIN, 2, 2);  // wholly outside
  mdTool::CommitPaste(&doc);
  EXPECT_EQ(Count(kPaste), 1);
  EXPECT_EQ(doc.History.ItemCount(), 3);
  EXPECT_EQ(LastCaption(), u"貼り付け");
  mdTool::CommitPaste(nullptr);
  EXPECT_EQ(doc.History.ItemCount(), 3);
}

}  // namespace
}  // namespace tw
