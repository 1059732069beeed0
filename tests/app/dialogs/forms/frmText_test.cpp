// The text dialog never confirms: typed text and a closed window leave
// the work image alone, also when shown modally through the launchers'
// seam.
#include "dialogs/forms/frmText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include "app/dialogs/forms/dialog_test_app.h"
#include "app/image/function_images.h"
#include "dialogs/forms/FilterDialogForms.h"
#include "documents/BWork.h"
#include "support/fake_main_window.h"

namespace tw {
namespace {

using test::Bytes;

// A document active in a recording main window.
class FrmTextTest : public test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    app.active = &doc;
  }
  test::FakeMainWindow app;
  BWork doc;
};

TEST_F(FrmTextTest, TypingAndClosingConfirmsNothing) {
  CtwBBI work = test::Flat(6, 6, 0x00123456);
  const BBIBlock before = Bytes(work);
  frmText f;
  EXPECT_EQ(f.windowTitle(), QString::fromUtf16(u"文字の入力"));
  EXPECT_TRUE(f.Text1->toPlainText().isEmpty());
  f.Connect(work);
  f.show();
  QTest::keyClicks(f.Text1, QStringLiteral("abc"));
  EXPECT_EQ(f.Text1->toPlainText(), QStringLiteral("abc"));
  f.close();
  EXPECT_FALSE(f.isOK);
  EXPECT_EQ(Bytes(work), before);
}

TEST_F(FrmTextTest, ShownModallyThroughTheSeam) {
  CtwBBI work = test::Flat(4, 4, 0x00654321);
  const BBIBlock before = Bytes(work);
  auto dialog = LoadFilterDialog(FilterDialogKind::TextInput, nullptr);
  ASSERT_NE(dialog, nullptr);
  dialog->HandOver(work, doc);
  // Closes the modal window as soon as its loop runs.
  QTimer::singleShot(0, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  dialog->ShowModal();
  EXPECT_FALSE(dialog->isOK());
  EXPECT_EQ(Bytes(work), before);
}

}  // namespace
}  // namespace tw
