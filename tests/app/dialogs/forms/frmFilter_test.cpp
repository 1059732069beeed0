// The composite filter dialog driven through its widgets: the drag's rate
// limit on the fake clock, the original-image box, the caption labels,
// the buttons, the settings files and the preview's fitting.
#include "dialogs/forms/frmFilter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>

#include "app/image/function_images.h"
#include "app/dialogs/forms/dialog_test_app.h"
#include "dialogs/forms/DialogPaint.h"
#include "documents/AppConfig.h"
#include "support/fake_clock.h"
#include "support/fake_main_window.h"
#include "support/scripted_dialogs.h"
#include "support/test_seed.h"
#include "util/fs_path.h"

namespace tw {
namespace {

using test::Bytes;

// The helpers send mouse events straight to a bar and read pixels back from a grabbed widget, so
// input, filter values and painted preview are checked together. Events are delivered
// synchronously, which keeps each one at the exact time of the fake clock. The held buttons are
// passed separately because a move carries no button of its own: a drag is recognised by what is
// still held. Values pass from one dialog to the next through AppConfig, or through a settings
// file chosen in a scripted file dialog.
void Mouse(QWidget* w, QEvent::Type type, int x, Qt::MouseButtons held) {
  const QPointF at(x, 5);
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// The top byte is masked off so that results compare directly with plain 0xRRGGBB values.
QRgb Pixel(QWidget* w, int x, int y) { return w->grab().toImage().pixel(x, y) & 0xFFFFFF; }

// Stored values are emptied so that a new dialog starts from the defaults, and restored
// afterwards. The clock starts at 5000 and the tests advance it by hand, which lets the drag limit
// be checked to the millisecond.
class FrmFilterTest : public test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    saved_ = AppConfig.FilterValues;
    AppConfig.FilterValues.clear();
    clock_.ms = 5000;
  }
  void TearDown() override { AppConfig.FilterValues = saved_; }
  test::FakeClock clock_;
  std::u16string saved_;
};

TEST_F(FrmFilterTest, OuterSizeIsNineTenthsOfTheMainWindowsClient) {
  test::FakeMainWindow app;
  app.form.ScaleWidth = 1000;
  app.form.ScaleHeight = 701;
  frmFilter f;
  f.show();
  QApplication::processEvents();
  // Without a frame the outer and inner sizes would be equal, and the next check could not tell
  // which one was set. The events are processed first so that the frame is known.
  ASSERT_NE(f.frameGeometry().size(), f.size()) << "the window has no frame to leave out";
  // 701 * 0.9 = 630.9 gives 631, so the height is rounded and not cut off.
  EXPECT_EQ(f.frameGeometry().size(), QSize(900, 631));
}

TEST_F(FrmFilterTest, DragChangesAtMostEvery20Milliseconds) {
  frmFilter f;
  QWidget* bar = f.Bar[14];
  // The width is a float so that 50 / w is the same single-precision division as the dialog's, and
  // exact comparison holds.
  const float w = static_cast<float>(bar->width());
  // The press counts as a move.
  Mouse(bar, QEvent::MouseButtonPress, 50, Qt::LeftButton);
  EXPECT_EQ(f.Value(14), 50 / w);
  clock_.Advance(19);
  Mouse(bar, QEvent::MouseMove, 80, Qt::LeftButton);
  // 19 ms after the press the move is dropped. One more millisecond makes 20, and the same
  // position is then accepted.
  EXPECT_EQ(f.Value(14), 50 / w);
  clock_.Advance(1);
  Mouse(bar, QEvent::MouseMove, 80, Qt::LeftButton);
  EXPECT_EQ(f.Value(14), 80 / w);
  // Past the end gives 1; the release applies nothing.
  clock_.Advance(20);
  Mouse(bar, QEvent::MouseMove, 500, Qt::LeftButton);
  EXPECT_EQ(f.Value(14), 1.0f);
  clock_.Advance(20);
  // Enough time has passed for a change, so the value staying at 1 shows that the release itself
  // is ignored, not held back by the limit.
  Mouse(bar, QEvent::MouseButtonRelease, 10, Qt::NoButton);
  EXPECT_EQ(f.Value(14), 1.0f);
  clock_.Advance(20);
  Mouse(bar, QEvent::MouseMove, 10, Qt::NoButton);
  EXPECT_EQ(f.Value(14), 1.0f) << "no drag after the release";
}

TEST_F(FrmFilterTest, OriginalBoxThenDragShowsTheFilteredPreview) {
  CtwBBI image = test::Flat(40, 30, 0x00FF0000);
  frmFilter f;
  f.resize(500, 500);
  f.show();
  f.SetValue(18, 1.0f);  // |red - white|: cyan
  f.Connect(image);
  QWidget* box = f.Picture1;
  // The fitted image is centred in the box, so the middle pixel belongs to the image whatever size
  // the box gets.
  const int cx = box->width() / 2, cy = box->height() / 2;
  EXPECT_EQ(Pixel(box, cx, cy), 0x00FFFFu);
  QTest::mouseClick(f.Check1, Qt::LeftButton, {}, QPoint(5, f.Check1->height() / 2));
  ASSERT_TRUE(f.Check1->isChecked());
  EXPECT_TRUE(f.ShowsOriginal());
  EXPECT_EQ(Pixel(box, cx, cy), 0xFF0000u);
  Mouse(f.Bar[0], QEvent::MouseButtonPress, 30, Qt::LeftButton);
  Mouse(f.Bar[0], QEvent::MouseButtonRelease, 30, Qt::NoButton);
  // A drag switches the box back to the filtered preview but leaves the tick in place. The check
  // box therefore does not tell which image is shown; ShowsOriginal() does.
  EXPECT_FALSE(f.ShowsOriginal());
  EXPECT_TRUE(f.Check1->isChecked());
  EXPECT_NE(Pixel(box, cx, cy), 0xFF0000u);
}

TEST_F(FrmFilterTest, CaptionLabelRestoresTheDefault) {
  frmFilter f;
  // Both values are moved off their defaults first. The defaults differ, 1 for index 13 and 0 for
  // index 9, so a click that simply wrote zero would fail.
  f.SetValue(13, 0.2f);
  f.SetValue(9, 0.7f);
  QTest::mouseClick(f.Label1[13], Qt::LeftButton);
  QTest::mouseClick(f.Label1[9], Qt::LeftButton);
  EXPECT_EQ(f.Value(13), 1.0f);
  EXPECT_EQ(f.Value(9), 0.0f);
}

TEST_F(FrmFilterTest, CancelStoresTheValues) {
  CtwBBI image = test::Flat(8, 8, 0x00102030);
  const BBIBlock before = Bytes(image);
  std::u16string expected;
  {
    frmFilter f;
    f.Connect(image);
    f.SetValue(3, 0.25f);
    f.Command2->click();
    EXPECT_FALSE(f.isOK);
    // Taken while the dialog still exists, to be compared with the record once it is gone.
    expected = f.Filter().SaveValues();
  }
  EXPECT_EQ(AppConfig.FilterValues, expected);
  EXPECT_EQ(Bytes(image), before);
  // A new dialog reads the stored values on construction, before any image is connected.
  frmFilter again;
  EXPECT_EQ(again.Value(3), 0.25f);
}

TEST_F(FrmFilterTest, OkFiltersTheWholeImage) {
  const CtwBBI original = test::Flat(700, 6, 0x00336699);
  CtwBBI image;
  image.CreateBBICopy(original);
  frmFilter f;
  f.SetValue(0, 0.0f);
  f.Connect(image);
  const QString title = f.windowTitle();
  f.Command1->click();
  EXPECT_TRUE(f.isOK);
  EXPECT_EQ(f.windowTitle(), title + QString::fromUtf16(u" [実行中………]"));
  CtwBBI expected;
  expected.CreateBBICopy(original);
  // The expected image comes from calling the filter directly with the dialog's values, so the
  // test pins the dialog's use of it and not the filter's arithmetic. The last check rules out
  // values that change nothing.
  BBIFunction().Mage(expected, f.Filter().Values());
  EXPECT_EQ(Bytes(image), Bytes(expected));
  EXPECT_NE(Bytes(image), Bytes(original));
}

TEST_F(FrmFilterTest, SettingsFileSaveAndOpen) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tw_frmFilter_" + std::to_string(test::SeedFor(3)));
  std::filesystem::create_directories(dir);
  const std::u16string file = FromNativePath((dir / "v.fsc").string());
  test::ScriptedDialogs ask;
  std::u16string saved;
  {
    frmFilter f;
    f.SetValue(7, 0.125f);
    f.SetValue(21, 0.75f);
    saved = f.Filter().SaveValues();
    // The answer must be queued before the click, because the file dialog takes it during the
    // click. An empty answer stands for cancelling.
    ask.files.push_back(file);
    f.Command5->click();
  }
  // Emptied so that the second dialog starts from the defaults and can get the saved values from
  // the file alone.
  AppConfig.FilterValues.clear();
  frmFilter g;
  ask.files.push_back(std::nullopt);
  g.Command4->click();  // cancelled: nothing changes
  EXPECT_EQ(g.Filter().SaveValues(), SaveValues(DefaultFilterValues()));
  ask.files.push_back(file);
  g.Command4->click();
  EXPECT_EQ(g.Filter().SaveValues(), saved);
  EXPECT_EQ(g.Value(7), 0.125f);
  EXPECT_TRUE(ask.Spent());
  std::filesystem::remove_all(dir);
}

TEST_F(FrmFilterTest, BoxNarrowerThanTheImageFitsItsWidth) {
  CtwBBI image = test::Flat(1200, 300, 0x00FF0000);
  frmFilter f;
  f.show();
  // The menu keeps its width and the box gets the remaining 300 pixels. This comes before Connect
  // so that the image is fitted to the final box.
  f.resize(f.PBoxMenu->width() + 300, 600);
  f.Connect(image);
  QWidget* box = f.Picture1;
  ASSERT_EQ(box->width(), 300);
  ASSERT_EQ(box->height(), 600);
  // 300 wide, 75 high, centred: rows 262..336.
  EXPECT_EQ(Pixel(box, 150, 300), 0xFF0000u);
  // Close to the image's top left corner, which shows that the full width of the box is used. The
  // two rows after it lie just above and below the image.
  EXPECT_EQ(Pixel(box, 5, 265), 0xFF0000u);
  EXPECT_EQ(Pixel(box, 150, 255), WorkspaceColor().rgb() & 0xFFFFFF);
  EXPECT_EQ(Pixel(box, 150, 345), WorkspaceColor().rgb() & 0xFFFFFF);
}

}  // namespace
}  // namespace tw
