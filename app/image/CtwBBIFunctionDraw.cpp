// The operations library's composite drawing: gradients, lines and circles
// through the scratch images Dot and Pen, frames and boxes, the anchored
// copy, channel fills, and the fog, depth and outline maps. Every drawing
// member records the rectangle it touched in Rgn.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/BBIHeader.h"
#include "image/CtwBBIFunction.h"
#include "image/CtwBBIFunction_p.h"
#include "util/ApiMath.h"
#include "util/numbers.h"

namespace tw {

using namespace ops;

namespace {

// A factor of the maps: NaN and values below 0 count as 0, above 1 as 1.
double Unit(float v) {
  // The test is negated because every comparison with NaN is false, so NaN takes this branch
  // together with the negative values.
  if (!(v >= 0.0f)) return 0.0;
  return v > 1.0f ? 1.0 : static_cast<double>(v);
}

// A lookup map is at least 256 x 256; a larger image keeps its size.
void MapSize(CtwBBI& Dst) {
  // One short side is enough to replace the whole image: 1024 x 100 becomes 256 x 256, not 1024 x
  // 256.
  if (Dst.Width() < 256 || Dst.Height() < 256) Dst.CreateBBI(256, 256, 0);
}

}  // namespace

// ---- Gradients and lines through Dot ----

void CtwBBIFunction::DrawMap(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             int32_t R1, int32_t g1, int32_t B1, int32_t a1, int32_t R2,
                             int32_t g2, int32_t B2, int32_t a2, int32_t R3, int32_t g3,
                             int32_t B3, int32_t A3, int32_t R4, int32_t g4, int32_t B4,
                             int32_t A4) {
  // Dot is one shared scratch image, so its four pixels must be set before the box is drawn. Their
  // positions match the corners: colour 1 is top left, 2 top right, 3 bottom left and 4 bottom
  // right.
  CtwBBI& dot = Dot();
  dot.SetPixel(0, 0, R1, g1, B1, a1);
  dot.SetPixel(1, 0, R2, g2, B2, a2);
  dot.SetPixel(0, 1, R3, g3, B3, A3);
  dot.SetPixel(1, 1, R4, g4, B4, A4);
  BBIDrawGradationBox(Dst, dot, x1, y1, x2, y2);
  MakeRgn().CreateLine(x1, y1, x2, y2);
}

// Passes alpha 255 at all four corners, so only the colour varies across the box.
void CtwBBIFunction::DrawMapColor(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  int32_t R1, int32_t g1, int32_t B1, int32_t R2, int32_t g2,
                                  int32_t B2, int32_t R3, int32_t g3, int32_t B3, int32_t R4,
                                  int32_t g4, int32_t B4) {
  DrawMap(Dst, x1, y1, x2, y2, R1, g1, B1, 255, R2, g2, B2, 255, R3, g3, B3, 255, R4, g4, B4, 255);
}

// Each value goes into all four channels, alpha included: 128 gives (128, 128, 128, 128), not an
// opaque grey.
void CtwBBIFunction::DrawMapGs(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t color1, int32_t color2, int32_t color3, int32_t color4) {
  DrawMap(Dst, x1, y1, x2, y2, color1, color1, color1, color1, color2, color2, color2, color2,
          color3, color3, color3, color3, color4, color4, color4, color4);
}

// Same corner order as DrawMap, but each colour arrives as one packed 32-bit value that already
// holds its alpha.
void CtwBBIFunction::dwDrawMap(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t c1, int32_t c2, int32_t c3, int32_t c4) {
  CtwBBI& dot = Dot();
  dot.dwSetPixel(0, 0, c1);
  dot.dwSetPixel(1, 0, c2);
  dot.dwSetPixel(0, 1, c3);
  dot.dwSetPixel(1, 1, c4);
  BBIDrawGradationBox(Dst, dot, x1, y1, x2, y2);
  MakeRgn().CreateLine(x1, y1, x2, y2);
}

// Only Dot's top row is set, with the colour of the first end at (0, 0) and of the second at (1,
// 0). The bottom row keeps whatever an earlier draw left there.
void CtwBBIFunction::DrawLine(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              int32_t R1, int32_t g1, int32_t B1, int32_t a1, int32_t R2,
                              int32_t g2, int32_t B2, int32_t a2) {
  CtwBBI& dot = Dot();
  dot.SetPixel(0, 0, R1, g1, B1, a1);
  dot.SetPixel(1, 0, R2, g2, B2, a2);
  BBIDrawGradationLine(Dst, dot, x1, y1, x2, y2);
  MakeRgn().CreateLine(x1, y1, x2, y2);
}

void CtwBBIFunction::DrawLineAntiAreas(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2,
                                       int32_t y2, int32_t R1, int32_t g1, int32_t B1,
                                       int32_t a1, int32_t R2, int32_t g2, int32_t B2,
                                       int32_t a2) {
  CtwBBI& dot = Dot();
  dot.SetPixel(0, 0, R1, g1, B1, a1);
  dot.SetPixel(1, 0, R2, g2, B2, a2);
  BBIDrawAlphaLine(Dst, dot, x1, y1, x2, y2);
  MakeRgn().CreateLine(x1, y1, x2, y2);
}

void CtwBBIFunction::dwDrawLine(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                int32_t c1, int32_t c2) {
  CtwBBI& dot = Dot();
  dot.dwSetPixel(0, 0, c1);
  dot.dwSetPixel(1, 0, c2);
  BBIDrawGradationLine(Dst, dot, x1, y1, x2, y2);
  MakeRgn().CreateLine(x1, y1, x2, y2);
}

void CtwBBIFunction::dwDrawLineAntiAreas(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2,
                                         int32_t y2, int32_t c1, int32_t c2) {
  CtwBBI& dot = Dot();
  dot.dwSetPixel(0, 0, c1);
  dot.dwSetPixel(1, 0, c2);
  BBIDrawAlphaLine(Dst, dot, x1, y1, x2, y2);
  MakeRgn().CreateLine(x1, y1, x2, y2);
}

// ---- Circles: a ramp from the rim colour (Pen column 0) to the centre
// colour (column 255) ----

void CtwBBIFunction::CircleThroughPen(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2,
                                      int32_t y2) {
  // The caller must have filled Dot first, with the rim colour in its left column and the centre
  // colour in its right one. The ramp is built in Pen before the circle is drawn from it, and it
  // replaces the ramp of the previous circle.
  CtwBBI& pen = Pen();
  BBIDrawGradationBox(pen, Dot(), 0, 0, 255, 1);
  BBIDrawLineCircle(Dst, pen, x1, y1, x2, y2);
  MakeRgn().CreateLine(x1, y1, x2, y2);
}

// Both rows of Dot get the same pair of colours, so the ramp in Pen changes only from column to
// column and its two rows are equal.
void CtwBBIFunction::DrawCircle(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                int32_t inR, int32_t inG, int32_t inB, int32_t inA, int32_t outR,
                                int32_t outG, int32_t outB, int32_t outA) {
  CtwBBI& dot = Dot();
  dot.SetPixel(1, 0, inR, inG, inB, inA);
  dot.SetPixel(1, 1, inR, inG, inB, inA);
  dot.SetPixel(0, 0, outR, outG, outB, outA);
  dot.SetPixel(0, 1, outR, outG, outB, outA);
  CircleThroughPen(Dst, x1, y1, x2, y2);
}

void CtwBBIFunction::dwDrawCircle(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  int32_t inColor, int32_t OutColor) {
  CtwBBI& dot = Dot();
  dot.dwSetPixel(1, 0, inColor);
  dot.dwSetPixel(1, 1, inColor);
  dot.dwSetPixel(0, 0, OutColor);
  dot.dwSetPixel(0, 1, OutColor);
  CircleThroughPen(Dst, x1, y1, x2, y2);
}

// Turns a centre and radius into the bounding box that dwDrawCircle takes: x = 100 and r = 20 span
// columns 80 to 120. Using one colour for rim and centre makes the ramp flat.
void CtwBBIFunction::dwDrawCircleLE(CtwBBI& Dst, int32_t x, int32_t y, int32_t r, int32_t color) {
  dwDrawCircle(Dst, WrapSub(x, r), WrapSub(y, r), WrapAdd(x, r), WrapAdd(y, r), color, color);
}

// ---- Frames and boxes ----

void CtwBBIFunction::fxOutLine(CtwBBI& Dst, std::optional<int32_t> x, std::optional<int32_t> y,
                               std::optional<int32_t> w, std::optional<int32_t> h,
                               int32_t color) {
  // Only an absent value gets a default; an explicit 0 stays 0. The default width and height are
  // those of the whole image, not what remains to the right of x or below y.
  const int32_t X = x.value_or(0);
  const int32_t Y = y.value_or(0);
  const int32_t W = w.value_or(Dst.Width());
  const int32_t H = h.value_or(Dst.Height());
  BBIFlipLineX(Dst, X, Y, W, color);
  BBIFlipLineY(Dst, X, Y, H, color);
  // The far edges lie at start + size - 1, since the first row and column count towards the size:
  // Y = 10 and H = 5 put the bottom line on row 14.
  BBIFlipLineX(Dst, X, WrapSub(WrapAdd(Y, H), 1), W, color);
  BBIFlipLineY(Dst, WrapSub(WrapAdd(X, W), 1), Y, H, color);
  MakeRgn().Create(X, Y, W, H);
}

namespace {

// The box spanned by two corners, both included.
struct Span {
  int32_t x, y, w, h;
};
Span Corners(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The difference is taken in 64 bits because two distant int32_t corners can overflow 32. One is
  // added since both corners belong to the box: 3 and 7 give 5, in either order.
  const auto extent = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(std::abs(int64_t{b} - a)) + 1u);
  };
  return {std::min(x1, x2), std::min(y1, y2), extent(x1, x2), extent(y1, y2)};
}

}  // namespace

