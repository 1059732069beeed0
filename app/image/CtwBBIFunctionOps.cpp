// The operations library's wrappers of the fill, keying, blur, scale,
// channel, scaled-blit, map and stencil families, and the mode dispatcher.
#include <cstdint>

#include "image/BBIHeader.h"
#include "image/CtwBBIFunction.h"
#include "image/CtwBBIFunction_p.h"
#include "util/numbers.h"

namespace tw {

using namespace ops;

// ---- One image ----

void CtwBBIFunction::BBIAutoLevelWB(CtwBBI& Dst, int32_t n) {
  // An unusable image is skipped in silence. The method returns nothing, so a caller that must
  // know whether the levels changed has to test the image itself.
  if (UsableImage(Dst)) lib_.BBIAutoLevelWB(Dst.GetBBIHandle(), n);
}

void CtwBBIFunction::BBIAutoLevelRGB(CtwBBI& Dst, int32_t n) {
  if (UsableImage(Dst)) lib_.BBIAutoLevelRGB(Dst.GetBBIHandle(), n);
}

void CtwBBIFunction::BBIPaint(CtwBBI& Dst, int32_t x, int32_t y, int32_t color) {
  if (!UsableImage(Dst)) return;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // The status is not looked at: a fill of nothing leaves the box at 0.
  lib_.BBIPaint(Dst.GetBBIHandle(), x, y, U(color), &x1, &y1, &x2, &y2);
  // The library reports the filled box as two corners, so the region is made with CreateLine.
  // BBIBltFX has a corner and a size and uses Create instead; swapping the two would give a wrong
  // region.
  MakeRgn().CreateLine(x1, y1, x2, y2);
}

int32_t CtwBBIFunction::BBIPaintChoose(CtwBBI& Dst, int32_t op, int32_t pc, int32_t mc,
                                       int32_t sc1, int32_t sc2) {
  // An unusable image yields 0 without reaching the library, and the caller gets no other sign
  // that nothing was painted.
  if (!UsableImage(Dst)) return 0;
  return lib_.BBIPaintChoose(Dst.GetBBIHandle(), op, U(pc), U(mc), U(sc1), U(sc2));
}

void CtwBBIFunction::BBIKeying(CtwBBI& Dst, int32_t colorkey) {
  if (UsableImage(Dst)) lib_.BBIKeying(Dst.GetBBIHandle(), U(colorkey));
}

void CtwBBIFunction::BBIKeyingFilter(CtwBBI& Dst) {
  if (UsableImage(Dst)) lib_.BBIKeyingFilter(Dst.GetBBIHandle());
}

// Fills the table of edge weights that BBIKeyingAntiAreas hands to the library. It has 64 rows of
// 256 bytes, so kKeyingTableSize must be at least 16384.
void CtwBBIFunction::BuildKeyingTable() {
  // The contents depend on no argument or image, so one build serves the object for as long as it
  // keeps the table.
  if (keying_table_) return;
  keying_table_ = std::make_unique<std::array<uint8_t, kKeyingTableSize>>();
  auto& t = *keying_table_;
  // The loops below write only entries 0 to n of row n, so the rest of the row relies on this 0.
  t.fill(0);
  // Row n: entry i < n is 256 (n - i) / (2n + 1), entry n is 32 / (2n + 1),
  // each rounded to the nearest integer (no value falls on a half).
  for (int32_t n = 0; n < 64; ++n) {
    // The divisor is odd. Doubling both parts of the fraction and adding den before dividing by 2
    // x den rounds to nearest in whole numbers, with no floating point.
    const int32_t den = 2 * n + 1;
    uint8_t* row = t.data() + 256 * n;
    // For n = 2, den is 5 and the entries are 1029 / 10 = 102 and 517 / 10 = 51. The largest entry
    // of a row is its first, and n / (2n + 1) stays below one half, so no value exceeds 127 and
    // the cast to a byte loses nothing.
    for (int32_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>((512 * (n - i) + den) / (2 * den));
    // Row 0 gets 65 / 2 = 32 and row 2 gets 69 / 10 = 6. The value falls to 1 by row 31 (127 /
    // 126) and is 0 from row 32 on (129 / 130).
    row[n] = static_cast<uint8_t>((64 + den) / (2 * den));
  }
}

void CtwBBIFunction::BBIKeyingAntiAreas(CtwBBI& Dst, int32_t colorkey, bool InEdge, bool OutEdge,
                                        int32_t MaxEdge) {
  // Built ahead of the image tests, so the table pointer is set whichever way the method goes on
  // and can be dereferenced in the last call without a test.
  BuildKeyingTable();
  if (!UsableImage(Dst)) return;
  // The work image has a border of one pixel all round. An image too large
  // for that border is keyed without soft edges.
  const int32_t w = Dst.Width() + 2;
  // One pixel on each side adds 2 to both measures: a 100 x 50 image needs a 102 x 52 work image.
  const int32_t h = Dst.Height() + 2;
  // The limits apply to the bordered size, so an image exactly 2 below both still gets soft edges
  // and one pixel more does not. On this path InEdge, OutEdge and MaxEdge have no effect.
  if (w > kBBIMaxColumns || h > kBBIMaxRows) {
    lib_.BBIKeying(Dst.GetBBIHandle(), U(colorkey));
    return;
  }
  CtwBBI& work = Wrk(w, h);
  // The library call receives handles and no sizes, so the work image has to match the bordered
  // size exactly. If it does not, Dst is left as it was; unlike the too-large case, there is no
  // plain keying instead.
  if (!UsableImage(work) || work.Width() != w || work.Height() != h) return;
  // The library gets a bare pointer to the table, while this object keeps ownership of it.
  lib_.BBIKeyingEfect(Dst.GetBBIHandle(), work.GetBBIHandle(), keying_table_->data(), U(colorkey),
                      Flag(InEdge), Flag(OutEdge), MaxEdge);
}

// ---- Blurs, scales, half size ----

void CtwBBIFunction::BBIBltHalfSize(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                                    int32_t Width, int32_t Height, int32_t sx, int32_t sy) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  // Width and Height are paired with the size of Dst here, whereas the blurs and scales below pair
  // them with the size of Src.
  lib_.BBIBltHalfSize(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Or(Width, Dst.Width()),
                      Or(Height, Dst.Height()), sx, sy);
}

void CtwBBIFunction::BBIBltUBlur(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                                 int32_t Width, int32_t Height, int32_t sx, int32_t sy,
                                 int32_t length) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  // Both sizes are settled before the branch, so the blur and the plain copy cover the same area.
  Width = Or(Width, Src.Width());
  Height = Or(Height, Src.Height());
  // A length of 0 or less is a valid request for no blur. The colour filter depends on this: at
  // width 1000 a blur value of 0.05 gives 0.0025 x 1000 / 15, about 0.17, which rounds to length
  // 0.
  if (length > 0) {
    lib_.BBIBltUBlur(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Width, Height, sx, sy, length);
  } else {
    // The copy is still needed when nothing is blurred, because Dst may be a different image and
    // the caller expects the pixels of Src in it.
    lib_.BBIBlt(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Width, Height, sx, sy);
  }
}

