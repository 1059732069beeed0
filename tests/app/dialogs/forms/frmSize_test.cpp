// The size pop-up through its controls: the active document's limits and
// presets, fields rewritten as typed, OK resizing as one step with the
// options stored, and losing activation storing nothing.
#include "dialogs/forms/frmSize.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/tools/tool_doc.h"
#include "dialogs/forms/PopupDialogs.h"
#include "popup_test_support.h"

namespace tw {
namespace {

// The pop-up is opened through PopupDialogs as the program does it, on a 300 by 200 document of
// one colour that the fake main window reports as active. Controls start from
// AppConfig.SizeOptions; OK writes the options back and resizes the document, while deactivation
// closes the window without either. Tests thus compare three things: the controls, the stored
// options and the document with its history. Closed windows are flushed before the base fixture is
// torn down, so none outlives the document. The application reference is declared before the owner
// because a widget needs an application.
class FrmSizeForm : public test::ToolDocTest {
 protected:
  void SetUp() override {
    ToolDocTest::SetUp();
    owner.show();
    Open(300, 200, 0x336699);
    app.active = &doc;
  }
  void TearDown() override {
    test::Flush();
    ToolDocTest::TearDown();
  }
  frmSize* Show() {
    dialogs.ShowSizeDialog(3, 4);
    return dialogs.Size;
  }
  QApplication& qt = test::QtApp();
  QWidget owner;
  PopupDialogs dialogs{&owner};
};

TEST_F(FrmSizeForm, ShowsTheDocumentAndItsPresets) {
  // The third value is the interpolation method and the fourth the anchor. The anchor is out of
  // range on purpose: 12 is brought down to 8, the last cell of the grid.
  AppConfig.SizeOptions = {false, false, 2, 12};
  frmSize* f = Show();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Text1[0]->text(), QStringLiteral("300"));
  EXPECT_EQ(f->Text1[1]->text(), QStringLiteral("200"));
  EXPECT_EQ(f->List1->item(1)->text(), QString::fromUtf16(u"150x100 (半分)"));
  EXPECT_EQ(f->List1->item(2)->text(), QString::fromUtf16(u"600x400 (２倍)"));
  EXPECT_FALSE(f->Command2->isVisible());
  EXPECT_FALSE(f->Check0->isVisible());
  EXPECT_FALSE(f->Frame1->isVisible());
  EXPECT_TRUE(f->Option1[8]->isChecked());  // anchor 12 read as 8
  // Method 2 has no visible button but must stay selected, or pressing OK would replace the stored
  // method with another.
  EXPECT_TRUE(f->Option2[2]->isChecked());  // hidden, still ticked
  EXPECT_FALSE(f->Option2[2]->isVisibleTo(f));
  test::Tick(f->Check1);
  EXPECT_TRUE(f->Frame1->isVisible());
  test::FocusIn(f->Text1[1]);
  EXPECT_EQ(f->Text1[1]->selectedText(), QStringLiteral("200"));
}

TEST_F(FrmSizeForm, TheShownMethodsFitTheirFrame) {
  AppConfig.SizeOptions = {false, true, 0, 0};
  frmSize* f = Show();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->Frame1->isVisible());
  // Runs the layout at once; otherwise the geometry read below could still be from before it.
  f->Frame1->layout()->activate();
  for (int i = 0; i < 2; ++i) {
    const QRadioButton* o = f->Option2[static_cast<size_t>(i)];
    SCOPED_TRACE(i);
    EXPECT_GE(o->height(), o->sizeHint().height()) << "caption cut";
    EXPECT_TRUE(f->Frame1->rect().contains(o->geometry()));
  }
  EXPECT_LE(f->Frame1->geometry().bottom(), f->Option1[0]->geometry().top()) << "over the anchor grid";
}

