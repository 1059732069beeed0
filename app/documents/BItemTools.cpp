// Keys 12, 13 and 14: the tools window (tool icons on a 32-pixel grid),
// the gradation palette (a four-corner gradient with its corner swatches)
// and the brush-size window (fifteen sizes on a 24-pixel grid).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "documents/AppConfig.h"
#include "documents/BItem.h"
#include "documents/MainWindowPort.h"
#include "image/CtwBBIFunction.h"
#include "util/text_helpers.h"
#include "util/ApiStrings.h"
#include "util/error.h"
#include "util/numbers.h"

namespace tw {
namespace {

// Tools window: data list entries, grid and colours of the current tool.
constexpr int32_t kToolCount = 100;
constexpr int32_t kToolGrid = 10;
constexpr int32_t kToolCell = 32;
constexpr int32_t kToolIconInset = 3;
constexpr int32_t kToolIconSide = 26;
constexpr int32_t kCurrentToolFill = 0x85A778;
constexpr int32_t kCurrentLine = 0x41553E;

// Gradation palette: corner swatches and outlines.
constexpr int32_t kCorners = 4;
constexpr int32_t kSwatch = 14;
constexpr int32_t kGradationLine = 0x404040;
// The space below the gradient.
constexpr int32_t kGradationFoot = 13;
constexpr int32_t kMarkerReach = 4;

// Brush-size window: 5 x 3 cells of 24 showing the centre of each 32-pixel
// size icon.
constexpr int32_t kSizeCell = 24;
constexpr int32_t kSizeColumns = 5;
constexpr int32_t kSizeRows = 3;
constexpr int32_t kSizeCells = kSizeColumns * kSizeRows;
constexpr int32_t kSizeIcon = 32;
constexpr int32_t kSizeIconOffset = -(kSizeIcon - kSizeCell) / 2;
constexpr float kSheetOpacity = 0.65f;
constexpr int32_t kCurrentSizeFill = 0xA7AFBB;

ToolIconSource g_tool_icons = nullptr;

// A text that the platform's number reading finds a number at the start
// of: blanks skipped, an optional sign, then a digit, a decimal point and
// digit, or a &H / &O prefix.
bool HasLeadingNumber(std::u16string_view s) {
  size_t i = 0;
  const auto skip = [&] {
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\n' || s[i] == u'\r')) ++i;
  };
  const auto digit = [&](size_t k) { return k < s.size() && s[k] >= u'0' && s[k] <= u'9'; };
  skip();
  if (i < s.size() && s[i] == u'&') {
    return i + 1 < s.size() && (s[i + 1] == u'H' || s[i + 1] == u'h' || s[i + 1] == u'O' ||
                                s[i + 1] == u'o');
  }
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    ++i;
    skip();
  }
  if (i < s.size() && s[i] == u'.') ++i;
  return digit(i);
}

// The numeric value of entry i of the key's data list; nothing for a
// missing entry, a text without a number or a number past every range.
std::optional<double> DataNumber(int32_t key, int32_t i) {
  const std::u16string* text = AppConfig.Items[static_cast<size_t>(key)].Data.At(i);
  if (text == nullptr || !HasLeadingNumber(*text)) return std::nullopt;
  try {
    const double v = Val(*text);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  } catch (const Error&) {
    return std::nullopt;
  }
}

// The tool number of a tools window entry: nothing unless it reads as a
// number that rounds into 0..99.
std::optional<int32_t> DataTool(int32_t i) {
  const std::optional<double> v = DataNumber(kItemTools, i);
  if (!v) return std::nullopt;
  const double t = std::nearbyint(*v);
  if (t < 0 || t >= kToolCount) return std::nullopt;
  return static_cast<int32_t>(t);
}

// A corner colour of the gradation palette as 0xRRGGBB; not a number reads
// as black.
int32_t DataColor(int32_t i) {
  return NearestInt(DataNumber(kItemGradation, i).value_or(0)) & 0xFFFFFF;
}

// A named tool and its icon cell, from the installed tool table.
bool ToolIcon(int32_t tool, int32_t& iconX, int32_t& iconY) {
  return g_tool_icons != nullptr && g_tool_icons(tool, iconX, iconY);
}

// The image made w x h (at least 1 x 1) and filled with colour.
void Filled(CtwBBI& im, int32_t w, int32_t h, int32_t color) {
  im.CreateBBI(std::max(w, 1), std::max(h, 1), 0);
  BBIFunction().fxOut(im, 0, 0, 0, 0, color);
}

// The clamp of v to lo..hi that keeps lo when the range is empty.
int32_t Hold(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

void SetToolIconSource(ToolIconSource source) { g_tool_icons = source; }

// Copies an image onto the client at (0, 0).
void BItem::ShowOnClient(CtwBBI& im) {
  if (Client == nullptr) return;
  im.BltToDIB(&Client->hDC(), 0, 0, 0, 0, 0, 0);
}

// ---------------------------------------------------------------- key 12

void BItem::SetupToolPalette() {
  if (Client == nullptr) return;
  CtwBBIFunction& f = BBIFunction();
  const int32_t sw = GetClientWidth(), sh = GetClientHeight();
  Filled(g, sw, sh, FaceColor);
  const CtwBBI* icons = TheApp().ToolImage();
  if (AppConfig.Items[kItemTools].DataCount >= kToolCount) {
    // Rows and columns run one cell past the client's last whole cell.
    for (int32_t r = 0;; ++r) {
      for (int32_t c = 0;; ++c) {
        const int32_t x = c * kToolCell, y = r * kToolCell;
        if (const std::optional<int32_t> t = DataTool(r * kToolGrid + c)) {
          if (*t == AppConfig.Tool) {
            f.fxOut(g, x, y, kToolCell, kToolCell, kCurrentToolFill);
            f.fxOutLine(g, x, y, kToolCell, kToolCell, kCurrentLine);
          }
          int32_t ix = 0, iy = 0;
          if (icons != nullptr && ToolIcon(*t, ix, iy)) {
            f.BBIBltKeying(g, *icons, x + kToolIconInset, y + kToolIconInset, kToolIconSide,
                           kToolIconSide, ix + kToolIconInset, iy + kToolIconInset);
          }
        }
        if (c > sw / kToolCell || c == kToolGrid - 1) break;
      }
      if (r > sh / kToolCell || r == kToolGrid - 1) break;
    }
  }
  ShowOnClient(g);
}

void BItem::DoTools() {
  const int32_t c = mx / kToolCell, r = my / kToolCell;
  if (c < 0 || r < 0 || c >= kToolGrid || r >= kToolGrid) return;
  const int32_t tool = c + r * kToolGrid;
  int32_t ix = 0, iy = 0;
  if (!ToolIcon(tool, ix, iy)) return;
  TheApp().SetTool(tool);
  SetupToolPalette();
}

// ---------------------------------------------------------------- key 13

void BItem::SetupEdit() {
  if (Client == nullptr) return;
  CtwBBIFunction& f = BBIFunction();
  const int32_t sw = GetClientWidth(), sh = GetClientHeight();
  Filled(g, sw, sh, FaceColor);
  const int32_t a = sw - 1, b = sh - kGradationFoot;
  int32_t colors[kCorners] = {};
  if (AppConfig.Items[kItemGradation].DataCount >= kCorners) {
    for (int32_t i = 0; i < 2; ++i) {
      for (int32_t j = 0; j < 2; ++j) {
        const int32_t k = i * 2 + j;
        colors[k] = DataColor(k);
        const int32_t x = j * (a - kSwatch), y = i * (b - kSwatch);
        f.fxOut(g, x, y, kSwatch, kSwatch, colors[k]);
        f.fxOutLine(g, x, y, kSwatch + 1, kSwatch + 1, kGradationLine);
      }
    }
  }
  const int32_t lo = kSwatch + 1;
  if (a - lo >= lo && b - lo >= lo)
    f.dwDrawMap(g, lo, lo, a - lo, b - lo, colors[0], colors[1], colors[2], colors[3]);
  f.fxBoxLine(g, kSwatch, kSwatch, a - kSwatch, b - kSwatch, kGradationLine);
  ShowOnClient(g);
}

void BItem::DoEdit() {
  if (Client == nullptr) return;
  const int32_t sw = GetClientWidth(), sh = GetClientHeight();
  const int32_t a = sw - 1, b = sh - kGradationFoot;
  if (mL == 1) {
    if (kSwatch < mx && mx < a - kSwatch && kSwatch < my && my < b - kSwatch) {
      Picking = 1;
    } else {
      ItemSetting& record = AppConfig.Items[kItemGradation];
      bool stored = false;
      if (record.DataCount >= kCorners) {
        for (int32_t i = 0; i < 2; ++i) {
          for (int32_t j = 0; j < 2; ++j) {
            const int32_t x = j * (a - kSwatch), y = i * (b - kSwatch);
            if (!(x < mx && mx < x + kSwatch && y < my && my < y + kSwatch)) continue;
            if (std::u16string* entry = record.Data.At(i * 2 + j)) {
              *entry = DecimalText(AppConfig.Color);
              stored = true;
            }
          }
        }
      }
      if (stored) SetupEdit();
    }
  }
  if (mL < 0) Picking = 0;
  if (Picking != 1) return;
  // Picks read the gradient as last drawn at this client size.
  if (g.Width() != std::max(sw, 1) || g.Height() != std::max(sh, 1)) SetupEdit();
  const int32_t lo = kSwatch + 1;
  const int32_t x = Hold(mx, lo, a - lo), y = Hold(my, lo, b - lo);
  TheApp().SetColor(g.dwGetPixel(x, y) & 0xFFFFFF);
  CtwBBIFunction& f = BBIFunction();
  MarkerImage.CreateBBICopy(g);
  f.BBIFlipLineX(MarkerImage, x - kMarkerReach, y, 2 * kMarkerReach + 1, kGradationLine);
  f.BBIFlipLineY(MarkerImage, x, y - kMarkerReach, 2 * kMarkerReach + 1, kGradationLine);
  ShowOnClient(MarkerImage);
}

// ---------------------------------------------------------------- key 14

void BItem::BuildBrushSheet() {
  CtwBBIFunction& f = BBIFunction();
  g.CreateBBI(kSizeColumns * kSizeCell, kSizeRows * kSizeCell, 0);
  const CtwBBI* icons = TheApp().ToolSizeImage();
  CtwBBI cell;
  for (int32_t i = 0; i < kSizeCells; ++i) {
    Filled(cell, kSizeCell, kSizeCell, FaceColor);
    if (icons != nullptr) {
      f.BBIBltKeying(cell, *icons, kSizeIconOffset, kSizeIconOffset, kSizeIcon, kSizeIcon,
                     i * kSizeIcon, 0, kSheetOpacity);
    }
    f.fxOutLine(cell, 0, 0, kSizeCell, kSizeCell, FaceColor);
    f.BBIBlt(g, cell, (i % kSizeColumns) * kSizeCell, (i / kSizeColumns) * kSizeCell);
  }
}

void BItem::SetupBlushSize() {
  if (Client == nullptr) return;
  CtwBBIFunction& f = BBIFunction();
  CtwBBI view;
  view.CreateBBICopy(Image());
  // Only sizes 1 to 15 have a cell on the sheet.
  const int32_t s = AppConfig.ToolSize;
  if (s >= 1 && s <= kSizeCells) {
    CtwBBI cell;
    Filled(cell, kSizeCell, kSizeCell, kCurrentSizeFill);
    if (const CtwBBI* icons = TheApp().ToolSizeImage()) {
      f.BBIBltKeying(cell, *icons, kSizeIconOffset, kSizeIconOffset, kSizeIcon, kSizeIcon,
                     (s - 1) * kSizeIcon, 0);
    }
    f.fxOutLine(cell, 0, 0, kSizeCell, kSizeCell, kCurrentLine);
    f.BBIBlt(view, cell, ((s - 1) % kSizeColumns) * kSizeCell,
             ((s - 1) / kSizeColumns) * kSizeCell);
  }
  ShowOnClient(view);
}

void BItem::DoBrushSize() {
  const int32_t c = mx / kSizeCell, r = my / kSizeCell;
  if (c < 0 || c > kSizeColumns - 1 || r < 0 || r > kSizeRows) return;
  TheApp().SetToolSize(c + r * kSizeColumns + 1);
}

}  // namespace tw
