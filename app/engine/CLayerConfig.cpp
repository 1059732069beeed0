/*
 * Fills a layer's settings group by group: the constructor builds a complete default through Add
 * and AddFont, and later calls overwrite one group or copy a whole configuration. Add and AddText
 * write the same nine compose fields, so whichever ran last decides them. Font and glyph colour
 * are left alone by both.
 */
#include "engine/CLayerConfig.h"

namespace tw {

CLayerConfig::CLayerConfig() {
  Add(1.0f, false, false, 1.0f, 0, 0xFFFFFF, 0, -1, 0);
  AddFont(20, u"ＭＳ ゴシック", 0, true);
  // The field's own default of 0 would mean alpha 0, so glyphs would be blended at 0/255 and not
  // show.
  TextColor = -1;
}

void CLayerConfig::Add(float blend, bool applySrcAlpha, bool applySrcAdd, float vivit,
                       int32_t blackBorder, int32_t whiteBorder, int32_t dstMask, int32_t srcMask,
                       int32_t srcBaseColor) {
  Blend = blend;
  ApplySrcAlpha = applySrcAlpha;
  ApplySrcAdd = applySrcAdd;
  Vivit = vivit;
  BlackBorder = blackBorder;
  WhiteBorder = whiteBorder;
  DstMask = dstMask;
  SrcMask = srcMask;
  SrcBaseColor = srcBaseColor;
}

void CLayerConfig::AddText(int32_t srcBaseColor, float blend, bool applySrcAdd,
                           std::optional<int32_t> Left, std::optional<int32_t> Top,
                           std::optional<int32_t> Width, std::optional<int32_t> Height,
                           std::optional<int32_t> spaceX, std::optional<int32_t> spaceY,
                           std::optional<int32_t> alignX, std::optional<int32_t> alignY,
                           std::optional<double> wait) {
  Blend = blend;
  ApplySrcAdd = applySrcAdd;
  SrcBaseColor = srcBaseColor;
  ApplySrcAlpha = true;
  Vivit = 1.0f;
  BlackBorder = 0;
  WhiteBorder = 0xFFFFFF;
  DstMask = 0;
  // The cast keeps the bit pattern in a signed field, which then reads as -16777216.
  SrcMask = static_cast<int32_t>(0xFF000000u);
  // A given 0 is written like any other number; only an absent value is skipped.
  if (Left) TextBox.Left = *Left;
  if (Top) TextBox.Top = *Top;
  if (Width) TextBox.Width = *Width;
  if (Height) TextBox.Height = *Height;
  if (spaceX) TextSpaceX = *spaceX;
  if (spaceY) TextSpaceY = *spaceY;
  if (alignX) TextAlignX = *alignX;
  if (alignY) TextAlignY = *alignY;
  if (wait) TextWait = static_cast<float>(*wait);
}

void CLayerConfig::AddFont(int32_t fontSize, std::u16string_view fontName, int32_t fontBlur,
                           bool fontAntiAreas) {
  FontSize = fontSize;
  FontName = fontName;
  FontBlur = fontBlur;
  FontAntiAreas = fontAntiAreas;
}

void CLayerConfig::AddCopy(const CLayerConfig& src) {
  if (&src == this) return;
  *this = src;
}

}  // namespace tw
