// The two tool dialogs as the tool choice opens them: the selection
// fields typed and nudged, the fields following the numeric selection
// tool's snapping, the grid kept between openings; the line dialog
// drawing its grid as one undo step.
#include "dialogs/forms/ToolDialogWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/tools/tool_doc.h"
#include "dialogs/forms/PopupDialogs.h"
#include "popup_test_support.h"

namespace tw {
namespace {

// Runs the real dialogs over a white 64 by 48 document that is made the active one, so edits in
// the fields act on Editing() and on doc.
class ToolDialogs : public test::ToolDocTest {
 protected:
  void SetUp() override {
    ToolDocTest::SetUp();
    owner.show();
    Open(64, 48, 0xFFFFFF);
    app.active = &doc;
  }
  static void Type(QLineEdit* e, const char* text) {
    // Selecting everything first makes the typed keys replace the old text instead of adding to
    // it.
    e->selectAll();
    QTest::keyClicks(e, QString::fromLatin1(text));
  }
  // Members are built in this order and destroyed in reverse: a QWidget needs the application
  // object to exist, and dialogs holds a pointer to owner.
  QApplication& qt = test::QtApp();
  QWidget owner;
  PopupDialogs dialogs{&owner};
};

TEST_F(ToolDialogs, SelectionFieldsTypedAndNudged) {
  dialogs.OpenNumericSelect();
  frmCutSizeWindow* w = dialogs.CutSize;
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), QString::fromUtf16(u"選択範囲"));
  EXPECT_EQ(w->parentWidget(), &owner);
  EXPECT_EQ(mdTool::InstalledSelectionDialog(), &w->model);
  Type(w->Text1[0], "13");
  Type(w->Text1[1], "7");
  Type(w->Text1[2], "10");
  Type(w->Text1[3], "1");
  EXPECT_EQ(Editing().OverlayState, kOverlaySelection);
  // Setting the grid to 8 snaps the fields at once: left 13 falls to 8 and top 7 to 0, while width
  // 10 grows to 16 and height 1 to 8.
  Type(w->Text1[4], "8");
  EXPECT_EQ(w->Text1[0]->text(), QStringLiteral("8"));
  EXPECT_EQ(w->Text1[1]->text(), QStringLiteral("0"));
  EXPECT_EQ(w->Text1[2]->text(), QStringLiteral("16"));
  EXPECT_EQ(w->Text1[3]->text(), QStringLiteral("8"));
  QTest::mouseClick(w->Command1[2], Qt::LeftButton);  // left - grid
  EXPECT_EQ(w->Text1[0]->text(), QStringLiteral("0"));
  // The field goes on below zero, to 0 - 8 = -8, but the selection itself is held at the image's
  // left edge.
  QTest::mouseClick(w->Command1[2], Qt::LeftButton);
  EXPECT_EQ(w->Text1[0]->text(), QStringLiteral("-8"));
  EXPECT_EQ(Editing().SelectionRect.Left, 0);
  // 16 + 8 = 24; the selection keeps the whole width although the left field is at -8.
  QTest::mouseClick(w->Command1[5], Qt::LeftButton);  // width + grid
  EXPECT_EQ(Editing().SelectionRect.Width, 24);
  // A width of 0 takes the selection away altogether.
  Type(w->Text1[2], "0");
  EXPECT_EQ(Editing().OverlayState, kOverlayNone);
  // Clearing the selected text first means that only the focus event can have selected it again.
  w->Text1[1]->deselect();
  test::FocusIn(w->Text1[1]);
  EXPECT_EQ(w->Text1[1]->selectedText(), QStringLiteral("0"));
}

TEST_F(ToolDialogs, FieldsFollowTheToolsSnappingAndTheGridIsKept) {
  dialogs.OpenNumericSelect();
  frmCutSizeWindow* w = dialogs.CutSize;
  // The grid is held at 1000 at most, and the kept value in dialogs follows the typing.
  Type(w->Text1[4], "5000");
  EXPECT_EQ(dialogs.frmCutSizeGrid, 1000);
  Type(w->Text1[4], "4");
  // Changes the rectangle behind the dialog's back, as a tool would; Commit then snaps it and
  // refreshes the fields. With grid 4, left 5 becomes 4 and height 9 becomes 12.
  Editing().SelectionRect.Create(5, 6, 7, 9);
  mdTool::InstalledSelectionDialog()->Commit();
  EXPECT_EQ(w->Text1[0]->text(), QStringLiteral("4"));
  EXPECT_EQ(w->Text1[3]->text(), QStringLiteral("12"));
  // The installed selection dialog is the model inside the window, so closing has to uninstall it
  // as well, or mdTool would keep a pointer into a deleted window.
  dialogs.CloseNumericSelect();
  EXPECT_TRUE(dialogs.CutSize.isNull());
  EXPECT_EQ(mdTool::InstalledSelectionDialog(), nullptr);
  // Reopened: the kept grid, and the selection snapped to it.
  Editing().SelectionRect.Create(5, 6, 7, 9);
  // Opening alone applies the kept grid of 4: left 5 becomes 4 with no typing and no Commit.
  dialogs.OpenNumericSelect();
  EXPECT_EQ(dialogs.CutSize->Text1[4]->text(), QStringLiteral("4"));
  EXPECT_EQ(Editing().SelectionRect.Left, 4);
}

TEST_F(ToolDialogs, LineDialogDrawsOneStep) {
  DotBrush();
  AppConfig.Color = 0x000000;
  dialogs.OpenLineTool();
  frmLineTool* w = dialogs.LineTool;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QString::fromUtf16(u"座標指定"));
  EXPECT_TRUE(w->Option1[0]->isChecked());
  Type(w->Text1[0], "0");
  Type(w->Text1[1], "0");
  Type(w->Text1[2], "40");
  Type(w->Text1[3], "20");
  Type(w->Text1[5], "2");  // columns
  Type(w->Text1[4], "1");  // rows
  test::Tick(w->Option1[1]);
  // Counted after the fields are filled, so the difference is the click's alone: the whole grid
  // must make a single undo step.
  const int32_t before = doc.History.ItemCount();
  QTest::mouseClick(w->Command1, Qt::LeftButton);
  EXPECT_EQ(doc.History.ItemCount(), before + 1);
  EXPECT_EQ(LastCaption(), u"四角");
  // Two columns over 0 to 40 put the shared edge at x = 20, while (10, 10) lies inside the left
  // cell and stays white.
  EXPECT_EQ(doc.b.dwGetPixel(20, 10) & 0xFFFFFF, 0);  // the middle edge
  EXPECT_EQ(doc.b.dwGetPixel(10, 10) & 0xFFFFFF, 0xFFFFFF);
  dialogs.CloseLineTool();
  EXPECT_TRUE(dialogs.LineTool.isNull());
  // Reopened with empty fields.
  dialogs.OpenLineTool();
  EXPECT_TRUE(dialogs.LineTool->Text1[0]->text().isEmpty());
}

}  // namespace
}  // namespace tw
