// The colour-code pop-up through its controls: a typed code applied by
// Enter, an emptied field applying nothing, the swap box and a swatch;
// the field focused when it opens.
#include "dialogs/forms/frmColorCode.h"

#include <QLineEdit>
#include <QTest>

#include "dialogs/forms/PopupDialogs.h"
#include "popup_test_support.h"

namespace tw {
namespace {

class FrmColorCodeForm : public test::PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    AppConfig.Color = 0x00FF00;
    AppConfig.BKColor = 0x102030;
  }
  // The pop-up belongs to dialogs; callers only borrow the pointer and should not use it once a
  // closed pop-up has been flushed.
  frmColorCode* Open() {
    dialogs.ShowColorCode(7, 8);
    return dialogs.ColorCode;
  }
  PopupDialogs dialogs{&owner};
};

TEST_F(FrmColorCodeForm, TypedCodeAndEnter) {
  const struct {
    const char* typed;
    // Codes are read as hexadecimal and held to 24 bits: "ff" gives 0x0000FF, and 0x1234567 is too
    // large and becomes 0xFFFFFF. Text without a hex digit gives 0.
    int32_t color;
  } cases[] = {{"ff", 0x0000FF}, {"1234567", 0xFFFFFF}, {"zz", 0}};
  for (const auto& c : cases) {
    frmColorCode* f = Open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Text1->text(), QStringLiteral("00FF00"));
    f->Text1->clear();
    QTest::keyClicks(f->Text1, QString::fromLatin1(c.typed));
    QTest::keyClick(f->Text1, Qt::Key_Return);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(AppConfig.Color, c.color) << c.typed;
    EXPECT_EQ(AppConfig.BKColor, 0x102030);
    test::Flush();
    // Each round expects the field to open with 00FF00, so the colour applied by this one is put
    // back.
    AppConfig.Color = 0x00FF00;
  }
}

TEST_F(FrmColorCodeForm, EmptiedFieldThenDeactivatedChangesNothing) {
  frmColorCode* f = Open();
  // An empty field differs from an unreadable one: it applies nothing, where "zz" applies 0.
  f->Text1->clear();
  test::Deactivate(f);
  EXPECT_FALSE(f->isVisible());
  test::Flush();
  // The recorded calls are checked because setting the same colour again would not show in
  // AppConfig.
  EXPECT_TRUE(app.colors.empty());
  EXPECT_TRUE(app.bkColors.empty());
  // Deactivated with a code: applied.
  f = Open();
  f->Text1->setText(QStringLiteral("abcdef"));
  test::Deactivate(f);
  EXPECT_EQ(AppConfig.Color, 0xABCDEF);
}

TEST_F(FrmColorCodeForm, SwapBoxExchangesOnce) {
  frmColorCode* f = Open();
  EXPECT_EQ(f->Picture2->size(), QSize(30, 30));
  // The swap also closes the pop-up while its field still holds 00FF00. Applying that field on
  // closing would undo the swap and add a second entry to app.colors.
  QTest::mouseClick(f->Picture2, Qt::LeftButton);
  EXPECT_FALSE(f->isVisible());
  test::Flush();
  EXPECT_EQ(app.flips, 1);
  EXPECT_EQ(AppConfig.Color, 0x102030);
  EXPECT_EQ(AppConfig.BKColor, 0x00FF00);
  EXPECT_EQ(app.colors.size(), 1u);  // the flip's own
}

TEST_F(FrmColorCodeForm, SwatchClickAppliesItsCode) {
  frmColorCode* f = Open();
  QTest::mouseClick(f->Picture1[17], Qt::LeftButton);
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(AppConfig.Color, 0xFFA000);
}

TEST_F(FrmColorCodeForm, OpensWithTheFieldFocusedAndSelected) {
  frmColorCode* f = Open();
  // Activation arrives through the event loop, and a field has focus only in the active window, so
  // the test waits for it first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(f));
  EXPECT_TRUE(f->Text1->hasFocus());
  EXPECT_EQ(f->Text1->selectedText(), QStringLiteral("00FF00"));
}

TEST_F(FrmColorCodeForm, ClosingTheDialogsAppliesAnOpenField) {
  {
    // The inner scope destroys these dialogs with the pop-up still open. Its field must be applied
    // on the way out, and "123" is read as 0x123.
    PopupDialogs other(&owner);
    other.ShowColorCode(0, 0);
    other.ColorCode->Text1->setText(QStringLiteral("123"));
  }
  EXPECT_EQ(AppConfig.Color, 0x123);
}

}  // namespace
}  // namespace tw
