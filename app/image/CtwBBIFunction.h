// The operations library: one process-wide object (BBIFunction()) whose
// members change the pixels of CtwBBI images through tolvo. It keeps four
// scratch images and the rectangle the last drawing member touched.
//
// Conventions of every member: images are passed by reference; before a
// call each image (destination first) must hold a block that passes the
// block check, or the member does nothing (functions then return 0 or
// nothing). A Width or Height of 0 takes the size of the image the member
// names as its size source; omitted sizes (std::nullopt) take the size of
// Dst. The library's status is discarded unless a member says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/CtwBBI.h"
#include "image/RasterCalls.h"
#include "util/CRect.h"

namespace tw {

class CtwBBIFunction {
 public:
  // Takes the MMX decision from the library's CPU level and passes it to
  // the library's switch; a missing library does not stop construction.
  // hooks (kept, not owned) replaces library calls, for tests.
  explicit CtwBBIFunction(const RasterHooks* hooks = nullptr);
  ~CtwBBIFunction();
  CtwBBIFunction(const CtwBBIFunction&) = delete;
  CtwBBIFunction& operator=(const CtwBBIFunction&) = delete;

  // The rectangle the last drawing member touched; nullptr until one has
  // set it. MakeRgn gives the one rectangle object, created on first use.
  CRect* Rgn() { return rgn_.get(); }
  CRect& MakeRgn();

  bool MMXEnabled() const { return mmx_enabled_; }

  // Scratch images, created on first access: 2 x 2, 256 x 2, 256 x 256;
  // Wrk is re-sized to Width x Height at every access (same object).
  CtwBBI& Dot();
  CtwBBI& Pen();
  CtwBBI& Map();
  CtwBBI& Wrk(int32_t Width, int32_t Height);
  // A new image holding a copy of bbi.
  std::unique_ptr<CtwBBI> TempBBI(const CtwBBI& bbi) const;

  // ---- One image ----
  void BBIClear(CtwBBI& Dst, int32_t r, int32_t g, int32_t b, int32_t a = 255);
  void BBIClearMask(CtwBBI& Dst, int32_t r, int32_t g, int32_t b, int32_t a, int32_t mask);
  void BBIClearRGB(CtwBBI& Dst, int32_t r, int32_t g, int32_t b);
  void BBIColorCutDown1555(CtwBBI& Dst);
  void BBIColorCutDown4444(CtwBBI& Dst);
  void BBIAutoLevelWB(CtwBBI& Dst, int32_t n);
  void BBIAutoLevelRGB(CtwBBI& Dst, int32_t n);
  void BBIMirror(CtwBBI& Dst);
  void BBIVMirror(CtwBBI& Dst);
  void BBIFlipLineX(CtwBBI& Dst, int32_t x, int32_t y, int32_t count, int32_t color);
  void BBIFlipLineY(CtwBBI& Dst, int32_t x, int32_t y, int32_t count, int32_t color);
  // The box of the pixels that, masked, differ from color; nothing only
  // for an image without a usable block or a refused search.
  std::optional<CRect> BBITrim(CtwBBI& Dst, int32_t color, int32_t mask);
  void BBIBltColor(CtwBBI& Dst, int32_t dx = 0, int32_t dy = 0, std::optional<int32_t> dw = {},
                   std::optional<int32_t> dh = {}, int32_t DstMask = 0, int32_t DstExclusiveMask = 0,
                   int32_t SrcColor = 0);