void CtwBBIFunction::BBIBltVBlur(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                                 int32_t Width, int32_t Height, int32_t sx, int32_t sy,
                                 int32_t length) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  Width = Or(Width, Src.Width());
  Height = Or(Height, Src.Height());
  // Same rule as in BBIBltUBlur. Keep the two alike, since the colour filter passes lengths to
  // both and either may round to 0.
  if (length > 0) {
    lib_.BBIBltVBlur(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Width, Height, sx, sy, length);
  } else {
    lib_.BBIBlt(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Width, Height, sx, sy);
  }
}

void CtwBBIFunction::BBIBltUScale(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                                  int32_t Width, int32_t Height, int32_t sx, int32_t sy,
                                  int32_t AddLength, int32_t DivLength) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  // AddLength and DivLength reach the library as given. There is no fallback to a plain copy as
  // with the blur length, so their range is up to the caller.
  lib_.BBIBltUScale(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Or(Width, Src.Width()),
                    Or(Height, Src.Height()), sx, sy, AddLength, DivLength);
}

void CtwBBIFunction::BBIBltVScale(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                                  int32_t Width, int32_t Height, int32_t sx, int32_t sy,
                                  int32_t AddLength, int32_t DivLength) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  lib_.BBIBltVScale(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, Or(Width, Src.Width()),
                    Or(Height, Src.Height()), sx, sy, AddLength, DivLength);
}

// ---- Mode dispatcher ----

