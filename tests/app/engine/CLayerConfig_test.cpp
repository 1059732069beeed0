/*
 * Checks that a layer's compose, text and font settings start at known defaults and that each Add
 * method changes just its own share. Add() sets the nine compose values, AddText() sets them to a
 * preset for text and fills the optional text fields, AddFont() sets the font, and AddCopy() takes
 * over the settings of another object. The calls build on earlier state, so text fields that a
 * call does not give keep their values.
 */
#include "engine/CLayerConfig.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(CLayerConfig, Defaults) {
  const CLayerConfig c;
  EXPECT_EQ(c.Blend, 1.0f);
  EXPECT_FALSE(c.ApplySrcAlpha);
  EXPECT_FALSE(c.ApplySrcAdd);
  EXPECT_EQ(c.Vivit, 1.0f);
  EXPECT_EQ(c.BlackBorder, 0);
  EXPECT_EQ(c.WhiteBorder, 0xFFFFFF);
  EXPECT_EQ(c.DstMask, 0);
  // -1 is all bits set, unlike DstMask, which starts with none.
  EXPECT_EQ(c.SrcMask, -1);
  EXPECT_EQ(c.SrcBaseColor, 0);
  EXPECT_EQ(c.FontSize, 20);
  EXPECT_EQ(c.FontBlur, 0);
  EXPECT_TRUE(c.FontAntiAreas);
  EXPECT_EQ(c.FontName, u"ＭＳ ゴシック");
  EXPECT_TRUE(c.TextBox.RectCompare(CRect()));
  EXPECT_EQ(c.TextSpaceX, 0);
  EXPECT_EQ(c.TextSpaceY, 0);
  EXPECT_EQ(c.TextAlignX, 0);
  EXPECT_EQ(c.TextAlignY, 0);
  EXPECT_EQ(c.TextWait, 0.0f);
  EXPECT_EQ(c.TextMultiPost, 0);
  EXPECT_EQ(c.TextColor, -1);
  EXPECT_EQ(c.CurX, 0);
  EXPECT_EQ(c.CurY, 0);
}

TEST(CLayerConfig, AddSetsTheNineComposeSettingsInOrder) {
  CLayerConfig c;
  c.Add(0.5f, true, true, 2.0f, 0x010203, 0x040506, 7, 8, 9);
  EXPECT_EQ(c.Blend, 0.5f);
  EXPECT_TRUE(c.ApplySrcAlpha);
  EXPECT_TRUE(c.ApplySrcAdd);
  EXPECT_EQ(c.Vivit, 2.0f);
  EXPECT_EQ(c.BlackBorder, 0x010203);
  EXPECT_EQ(c.WhiteBorder, 0x040506);
  EXPECT_EQ(c.DstMask, 7);
  EXPECT_EQ(c.SrcMask, 8);
  EXPECT_EQ(c.SrcBaseColor, 9);
}

TEST(CLayerConfig, AddTextIsTheTextLayerPreset) {
  CLayerConfig c;
  // Every compose field first gets a value unlike the preset, so the checks show that AddText()
  // writes it.
  c.Add(0.25f, false, false, 3.0f, 5, 6, 7, 8, 9);
  c.TextBox.Create(1, 2, 3, 4);
  c.TextSpaceX = 5;
  c.TextWait = 6;
  c.AddText(0x123456, 0.75f, true);
  EXPECT_EQ(c.SrcBaseColor, 0x123456);
  EXPECT_EQ(c.Blend, 0.75f);
  EXPECT_TRUE(c.ApplySrcAdd);
  EXPECT_TRUE(c.ApplySrcAlpha);
  EXPECT_EQ(c.Vivit, 1.0f);
  EXPECT_EQ(c.BlackBorder, 0);
  EXPECT_EQ(c.WhiteBorder, 0xFFFFFF);
  EXPECT_EQ(c.DstMask, 0);
  // The field is signed, so the mask is compared as unsigned to match the literal.
  EXPECT_EQ(static_cast<uint32_t>(c.SrcMask), 0xFF000000u);
  // The omitted arguments left their fields alone.
  EXPECT_TRUE(c.TextBox.RectCompare([] { CRect r; r.Create(1, 2, 3, 4); return r; }()));
  EXPECT_EQ(c.TextSpaceX, 5);
  EXPECT_EQ(c.TextWait, 6.0f);

  c.AddText(0, 1.0f, false, 10, 20, 30, 40, 1, 2, 1, 2, 1.5);
  EXPECT_TRUE(c.TextBox.RectCompare([] { CRect r; r.Create(10, 20, 30, 40); return r; }()));
  EXPECT_EQ(c.TextSpaceX, 1);
  EXPECT_EQ(c.TextSpaceY, 2);
  EXPECT_EQ(c.TextAlignX, 1);
  EXPECT_EQ(c.TextAlignY, 2);
  EXPECT_EQ(c.TextWait, 1.5f);
  // Only the leading box fields given.
  c.AddText(0, 1.0f, false, 7, std::nullopt, 9);
  // 7 and 9 are written; the null second argument and the omitted last one leave 20 and 40 from
  // the call before.
  EXPECT_EQ(c.TextBox.Left, 7);
  EXPECT_EQ(c.TextBox.Top, 20);
  EXPECT_EQ(c.TextBox.Width, 9);
  EXPECT_EQ(c.TextBox.Height, 40);
}

TEST(CLayerConfig, AddFontAndAddCopy) {
  CLayerConfig src;
  src.AddFont(32, u"MS UI Gothic", 3, false);
  src.Add(0.5f, true, false, 0.5f, 1, 2, 3, 4, 5);
  src.TextBox.Create(1, 2, 3, 4);
  src.TextMultiPost = 2;
  src.TextColor = 0x7F00FF00;
  src.CurX = 11;
  src.CurY = 12;
  CLayerConfig copy;
  copy.AddCopy(src);
  EXPECT_EQ(copy.FontSize, 32);
  EXPECT_EQ(copy.FontName, u"MS UI Gothic");
  EXPECT_EQ(copy.FontBlur, 3);
  EXPECT_FALSE(copy.FontAntiAreas);
  EXPECT_EQ(copy.Blend, 0.5f);
  EXPECT_EQ(copy.SrcBaseColor, 5);
  EXPECT_EQ(copy.TextMultiPost, 2);
  EXPECT_EQ(copy.TextColor, 0x7F00FF00);
  EXPECT_EQ(copy.CurX, 11);
  EXPECT_EQ(copy.CurY, 12);
  EXPECT_TRUE(copy.TextBox.RectCompare(src.TextBox));
  // Grows the copy's box to a width of 100 while the source must keep 3.
  copy.TextBox.Expand(0, 0, 100, 100);
  EXPECT_EQ(src.TextBox.Width, 3) << "the copy has its own box";
  copy.AddCopy(copy);  // a copy of itself changes nothing
  EXPECT_EQ(copy.TextBox.Width, 100);
}

}  // namespace
}  // namespace tw
