// The brush-size pop-up: a click picks the size under it and closes the
// pop-up; a click off the grid or losing activation closes it unchanged.
#include "dialogs/forms/frmBrushSize.h"

#include <QTest>

#include "dialogs/forms/PopupDialogs.h"
#include "image/CtwBBI.h"
#include "popup_test_support.h"

namespace tw {
namespace {

class FrmBrushSizeForm : public test::PopupTest {
 protected:
  frmBrushSize* Open() {
    dialogs.ShowBrushSize(5, 6);
    return dialogs.BrushSize;
  }
  PopupDialogs dialogs{&owner};
};

TEST_F(FrmBrushSizeForm, ClickPicksTheCellUnderIt) {
  const struct {
    int x, y;
    std::vector<int32_t> sizes;
  } cases[] = {{150, 120, {20}}, {3, 3, {1}}, {32, 10, {2}}, {100, 40, {9}}, {80, 128, {}}};
  for (const auto& c : cases) {
    app.toolSizes.clear();
    frmBrushSize* f = Open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size(), QSize(161, 129));
    EXPECT_EQ(f->pos(), owner.mapToGlobal(QPoint(5, 6)));
    QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(c.x, c.y));
    EXPECT_EQ(app.toolSizes, c.sizes) << c.x << "," << c.y;
    EXPECT_FALSE(f->isVisible());
    test::Flush();
  }
}

TEST_F(FrmBrushSizeForm, LosingActivationChangesNothing) {
  frmBrushSize* f = Open();
  test::Deactivate(f);
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(app.toolSizes.empty());
}

TEST_F(FrmBrushSizeForm, GridShowsTheIconsOfTheMainWindow) {
  CtwBBI sheet;
  sheet.CreateBBI(640, 32, 0);
  sheet.ChooseColor(255, 0, 255, 0);               // key colour
  sheet.dwSetPixel(19 * 32 + 10, 12, 0x00000000);  // size 20's icon: one black pixel
  app.toolSizeImage = &sheet;
  frmBrushSize* f = Open();
  const QImage& p = f->Picture();
  EXPECT_EQ(p.pixel(4 * 32 + 10, 3 * 32 + 12) & 0xFFFFFF, 0u);
  EXPECT_EQ(p.pixel(4 * 32 + 11, 3 * 32 + 12) & 0xFFFFFF, 0xC0C0C0u);
  EXPECT_EQ(p.pixel(32, 50) & 0xFFFFFF, 0x404040u);
  app.toolSizeImage = nullptr;
}

}  // namespace
}  // namespace tw
