/*
 * Each operation hands pixel work to the raster library through lib_, passing the image handles. A
 * typical call first checks its images, then fills in default sizes, converts packed colours and
 * masks with U, and finally calls the library, sometimes choosing between two entries by the
 * opacity. The constructor settles the MMX setting that BBIBltBlend later passes along. The small
 * scratch images and the rectangle are created on demand, then shared by everyone who uses the
 * same object, so one caller's pixels stay visible to the next.
 */
#include "image/CtwBBIFunction.h"

#include "image/CtwBBIFunction_p.h"
#include "util/CApi.h"
#include "util/error.h"
#include "util/numbers.h"

namespace tw {

using namespace ops;

namespace {

// Gives the caller sole ownership of a new w x h image. Dot, Pen and Map differ only in the size
// they ask for here.
std::unique_ptr<CtwBBI> Scratch(int32_t w, int32_t h) {
  auto im = std::make_unique<CtwBBI>();
  im->CreateBBI(w, h, 0);
  return im;
}

}  // namespace

// lib_ is built from hooks before the body runs, so the switch call below already goes through
// them. The CPU query goes through Api() instead.
CtwBBIFunction::CtwBBIFunction(const RasterHooks* hooks) : lib_(hooks) {
  // A failing step is skipped: without the library the object still works
  // as far as it can.
  try {
    // Only the bit with value 4 decides: a level of 7 gives 7 & 4 = 4 and turns MMX on, while 3
    // gives 0 and leaves it off.
    mmx_enabled_ = (Api().CpuID() & 4) != 0;
  } catch (const Error&) {
    // With no answer about the CPU, the flag falls back to off, so the next step passes 0 to the
    // switch.
    mmx_enabled_ = false;
  }
  // A separate try block lets the switch be set even when the CPU query failed. Only Error is
  // swallowed; another exception type would leave the constructor.
  try {
    lib_.MMX(mmx_enabled_ ? 1 : 0);
  } catch (const Error&) {
  }
}

// Frees the scratch images in a fixed order before the automatic member destruction. The Mage
// images and the keying table follow after this body, and lib_, declared first, goes last, so it
// outlives every image held here.
CtwBBIFunction::~CtwBBIFunction() {
  map_.reset();
  pen_.reset();
  dot_.reset();
  wrk_.reset();
  rgn_.reset();
}

// Creates the rectangle but gives it no coordinates, so a drawing member must fill it in
// afterwards. Once this has run, Rgn() no longer returns nullptr.
CRect& CtwBBIFunction::MakeRgn() {
  if (!rgn_) rgn_ = std::make_unique<CRect>();
  return *rgn_;
}

// Later calls return the same image with whatever was last drawn in it, so a user must write the
// pixels it relies on.
CtwBBI& CtwBBIFunction::Dot() {
  if (!dot_) dot_ = Scratch(2, 2);
  return *dot_;
}

CtwBBI& CtwBBIFunction::Pen() {
  if (!pen_) pen_ = Scratch(256, 2);
  return *pen_;
}

// The 256 x 256 size is just large enough for the lookup maps that CreateFog and CreateDepthApply
// build.
CtwBBI& CtwBBIFunction::Map() {
  if (!map_) map_ = Scratch(256, 256);
  return *map_;
}

// A second call re-creates the image that an earlier caller may still hold by reference, so finish
// with one work image before asking for the next.
CtwBBI& CtwBBIFunction::Wrk(int32_t Width, int32_t Height) {
  if (!wrk_) wrk_ = std::make_unique<CtwBBI>();
  wrk_->CreateBBI(Width, Height, 0);
  return *wrk_;
}

// The caller owns the copy, and no shared scratch image is touched, so several copies can exist
// side by side.
std::unique_ptr<CtwBBI> CtwBBIFunction::TempBBI(const CtwBBI& bbi) const {
  auto copy = std::make_unique<CtwBBI>();
  copy->CreateBBICopy(bbi);
  return copy;
}

// ---- One image ----

void CtwBBIFunction::BBIClear(CtwBBI& Dst, int32_t r, int32_t g, int32_t b, int32_t a) {
  // The image check comes before the handle is used. The separate channels go to the library as
  // given, without clamping here.
  if (UsableImage(Dst)) lib_.BBIClear(Dst.GetBBIHandle(), r, g, b, a);
}

void CtwBBIFunction::BBIClearMask(CtwBBI& Dst, int32_t r, int32_t g, int32_t b, int32_t a,
                                  int32_t mask) {
  // The packed mask passes through U, unlike the four channel values beside it.
  if (UsableImage(Dst)) lib_.BBIClearMask(Dst.GetBBIHandle(), r, g, b, a, U(mask));
}

void CtwBBIFunction::BBIClearRGB(CtwBBI& Dst, int32_t r, int32_t g, int32_t b) {
  if (UsableImage(Dst)) lib_.BBIClearRGB(Dst.GetBBIHandle(), r, g, b);
}

void CtwBBIFunction::BBIColorCutDown1555(CtwBBI& Dst) {
  if (UsableImage(Dst)) lib_.BBIColorCutDown1555(Dst.GetBBIHandle());
}

void CtwBBIFunction::BBIColorCutDown4444(CtwBBI& Dst) {
  if (UsableImage(Dst)) lib_.BBIColorCutDown4444(Dst.GetBBIHandle());
}

void CtwBBIFunction::BBIMirror(CtwBBI& Dst) {
  if (UsableImage(Dst)) lib_.BBIMirror(Dst.GetBBIHandle());
}

void CtwBBIFunction::BBIVMirror(CtwBBI& Dst) {
  if (UsableImage(Dst)) lib_.BBIVMirror(Dst.GetBBIHandle());
}

void CtwBBIFunction::BBIFlipLineX(CtwBBI& Dst, int32_t x, int32_t y, int32_t count, int32_t color) {
  if (UsableImage(Dst)) lib_.BBIFlipLineX(Dst.GetBBIHandle(), x, y, count, U(color));
}

void CtwBBIFunction::BBIFlipLineY(CtwBBI& Dst, int32_t x, int32_t y, int32_t count, int32_t color) {
  if (UsableImage(Dst)) lib_.BBIFlipLineY(Dst.GetBBIHandle(), x, y, count, U(color));
}

std::optional<CRect> CtwBBIFunction::BBITrim(CtwBBI& Dst, int32_t color, int32_t mask) {
  if (!UsableImage(Dst)) return std::nullopt;
  int32_t left = 0, top = 0, width = 0, height = 0;
  // The library takes the mask before the colour, the reverse of this method's parameters;
  // swapping them would still compile. A status other than 0 means the four outputs are not used.
  if (lib_.BBITrim(Dst.GetBBIHandle(), 0, U(mask), U(color), &left, &top, &width, &height) != 0) {
    return std::nullopt;
  }
  CRect r;
  r.Create(left, top, width, height);
  return r;
}

void CtwBBIFunction::BBIBltColor(CtwBBI& Dst, int32_t dx, int32_t dy, std::optional<int32_t> dw,
                                 std::optional<int32_t> dh, int32_t DstMask,
                                 int32_t DstExclusiveMask, int32_t SrcColor) {
  if (!UsableImage(Dst)) return;
  // value_or replaces only an omitted size. With Dst 640 wide, leaving out dw sends 640, but an
  // explicit 0 is sent as 0, unlike the Width of 0 in the members that use Or.
  lib_.BBIBltColor(Dst.GetBBIHandle(), dx, dy, dw.value_or(Dst.Width()), dh.value_or(Dst.Height()),
                      U(DstMask), U(DstExclusiveMask), U(SrcColor));
}

// ---- Two images ----

#define TW_TWO_IMAGE(name, sizes)                                                               \
  void CtwBBIFunction::name(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,             \
                            int32_t Width, int32_t Height, int32_t sx, int32_t sy) {            \
    if (!UsableImage(Dst) || !UsableImage(Src)) return;                                                   \
    lib_.name(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Or(Width, sizes.Width()),      \
                 Or(Height, sizes.Height()), sx, sy);                                           \
  }
// The second macro argument names the image that supplies a size given as 0; only BBIBltTone uses
// Dst. The offsets are not subtracted: with Src 100 wide, Width 0 and sx 30, the library receives
// 100, not 70. The first argument names both the member and the library call, so the two must
// match.
TW_TWO_IMAGE(BBIBltAdd, Src)
TW_TWO_IMAGE(BBIBltSub, Src)
TW_TWO_IMAGE(BBIBltXor, Src)
TW_TWO_IMAGE(BBIBltNot, Src)
TW_TWO_IMAGE(BBIBltMin, Src)
TW_TWO_IMAGE(BBIBltMax, Src)
TW_TWO_IMAGE(BBIBltHalfBlend, Src)
TW_TWO_IMAGE(BBIBltShiftAlpha, Src)
TW_TWO_IMAGE(BBIBltShiftBlock, Src)
TW_TWO_IMAGE(BBIDepth, Src)
TW_TWO_IMAGE(BBIBltTone, Dst)
#undef TW_TWO_IMAGE

void CtwBBIFunction::BBIBlt(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy, int32_t Width,
                            int32_t Height, int32_t sx, int32_t sy, float Reality) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  // Sizes are settled before the branch so that the copy and the blend cover the same rectangle.
  Width = Or(Width, Src.Width());
  Height = Or(Height, Src.Height());
  if (ExactlyOne(Reality)) {
    lib_.BBIBlt(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Width, Height, sx, sy);
  } else {
    lib_.BBIFlip(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Width, Height, sx, sy, Reality);
  }
}

