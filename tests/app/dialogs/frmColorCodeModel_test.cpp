// The colour-code pop-up: the field read as a hexadecimal code when it
// unloads, swatches, the swap box, and an empty field applying nothing.
#include "dialogs/frmColorCodeModel.h"

#include <gtest/gtest.h>

#include "documents/AppConfig.h"
#include "support/fake_main_window.h"

namespace tw {
namespace {

// Form_Load writes the current foreground into Text1 as hexadecimal and remembers the background;
// swatches only rewrite Text1. Form_Unload is where the code is read and applied, through the main
// window, whose fake records each colour it is given. Tests therefore call load, edit and unload
// in that order and then look at both AppConfig and the recorded calls.
class FrmColorCodeModel : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig = AppConfigRecord{};
    AppConfig.Color = 0x00FF00;
    AppConfig.BKColor = 0x102030;
  }
  void TearDown() override { AppConfig = AppConfigRecord{}; }
  test::FakeMainWindow app;
  frmColorCodeModel dialog;
};

TEST_F(FrmColorCodeModel, TypedCodesBecomeTheForegroundOnUnload) {
  const struct {
    const char16_t* text;
    int32_t color;
  } cases[] = {{u"ff", 0x0000FF},      {u"1234567", 0xFFFFFF}, {u"zz", 0},
               {u"FFFFFFFF", 0},       {u"123456789", 0},      {u"80ff00", 0x80FF00},
               {u"12ab", 0x0012AB},    {u" 1 2", 0x12},        {u"&H5", 0},
               {u"7fffffff", 0xFFFFFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    AppConfig.Color = 0x00FF00;
    AppConfig.BKColor = 0x102030;
    frmColorCodeModel d;
    d.Form_Load();
    EXPECT_EQ(d.Text1, u"00FF00");
    AppConfig.BKColor = 0x999999;  // changed while open: the saved one comes back
    d.Text1 = c.text;
    d.Form_Unload();
    EXPECT_EQ(AppConfig.Color, c.color);
    EXPECT_EQ(AppConfig.BKColor, 0x102030);
    d.Form_Unload();  // a second unload applies nothing more
  }
  // One recorded colour for each case, although each dialog was unloaded twice.
  EXPECT_EQ(app.colors.size(), std::size(cases));
}

TEST_F(FrmColorCodeModel, EmptyFieldAppliesNothing) {
  dialog.Form_Load();
  // Empty differs from unreadable: "zz" applies black, while an empty field keeps the current
  // colour.
  dialog.Text1.clear();
  dialog.Form_Unload();
  EXPECT_TRUE(app.colors.empty());
  EXPECT_TRUE(app.bkColors.empty());
  EXPECT_EQ(AppConfig.Color, 0x00FF00);
}

TEST_F(FrmColorCodeModel, SwapExchangesOnceAndAppliesNothingAfter) {
  dialog.Form_Load();
  dialog.SwapClick();
  dialog.Form_Unload();
  EXPECT_EQ(app.flips, 1);
  // An ordinary unload would undo the swap, writing 00FF00 from the field and the remembered
  // background 102030. The exchanged colours show that it was skipped.
  EXPECT_EQ(AppConfig.Color, 0x102030);
  EXPECT_EQ(AppConfig.BKColor, 0x00FF00);
  EXPECT_EQ(app.colors.size(), 1u);
}

TEST_F(FrmColorCodeModel, SwatchesWriteTheirCodes) {
  const struct {
    int32_t index;
    const char16_t* code;
  } cases[] = {{0, u"000000"}, {3, u"FFFFFF"},  {4, u"FF0000"},  {17, u"FFA000"},
               {8, u"0000FF"}, {27, u"FF00A0"}, {26, u"800050"}, {16, u"805000"}};
  for (const auto& c : cases) {
    // Loading puts 00FF00 back in the field. No expected code equals it, so each match must come
    // from the click.
    dialog.Form_Load();
    dialog.SwatchClick(c.index);
    EXPECT_EQ(dialog.Text1, c.code);
  }
  dialog.Text1 = u"keep";
  // The valid indexes are 0 to 27; one past either end leaves the text alone.
  dialog.SwatchClick(28);
  dialog.SwatchClick(-1);
  EXPECT_EQ(dialog.Text1, u"keep");
  // 28 swatches in three rows, none on another's place.
  for (size_t i = 0; i < frmColorCodeModel::kSwatches.size(); ++i)
    for (size_t j = i + 1; j < frmColorCodeModel::kSwatches.size(); ++j)
      EXPECT_FALSE(frmColorCodeModel::kSwatches[i].x == frmColorCodeModel::kSwatches[j].x &&
                   frmColorCodeModel::kSwatches[i].y == frmColorCodeModel::kSwatches[j].y);
}

TEST_F(FrmColorCodeModel, HexTextIsPaddedToSixDigits) {
  EXPECT_EQ(frmColorCodeModel::Hex6(0xFF), u"0000FF");
  EXPECT_EQ(frmColorCodeModel::Hex6(0), u"000000");
  EXPECT_EQ(frmColorCodeModel::Hex6(0xABCDEF), u"ABCDEF");
  // Six digits is a minimum, not a limit: longer values are not cut, and -1 shows all eight digits
  // of its 32-bit pattern.
  EXPECT_EQ(frmColorCodeModel::Hex6(0x1ABCDEF), u"1ABCDEF");
  EXPECT_EQ(frmColorCodeModel::Hex6(-1), u"FFFFFFFF");
}

}  // namespace
}  // namespace tw
