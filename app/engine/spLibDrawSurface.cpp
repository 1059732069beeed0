// Drawing on surfaces: clipped blits and fills, shapes and text in the
// surface's own drawing state, the white debug text on DG and the
// video-memory report.
#include <string>

#include "engine/spLibDraw.h"
#include "engine/spLibShared.h"
#include "util/ApiMath.h"
#include "util/ApiTime.h"
#include "util/text_helpers.h"

namespace tw::spLibDraw {
namespace {

// Right-aligned in six characters.
std::u16string Num6(int64_t v) {
  std::u16string s = DecimalText(v);
  // The size test also guards the subtraction, which is unsigned and would wrap for longer
  // numbers. 1234 gains two spaces; 1234567 stays as it is.
  if (s.size() < 6) s.insert(0, 6 - s.size(), u' ');
  return s;
}

}  // namespace

// Copies without scaling, since both rectangles share one Width and Height. A size of 0 means the
// source's full extent.
void BltDDS(const DDS& Dest, const DDS& Src, int32_t DX, int32_t DY, int32_t Width, int32_t Height,
            int32_t SX, int32_t SY, bool ColorKey, bool Center) {
  if (Dest == nullptr || Src == nullptr) return;
  const RECT destBounds = GetDDSRect(Dest), srcBounds = GetDDSRect(Src);
  if (Width == 0) Width = srcBounds.Right;
  if (Height == 0) Height = srcBounds.Bottom;
  // Comes after the zero sizes are filled in, because centring needs the final size: DX 320 with a
  // source 64 wide starts at 288.
  if (Center) {
    DX = NearestInt(DX - Width / 2.0);
    DY = NearestInt(DY - Height / 2.0);
  }
  // Clipping shifts the positions and shrinks the size in place, keeping source and destination in
  // step. True means that nothing is left to copy.
  if (ClipBltRects(destBounds, srcBounds, DX, DY, Width, Height, SX, SY)) return;
  const platform::BltRect src = ToBltRect(MakeRect(Width, Height, SX, SY));
  const platform::BltRect dst = ToBltRect(MakeRect(Width, Height, DX, DY));
  // With ColorKey, pixels matching the key set on the source surface are left out.
  Dest->Blt(&dst, Src.get(), &src,
            platform::kDDBltWait | (ColorKey ? platform::kDDBltKeySrc : 0));
}

// Color is passed to the fill unchanged, so it must already be a pixel value in the surface's
// format, unlike the colour given to FillClientRect.
void FillDDS(const DDS& Surface, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t Color,
             bool Center) {
  if (Surface == nullptr) return;
  const RECT bounds = GetDDSRect(Surface);
  if (Center) {
    X = NearestInt(X - Width / 2.0);
    Y = NearestInt(Y - Height / 2.0);
  }
  // A zero size spans the whole surface on that axis and overrides its position, even a centred
  // one. Width 0, Height 20 and Y 100 with Center fill the full width from 90 to 110.
  if (Width == 0) {
    Width = bounds.Right;
    X = 0;
  }
  if (Height == 0) {
    Height = bounds.Bottom;
    Y = 0;
  }
  int32_t ox = 0, oy = 0;
  if (ClipRect(bounds, X, Y, Width, Height, ox, oy)) return;
  const platform::BltRect r = ToBltRect(MakeRect(Width, Height, X, Y));
  Surface->BltColorFill(&r, static_cast<uint32_t>(Color));
}

// Borrows the surface's drawing state and puts it back, so later drawing does not inherit this
// shape's pen or fill. It also needs a ready DG, even when Surface is another one.
void DrawDDSShape(const DDS& Surface, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                  int32_t Kind, int32_t Color, int32_t DrawWidth, int32_t DrawStyle, bool Fill,
                  int32_t FillColor) {
  if (!IsDDSReady(Shared().DG) || Surface == nullptr) return;
  platform::DrawSurface& s = *Surface;
  const int32_t oldWidth = s.GetDrawWidth(), oldStyle = s.GetDrawStyle();
  const uint32_t oldFore = s.GetForeColor(), oldFillColor = s.GetFillColor();
  const int32_t oldFillStyle = s.GetFillStyle();
  const uint32_t color = static_cast<uint32_t>(Color);
  // Remembers which settings really differ, so that just those are set and later restored.
  const bool setWidth = oldWidth != DrawWidth, setStyle = oldStyle != DrawStyle,
             setFore = oldFore != color;
  if (setWidth) s.SetDrawWidth(DrawWidth);
  if (setStyle) s.SetDrawStyle(DrawStyle);
  if (setFore) s.SetForeColor(color);
  // Without Fill the surface's present fill style and colour stay in force for the shape.
  if (Fill) {
    s.SetFillStyle(0);
    s.SetFillColor(static_cast<uint32_t>(FillColor));
  }
  // The drawing calls take two corners. For a line, Width and Height are therefore the offsets to
  // its end point and may be negative.
  const int32_t x2 = ClampToInt(int64_t{X} + Width), y2 = ClampToInt(int64_t{Y} + Height);
  switch (Kind) {
    case kShapeBox: s.DrawBox(X, Y, x2, y2); break;
    case kShapeRoundedBox: {
      // A tenth of the shorter side: a 200x50 box gets 5, and one with a side under 10 gets 0,
      // which means square corners.
      const int32_t corner = std::min(Width, Height) / 10;
      s.DrawRoundedBox(X, Y, x2, y2, corner, corner);
      break;
    }
    case kShapeEllipse: s.DrawEllipse(X, Y, x2, y2); break;
    case kShapeLine: s.DrawLine(X, Y, x2, y2); break;
    default: break;
  }
  if (setWidth) s.SetDrawWidth(oldWidth);
  if (setStyle) s.SetDrawStyle(oldStyle);
  if (setFore) s.SetForeColor(oldFore);
  if (Fill) {
    s.SetFillStyle(oldFillStyle);
    s.SetFillColor(oldFillColor);
  }
}

// Colour and font stay on the surface afterwards, and omitting one keeps what is set. They are
// applied even when there is no text to draw.
void DrawDDSText(const DDS& Surface, int32_t X, int32_t Y, const std::u16string& Text,
                 std::optional<int32_t> ForeColor, const platform::SurfaceFont* Font) {
  if (Surface == nullptr) return;
  if (ForeColor) Surface->SetForeColor(static_cast<uint32_t>(*ForeColor));
  if (Font != nullptr) Surface->SetFont(*Font);
  if (!Text.empty()) Surface->DrawText(X, Y, Text);
}

void DrawDDSTextLines(const DDS& Surface, int32_t X, int32_t Y, int32_t LineStep,
                      const std::u16string& Text, std::optional<int32_t> ForeColor,
                      const platform::SurfaceFont* Font) {
  if (Surface == nullptr) return;
  // Called for its effect on the surface: colour and font are set once here, so the calls for the
  // single lines leave them out.
  DrawDDSText(Surface, X, Y, u"", ForeColor, Font);
  size_t from = 0;
  for (int64_t i = 0;; ++i) {
    // Only the pair of carriage return and line feed splits, and blank lines still take up a step.
    // With Y 72 and LineStep 18, a first line, a blank one and a third land at 72, 90 and 108.
    const size_t at = Text.find(u"\r\n", from);
    const std::u16string line = Text.substr(from, at == std::u16string::npos ? std::u16string::npos : at - from);
    DrawDDSText(Surface, X, ClampToInt(int64_t{Y} + int64_t{LineStep} * i), line);
    if (at == std::u16string::npos) break;
    from = at + 2;
  }
}

// Saves and restores both colours and the transparency, since the text helpers leave their changes
// on DG. The font is whatever DG has at the time.
void DrawDebugText(const std::u16string& Text, int32_t X, int32_t Y) {
  const DDS dg = Shared().DG;
  if (!IsDDSReady(dg)) return;
  const uint32_t oldBack = dg->GetFontBackColor(), oldFore = dg->GetForeColor();
  const bool oldTransparent = dg->GetFontTransparency();
  dg->SetFontBackColor(static_cast<uint32_t>(ApiMath::Math_FlipColor(Globals().BackColor)));
  // An opaque background lets repeated text cover what was there before and keeps it readable over
  // the picture.
  dg->SetFontTransparency(false);
  DrawDDSTextLines(dg, X, Y, 18, Text, 0xFFFFFF);
  dg->SetFontBackColor(oldBack);
  dg->SetForeColor(oldFore);
  dg->SetFontTransparency(oldTransparent);
}

void ReportVRAM() {
  if (!IsDDSReady(Shared().DG)) return;
  const DrawGlobals& g = Globals();
  // The leading break leaves the first row blank, so the report really starts one step lower, at
  // 90.
  std::u16string t = u"\r\n";
  // Milliseconds cut to whole minutes: 150000 shows as 2min.
  t += u"GetTime = " + DecimalText(static_cast<int64_t>(ApiTime::GetTime()) / 60000) + u"min\r\n";
  t += u"InitCount = " + DecimalText(g.InitCount) + u"\r\n";
  t += u"PixelBits = " + DecimalText(g.DGInfo.PixelBits) + u"\r\n";
  t += std::u16string(u"BackBuffer = ") + (g.DGInfo.Memory != 0 ? u"VRAM" : u"SystemMemory") + u"\r\n";
  if (g.DisplaySettings.Direct3DDevice) {
    t += u"Texture = ";
    // 0 and 1 are states of their own; any other value is printed as a square size, so 256 reads
    // Limit256x256.
    if (g.TextureLimit == 0) t += u"True";
    else if (g.TextureLimit == 1) t += u"Exhausted : TextureManage";
    else t += u"Exhausted : Limit" + DecimalText(g.TextureLimit) + u"x" + DecimalText(g.TextureLimit);
    t += u"\r\n";
  }
  // A failing read keeps the last figure.
  int64_t total = 0, free = 0;
  const auto dd = Shared().DDraw;
  auto read = [&](int32_t caps) {
    if (dd != nullptr) dd->GetAvailableVidMem(caps, total, free);
  };
  read(platform::kDDSCapsVideoMemory);
  // Figures are bytes turned into KB, and use is total less free. A total of 8388608 with 2097152
  // free shows 8192 and 6144, padded so that the columns line up.
  t += u"Total LocalVRAM    =" + Num6(total / 1024) + u"KB\r\n";
  t += u"Use   LocalVRAM    =" + Num6((total - free) / 1024) + u"KB\r\n";
  read(platform::kDDSCapsNonLocalVidMem);
  t += u"Total nonLocalVRAM =" + Num6(total / 1024) + u"KB\r\n";
  t += u"Use   nonLocalVRAM =" + Num6((total - free) / 1024) + u"KB";
  DrawDebugText(t, 32, 72);
}

// Any failure gives 0, unlike the report above, which keeps its earlier figure. The division comes
// before the clamp, so totals beyond the 32-bit byte range still fit.
int32_t GetTotalVideoMemoryKB(int32_t Caps) {
  const auto dd = Shared().DDraw;
  int64_t total = 0, free = 0;
  if (dd == nullptr || dd->GetAvailableVidMem(Caps, total, free) != platform::kDDOk) return 0;
  return ClampToInt(total / 1024);
}

}  // namespace tw::spLibDraw
