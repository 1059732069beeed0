// Keys 10 and 11 of the tool window: the colour bars, one ramp per channel
// of the foreground colour, set by dragging along it; and the colour
// palette, a 14-pixel grid of stored colours with a toolbox strip that
// adds, loads, saves, restores and clears cells.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "documents/AppConfig.h"
#include "documents/BItem.h"
#include "documents/DefaultPalette.h"
#include "documents/MainWindowPort.h"
#include "documents/PaletteFile.h"
#include "image/CtwBBIFunction.h"
#include "platform/dialogs.h"
#include "platform/program_end.h"
#include "util/ApiDialogs.h"
#include "util/error.h"
#include "util/numbers.h"

namespace tw {
namespace {

// ---- Colour bars ----

constexpr int32_t kMarkerColor = 0x404040;

// Width of a ramp and height of a bar for a client of sw x sh.
int32_t RampWidth(int32_t sw) { return sw - 19; }
int32_t BarHeight(int32_t sh) { return (sh - 16) / 3; }

// ---- Palette ----

constexpr int32_t kCell = 14;
// Rows and columns the window draws, adds to, loads and saves.
constexpr int32_t kShownCells = kPaletteFileSide;
// Rows and columns a click reaches.
constexpr int32_t kCellRows = 100;
constexpr int32_t kFilledOutline = 0x404040;
constexpr int32_t kEmptyFill = 0x808080;
constexpr int32_t kEmptyOutline = 0x909090;

// The toolbox strip: label, left x, right x (ends included).
struct PaletteButton {
  std::u16string_view label;
  int32_t left, right;
};
constexpr PaletteButton kPaletteButtons[] = {
    {u"追加", 2, 32},     {u"開く", 42, 72},          {u"保存", 82, 112},
    {u"初期化", 122, 162}, {u"すべて削除", 172, 212},
};
enum PaletteAction { kAdd, kOpen, kSave, kInit, kClearAll, kNone };
constexpr uint32_t kToolBoxLine = 0xA0A0A0;
constexpr int32_t kToolBoxLineY = 17;
constexpr int32_t kToolBoxButtonHeight = 16;

constexpr std::u16string_view kPaletteFilter = u"パレット用の画像ファイル(*.pal)";
constexpr std::u16string_view kConfirm = u"パレットの情報をすべて消去します";
// The documents' write-failure message.
constexpr std::u16string_view kWriteFailed =
    u"保存できません、書込み禁止属性が設定されているか、ディスク容量が足りません。";

ConfigStringArray& PaletteCells() { return AppConfig.Items[kItemColorPalette].Data; }

std::u16string* PaletteCell(int32_t row, int32_t column) {
  return PaletteCells().At(int64_t{row} * kPaletteRowCells + column);
}

bool ConfirmErase() {
  return platform::Ask().Message(std::u16string(kConfirm), u"確認",
                                 platform::MessageButtons::OkCancel) == platform::MessageAnswer::Ok;
}

}  // namespace

// ---- Colour channels ----

void BItem::GetRed(int32_t& out) const { out = (AppConfig.Color / 0x10000) & 0xFF; }
void BItem::GetGreen(int32_t& out) const { out = (AppConfig.Color / 0x100) & 0xFF; }
void BItem::GetBlue(int32_t& out) const { out = AppConfig.Color & 0xFF; }

// ---- Key 10: colour bars ----

void BItem::SetupColor() {
  if (Client == nullptr) return;
  const int32_t sw = GetClientWidth(), sh = GetClientHeight();
  const int32_t w = RampWidth(sw), h3 = BarHeight(sh);
  const int32_t c = AppConfig.Color;
  int32_t channel[3];
  GetRed(channel[0]);
  GetGreen(channel[1]);
  GetBlue(channel[2]);
  // Per bar: the colour with its channel at 0 and at 255.
  const int32_t low[3] = {c & 0xFFFF, c & 0xFF00FF, c & 0xFFFF00};
  const int32_t high[3] = {c | 0xFF0000, c | 0xFF00, c | 0xFF};
  try {
    CtwBBI& im = Image();
    CtwBBIFunction& f = BBIFunction();
    im.CreateBBI(sw, sh, 0);
    f.fxOut(im, 0, 0, 0, 0, FaceColor);
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t top = 5 + k * (h3 + 4);
      f.dwDrawMap(im, 4, top, w + 4, top + h3 - 1, low[k], high[k], low[k], high[k]);
      const int32_t x = RoundToInt(channel[k] / 255.0 * w + 4);
      f.BBIFlipLineY(im, x, top - 2, h3 + 4, kMarkerColor);
    }
    im.BltToDIB(&Client->hDC(), 0, 0, 0, 0, 0, 0);
  } catch (const Error&) {
    // Without the raster library the client keeps its old picture.
  }
}

void BItem::DoColor(int32_t flopM) {
  const int32_t w = RampWidth(GetClientWidth()), h3 = BarHeight(GetClientHeight());
  if (flopM == 1) {
    if (my >= 4 && my <= h3 + 4) {
      ColorBar = 1;
    } else if (my >= h3 + 8 && my <= 2 * h3 + 8) {
      ColorBar = 2;
    } else if (my >= 2 * h3 + 12 && my <= 3 * h3 + 12) {
      ColorBar = 3;
    } else {
      ColorBar = 0;
    }
  }
  if (flopM <= 0) {
    ColorBar = 0;
    return;
  }
  // A client too narrow for a ramp has no place along it.
  if (ColorBar == 0 || w <= 0) return;
  const double along = (static_cast<double>(mx) - 4) * 255 / w;
  const int32_t v = std::clamp(NearestInt(along), 0, 255);
  const int32_t c = AppConfig.Color;
  switch (ColorBar) {
    case 1: TheApp().SetColor((c & 0xFFFF) | v * 0x10000); break;
    case 2: TheApp().SetColor((c & 0xFF00FF) | v * 0x100); break;
    case 3: TheApp().SetColor(v | (c & 0xFFFF00)); break;
    default: break;
  }
}