void CtwBBIFunction::fxBoxLine(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t color) {
  const Span s = Corners(x1, y1, x2, y2);
  fxOutLine(Dst, s.x, s.y, s.w, s.h, color);
  // fxOutLine has already recorded the area as a position and size; here it is recorded from the
  // corners as the caller gave them.
  MakeRgn().CreateLine(x1, y1, x2, y2);
}

void CtwBBIFunction::fxBox(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           int32_t color) {
  const Span s = Corners(x1, y1, x2, y2);
  BBIDrawColorFill(Dst, s.x, s.y, s.w, s.h, 0, color);
  MakeRgn().CreateLine(x1, y1, x2, y2);
}

void CtwBBIFunction::fxOut(CtwBBI& Dst, int32_t x, int32_t y, int32_t w, int32_t h,
                           int32_t color) {
  // Both sizes are settled before the fill, so the fill and the recorded rectangle use the same
  // values.
  w = Or(w, Dst.Width());
  h = Or(h, Dst.Height());
  BBIDrawColorFill(Dst, x, y, w, h, 0, color);
  MakeRgn().Create(x, y, w, h);
}

// ---- Anchored copy and channel fill ----

void CtwBBIFunction::Blt(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy, int32_t bw,
                         int32_t bh, int32_t sx, int32_t sy, float CX, float CY) {
  bw = Or(bw, Src.Width());
  bh = Or(bh, Src.Height());
  // Leaves before anything is drawn or recorded, so the rectangle of the previous operation stays
  // in place.
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  // CX is the anchor as a share of the free space, and dx is an offset from it. With a 100-wide
  // Dst and bw = 40, CX = 0 starts at dx, 0.5 at dx + 30 (centred) and 1 at dx + 60
  // (right-aligned). The 64-bit subtraction keeps extreme widths from overflowing.
  const int32_t X =
      RoundToInt(dx - static_cast<double>(CX) * (int64_t{bw} - Dst.Width()));
  const int32_t Y =
      RoundToInt(dy - static_cast<double>(CY) * (int64_t{bh} - Dst.Height()));
  lib_.BBIBlt(Dst.GetBBIHandle(), Src.GetBBIHandle(), X, Y, bw, bh, sx, sy);
  MakeRgn().Create(X, Y, bw, bh);
}