void CtwBBIFunction::BBIDepthMask(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                                  int32_t Width, int32_t Height, int32_t sx, int32_t sy,
                                  int32_t mask) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  lib_.BBIDepthMask(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Or(Width, Src.Width()),
                       Or(Height, Src.Height()), sx, sy, U(mask));
}

void CtwBBIFunction::BBIBltToneWB(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                                  int32_t Width, int32_t Height, int32_t sx, int32_t sy, float n) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  // The default size comes from Dst, as in BBIBltTone, although the neighbouring members take it
  // from Src.
  lib_.BBIBltToneWB(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Or(Width, Dst.Width()),
                       Or(Height, Dst.Height()), sx, sy, n);
}

void CtwBBIFunction::BBIBltKeying(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                                  int32_t Width, int32_t Height, int32_t sx, int32_t sy,
                                  float Reality) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  Width = Or(Width, Src.Width());
  Height = Or(Height, Src.Height());
  if (ExactlyOne(Reality)) {
    lib_.BBIBltKeying(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Width, Height, sx, sy);
  } else {
    // Widening to double before multiplying affects the rounding. For 0.3f the product is about
    // 76.500003 and gives 77; a float product would become exactly 76.5 and round to the even 76.
    // The level is not clamped, so a Reality of 2.0 gives 510.
    const int32_t level = RoundToInt(static_cast<double>(Reality) * 255.0);
    lib_.BBIBltKeyingFX(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Width, Height, sx, sy, 1,
                           level);
  }
}