  // ---- Two images: Dst, Src, dx, dy, Width, Height, sx, sy ----
  // Reality exactly 1.0 copies; any other value blends (BBIFlip).
  void BBIBlt(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0, int32_t Width = 0,
              int32_t Height = 0, int32_t sx = 0, int32_t sy = 0, float Reality = 1.0f);
  void BBIBltAdd(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                 int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0);
  void BBIBltSub(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                 int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0);
  void BBIBltXor(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                 int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0);
  void BBIBltNot(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                 int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0);
  void BBIBltMin(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                 int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0);
  void BBIBltMax(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                 int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0);
  void BBIBltHalfBlend(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                       int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0);
  void BBIBltShiftAlpha(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                        int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0);
  void BBIBltShiftBlock(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                        int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0);
  void BBIDepth(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0, int32_t Width = 0,
                int32_t Height = 0, int32_t sx = 0, int32_t sy = 0);
  void BBIDepthMask(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                    int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0,
                    int32_t mask = 0xFFFFFF);
  // Sizes from Dst.
  void BBIBltTone(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                  int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0);
  void BBIBltToneWB(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                    int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0,
                    float n = 1.0f);
  // Reality exactly 1.0 keys plainly; otherwise keyed with the level
  // Reality x 255, rounded half to even.
  void BBIBltKeying(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                    int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0,
                    float Reality = 1.0f);
  // Reality exactly 1.0 blends by source alpha; otherwise with the opacity.
  void BBIBltBlend(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                   int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0,
                   float Reality = 1.0f);
  void BBIBltTrueBlend(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                       int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0,
                       float Reality = 1.0f);

  void BBIRotation(CtwBBI& Dst, const CtwBBI& Src, int32_t mode);
  // The library's result; 0 without usable blocks.
  int32_t BBICompare(const CtwBBI& Dst, const CtwBBI& Src, int32_t mode);
  void BBIBltAlpha(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                   std::optional<int32_t> dw = {}, std::optional<int32_t> dh = {}, int32_t sx = 0,
                   int32_t sy = 0, bool ApplyMax = false, bool ApplyMin = false,
                   bool ApplyNot = false, bool ApplyXor = false);
  // Nothing for an empty rectangle; else BBIBlt on it at the same place.
  void BBIBltRect(CtwBBI& Dst, const CtwBBI& Src, const CRect& DirtRect, float Reality = 1.0f);

  // ---- Fills, colour edits and keying ----
  // Flood fill from (x, y); Rgn becomes the box of the filled pixels (the
  // 1 x 1 box at (0, 0) when nothing was filled).
  void BBIPaint(CtwBBI& Dst, int32_t x, int32_t y, int32_t color);
  // The library's result (islands recoloured for op 5); 0 without a block.
  int32_t BBIPaintChoose(CtwBBI& Dst, int32_t op, int32_t pc = 0, int32_t mc = 0, int32_t sc1 = 0,
                         int32_t sc2 = 0);
  void BBIKeying(CtwBBI& Dst, int32_t colorkey);
  void BBIKeyingFilter(CtwBBI& Dst);
  // Keys colorkey with soft stair-aware edges through the edge table and a
  // work image two pixels larger than Dst (Wrk). When that work image
  // would pass the image limits, Dst is only keyed.
  void BBIKeyingAntiAreas(CtwBBI& Dst, int32_t colorkey, bool InEdge = true, bool OutEdge = true,
                          int32_t MaxEdge = 63);

  // ---- Blurs, one-axis scales, half size ----
  // Sizes from Dst.
  void BBIBltHalfSize(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                      int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0);
  // A length of 0 or less copies the rectangle unblurred.
  void BBIBltUBlur(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                   int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0,
                   int32_t length = 0);
  void BBIBltVBlur(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                   int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0,
                   int32_t length = 0);
  void BBIBltUScale(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                    int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0,
                    int32_t AddLength = 0, int32_t DivLength = 0);
  void BBIBltVScale(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                    int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0,
                    int32_t AddLength = 0, int32_t DivLength = 0);

  // ---- Mode dispatcher ----
  // 0 copy (or blend by BltReality), 1 add, 2 subtract, 3 max, 4 min,
  // 5 difference, 6 not, 7 half blend, 8 alpha blend, 9 keyed, 10 and 11
  // horizontal and vertical blur of length BltReality (rounded half to
  // even); any other mode copies. Rgn becomes (dx, dy, Width, Height) as
  // given.
  void BBIBltFX(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0, int32_t Width = 0,
                int32_t Height = 0, int32_t sx = 0, int32_t sy = 0, int32_t BltMode = 0,
                float BltReality = 1.0f);