void CtwBBIFunction::BBIBltFX(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                              int32_t Width, int32_t Height, int32_t sx, int32_t sy,
                              int32_t BltMode, float BltReality) {
  // BltReality changes meaning with the mode: modes 1 to 7 ignore it, 8 and 9 pass it on as a
  // fraction, and 10 and 11 turn it into a blur length. Images are not tested here; the blurs, for
  // instance, do that themselves.
  switch (BltMode) {
    case 1: BBIBltAdd(Dst, Src, dx, dy, Width, Height, sx, sy); break;
    case 2: BBIBltSub(Dst, Src, dx, dy, Width, Height, sx, sy); break;
    case 3: BBIBltMax(Dst, Src, dx, dy, Width, Height, sx, sy); break;
    case 4: BBIBltMin(Dst, Src, dx, dy, Width, Height, sx, sy); break;
    case 5: BBIBltXor(Dst, Src, dx, dy, Width, Height, sx, sy); break;
    case 6: BBIBltNot(Dst, Src, dx, dy, Width, Height, sx, sy); break;
    case 7: BBIBltHalfBlend(Dst, Src, dx, dy, Width, Height, sx, sy); break;
    case 8: BBIBltBlend(Dst, Src, dx, dy, Width, Height, sx, sy, BltReality); break;
    case 9: BBIBltKeying(Dst, Src, dx, dy, Width, Height, sx, sy, BltReality); break;
    // Here BltReality is a length in whole units: 2.6 blurs with length 3, while 0.4 rounds to 0
    // and gives a plain copy.
    case 10:
      BBIBltUBlur(Dst, Src, dx, dy, Width, Height, sx, sy, RoundToInt(BltReality));
      break;
    case 11:
      BBIBltVBlur(Dst, Src, dx, dy, Width, Height, sx, sy, RoundToInt(BltReality));
      break;
    // Mode 0 and any number outside 1 to 11, negative ones included, end up here as a blit
    // weighted by BltReality. The colour filter uses mode 0 this way to blend back toward the
    // unfiltered image.
    default: BBIBlt(Dst, Src, dx, dy, Width, Height, sx, sy, BltReality); break;
  }
  // Runs after the switch whatever the mode, so a new case must leave by break, not return, or its
  // call would make no region.
  MakeRgn().Create(dx, dy, Width, Height);
}

// ---- Channel choice ----

void CtwBBIFunction::BBIChooseCA(CtwBBI& Dst, const CtwBBI& Src, int32_t RGB, int32_t alpha) {
  if (UsableImage(Dst) && UsableImage(Src)) lib_.BBIChooseCA(Dst.GetBBIHandle(), Src.GetBBIHandle(), RGB, alpha);
}

void CtwBBIFunction::BBIChooseCATR(CtwBBI& Dst, const CtwBBI& Src, int32_t RGB, int32_t alpha) {
  if (UsableImage(Dst) && UsableImage(Src)) {
    lib_.BBIChooseCATR(Dst.GetBBIHandle(), Src.GetBBIHandle(), RGB, alpha);
  }
}

void CtwBBIFunction::BBIChooseRGBA(CtwBBI& Dst, const CtwBBI& Src, int32_t r, int32_t g,
                                   int32_t b, int32_t a) {
  // The four numbers choose channels; they are not levels. The colour filter passes 1, 2, 0, 3 to
  // turn the colour channels while the fourth stays in place, and it does so with one image as
  // both Dst and Src, so that use has to keep working.
  if (UsableImage(Dst) && UsableImage(Src)) lib_.BBIChooseRGBA(Dst.GetBBIHandle(), Src.GetBBIHandle(), r, g, b, a);
}

// ---- Scaled blits ----

void CtwBBIFunction::BBILinear(CtwBBI& Dst, const CtwBBI& Src) {
  if (UsableImage(Dst) && UsableImage(Src)) lib_.BBILinear(Dst.GetBBIHandle(), Src.GetBBIHandle());
}

void CtwBBIFunction::BBILinearBlt(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                                  std::optional<int32_t> dw, std::optional<int32_t> dh,
                                  int32_t sx, int32_t sy, std::optional<int32_t> sw,
                                  std::optional<int32_t> sh) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  // Only an absent size is replaced; a given 0 is passed on as 0. The replacement is the full
  // size, not what remains after the offset: with Dst 100 wide and dx 20, an absent dw asks for
  // columns 20 to 119.
  lib_.BBILinearBlt(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, dw.value_or(Dst.Width()),
                    dh.value_or(Dst.Height()), sx, sy, sw.value_or(Src.Width()),
                    sh.value_or(Src.Height()));
}