void CtwBBIFunction::ChooseColor(CtwBBI& bbi, std::optional<int32_t> r, std::optional<int32_t> g,
                                 std::optional<int32_t> b, std::optional<int32_t> a) {
  // The mask has bits set for the channels the caller left out. Their values are passed as 0
  // below, so only the mask tells a missing channel from a requested 0. Giving r alone yields
  // 0xFF00FFFF; giving all four yields 0 and a plain clear.
  uint32_t mask = 0;
  if (!a) mask |= 0xFF000000u;
  if (!r) mask |= 0x00FF0000u;
  if (!g) mask |= 0x0000FF00u;
  if (!b) mask |= 0x000000FFu;
  const int32_t R = r.value_or(0), G = g.value_or(0), B = b.value_or(0), A = a.value_or(0);
  if (mask == 0xFF000000u) {
    BBIClearRGB(bbi, R, G, B);
  } else if (mask != 0) {
    BBIClearMask(bbi, R, G, B, A, static_cast<int32_t>(mask));
  } else {
    BBIClear(bbi, R, G, B, A);
  }
}

// ---- Lookup maps ----

void CtwBBIFunction::CreateFog(CtwBBI& Dst, int32_t R1, int32_t g1, int32_t B1, int32_t R2,
                               int32_t g2, int32_t B2, float FogAlpha, float FogStart) {
  MapSize(Dst);
  // Both factors are limited to 0..1 here, which keeps the row F below within 0..255.
  const double fa = Unit(FogAlpha);
  const double fs = Unit(FogStart);
  // At the fog end the range 0..255 is squeezed towards the fog colour. With fa = 0.25 and c =
  // 100, black becomes 25 and white 216; fa = 1 gives c for both, and fa = 0 leaves 0 and 255.
  const auto near_c = [fa](int32_t c) { return RoundToInt(fa * c); };
  const auto far_c = [fa](int32_t c) { return RoundToInt((1.0 - fa) * 255.0 + fa * c); };
  // F is the row where the fog ends: a FogStart of 0 gives 255, 0.2 gives 204 and 1 gives 0.
  const int32_t F = RoundToInt((1.0 - fs) * 255.0);
  DrawMap(Dst, 0, 0, 255, F, near_c(R1), near_c(g1), near_c(B1), 0, far_c(R2), far_c(g2),
          far_c(B2), 0, 0, 0, 0, F, 255, 255, 255, F);
  // From row F down the map is the plain black-to-white ramp. Both boxes have the same corner
  // values on row F, so they join without a step, and alpha runs on from 0 at the top to 255 at
  // the bottom.
  DrawMap(Dst, 0, F, 255, 255, 0, 0, 0, F, 255, 255, 255, F, 0, 0, 0, 255, 255, 255, 255, 255);
}

