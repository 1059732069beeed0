// The colour-code pop-up's model: the hexadecimal code field, the 28
// swatches and the swap box. Whatever the field holds when the pop-up
// unloads becomes the foreground colour.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tw {

class frmColorCodeModel {
 public:
  struct Swatch {
    int32_t x, y;    // design position, 17 x 17
    int32_t color;   // 0xRRGGBB the click writes
  };
  static const std::array<Swatch, 28> kSwatches;
  static constexpr const char16_t* kLabel1 = u"色を指定してください RGB 000000(黒)～ffffff(白) ";
  static constexpr const char16_t* kLabel2 = u"現在の色を反転";

  // The field shows the foreground colour; the background is saved.
  void Form_Load();
  // The swatch's code goes into the field (the caller then unloads).
  void SwatchClick(int32_t index);
  // Exchanges the colours and empties the field (the caller unloads).
  void SwapClick();
  // Applies a non-empty field ("&H" + text read through 0..0xFFFFFF),
  // then the saved background; an empty field applies nothing. Once.
  void Form_Unload();

  // Upper-case hexadecimal, at least six digits.
  static std::u16string Hex6(int32_t color);

  std::u16string Text1;
  int32_t SavedBKColor = 0;

 private:
  bool unloaded_ = false;
};

}  // namespace tw
