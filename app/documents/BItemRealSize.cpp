// Key 16: the real-size view of the active document's image at its own
// zoom (12.5% to 400%), mirrored, tiled, reduced or with a smoothed colour
// key as the settings say; it pans with the mouse, picks colours with Alt
// or the right button, and its toolbox strip holds the zoom buttons.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BItem.h"
#include "documents/BWork.h"
#include "documents/MainWindowPort.h"
#include "image/BBIHeader.h"
#include "image/BlockCheck.h"
#include "image/CtwBBIFunction.h"
#include "util/numbers.h"

namespace tw {
namespace {


// The lines of the zoom buttons' strip.
constexpr uint32_t kStripLine = 0xA0A0A0;

// The largest picture the smoothed colour key is made for.
constexpr int32_t kKeyedSide = 512;

// The zoom buttons of the view's toolbox: left and right ends (both
// included), the zoom and the label.
struct ZoomButton {
  int32_t left, right;
  float zoom;
  const char16_t* label;
};
constexpr ZoomButton kZoomButtons[] = {
    {2, 30, 12.5f, u"12%"},    {32, 60, 16.66f, u"16%"},   {62, 90, 20.0f, u"20%"},
    {92, 120, 25.0f, u"25%"},  {122, 150, 50.0f, u"50%"},  {152, 180, 100.0f, u"100%"},
    {182, 210, 200.0f, u"200%"}, {212, 240, 400.0f, u"400%"},
};
constexpr int32_t kZoomButtonTop = 2;
// Presses at this height and below miss the buttons.
constexpr float kZoomStripHeight = 16.0f;

// Pixel rows of an image's block; empty when the block does not pass the
// check.
struct Rows {
  const uint8_t* pict = nullptr;
  int32_t xlen = 0;
  int32_t width = 0;
  int32_t height = 0;
  const uint32_t* Row(int32_t y) const {
    return reinterpret_cast<const uint32_t*>(pict + static_cast<size_t>(y) * xlen);
  }
};

Rows RowsOf(const CtwBBI& im) {
  Rows r;
  const std::span<const uint8_t> block = im.Block();
  if (!BlockFits(block)) return r;
  const auto word = [&](size_t at) {
    int16_t v;
    std::memcpy(&v, block.data() + at, sizeof v);
    return static_cast<int32_t>(v);
  };
  const int32_t head = word(0), pict = word(2);
  r.pict = block.data() + pict;
  r.xlen = word(static_cast<size_t>(head) + kBBIPosXLen);
  r.width = word(static_cast<size_t>(head) + kBBIPosWidth);
  r.height = word(static_cast<size_t>(head) + kBBIPosHeight);
  return r;
}

// Copies the whole image to (x, y) of dc, clipped.
void CopyToDC(platform::DeviceContext& dc, const CtwBBI& im, int32_t x, int32_t y) {
  const Rows r = RowsOf(im);
  if (r.pict == nullptr || r.width <= 0 || r.height <= 0) return;
  platform::BitmapInfoHeader h;
  h.biWidth = r.xlen / 4;
  h.biHeight = -r.height;
  platform::SetDIBitsToDevice(dc, x, y, r.width, r.height, 0, 0, r.pict, h);
}

// The box (x1, y1)-(x2, y2), corners included, in the client's back
// colour: straight into the buffer when the client draws by copying.
void FillMargin(platform::PictureBox& c, platform::DeviceContext& dc, int32_t x1, int32_t y1,
                int32_t x2, int32_t y2) {
  if (c.DrawMode != platform::kDrawCopyPen) {
    c.FillBox(x1, y1, x2, y2, c.BackColor());
    return;
  }
  const uint32_t px = 0xFF000000u | platform::ResolveColor(c.BackColor());
  const int32_t l = std::max(x1, 0), r = std::min(x2, dc.Width() - 1);
  const int32_t t = std::max(y1, 0), b = std::min(y2, dc.Height() - 1);
  for (int32_t y = t; y <= b && l <= r; ++y) std::fill(dc.Row(y) + l, dc.Row(y) + r + 1, px);
  c.CurrentX = x2;
  c.CurrentY = y2;
}

// Repeats the first `from` columns of every row in [y0, y1) over the
// columns [from, w); `from` is the period of the row.
void RepeatColumns(platform::DeviceContext& dc, int32_t y0, int32_t y1, int32_t from, int32_t w) {
  if (from <= 0) return;
  for (int32_t y = y0; y < y1; ++y) {
    uint32_t* row = dc.Row(y);
    // Each copy doubles the repeated part, which stays whole periods.
    for (int64_t x = from; x < w;) {
      const int64_t n = std::min<int64_t>(x, w - x);
      std::memcpy(row + x, row, static_cast<size_t>(n) * 4);
      x += n;
    }
  }
}

}  // namespace

void BItem::SetupView() {
  BWork* doc = DocumentToDraw();
  if (doc == nullptr) return;
  platform::PictureBox& c = *Client;
  const CtwBBI& b = doc->b;
  const int32_t W = b.Width(), H = b.Height();
  const int32_t vw = GetViewWidth(), vh = GetViewHeight();
  const int32_t vx = GetViewX(), vy = GetViewY();
  const int32_t cw = GetClientWidth(), ch = GetClientHeight();
  const float zoom = Zoom();

  const bool mirror = AppConfig.ViewMirroring != 0;
  const bool keyed = W <= kKeyedSide && H <= kKeyedSide && AppConfig.ViewAntiAreasColorkey != 0;
  const bool composed = mirror || (AppConfig.Reference == 1 && zoom < 100) || keyed;

  // The keyed view is composed in ViewImage and copied. Every other view
  // is drawn straight into the client where it shows, with the pixels
  // of the composed ViewImage (scaled copy, mirrored) or of the device's
  // stretch (the pixel under each centre), without making the whole view:
  // a view past the image limits still shows, and a large one costs only
  // the client's pixels.
  const bool keyedImage = keyed && ComposeKeyedView(b, vw, vh, zoom, mirror);

  platform::DeviceContext& dc = c.hDC();
  const auto draw = [&](int32_t x, int32_t y) {
    if (vw <= 0 || vh <= 0) return;
    if (keyedImage) {
      CopyToDC(dc, ViewImage, x, y);
    } else {
      DrawViewPart(dc, b, x, y, vw, vh, mirror, !composed);
    }
  };

  if (AppConfig.ViewTiling != 0) {
    if (vw <= 0 || vh <= 0) return;
    // The first tile at or left of (and above) the client's corner.
    int64_t x0 = vx, y0 = vy;
    if (x0 > 0) x0 -= (x0 + vw - 1) / vw * int64_t{vw};
    if (y0 > 0) y0 -= (y0 + vh - 1) / vh * int64_t{vh};
    // The tiles repeat: only those over the first vw columns and vh rows
    // are drawn, the rest of the client is copied from one period back.
    const int64_t drawW = std::min<int64_t>(cw, vw), drawH = std::min<int64_t>(ch, vh);
    for (int64_t y = y0; y < drawH; y += vh)
      for (int64_t x = x0; x < drawW; x += vw)
        draw(static_cast<int32_t>(x), static_cast<int32_t>(y));
    const int32_t dw = dc.Width(), dh = dc.Height();
    RepeatColumns(dc, 0, std::min<int32_t>(dh, static_cast<int32_t>(drawH)),
                  static_cast<int32_t>(drawW), dw);
    for (int64_t y = drawH; y < dh; ++y)
      std::memcpy(dc.Row(static_cast<int32_t>(y)), dc.Row(static_cast<int32_t>(y - vh)),
                  static_cast<size_t>(dw) * 4);
    return;
  }

  const int64_t right = int64_t{vx} + vw, bottom = int64_t{vy} + vh;
  if (vy > 0) FillMargin(c, dc, 0, -1, cw, vy - 1);
  if (vx > 0) FillMargin(c, dc, -1, vy, vx - 1, ClampToInt(int64_t{ch} + 1));
  if (right < cw) FillMargin(c, dc, ClampToInt(right), vy, ClampToInt(int64_t{cw} + 1), ch);
  if (bottom < ch) FillMargin(c, dc, 0, ClampToInt(bottom), cw, ClampToInt(int64_t{ch} + 1));
  draw(vx, vy);
}

bool BItem::ComposeKeyedView(const CtwBBI& b, int32_t vw, int32_t vh, float zoom, bool mirror) {
  if (vw > kBBIMaxColumns || vh > kBBIMaxRows) return false;
  ViewImage.CreateBBI(vw, vh, 0);
  if (vw > 0 && vh > 0 && (ViewImage.Width() != vw || ViewImage.Height() != vh)) return false;
  CtwBBIFunction& f = BBIFunction();
  const int32_t W = b.Width(), H = b.Height();
  KeyedImage.CreateBBI(W, H, 0);
  f.BBIBlt(KeyedImage, b, 0, 0, W, H, 0, 0, 1.0f);
  f.BBIKeyingAntiAreas(KeyedImage, KeyedImage.dwGetPixel(0, 0), true, true, 63);
  uint8_t r, g, bl, a;
  KeyedImage.GetPixel(0, 0, r, g, bl, a);
  f.BBIClear(ViewImage, r, g, bl, a);
  if (zoom >= 100) {
    f.BBIExpandChooseBlt(ViewImage, KeyedImage, 0, 0, ViewImage.Width(), ViewImage.Height(), 0, 0,
                         W, H, 1.0f, true, false, false, false, 1.0f, 0, 0xFFFFFF, 0, -1, 0, 0);
  } else {
    // Halved once from 50 %, twice from 25 %, three times below; the
    // picture covers the top-left half, quarter or eighth of the view.
    const CtwBBI* result = &HalfImage;
    int32_t div = 2;
    HalfImage.CreateBBI(W / 2, H / 2, 0);
    f.BBIBltHalfSize(HalfImage, KeyedImage);
    if (zoom < 50) {
      KeyedImage.CreateBBI(W / 4, H / 4, 0);
      f.BBIBltHalfSize(KeyedImage, HalfImage);
      result = &KeyedImage;
      div = 4;
      if (zoom < 25) {
        HalfImage.CreateBBI(W / 8, H / 8, 0);
        f.BBIBltHalfSize(HalfImage, KeyedImage);
        result = &HalfImage;
        div = 8;
      }
    }
    // A picture halved to nothing leaves the key colour alone.
    if (W / div > 0 && H / div > 0)
      f.BBIBltBlend(ViewImage, *result, 0, 0, result->Width(), result->Height(), 0, 0, 1.0f);
  }
  if (mirror) f.BBIMirror(ViewImage);
  return true;
}

void BItem::DrawViewPart(platform::DeviceContext& dc, const CtwBBI& b, int32_t x, int32_t y,
                         int32_t vw, int32_t vh, bool mirror, bool centred) const {
  const Rows src = RowsOf(b);
  if (src.pict == nullptr || src.width <= 0 || src.height <= 0 || vw <= 0 || vh <= 0) return;
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + vw, dc.Width());
  const int64_t y1 = std::min<int64_t>(int64_t{y} + vh, dc.Height());
  if (x0 >= x1 || y0 >= y1) return;
  // The scaled copy shows image column u * W / vw at view column u, the
  // device's stretch the column under its centre, (2u + 1) * W / 2vw.
  // Mirrored, view column u is column vw - 1 - u of the unmirrored view.
  const auto source = [centred](int64_t u, int64_t n, int64_t v) {
    return centred ? (2 * u + 1) * n / (2 * v) : u * n / v;
  };
  // At full size unmirrored both rules give view column u image column u:
  // rows are copied whole from column x0 - x, with no column table.
  const bool unscaled = !mirror && vw == src.width;
  const size_t n = static_cast<size_t>(x1 - x0);
  std::vector<int32_t> cols;
  if (!unscaled) {
    cols.resize(n);
    for (int64_t px = x0; px < x1; ++px) {
      int64_t u = px - x;
      if (mirror) u = vw - 1 - u;
      cols[static_cast<size_t>(px - x0)] = static_cast<int32_t>(source(u, src.width, vw));
    }
  }
  int64_t last = -1;
  for (int64_t py = y0; py < y1; ++py) {
    const int64_t sy = source(py - y, src.height, vh);
    uint32_t* d = dc.Row(static_cast<int32_t>(py)) + x0;
    if (sy == last) {
      // The row above read the same image row.
      std::memcpy(d, dc.Row(static_cast<int32_t>(py - 1)) + x0, n * 4);
      continue;
    }
    last = sy;
    const uint32_t* s = src.Row(static_cast<int32_t>(sy));
    if (unscaled) {
      std::memcpy(d, s + (x0 - x), n * 4);
      continue;
    }
    // The next image row is fetched while this one is copied: reduced
    // views skip rows, which the memory's own prefetch does not follow.
    const int64_t ny = source(py + 1 - y, src.height, vh);
    if (py + 1 < y1 && ny != sy) {
      const uint32_t* next = src.Row(static_cast<int32_t>(ny));
      size_t q = 0;
      for (; q + 4 <= n; q += 4) {
        __builtin_prefetch(next + cols[q]);
        d[q] = s[cols[q]];
        d[q + 1] = s[cols[q + 1]];
        d[q + 2] = s[cols[q + 2]];
        d[q + 3] = s[cols[q + 3]];
      }
      for (; q < n; ++q) d[q] = s[cols[q]];
    } else {
      for (size_t q = 0; q < n; ++q) d[q] = s[cols[q]];
    }
  }
}