void CtwBBIFunction::CreateDepthApply(CtwBBI& Dst, float r, float g, float b, float a) {
  MapSize(Dst);
  const double A = Unit(a) * 255.0;
  // high pulls the white end down and low lifts the black end up, both by the strength A. With a =
  // 0.4 and k = 0.2, A is 102, high gives 173 and low gives 20. With a = 0 they give 255 and 0, so
  // the map is the plain ramp on every row.
  const auto high = [A](float k) { return RoundToInt(255.0 - (1.0 - Unit(k)) * A); };
  const auto low = [A](float k) { return RoundToInt(A * Unit(k)); };
  // The upper half changes only the right column, from the high colours on row 0 to white on row
  // 127; the left column stays black.
  DrawMap(Dst, 0, 0, 255, 127, 0, 0, 0, 0, high(r), high(g), high(b), 0, 0, 0, 0, 127, 255, 255,
          255, 127);
  // The lower half changes only the left column, from black on row 128 to the low colours on row
  // 255. Alpha equals the row number at the corners of both halves.
  DrawMap(Dst, 0, 128, 255, 255, 0, 0, 0, 128, 255, 255, 255, 128, low(r), low(g), low(b), 255,
          255, 255, 255, 255);
}

// Raises a size below 1 to 1, then caps it by the room left, halved because the outline grows on
// both sides. The result can be 0 or less when the source already fills a limit, so callers must
// test for a size under 1.
int32_t CtwBBIFunction::OutLineSize(const CtwBBI& Src, int32_t Size) {
  Size = std::max(Size, 1);
  // The grown image must stay within the image limits.
  const int64_t fit = std::min((int64_t{kBBIMaxColumns} - Src.Width()) / 2,
                               (int64_t{kBBIMaxRows} - Src.Height()) / 2);
  return static_cast<int32_t>(std::min<int64_t>(Size, fit));
}

