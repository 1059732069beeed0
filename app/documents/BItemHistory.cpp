// Key 15: the history list of the active document's undo steps, newest on
// top; a click on a row moves the undo cursor to that step.
#include <cstdint>

#include "documents/BItem.h"
#include "documents/BWork.h"
#include "documents/MainWindowPort.h"
#include "platform/window.h"

namespace tw {
namespace {

// Toolkit colours of the rows.
constexpr uint32_t kCurrentRow = 0xE0E0E0;
constexpr uint32_t kUndoneRow = 0x808080;
constexpr uint32_t kRowLine = 0xA0A0A0;
constexpr uint32_t kHistoryText = 0x404040;
constexpr int32_t kRowStep = 12;

}  // namespace

void BItem::SetupHistory() {
  BWork* doc = DocumentToDraw();
  if (doc == nullptr) return;
  platform::PictureBox& c = *Client;
  const CHistory& h = doc->History;
  const int32_t n = h.ItemCount();
  if (n <= 0) {
    c.AutoRedraw = false;
    c.SetForeColor(kHistoryText);
    c.font.name = u"ＭＳ ゴシック";
    c.font.size = platform::Screen().TwipsPerPixelY() * 11.0 / 20.0;
    c.Cls();
    return;
  }
  const int32_t sw = GetClientWidth(), sh = GetClientHeight();
  const int32_t cur = h.Cursor();
  const uint32_t face = c.BackColor();
  int32_t y = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = n - i - 1;
    const uint32_t back = k == cur ? kCurrentRow : (k > cur ? kUndoneRow : face);
    c.FillBox(0, y, sw, y + kRowStep - 1, back);
    c.Line(0, y + kRowStep - 1, sw, y + kRowStep - 1, kRowLine);
    c.DrawText(h.ItemCaption(k), 2, y);
    y += kRowStep;
    if (y > sh) break;
  }
  c.FillBox(0, y, sw, sh, face);
}

void BItem::DoHistory() {
  const int32_t r = my / kRowStep;
  if (r < 0) return;
  BWork* doc = TheApp().Act();
  if (doc == nullptr) return;
  const int32_t n = doc->History.ItemCount();
  if (r >= n) return;
  doc->History.Undo(n - r - 1);
}

}  // namespace tw