  // ---- Channel choice ----
  void BBIChooseCA(CtwBBI& Dst, const CtwBBI& Src, int32_t RGB = 0, int32_t alpha = 1);
  void BBIChooseCATR(CtwBBI& Dst, const CtwBBI& Src, int32_t RGB = 0, int32_t alpha = 1);
  void BBIChooseRGBA(CtwBBI& Dst, const CtwBBI& Src, int32_t r = 0, int32_t g = 1, int32_t b = 2,
                     int32_t a = 3);

  // ---- Scaled blits: omitted dw, dh from Dst, sw, sh from Src ----
  void BBILinear(CtwBBI& Dst, const CtwBBI& Src);
  void BBILinearBlt(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                    std::optional<int32_t> dw = {}, std::optional<int32_t> dh = {},
                    int32_t sx = 0, int32_t sy = 0, std::optional<int32_t> sw = {},
                    std::optional<int32_t> sh = {});
  void BBIExpandBlt(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                    std::optional<int32_t> dw = {}, std::optional<int32_t> dh = {},
                    int32_t sx = 0, int32_t sy = 0, std::optional<int32_t> sw = {},
                    std::optional<int32_t> sh = {}, float Reality = 1.0f);
  void BBIExpandColorBlt(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                         std::optional<int32_t> dw = {}, std::optional<int32_t> dh = {},
                         int32_t sx = 0, int32_t sy = 0, std::optional<int32_t> sw = {},
                         std::optional<int32_t> sh = {}, float Reality = 1.0f,
                         int32_t DstMask = 0, int32_t SrcMask = -1, int32_t c1 = 0,
                         int32_t c2 = 0, int32_t c3 = 0, int32_t c4 = 0, bool ApplyBlend = true);
  // The library takes the four booleans last.
  void BBIExpandChooseBlt(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0,
                          std::optional<int32_t> dw = {}, std::optional<int32_t> dh = {},
                          int32_t sx = 0, int32_t sy = 0, std::optional<int32_t> sw = {},
                          std::optional<int32_t> sh = {}, float Reality = 1.0f,
                          bool ApplySrcAlpha = false, bool ApplySrcColorAdd = false,
                          bool ApplySrcAlphaAdd = false, bool ApplyDstAsSrc = false,
                          float Vivit = 1.0f, int32_t BlackBorder = 0,
                          int32_t WhiteBorder = 0xFFFFFF, int32_t DstMask = 0,
                          int32_t SrcMask = -1, int32_t color = 0, int32_t ExclusiveColor = 0);