TEST_F(FrmSizeForm, TypedFieldsAreRewritten) {
  frmSize* f = Show();
  f->Text1[0]->selectAll();
  // Keys arrive one at a time, so the field is corrected after each and the letters never stay in
  // it.
  QTest::keyClicks(f->Text1[0], QStringLiteral("12ab"));
  EXPECT_EQ(f->Text1[0]->text(), QStringLiteral("12"));
  f->Text1[1]->selectAll();
  QTest::keyClicks(f->Text1[1], QStringLiteral("99999"));
  // The value is cut to the upper limit of 4000.
  EXPECT_EQ(f->Text1[1]->text(), QStringLiteral("4000"));
  f->Text1[0]->clear();
  // An empty field is left empty and not filled with a minimum, so that a new number can be typed.
  EXPECT_EQ(f->Text1[0]->text(), QString());
  // List views receive mouse events on their viewport, not on the list widget itself.
  QTest::mouseClick(f->List1->viewport(), Qt::LeftButton, {},
                    f->List1->visualItemRect(f->List1->item(1)).center());
  EXPECT_EQ(f->Text1[0]->text(), QStringLiteral("150"));
  EXPECT_EQ(f->Text1[1]->text(), QStringLiteral("100"));
}

TEST_F(FrmSizeForm, OkScalesWithTheChosenMethodAsOneStep) {
  AppConfig.SizeOptions = {false, true, 2, 0};
  frmSize* f = Show();
  const int32_t before = doc.History.ItemCount();
  f->Text1[0]->setText(QStringLiteral("150"));
  f->Text1[1]->setText(QStringLiteral("100"));
  QTest::mouseClick(f->Command1, Qt::LeftButton);
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(doc.b.Width(), 150);
  EXPECT_EQ(doc.b.Height(), 100);
  // The source is one flat colour, so the scaled pixel must keep it whichever method is used.
  EXPECT_EQ(doc.b.dwGetPixel(70, 50) & 0xFFFFFF, 0x336699);
  EXPECT_EQ(doc.History.ItemCount(), before + 1);
  EXPECT_EQ(LastCaption(), u"サイズ変更");
  EXPECT_EQ(AppConfig.SizeOptions.Interpolation, 2);
}

TEST_F(FrmSizeForm, CanvasAnchorAndUnchangedSize) {
  AppConfig.BKColor = 0xFFEEDD;
  frmSize* f = Show();
  test::Tick(f->Option1[4]);
  f->Text1[0]->setText(QStringLiteral("305"));
  f->Text1[1]->setText(QStringLiteral("201"));
  QTest::mouseClick(f->Command1, Qt::LeftButton);
  EXPECT_EQ(AppConfig.SizeOptions.Anchor, 4);
  // Anchor 4 is the centre. The width grows by 5, and 5 / 2 = 2 columns go to the left, so columns
  // 0 and 1 are background and the image starts at column 2. The height grows by 1, and 1 / 2 = 0
  // rows go above, so the new row is the last one, 200.
  EXPECT_EQ(doc.b.dwGetPixel(1, 0), 0x00FFEEDD);
  EXPECT_EQ(doc.b.dwGetPixel(2, 0) & 0xFFFFFF, 0x336699);
  EXPECT_EQ(doc.b.dwGetPixel(2, 200) & 0xFFFFFF, 0xFFEEDD);
  // Same size: options stored, no step.
  const int32_t before = doc.History.ItemCount();
  f = Show();
  // The reopened pop-up shows the new 305 by 201, so only the anchor differs when OK is pressed.
  test::Tick(f->Option1[6]);
  QTest::mouseClick(f->Command1, Qt::LeftButton);
  EXPECT_EQ(AppConfig.SizeOptions.Anchor, 6);
  EXPECT_EQ(doc.History.ItemCount(), before);
}

TEST_F(FrmSizeForm, LosingActivationChangesNothing) {
  frmSize* f = Show();
  test::Tick(f->Option1[5]);
  f->Text1[0]->setText(QStringLiteral("10"));
  test::Deactivate(f);
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(doc.b.Width(), 300);
  // The ticked anchor 5 is dropped together with the typed width.
  EXPECT_EQ(AppConfig.SizeOptions.Anchor, 0);
}

}  // namespace
}  // namespace tw