void BItem::Spoit(int32_t flopM) {
  if (flopM == 1) SetMousePointer(1);
  if (flopM < 0) SetMousePointer(-1);
  BWork* doc = TheApp().Act();
  if (doc == nullptr) return;
  if (mx < 0 || mx >= doc->b.Width() || my < 0 || my >= doc->b.Height()) return;
  TheApp().SetColor(doc->b.dwGetPixel(mx, my) & 0xFFFFFF);
}

std::u16string BItem::ZoomCaption() const {
  const float zoom = Zoom();
  if (zoom == 100.0f) return u"実寸表示";
  char text[64];
  const auto res = std::to_chars(text, text + sizeof text, zoom);
  std::u16string caption(text, res.ptr);
  caption += u'%';
  return caption;
}

void BItem::PaintViewToolBox() {
  if (ToolBox == nullptr) return;
  platform::PictureBox& t = *ToolBox;
  const int32_t w = t.Width();
  t.Line(0, 17, w, 17, kStripLine);
  t.Line(0, t.Height() - 1, w, t.Height() - 1, kStripLine);
  t.font.name = u"ＭＳ ゴシック";
  t.font.size = 8;
  for (const ZoomButton& z : kZoomButtons) t.DrawText(z.label, z.left, kZoomButtonTop);
}

void BItem::ViewToolBoxDown(int16_t Button, float X, float Y) {
  if (Button != 1 || !(Y < kZoomStripHeight)) return;
  for (const ZoomButton& z : kZoomButtons) {
    if (X >= static_cast<float>(z.left) && X <= static_cast<float>(z.right)) {
      SetZoom(z.zoom);
      Paint();
      break;
    }
  }
  AppConfig.ItemZoom = Zoom();
  ct.SetContainerCaption(ZoomCaption());
}

}  // namespace tw