void CtwBBIFunction::BBIBltBlend(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                                 int32_t Width, int32_t Height, int32_t sx, int32_t sy,
                                 float Reality) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  Width = Or(Width, Src.Width());
  Height = Or(Height, Src.Height());
  if (ExactlyOne(Reality)) {
    // This entry takes the MMX flag chosen in the constructor; the opacity entry below takes
    // Reality in its place.
    lib_.BBIBltBlend(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Width, Height, sx, sy,
                        Flag(mmx_enabled_));
  } else {
    lib_.BBIFlipBlend(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Width, Height, sx, sy,
                         Reality);
  }
}

void CtwBBIFunction::BBIBltTrueBlend(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                                     int32_t Width, int32_t Height, int32_t sx, int32_t sy,
                                     float Reality) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  // There is no separate path for full opacity here: the library receives Reality even when it is
  // 1.0.
  lib_.BBIBltTrueBlend(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Or(Width, Src.Width()),
                          Or(Height, Src.Height()), sx, sy, Reality);
}

void CtwBBIFunction::BBIRotation(CtwBBI& Dst, const CtwBBI& Src, int32_t mode) {
  if (UsableImage(Dst) && UsableImage(Src)) lib_.BBIRotation(Dst.GetBBIHandle(), Src.GetBBIHandle(), mode);
}

int32_t CtwBBIFunction::BBICompare(const CtwBBI& Dst, const CtwBBI& Src, int32_t mode) {
  // A caller that must tell a skipped comparison from a library result of 0 has to check the
  // images itself.
  if (!UsableImage(Dst) || !UsableImage(Src)) return 0;
  return lib_.BBICompare(Dst.GetBBIHandle(), Src.GetBBIHandle(), mode);
}

void CtwBBIFunction::BBIBltAlpha(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                                 std::optional<int32_t> dw, std::optional<int32_t> dh, int32_t sx,
                                 int32_t sy, bool ApplyMax, bool ApplyMin, bool ApplyNot,
                                 bool ApplyXor) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  // Omitted sizes come from Dst, and an explicit 0 stays 0. The four flags must keep the order
  // max, min, not, xor, since they all have the same type and a swap would go unnoticed.
  lib_.BBIBltAlpha(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, dw.value_or(Dst.Width()),
                      dh.value_or(Dst.Height()), sx, sy, Flag(ApplyMax), Flag(ApplyMin),
                      Flag(ApplyNot), Flag(ApplyXor));
}

void CtwBBIFunction::BBIBltRect(CtwBBI& Dst, const CtwBBI& Src, const CRect& DirtRect,
                                float Reality) {
  // This exit is needed because BBIBlt reads a size of 0 as the full size of Src, so an empty
  // rectangle would otherwise copy far more than nothing.
  if (DirtRect.IsZero()) return;
  // Left and Top serve as both target and source position: a 30 x 40 rectangle at (10, 20) is read
  // from (10, 20) in Src and written to (10, 20) in Dst.
  BBIBlt(Dst, Src, DirtRect.Left, DirtRect.Top, DirtRect.Width, DirtRect.Height, DirtRect.Left,
         DirtRect.Top, Reality);
}