  // ---- Lookup maps and stencils: Dst, Src, Cmp[, Alp], sizes from Src ----
  void BBIMapUC(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp, int32_t dx = 0, int32_t dy = 0,
                int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0);
  void BBIMapUCVA(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp, int32_t dx = 0,
                  int32_t dy = 0, int32_t Width = 0, int32_t Height = 0, int32_t sx = 0,
                  int32_t sy = 0);
  void BBIMapUDVA(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp, int32_t dx = 0,
                  int32_t dy = 0, int32_t Width = 0, int32_t Height = 0, int32_t sx = 0,
                  int32_t sy = 0);
  void BBIMapMCUCVA(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp, int32_t dx = 0,
                    int32_t dy = 0, int32_t Width = 0, int32_t Height = 0, int32_t sx = 0,
                    int32_t sy = 0);
  void BBIMapMCUDVA(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp, int32_t dx = 0,
                    int32_t dy = 0, int32_t Width = 0, int32_t Height = 0, int32_t sx = 0,
                    int32_t sy = 0);
  void BBIMapUCVC(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp, int32_t dx = 0,
                  int32_t dy = 0, int32_t Width = 0, int32_t Height = 0, int32_t sx = 0,
                  int32_t sy = 0);
  void BBIMapUDVC(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp, int32_t dx = 0,
                  int32_t dy = 0, int32_t Width = 0, int32_t Height = 0, int32_t sx = 0,
                  int32_t sy = 0);
  void BBIMapUCVX(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp, int32_t dx = 0,
                  int32_t dy = 0, int32_t Width = 0, int32_t Height = 0, int32_t sx = 0,
                  int32_t sy = 0);
  void BBIMapUCVY(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp, int32_t dx = 0,
                  int32_t dy = 0, int32_t Width = 0, int32_t Height = 0, int32_t sx = 0,
                  int32_t sy = 0);
  void BBIStencilFlip(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp, int32_t dx = 0,
                      int32_t dy = 0, int32_t Width = 0, int32_t Height = 0, int32_t sx = 0,
                      int32_t sy = 0, float Reality = 0.0f, float Areas = 0.0f);
  void BBIStencilFlipLE(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp, const CtwBBI& Alp,
                        int32_t dx = 0, int32_t dy = 0, int32_t Width = 0, int32_t Height = 0,
                        int32_t sx = 0, int32_t sy = 0, float Reality = 0.0f, float Areas = 0.0f);
  // The rectangle at the same place in every image; nothing when empty.
  void BBIStencilFlipRect(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp,
                          const CRect& DirtRect, float Reality = 0.0f, float Areas = 0.0f);
  void BBIStencilFlipLERect(CtwBBI& Dst, const CtwBBI& Src, const CtwBBI& Cmp, const CtwBBI& Alp,
                            const CRect& DirtRect, float Reality = 0.0f, float Areas = 0.0f);
  // Sizes from Cmp.
  void BBIStencilAddSigned(CtwBBI& Dst, const CtwBBI& Cmp, int32_t dx = 0, int32_t dy = 0,
                           int32_t Width = 0, int32_t Height = 0, int32_t sx = 0, int32_t sy = 0,
                           float Reality = 1.0f, int32_t color = 0);