void CtwBBIFunction::BBIExpandBlt(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                                  std::optional<int32_t> dw, std::optional<int32_t> dh,
                                  int32_t sx, int32_t sy, std::optional<int32_t> sw,
                                  std::optional<int32_t> sh, float Reality) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  lib_.BBIExpandBlt(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, dw.value_or(Dst.Width()),
                    dh.value_or(Dst.Height()), sx, sy, sw.value_or(Src.Width()),
                    sh.value_or(Src.Height()), Reality);
}

void CtwBBIFunction::BBIExpandColorBlt(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                                       std::optional<int32_t> dw, std::optional<int32_t> dh,
                                       int32_t sx, int32_t sy, std::optional<int32_t> sw,
                                       std::optional<int32_t> sh, float Reality, int32_t DstMask,
                                       int32_t SrcMask, int32_t c1, int32_t c2, int32_t c3,
                                       int32_t c4, bool ApplyBlend) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  // With all four sizes absent, the whole of Src is stretched over the whole of Dst, because each
  // pair falls back to its own image.
  lib_.BBIExpandColorBlt(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, dw.value_or(Dst.Width()),
                         dh.value_or(Dst.Height()), sx, sy, sw.value_or(Src.Width()),
                         sh.value_or(Src.Height()), Reality, U(DstMask), U(SrcMask), U(c1), U(c2),
                         U(c3), U(c4), Flag(ApplyBlend));
}

void CtwBBIFunction::BBIExpandChooseBlt(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy,
                                        std::optional<int32_t> dw, std::optional<int32_t> dh,
                                        int32_t sx, int32_t sy, std::optional<int32_t> sw,
                                        std::optional<int32_t> sh, float Reality,
                                        bool ApplySrcAlpha, bool ApplySrcColorAdd,
                                        bool ApplySrcAlphaAdd, bool ApplyDstAsSrc, float Vivit,
                                        int32_t BlackBorder, int32_t WhiteBorder,
                                        int32_t DstMask, int32_t SrcMask, int32_t color,
                                        int32_t ExclusiveColor) {
  // The rectangle is not clipped here, and callers use that: for a width of 160 the bloom stage
  // passes dx -10 and dw 180, which reaches 10 columns past either side.
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  // The library takes its arguments in another order: Vivit and the colours come first and the
  // four flags last, while this method has the flags before Vivit. Numbers and flags convert
  // silently, so a swapped pair would still compile.
  lib_.BBIExpandChooseBlt(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, dw.value_or(Dst.Width()),
                          dh.value_or(Dst.Height()), sx, sy, sw.value_or(Src.Width()),
                          sh.value_or(Src.Height()), Reality, Vivit, U(BlackBorder),
                          U(WhiteBorder), U(DstMask), U(SrcMask), U(color), U(ExclusiveColor),
                          Flag(ApplySrcAlpha), Flag(ApplySrcColorAdd), Flag(ApplySrcAlphaAdd),
                          Flag(ApplyDstAsSrc));
}

// ---- Maps and stencils ----

#define TW_MAP(name)                                                                            \
  void CtwBBIFunction::name(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp, int32_t dx,      \
                            int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy) { \
    if (!UsableImage(Dst) || !UsableImage(Src) || !UsableImage(Cmp)) return;                                   \
    lib_.name(Dst.GetBBIHandle(), Src.GetBBIHandle(), Cmp.GetBBIHandle(), dx, dy,               \
              Or(Width, Src.Width()), Or(Height, Src.Height()), sx, sy);                        \
  }
// Each of these lines expands to a complete method that calls the library function of the same
// name. All three images must be usable, and the area is paired with the size of Src, not Cmp. A
// new map fits here only if its library function takes the same arguments.
TW_MAP(BBIMapUC)
TW_MAP(BBIMapUCVA)
TW_MAP(BBIMapUDVA)
TW_MAP(BBIMapMCUCVA)
TW_MAP(BBIMapMCUDVA)
TW_MAP(BBIMapUCVC)
TW_MAP(BBIMapUDVC)
TW_MAP(BBIMapUCVX)
TW_MAP(BBIMapUCVY)
#undef TW_MAP