void CtwBBIFunction::CreateOutLine(CtwBBI& Dst, const CtwBBI& Src, int32_t dwColor1,
                                   int32_t dwColor2, int32_t dwColor3, int32_t dwColor4,
                                   int32_t Size) {
  if (!UsableImage(Src)) return;
  Size = OutLineSize(Src, Size);
  if (Size < 1) return;
  // Dst is re-created below: keep the shape when both are one image.
  std::unique_ptr<CtwBBI> own;
  // src points either at the caller's image or at the copy held by own, which must live until the
  // last stamp has been read.
  const CtwBBI* src = &Src;
  if (&Src == &Dst) {
    own = TempBBI(Src);
    src = own.get();
  }
  const int32_t w = src->Width() + 2 * Size;
  const int32_t h = src->Height() + 2 * Size;
  Dst.CreateBBI(w, h, 0);
  // A failed creation shows only in the size, so it is checked before any pixel is drawn.
  if (Dst.Width() != w || Dst.Height() != h) return;
  // A block of the same byte size keeps its bytes: start from transparent.
  BBIClear(Dst, 0, 0, 0, 0);
  // The offset Size leaves an equal margin on all four sides, and the stamps below are centred on
  // this position.
  BBIBlt(Dst, *src, Size, Size);
  // Stamp the shape around a circle of radius Size in whole-degree steps
  // (at least 1 degree, for sizes of 90 and more).
  const int32_t step = std::max(1, RoundToInt(90.0 / (2.0 * Size)));
  // Size 3 gives a step of 15 degrees and so 24 stamps; Size 90 gives 1 degree and 360 stamps. The
  // loop ends at 359 because 360 would repeat the first stamp.
  for (int32_t angle = 0; angle <= 359; angle += step) {
    const double c = ApiMath::Math_Cos(static_cast<float>(angle));
    const double s = ApiMath::Math_Sin(static_cast<float>(angle));
    // Each offset runs from 0 to 2 * Size, so every stamp fits the grown image exactly. The sine
    // is subtracted because rows count downwards: for Size 3, angle 0 stamps at (6, 3) and angle
    // 90 at (3, 0).
    BBIBltMax(Dst, *src, RoundToInt(Size + Size * c), RoundToInt(Size - Size * s));
  }
  BBIDrawBox(Dst, 0, 0, 0, 0, static_cast<int32_t>(0xFF000000u), dwColor1, dwColor2, dwColor3,
             dwColor4);
}

}  // namespace tw
