/*
 * Carries a colour from the pop-up's text field to the application. Form_Load fills Text1, a
 * swatch or the user replaces it, and Form_Unload applies it. An empty Text1 is the signal that
 * nothing is to be applied.
 */
#include "dialogs/frmColorCodeModel.h"

#include "documents/AppConfig.h"
#include "documents/MainWindowPort.h"
#include "util/ApiStrings.h"

namespace tw {

const std::array<frmColorCodeModel::Swatch, 28> frmColorCodeModel::kSwatches = {{
    {8, 72, 0x000000},    {24, 72, 0x808080},   {40, 72, 0xC0C0C0},   {56, 72, 0xFFFFFF},
    {8, 88, 0xFF0000},    {40, 88, 0xFFFF00},   {72, 88, 0x00FF00},   {104, 88, 0x00FFFF},
    {136, 88, 0x0000FF},  {168, 88, 0xFF00FF},  {8, 104, 0x800000},   {40, 104, 0x808000},
    {72, 104, 0x008000},  {104, 104, 0x008080}, {136, 104, 0x000080}, {168, 104, 0x800080},
    {24, 104, 0x805000},  {24, 88, 0xFFA000},   {56, 104, 0x508000},  {56, 88, 0xA0FF00},
    {88, 104, 0x008050},  {88, 88, 0x00FFA0},   {120, 104, 0x005080}, {120, 88, 0x00A0FF},
    {152, 104, 0x500080}, {152, 88, 0xA000FF},  {184, 104, 0x800050}, {184, 88, 0xFF00A0},
}};

std::u16string frmColorCodeModel::Hex6(int32_t color) {
  // Unsigned, so that shifting a negative colour brings in no sign bits.
  const auto u = static_cast<uint32_t>(color);
  std::u16string t = ApiStrings::BHex(static_cast<uint8_t>(u >> 24)) +
                     ApiStrings::BHex(static_cast<uint8_t>(u >> 16)) +
                     ApiStrings::BHex(static_cast<uint8_t>(u >> 8)) +
                     ApiStrings::BHex(static_cast<uint8_t>(u));
  // Drops at most two zeros of the eight digits: 0x000000FF becomes "0000FF", while 0x01FF0000
  // keeps seven digits as "1FF0000".
  size_t lead = 0;
  while (lead < 2 && t[lead] == u'0') ++lead;
  return t.substr(lead);
}

void frmColorCodeModel::Form_Load() {
  Text1 = Hex6(AppConfig.Color);
  SavedBKColor = AppConfig.BKColor;
  unloaded_ = false;
}

void frmColorCodeModel::SwatchClick(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(kSwatches.size())) return;
  Text1 = Hex6(kSwatches[static_cast<size_t>(index)].color);
}

void frmColorCodeModel::SwapClick() {
  TheApp().FlipFBColor();
  // Leaves nothing for Form_Unload to apply, which would otherwise overwrite the colours just
  // exchanged.
  Text1.clear();
}

void frmColorCodeModel::Form_Unload() {
  // A repeated unload does nothing until Form_Load clears the flag again.
  if (unloaded_) return;
  unloaded_ = true;
  if (Text1.empty()) return;
  TheApp().SetColor(ApiStrings::LValBound(u"&H" + Text1 + u"&", 0, 0xFFFFFF));
  TheApp().SetBkColor(SavedBKColor);
}

}  // namespace tw