void CtwBBIFunction::BBIStencilFlip(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp,
                                    int32_t dx, int32_t dy, int32_t Width, int32_t Height,
                                    int32_t sx, int32_t sy, float Reality, float Areas) {
  if (!UsableImage(Dst) || !UsableImage(Src) || !UsableImage(Cmp)) return;
  // The MMX switch is passed on here and in BBIStencilFlipRect; the two LE variants have no such
  // argument.
  lib_.BBIStencilFlip(Dst.GetBBIHandle(), Src.GetBBIHandle(), Cmp.GetBBIHandle(), dx, dy,
                      Or(Width, Src.Width()), Or(Height, Src.Height()), sx, sy, Reality, Areas,
                      Flag(mmx_enabled_));
}

void CtwBBIFunction::BBIStencilFlipLE(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp,
                                      const CtwBBI& Alp, int32_t dx, int32_t dy, int32_t Width,
                                      int32_t Height, int32_t sx, int32_t sy, float Reality,
                                      float Areas) {
  // Alp is required just as the other three are: without a usable one nothing is drawn, and there
  // is no fallback to BBIStencilFlip.
  if (!UsableImage(Dst) || !UsableImage(Src) || !UsableImage(Cmp) || !UsableImage(Alp)) return;
  lib_.BBIStencilFlipLE(Dst.GetBBIHandle(), Src.GetBBIHandle(), Cmp.GetBBIHandle(),
                        Alp.GetBBIHandle(), dx, dy, Or(Width, Src.Width()),
                        Or(Height, Src.Height()), sx, sy, Reality, Areas);
}

void CtwBBIFunction::BBIStencilFlipRect(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp,
                                        const CRect& DirtRect, float Reality, float Areas) {
  // A zero rectangle means there is nothing to redraw, so it ends the call before any image is
  // looked at.
  if (DirtRect.IsZero()) return;
  if (!UsableImage(Dst) || !UsableImage(Src) || !UsableImage(Cmp)) return;
  // The same corner serves as target and source, so the images must share one coordinate system: a
  // rectangle at 10, 20 is read at 10, 20 and written there. The library is called directly, which
  // passes the rectangle's size on unchanged.
  lib_.BBIStencilFlip(Dst.GetBBIHandle(), Src.GetBBIHandle(), Cmp.GetBBIHandle(), DirtRect.Left,
                      DirtRect.Top, DirtRect.Width, DirtRect.Height, DirtRect.Left, DirtRect.Top,
                      Reality, Areas, Flag(mmx_enabled_));
}

void CtwBBIFunction::BBIStencilFlipLERect(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp,
                                          const CtwBBI& Alp, const CRect& DirtRect,
                                          float Reality, float Areas) {
  if (DirtRect.IsZero()) return;
  if (!UsableImage(Dst) || !UsableImage(Src) || !UsableImage(Cmp) || !UsableImage(Alp)) return;
  // As in BBIStencilFlipRect, one corner is used for both reading and writing, so Alp has to line
  // up with the other images too.
  lib_.BBIStencilFlipLE(Dst.GetBBIHandle(), Src.GetBBIHandle(), Cmp.GetBBIHandle(),
                        Alp.GetBBIHandle(), DirtRect.Left, DirtRect.Top, DirtRect.Width,
                        DirtRect.Height, DirtRect.Left, DirtRect.Top, Reality, Areas);
}

void CtwBBIFunction::BBIStencilAddSigned(CtwBBI& Dst, const CtwBBI& Cmp, int32_t dx, int32_t dy,
                                         int32_t Width, int32_t Height, int32_t sx, int32_t sy,
                                         float Reality, int32_t color) {
  if (!UsableImage(Dst) || !UsableImage(Cmp)) return;
  // There is no source image; the colour argument takes its place, and the area is therefore
  // paired with the size of Cmp. The library spells this function with a small s, so the names
  // differ.
  lib_.BBIStencilAddsigned(Dst.GetBBIHandle(), Cmp.GetBBIHandle(), dx, dy, Or(Width, Cmp.Width()),
                           Or(Height, Cmp.Height()), sx, sy, Reality, U(color));
}

}  // namespace tw