  // ---- Drawing ----
  void BBILineThick(CtwBBI& Dst, int32_t x1 = 0, int32_t y1 = 0, int32_t x2 = 0, int32_t y2 = 0,
                    int32_t DstMask = 0, int32_t color = 0, int32_t Size = 0);
  void BBIDotThick(CtwBBI& Dst, int32_t x1 = 0, int32_t y1 = 0, int32_t x2 = 0, int32_t y2 = 0,
                   int32_t DstMask = 0, int32_t color = 0);
  void BBIDrawLine(CtwBBI& Dst, int32_t x1 = 0, int32_t y1 = 0, int32_t x2 = 0, int32_t y2 = 0,
                   int32_t DstMask = 0, int32_t color = 0);
  // The closed form (edges 2-3 and 3-1 included).
  void BBIDrawTriangle(CtwBBI& Dst, int32_t x1 = 0, int32_t y1 = 0, int32_t x2 = 0,
                       int32_t y2 = 0, int32_t x3 = 0, int32_t y3 = 0, int32_t DstMask = 0,
                       int32_t color = 0);
  // Sizes from Dst.
  void BBIDrawColorFill(CtwBBI& Dst, int32_t x = 0, int32_t y = 0, int32_t Width = 0,
                        int32_t Height = 0, int32_t DstMask = 0, int32_t color = 0);
  void BBIDrawColorTile(CtwBBI& Dst, int32_t x = 0, int32_t y = 0, int32_t Width = 0,
                        int32_t Height = 0, int32_t DstMask = 0, int32_t TileWidth = 0,
                        int32_t TileHeight = 0, int32_t color1 = 0, int32_t color2 = 0,
                        int32_t color3 = 0, int32_t color4 = 0);
  void BBIDrawBox(CtwBBI& Dst, int32_t x = 0, int32_t y = 0, int32_t Width = 0, int32_t Height = 0,
                  int32_t DstMask = 0, int32_t c1 = 0, int32_t c2 = 0, int32_t c3 = 0,
                  int32_t c4 = 0);
  // Src holds the colours.
  void BBIDrawAlphaLine(CtwBBI& Dst, const CtwBBI& Src, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void BBIDrawGradationLine(CtwBBI& Dst, const CtwBBI& Src, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2);
  void BBIDrawGradationBox(CtwBBI& Dst, const CtwBBI& Src, int32_t x1, int32_t y1, int32_t x2,
                           int32_t y2);
  void BBIDrawMultiplyLineBox(CtwBBI& Dst, const CtwBBI& Src, int32_t x1, int32_t y1, int32_t x2,
                              int32_t y2);
  void BBIDrawExclusiveLineBox(CtwBBI& Dst, const CtwBBI& Src, int32_t x1, int32_t y1, int32_t x2,
                               int32_t y2);
  void BBIDrawLineCircle(CtwBBI& Dst, const CtwBBI& Src, int32_t x1, int32_t y1, int32_t x2,
                         int32_t y2);
  void BBIDrawPolaCircle(CtwBBI& Dst, const CtwBBI& Src, int32_t x1, int32_t y1, int32_t x2,
                         int32_t y2);

  // ---- Composite drawing (each sets Rgn) ----
  // Four-corner gradient over the box spanned by (x1, y1) and (x2, y2):
  // corners top-left, top-right, bottom-left, bottom-right; channels are
  // clamped to 0..255.
  void DrawMap(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t R1, int32_t g1,
               int32_t B1, int32_t a1, int32_t R2, int32_t g2, int32_t B2, int32_t a2, int32_t R3,
               int32_t g3, int32_t B3, int32_t A3, int32_t R4, int32_t g4, int32_t B4, int32_t A4);
  // Opaque corners.
  void DrawMapColor(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t R1,
                    int32_t g1, int32_t B1, int32_t R2, int32_t g2, int32_t B2, int32_t R3,
                    int32_t g3, int32_t B3, int32_t R4, int32_t g4, int32_t B4);
  // One grey level per corner, alpha included.
  void DrawMapGs(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color1,
                 int32_t color2, int32_t color3, int32_t color4);
  // Packed corner colours 0xAARRGGBB.
  void dwDrawMap(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c1,
                 int32_t c2, int32_t c3, int32_t c4);
  // A line from colour 1 to colour 2; the AntiAreas forms are anti-aliased.
  void DrawLine(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t R1, int32_t g1,
                int32_t B1, int32_t a1, int32_t R2, int32_t g2, int32_t B2, int32_t a2);
  void DrawLineAntiAreas(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t R1,
                         int32_t g1, int32_t B1, int32_t a1, int32_t R2, int32_t g2, int32_t B2,
                         int32_t a2);
  void dwDrawLine(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c1,
                  int32_t c2);
  void dwDrawLineAntiAreas(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c1,
                           int32_t c2);
  // Radial gradient in the ellipse inscribed in the box: the inner colour
  // at the centre, the outer at the rim.
  void DrawCircle(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t inR,
                  int32_t inG, int32_t inB, int32_t inA, int32_t outR, int32_t outG, int32_t outB,
                  int32_t outA);
  void dwDrawCircle(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t inColor,
                    int32_t OutColor);
  // A disc of one colour in the box (x - r, y - r)-(x + r, y + r).
  void dwDrawCircleLE(CtwBBI& Dst, int32_t x, int32_t y, int32_t r, int32_t color);
  // One-pixel frame; omitted x, y are 0, omitted w, h the size of Dst.
  void fxOutLine(CtwBBI& Dst, std::optional<int32_t> x = {}, std::optional<int32_t> y = {},
                 std::optional<int32_t> w = {}, std::optional<int32_t> h = {}, int32_t color = 0);
  // Frame and filled box of the box spanned by two corners.
  void fxBoxLine(CtwBBI& Dst, int32_t x1 = 0, int32_t y1 = 0, int32_t x2 = 0, int32_t y2 = 0,
                 int32_t color = 0);
  void fxBox(CtwBBI& Dst, int32_t x1 = 0, int32_t y1 = 0, int32_t x2 = 0, int32_t y2 = 0,
             int32_t color = 0);
  // Filled rectangle; w or h 0 stands for the size of Dst.
  void fxOut(CtwBBI& Dst, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
             int32_t color = 0);
  // Plain copy of bw x bh (0: the size of Src) anchored by CX, CY: 0 puts
  // the block's left edge at dx, 1 its right edge at Dst's right edge
  // offset by dx, 0.5 centres it; likewise CY.
  void Blt(CtwBBI& Dst, const CtwBBI& Src, int32_t dx = 0, int32_t dy = 0, int32_t bw = 0,
           int32_t bh = 0, int32_t sx = 0, int32_t sy = 0, float CX = 0.0f, float CY = 0.0f);
  // Every pixel takes the given channels; omitted channels keep theirs.
  void ChooseColor(CtwBBI& bbi, std::optional<int32_t> r = {}, std::optional<int32_t> g = {},
                   std::optional<int32_t> b = {}, std::optional<int32_t> a = {});
  // Lookup maps (at least 256 x 256: the column is the input value, the
  // row the depth). Factors are clamped to 0..1.
  void CreateFog(CtwBBI& Dst, int32_t R1 = 112, int32_t g1 = 112, int32_t B1 = 112,
                 int32_t R2 = 144, int32_t g2 = 144, int32_t B2 = 144, float FogAlpha = 0.5f,
                 float FogStart = 0.0f);
  void CreateDepthApply(CtwBBI& Dst, float r = 0.5f, float g = 0.5f, float b = 0.5f,
                        float a = 1.0f);
  // Dst becomes Src grown by Size on every side with the shape's outline,
  // coloured by the four-corner gradient. Size is at least 1 and at most
  // what keeps Dst within the image limits; Dst is left alone when not
  // even 1 fits.
  void CreateOutLine(CtwBBI& Dst, const CtwBBI& Src, int32_t dwColor1, int32_t dwColor2,
                     int32_t dwColor3, int32_t dwColor4, int32_t Size = 1);

  // ---- Effects (on whole images; Rgn, Dot, Pen and Map are left alone,
  // but EfectOutLine draws through CreateOutLine) ----
  // Colour noise smoothed, brightness kept. An omitted Power is chosen from
  // the mean side m: 4 below 1024, 6 below 1536, 8 below 2048, else 10.
  void AntiColorNoise(CtwBBI& b, std::optional<int32_t> Power = {}, float Blend = 1.0f);
  // Brightness noise smoothed, edges kept; Power passes.
  void AntiContrastNoise(CtwBBI& b, int32_t Power = 8, float Blend = 0.1f);
  // bbi grown by Size on every side with a gradient outline behind it
  // (Size as CreateOutLine limits it).
  void EfectOutLine(CtwBBI& bbi, int32_t c1, int32_t c2, int32_t c3, int32_t c4, int32_t Size = 1);
  // Dst (keeping its size) := Src over its shadow of colour (r, g, b),
  // blurred by Size, shifted by length in the direction homing (radians).
  // Nothing when the work images (Src grown by length) would pass the
  // image limits.
  void EfectDropShadow(CtwBBI& Dst, const CtwBBI& Src, int32_t r = 0, int32_t g = 0, int32_t b = 0,
                       float Size = 2.0f, float homing = 5.497786f, float length = 4.0f);
  // Src blurred into Dst, then every byte doubled (Fat) or the inverse
  // doubled (Thin).
  void EfectFat(CtwBBI& Dst, const CtwBBI& Src, float Size = 1.0f);
  void EfectThin(CtwBBI& Dst, const CtwBBI& Src, float Size = 1.0f);
  // Per-channel maximum (minimum) of Src and its blur. DstIsNotSrc false
  // means Dst and Src are one image: the unblurred copy is kept first.
  void EfectMax(CtwBBI& Dst, const CtwBBI& Src, float Size = 1.0f, bool DstIsNotSrc = false);
  void EfectMin(CtwBBI& Dst, const CtwBBI& Src, float Size = 1.0f, bool DstIsNotSrc = false);
  // Terget resized in place by AddLength / DivLength (both axes, width or
  // height alone) with area averaging, new sizes rounded half to even.
  // Nothing when DivLength and AddLength are equal or either lies outside
  // 1..128, or when the new size would pass the image limits.
  void EfectScale(CtwBBI& Terget, int32_t AddLength, int32_t DivLength);
  void EfectScaleX(CtwBBI& Terget, int32_t AddLength, int32_t DivLength);
  void EfectScaleY(CtwBBI& Terget, int32_t AddLength, int32_t DivLength);
  // Dst := Src resampled to Dst's size: by exact reduced ratios with area
  // averaging when both are at most 128, else by the scaled blit.
  void BBILinearAverage(CtwBBI& Dst, const CtwBBI& Src);

  // ---- Pattern script and parametric colour filter ----
  // Paints a pattern script into Terget (its size kept). Commands are
  // "[WORD args]" with WORD one of BOX, TILE, MUL, XOR, CIRCLE in any case;
  // each draws one grey tile at the top-left corner, repeated over the
  // image, and every command after the first is half-blended over what is
  // there. Unknown words and argument counts draw nothing; characters
  // missing from an argument count as 0. Overwrites Pen.
  void Transer(CtwBBI& Terget, std::u16string_view Script);
  // Terget keeps its colour and takes the alpha of the script's pattern.
  void TranserAlpha(CtwBBI& Terget, std::u16string_view Script);
  // One to three random commands, drawn from the general random generator.
  std::u16string TranserGetRndScript();

  // The filter reads Value[0..21]; MageGetDefaultValue makes 100 values in
  // their neutral state (0.5 at 0, 10, 21; 1.0 at 4, 5, 6, 13; else 0).
  static constexpr size_t kMageValueCount = 22;
  static void MageGetDefaultValue(std::vector<float>& ResultBuffer);
  // Levels and saturation, brightness, hue turn, blurs, bloom, mosaic,
  // grey exclusive-or, screen, lighter/darker/difference blends and a
  // blend back, in that order, on bbi in place (size kept). Nothing
  // changes when Value has fewer than 22 entries, one of them is not
  // finite, bbi has no usable block, or a stage's size would overflow.
  void Mage(CtwBBI& bbi, std::span<const float> Value);
  // How a stage's grey g (0..1) becomes a level: nearest(g x 255), the
  // product formed in double (Mage) or as a 32-bit float first.
  enum class MageGrey { Double, Single };
  // Mage's chain from Src (only read) into Result, with Scratch as its
  // work image; both take Src's size, a block of the same byte size being
  // kept. False, with Result and Scratch in no particular state, under
  // the same refusals as Mage.
  bool MageChain(const CtwBBI& Src, CtwBBI& Result, CtwBBI& Scratch,
                 std::span<const float> Value, MageGrey grey);

 private:
  // Pen's ramp from Dot, then the circle through it; sets Rgn.
  void CircleThroughPen(CtwBBI& Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // The outline width CreateOutLine uses for Src (0 when none fits).
  static int32_t OutLineSize(const CtwBBI& Src, int32_t Size);
  // Horizontal then vertical blur of length s (rounded half to even).
  void BlurBy(CtwBBI& Dst, const CtwBBI& Src, float s);

  // Edge table of the soft keying: 64 rows of 256 bytes (row n serves runs
  // of n + 1 pixels; only its entries 0..n are read) and one spare byte.
  static constexpr size_t kKeyingTableSize = 16385;
  void BuildKeyingTable();

  RasterCalls lib_;
  std::unique_ptr<std::array<uint8_t, kKeyingTableSize>> keying_table_;
  std::unique_ptr<CRect> rgn_;
  std::unique_ptr<CtwBBI> dot_, pen_, map_, wrk_;

  // Mage's result and scratch images, kept between calls (the filter
  // preview runs it again and again on one size) unless they hold more
  // than kMageKeepPixels each.
  static constexpr int64_t kMageKeepPixels = 2048 * 2048;
  std::unique_ptr<CtwBBI> mage_w_, mage_t_;
  bool mmx_enabled_ = false;
};

// The process-wide operations object, created at its first use.
CtwBBIFunction& BBIFunction();

}  // namespace tw
