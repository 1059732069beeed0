// The edge-preserving blur driven through its widgets: neutral defaults,
// the presets and Esc, the preview of a small image, panning by a drag,
// and the parameters stored when cancelled.
#include "dialogs/forms/frmExpandFilter.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "app/dialogs/forms/dialog_test_app.h"
#include "app/image/function_images.h"
#include "dialogs/forms/DialogPaint.h"
#include "documents/AppConfig.h"

namespace tw {
namespace {

using test::Bytes;
using test::Noise;
using test::Px;

// Each test drives a real dialog: Setup hands it the work image, widget events change its bars,
// and Filter() shows the parameters and view position those events produced. The parameters live
// in AppConfig between dialogs, so the fixture empties them before a test to begin from the
// defaults and puts the saved text back afterwards. The image is changed by OK, so the tests
// compare its bytes with a copy taken beforehand.
class FrmExpandFilterTest : public test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    saved_ = AppConfig.ExpandFilterParams;
    AppConfig.ExpandFilterParams.clear();
  }
  void TearDown() override { AppConfig.ExpandFilterParams = saved_; }
  std::u16string saved_;
};

TEST_F(FrmExpandFilterTest, DefaultsChangeNothing) {
  const CtwBBI original = Noise(64, 48, 1);
  CtwBBI b;
  b.CreateBBICopy(original);
  frmExpandFilter f;
  f.Setup(b);
  EXPECT_EQ(f.HScroll1[6]->value(), 24);
  EXPECT_EQ(f.Label2[4]->text(), QStringLiteral("0"));
  f.Command1->click();
  EXPECT_TRUE(f.isOK);
  EXPECT_EQ(Bytes(b), Bytes(original));
}

TEST_F(FrmExpandFilterTest, PresetOneAndEscForPresetTwo) {
  CtwBBI b = Noise(300, 300, 2);
  frmExpandFilter f;
  f.show();
  f.Setup(b);
  f.Command3[1]->click();
  // Presets 1 and 2 differ in bars 2 and 6 alone: 8 and 23 here, 16 and 22 after Esc. Those two
  // values prove which preset was applied.
  const int one[kBlurBars] = {4, 16, 8, 2, 12, 12, 23};
  for (int i = 0; i < kBlurBars; ++i) {
    EXPECT_EQ(f.HScroll1[static_cast<size_t>(i)]->value(), one[i]) << i;
    EXPECT_EQ(f.Filter().Params[static_cast<size_t>(i)], one[i]) << i;
  }
  QTest::keyClick(&f, Qt::Key_Escape);
  EXPECT_TRUE(f.isVisible()) << "Esc does not close the dialog";
  EXPECT_EQ(f.Filter().GetParamText(), u"4;16;16;2;12;12;22;0;0;0;0;0;0;0;0;0;0;0;0;0");
  EXPECT_EQ(f.HScroll1[2]->value(), 16);
}

TEST_F(FrmExpandFilterTest, SmallImageOnGrey) {
  const CtwBBI original = Noise(100, 100, 3);
  CtwBBI b;
  b.CreateBBICopy(original);
  frmExpandFilter f;
  f.show();
  f.Setup(b);
  const QImage shown = f.Picture1->grab().toImage();
  // The box shows the window from (20, 20), three times enlarged.
  EXPECT_EQ(shown.pixel(1, 1) & 0xFFFFFF, Px(original, 20, 20) & 0xFFFFFF);
  // Column 99 lies 79 columns right of the window's start, so its enlarged block begins at 3 * 79
  // = 237; the added 1 hits the block's middle. Row 4 falls in the second block, image row 21.
  // Column 240 is already past the image and shows grey.
  EXPECT_EQ(shown.pixel(3 * 79 + 1, 4) & 0xFFFFFF, Px(original, 99, 21) & 0xFFFFFF);
  EXPECT_EQ(shown.pixel(3 * 80 + 1, 4) & 0xFFFFFF, 0x808080u);
}

TEST_F(FrmExpandFilterTest, DragMovesTheViewOnRelease) {
  CtwBBI b = Noise(640, 480, 4);
  frmExpandFilter f;
  f.show();
  f.Setup(b);
  const int32_t x0 = f.Filter().ViewX, y0 = f.Filter().ViewY;
  QTest::mousePress(f.Picture1, Qt::LeftButton, {}, QPoint(200, 200));
  QTest::mouseMove(f.Picture1, QPoint(215, 200));
  EXPECT_EQ(f.Filter().ViewX, x0) << "nothing while the button is held";
  QTest::mouseRelease(f.Picture1, Qt::LeftButton, {}, QPoint(230, 200));
  // The view moves against the pointer: 230 - 200 = 30 to the right lowers ViewX by 30. Applying
  // the move to 215 early would have shown as 15 above.
  EXPECT_EQ(f.Filter().ViewX, x0 - 30);
  EXPECT_EQ(f.Filter().ViewY, y0);
}

TEST_F(FrmExpandFilterTest, CancelStoresTheParameters) {
  CtwBBI b = Noise(30, 30, 5);
  const BBIBlock before = Bytes(b);
  {
    // The inner scope destroys the dialog before the stored text is read.
    frmExpandFilter f;
    f.Setup(b);
    f.HScroll1[0]->setValue(5);
    f.Command2->click();
    EXPECT_FALSE(f.isOK);
  }
  EXPECT_EQ(AppConfig.ExpandFilterParams, u"5;0;0;0;12;12;24;0;0;0;0;0;0;0;0;0;0;0;0;0");
  EXPECT_EQ(Bytes(b), before);
}

}  // namespace
}  // namespace tw
