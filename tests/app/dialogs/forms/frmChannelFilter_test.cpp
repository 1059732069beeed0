// The channel mixer driven through its widgets: the identity, the alpha
// controls of 24- and 32-bit documents, the alpha-making button, a list
// choice and the key picked in the colour preview.
#include "dialogs/forms/frmChannelFilter.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "app/dialogs/forms/dialog_test_app.h"
#include "app/image/function_images.h"
#include "dialogs/forms/DialogPaint.h"
#include "documents/BWork.h"

namespace tw {
namespace {

using test::Bytes;
using test::Noise;
using test::Px;

// The dialog's picture and its document.
class FrmChannelFilterTest : public test::DialogTest {
 protected:
  // The picture a copy of `original`, in a document of `bits` per pixel.
  void Take(const CtwBBI& original, int32_t bits) {
    work.CreateBBICopy(original);
    // Only the document's depth is set here; the pixels of work keep their top byte either way.
    // The depth decides which alpha controls the dialog offers.
    doc.m_DocumentBits = bits;
  }
  // Connect gets both by reference, so the tests read the result of OK straight from work and the
  // depth from doc.
  CtwBBI work;
  BWork doc;
};

TEST_F(FrmChannelFilterTest, InitialChoicesKeepThePixels) {
  const CtwBBI original = Noise(50, 30, 1);
  Take(original, 32);
  frmChannelFilter f;
  f.Connect(work, doc);
  // List i standing at entry i maps each channel onto itself, which is why OK must leave the bytes
  // as they were.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f.Combo1[static_cast<size_t>(i)]->currentIndex(), i);
  EXPECT_EQ(f.Combo1[3]->count(), kAlphaChoices);
  EXPECT_EQ(f.Combo1[0]->count(), 4);
  f.Command1->click();
  EXPECT_TRUE(f.isOK);
  EXPECT_EQ(Bytes(work), Bytes(original));
}

TEST_F(FrmChannelFilterTest, A24BitDocumentKeepsItsAlpha) {
  const CtwBBI original = Noise(20, 20, 2);
  Take(original, 24);
  frmChannelFilter f;
  f.Connect(work, doc);
  EXPECT_FALSE(f.Combo1[3]->isEnabled());
  // isHidden rather than isVisible, because this form is never shown: its children would then
  // count as not visible whatever the dialog had set.
  EXPECT_TRUE(f.Picture2->isHidden());
  EXPECT_FALSE(f.Command3->isHidden());
  // The first list sets red, and entry 1 is green.
  f.Combo1[0]->setCurrentIndex(1);
  f.Command1->click();
  for (int32_t y = 0; y < 20; y += 7)
    for (int32_t x = 0; x < 20; x += 3) {
      const uint32_t s = Px(original, x, y);
      // Green is copied into red and the rest stays, top byte included: 0x11223344 becomes
      // 0x11333344.
      EXPECT_EQ(Px(work, x, y), (s & 0xFF00FFFFu) | (s & 0xFF00) << 8) << x << ", " << y;
    }
}

TEST_F(FrmChannelFilterTest, MakeAlphaThenCancelKeeps32BitsAndTheImage) {
  const CtwBBI original = Noise(12, 9, 3);
  Take(original, 24);
  BBIBlock docImage;
  doc.b.CreateBBICopy(original);
  frmChannelFilter f;
  f.Connect(work, doc);
  // Making the alpha turns the controls round: the alpha list and its picture become available and
  // the button itself goes away.
  f.Command3->click();
  EXPECT_EQ(doc.m_DocumentBits, 32);
  EXPECT_TRUE(f.Combo1[3]->isEnabled());
  EXPECT_FALSE(f.Picture2->isHidden());
  EXPECT_TRUE(f.Command3->isHidden());
  // A choice that would zero the top byte if it were applied, so equal bytes at the end show that
  // Cancel discarded it.
  f.Combo1[3]->setCurrentIndex(kAlphaAllClear);
  f.Command2->click();
  EXPECT_FALSE(f.isOK);
  // Cancel drops the mixing only. The depth was changed at the button's click and is not taken
  // back.
  EXPECT_EQ(doc.m_DocumentBits, 32);
  EXPECT_EQ(Bytes(work), Bytes(original));
}

TEST_F(FrmChannelFilterTest, AllClearKeepsTheColour) {
  const CtwBBI original = Noise(15, 15, 4);
  Take(original, 32);
  frmChannelFilter f;
  f.Connect(work, doc);
  f.Combo1[3]->setCurrentIndex(kAlphaAllClear);
  f.Command1->click();
  for (int32_t y = 0; y < 15; ++y)
    for (int32_t x = 0; x < 15; ++x)
      EXPECT_EQ(Px(work, x, y), Px(original, x, y) & 0xFFFFFF) << x << ", " << y;
}

TEST_F(FrmChannelFilterTest, KeyPickedInThePreviewForTheLaterRulesOnly) {
  Take(test::Flat(10, 10, 0x00000000), 32);
  // One white pixel in the bottom right corner of a black picture: a key picked there differs from
  // the initial 0, so a pick cannot go unnoticed.
  work.dwSetPixel(9, 9, 0x00FFFFFF);
  frmChannelFilter f;
  f.show();
  f.Connect(work, doc);
  // Two widget pixels in from the corner, which falls on picture pixel (9, 9).
  const QPoint bottomRight(f.Picture1->width() - 2, f.Picture1->height() - 2);
  f.Combo1[3]->setCurrentIndex(kAlphaColorKey);
  QTest::mousePress(f.Picture1, Qt::LeftButton, {}, bottomRight);
  QTest::mouseRelease(f.Picture1, Qt::LeftButton, {}, bottomRight);
  // Under this rule the click over the white pixel must leave the key alone; the same click under
  // kAlphaTwoLevels picks it.
  EXPECT_EQ(f.Mixer().ColorKey, 0);
  f.Combo1[3]->setCurrentIndex(kAlphaTwoLevels);
  QTest::mousePress(f.Picture1, Qt::LeftButton, {}, bottomRight);
  QTest::mouseRelease(f.Picture1, Qt::LeftButton, {}, bottomRight);
  EXPECT_EQ(f.Mixer().ColorKey & 0xFFFFFF, 0xFFFFFF);
  // White key: f = 253, so the white pixel alone is opaque.
  f.Command1->click();
  EXPECT_EQ(Px(work, 9, 9), 0xFFFFFFFFu);
  EXPECT_EQ(Px(work, 0, 0), 0x00000000u);
}

}  // namespace
}  // namespace tw
