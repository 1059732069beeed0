// Settings of one layer of the text-layer compositor: how the layer image
// is blended onto the layers below it, the font, box, spacing and typing
// speed of its text, the glyph colour, the text cursor, and the layer that
// repeats its text operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/CRect.h"

namespace tw {

class CLayerConfig {
 public:
  CLayerConfig();

  // The nine compose settings, in this order.
  void Add(float Blend, bool ApplySrcAlpha, bool ApplySrcAdd, float Vivit, int32_t BlackBorder,
           int32_t WhiteBorder, int32_t DstMask, int32_t SrcMask, int32_t SrcBaseColor);
  // The preset of a text layer: blended by its own alpha in one colour.
  // An omitted box, spacing, alignment or wait keeps its field.
  void AddText(int32_t SrcBaseColor, float Blend, bool ApplySrcAdd,
               std::optional<int32_t> Left = std::nullopt, std::optional<int32_t> Top = std::nullopt,
               std::optional<int32_t> Width = std::nullopt,
               std::optional<int32_t> Height = std::nullopt,
               std::optional<int32_t> TextSpaceX = std::nullopt,
               std::optional<int32_t> TextSpaceY = std::nullopt,
               std::optional<int32_t> TextAlignX = std::nullopt,
               std::optional<int32_t> TextAlignY = std::nullopt,
               std::optional<double> TextWait = std::nullopt);
  void AddFont(int32_t FontSize, std::u16string_view FontName, int32_t FontBlur, bool FontAntiAreas);
  // Every field copied; the text box is this object's own.
  void AddCopy(const CLayerConfig& srcLayerConfig);

  // Compose settings, handed unchanged to the compose blit.
  float Blend = 0;
  bool ApplySrcAlpha = false;
  bool ApplySrcAdd = false;
  float Vivit = 0;
  int32_t BlackBorder = 0;  // 0xRRGGBB
  int32_t WhiteBorder = 0;  // 0xRRGGBB
  int32_t DstMask = 0;
  int32_t SrcMask = 0;
  int32_t SrcBaseColor = 0;
  // Font of the glyphs.
  int32_t FontSize = 0;
  int32_t FontBlur = 0;
  bool FontAntiAreas = false;
  std::u16string FontName;
  // Text lay-out, in layer coordinates.
  CRect TextBox;
  int32_t TextSpaceX = 0;
  int32_t TextSpaceY = 0;
  int32_t TextAlignX = 0;  // 0 left, 1 centred, 2 right
  int32_t TextAlignY = 0;  // 0 top, 1 centred, 2 bottom
  // Frames each glyph waits; a whole number (halves to even) at lay-out.
  float TextWait = 0;
  // The layer that repeats this layer's text operations; 0 for none.
  int32_t TextMultiPost = 0;
  // -1: glyphs are added to the layer; else 0xAARRGGBB, blended at AA/255.
  int32_t TextColor = 0;
  // Cursor of the compositor's Command, relative to the text box.
  int32_t CurX = 0;
  int32_t CurY = 0;
};

}  // namespace tw