// ---- Key 11: colour palette ----

void BItem::SetupColorPalette() {
  if (Client == nullptr) return;
  const int32_t sw = GetClientWidth(), sh = GetClientHeight();
  try {
    CtwBBI& im = Image();
    CtwBBIFunction& f = BBIFunction();
    im.CreateBBI(sw, sh, 0);
    f.fxOut(im, 0, 0, 0, 0, FaceColor);
    if (AppConfig.Items[kItemColorPalette].DataCount >= kPaletteCells) {
      // Columns and rows up to one past the client's last whole cell,
      // never past 31; the outlines overlap their neighbours.
      const int32_t lastColumn = std::min(sw / kCell + 1, kShownCells - 1);
      const int32_t lastRow = std::min(sh / kCell + 1, kShownCells - 1);
      for (int32_t r = 0; r <= lastRow; ++r) {
        for (int32_t c = 0; c <= lastColumn; ++c) {
          const std::u16string* cell = PaletteCell(r, c);
          const bool filled = cell != nullptr && !cell->empty();
          f.fxOut(im, c * kCell, r * kCell, kCell, kCell,
                  filled ? PaletteCellColor(*cell) : kEmptyFill);
          f.fxOutLine(im, c * kCell, r * kCell, kCell + 1, kCell + 1,
                      filled ? kFilledOutline : kEmptyOutline);
        }
      }
    }
    im.BltToDIB(&Client->hDC(), 0, 0, 0, 0, 0, 0);
  } catch (const Error&) {
    // Without the raster library the client keeps its old picture.
  }
}

void BItem::DoColorPalette() {
  const int32_t c = mx / kCell, r = my / kCell;
  if (c < 0 || r < 0 || c >= kCellRows || r >= kCellRows || mS > 3) return;
  std::u16string* cell = PaletteCell(r, c);
  if (cell == nullptr) return;
  switch (mS) {
    case 0:
      if (cell->empty()) return;
      if (mL == 1) {
        TheApp().SetColor(PaletteCellColor(*cell));
      } else {
        TheApp().SetBkColor(PaletteCellColor(*cell));
      }
      return;
    case 1:
    case 2: *cell = PaletteCellText(AppConfig.Color); break;
    default: cell->clear(); break;
  }
  SetupColorPalette();
}

void BItem::PaintPaletteToolBox() {
  if (ToolBox == nullptr) return;
  ToolBox->Cls();
  ToolBox->Line(0, kToolBoxLineY, ToolBox->Width(), kToolBoxLineY, kToolBoxLine);
  ApiDialogs::SetupFont(ToolBox->font, u"ＭＳ ゴシック");
  ToolBox->font.size = 9;
  for (const PaletteButton& b : kPaletteButtons) ApiDialogs::TextOut(*ToolBox, b.label, b.left, 2);
  ToolBox->Refresh();
}

void BItem::PaletteToolBox_MouseDown(int16_t Button, float X, float Y) {
  if (Button != 1 || !(Y < kToolBoxButtonHeight)) return;
  int32_t action = kNone;
  for (int32_t i = 0; i < kNone; ++i) {
    if (X >= kPaletteButtons[i].left && X <= kPaletteButtons[i].right) action = i;
  }
  switch (action) {
    case kAdd: AddPaletteColor(); break;
    case kOpen: OpenPaletteFile(); break;
    case kSave: SavePaletteFile(); break;
    case kInit:
      if (!ConfirmErase()) return;
      InitColorPalette(PaletteCells());
      SetupColorPalette();
      break;
    case kClearAll:
      if (!ConfirmErase()) return;
      for (int32_t i = 0; i < kPaletteCells; ++i) {
        if (std::u16string* cell = PaletteCells().At(i)) cell->clear();
      }
      SetupColorPalette();
      break;
    default: break;
  }
}

void BItem::AddPaletteColor() {
  // Columns of the client's whole cells but the last, within 1..31.
  const int32_t n = std::clamp(GetClientWidth() / kCell - 1, 1, kShownCells - 1);
  for (int32_t r = 0; r < kShownCells; ++r) {
    for (int32_t c = 0; c <= n; ++c) {
      std::u16string* cell = PaletteCell(r, c);
      if (cell == nullptr || !cell->empty()) continue;
      *cell = PaletteCellText(AppConfig.Color);
      SetupColorPalette();
      return;
    }
  }
}

void BItem::OpenPaletteFile() {
  std::u16string filter(kPaletteFilter);
  filter += u'\0';
  filter += u"*.pal;*.dib;*.bmp";
  const std::u16string plugins = TheApp().SusieSupportedExt();
  if (!plugins.empty()) filter += u";" + plugins;
  filter += u'\0';
  FilePath = ApiDialogs::ShowLoadDialogInstant(TheApp().MainForm(), filter);
  if (FilePath.empty()) return;
  if (ReadPaletteFile(FilePath, PaletteCells())) SetupColorPalette();
}

void BItem::SavePaletteFile() {
  std::u16string filter(kPaletteFilter);
  filter += u'\0';
  filter += u"*.pal";
  filter += u'\0';
  FilePath = ApiDialogs::ShowSaveDialogInstant(TheApp().MainForm(), filter);
  if (FilePath.empty()) return;
  if (!WritePaletteFile(FilePath, PaletteCells())) {
    platform::Ask().Message(std::u16string(kWriteFailed), platform::ProgramTitle(),
                            platform::MessageButtons::Ok);
  }
}

}  // namespace tw
