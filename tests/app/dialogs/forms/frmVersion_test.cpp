// The about box: centred on its owner, its text with the version line,
// a new picture for each icon click within the same outlines, and a click
// elsewhere closing it.
#include "dialogs/forms/frmVersion.h"

#include <QLabel>
#include <QTest>

#include "dialogs/forms/PopupDialogs.h"
#include "dialogs/forms/PopupForm.h"
#include "popup_test_support.h"

namespace tw {
namespace {

// Open sets the version before showing the box, because the text is made from it, and returns the
// window that PopupDialogs holds. The picture is drawn anew for each icon click, so the tests
// compare whole pictures for difference and only the border lines for sameness: the top and bottom
// rows in one colour, and a line one pixel inside the left and right edges in another.
class FrmVersionForm : public test::PopupTest {
 protected:
  frmVersion* Open(platform::ProgramVersion v) {
    dialogs.Version = v;
    dialogs.ShowAbout();
    return dialogs.About;
  }
  static bool SameOutlines(const QImage& p) {
    for (int x = 0; x < 450; ++x)
      if ((p.pixel(x, 0) & 0xFFFFFF) != 0x443322 || (p.pixel(x, 349) & 0xFFFFFF) != 0x443322)
        return false;
    for (int y = 1; y < 349; ++y)
      if ((p.pixel(1, y) & 0xFFFFFF) != 0x886644 || (p.pixel(448, y) & 0xFFFFFF) != 0x886644)
        return false;
    return true;
  }
  PopupDialogs dialogs{&owner};
};

TEST_F(FrmVersionForm, TextAndPlace) {
  frmVersion* f = Open({1, 2, 83});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->size(), QSize(450, 350));
  // The box is larger than its 400 by 300 owner, so both offsets are -25 and it overhangs equally
  // on all sides.
  EXPECT_EQ(f->pos(), owner.mapToGlobal(QPoint((400 - 450) / 2, (300 - 350) / 2)));
  EXPECT_TRUE(f->Label1->text().contains(QStringLiteral("version 1.02.83\r\n")));
  EXPECT_TRUE(f->Label1->font().bold());
  EXPECT_EQ(f->Label1->geometry(), QRect(80, 24, 305, 241));
  f = Open({1, 10, 0});
  // A third number of 0 is left out. The line break is part of the searched text, so a trailing
  // ".00" would fail.
  EXPECT_TRUE(f->Label1->text().contains(QStringLiteral("version 1.10\r\n")));
}

TEST_F(FrmVersionForm, IconClicksDrawNewPicturesAndOtherClicksClose) {
  frmVersion* f = Open({1, 2, 0});
  const QImage first = f->Picture();
  QImage second = first;
  // A new picture may happen to equal the last one, so up to four clicks are allowed before the
  // test fails.
  for (int tries = 0; tries < 4 && second == first; ++tries) {
    QTest::mouseClick(f->Image1, Qt::LeftButton);
    second = f->Picture();
  }
  EXPECT_NE(first, second);
  EXPECT_TRUE(SameOutlines(first));
  EXPECT_TRUE(SameOutlines(second));
  EXPECT_TRUE(f->isVisible());
  QTest::mouseClick(f->Label1, Qt::LeftButton);
  EXPECT_FALSE(f->isVisible());
  f = Open({1, 2, 0});
  // The label ends at column 384 and row 264, so this point is on the window outside it.
  QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(400, 320));
  EXPECT_FALSE(f->isVisible());
}

}  // namespace
}  // namespace tw