// ---- Drawing ----

void CtwBBIFunction::BBILineThick(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  int32_t DstMask, int32_t color, int32_t Size) {
  // Size goes last, after the colour. All arguments are plain integers, so a wrong order would not
  // be caught by the compiler.
  if (UsableImage(Dst)) lib_.BBILineThick(Dst.GetBBIHandle(), x1, y1, x2, y2, U(DstMask), U(color), Size);
}

void CtwBBIFunction::BBIDotThick(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 int32_t DstMask, int32_t color) {
  if (UsableImage(Dst)) lib_.BBIDotThick(Dst.GetBBIHandle(), x1, y1, x2, y2, U(DstMask), U(color));
}

void CtwBBIFunction::BBIDrawLine(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 int32_t DstMask, int32_t color) {
  if (UsableImage(Dst)) lib_.BBIDrawLine(Dst.GetBBIHandle(), x1, y1, x2, y2, U(DstMask), U(color));
}

void CtwBBIFunction::BBIDrawTriangle(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                     int32_t x3, int32_t y3, int32_t DstMask, int32_t color) {
  if (UsableImage(Dst)) {
    lib_.BBIDrawTriangleA(Dst.GetBBIHandle(), x1, y1, x2, y2, x3, y3, U(DstMask), U(color));
  }
}

void CtwBBIFunction::BBIDrawColorFill(CtwBBI& Dst, int32_t x, int32_t y, int32_t Width,
                                      int32_t Height, int32_t DstMask, int32_t color) {
  if (!UsableImage(Dst)) return;
  // A size of 0 becomes the full size of Dst whatever x and y are: at x 10 in an image 100 wide,
  // the library is asked for 100 columns.
  lib_.BBIDrawColorFill(Dst.GetBBIHandle(), x, y, Or(Width, Dst.Width()), Or(Height, Dst.Height()),
                           U(DstMask), U(color));
}

void CtwBBIFunction::BBIDrawColorTile(CtwBBI& Dst, int32_t x, int32_t y, int32_t Width,
                                      int32_t Height, int32_t DstMask, int32_t TileWidth,
                                      int32_t TileHeight, int32_t color1, int32_t color2,
                                      int32_t color3, int32_t color4) {
  if (!UsableImage(Dst)) return;
  // Only Width and Height have a default. A TileWidth or TileHeight of 0 reaches the library as 0.
  lib_.BBIDrawColorTile(Dst.GetBBIHandle(), x, y, Or(Width, Dst.Width()), Or(Height, Dst.Height()),
                           U(DstMask), TileWidth, TileHeight, U(color1), U(color2), U(color3),
                           U(color4));
}

void CtwBBIFunction::BBIDrawBox(CtwBBI& Dst, int32_t x, int32_t y, int32_t Width, int32_t Height,
                                int32_t DstMask, int32_t c1, int32_t c2, int32_t c3, int32_t c4) {
  if (!UsableImage(Dst)) return;
  lib_.BBIDrawBox(Dst.GetBBIHandle(), x, y, Or(Width, Dst.Width()), Or(Height, Dst.Height()),
                     U(DstMask), U(c1), U(c2), U(c3), U(c4));
}

#define TW_PALETTE_DRAW(name)                                                                    \
  void CtwBBIFunction::name(CtwBBI& Dst, const CtwBBI& Src, int32_t x1, int32_t y1, int32_t x2, \
                            int32_t y2) {                                                        \
    if (UsableImage(Dst) && UsableImage(Src)) {                                                            \
      lib_.name(Dst.GetBBIHandle(), Src.GetBBIHandle(), x1, y1, x2, y2);                      \
    }                                                                                            \
  }
// These members have no size defaults: the four coordinates go through unchanged, and 0 is an
// ordinary position. Src is checked as well as Dst because the colours are read from it.
TW_PALETTE_DRAW(BBIDrawAlphaLine)
TW_PALETTE_DRAW(BBIDrawGradationLine)
TW_PALETTE_DRAW(BBIDrawGradationBox)
TW_PALETTE_DRAW(BBIDrawMultiplyLineBox)
TW_PALETTE_DRAW(BBIDrawExclusiveLineBox)
TW_PALETTE_DRAW(BBIDrawLineCircle)
TW_PALETTE_DRAW(BBIDrawPolaCircle)
#undef TW_PALETTE_DRAW

CtwBBIFunction& BBIFunction() {
  // The constructor, and with it the CPU query, runs at the first call, without hooks. The
  // language makes that construction thread-safe, but this does not extend to later use of the
  // shared scratch images and rectangle.
  static CtwBBIFunction instance;
  return instance;
}

}  // namespace tw
