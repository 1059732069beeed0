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

#include <cstdint>
#include <memory>
#include <optional>

#include "image/CtwBBI.h"
#include "util/CRect.h"

namespace tw {

class CtwBBIFunction {
 public:
  // Takes the MMX decision from the library's CPU level and passes it to
  // the library's switch; a missing library does not stop construction.
  CtwBBIFunction();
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

 private:
  std::unique_ptr<CRect> rgn_;
  std::unique_ptr<CtwBBI> dot_, pen_, map_, wrk_;
  bool mmx_enabled_ = false;
};

// The process-wide operations object, created at its first use.
CtwBBIFunction& BBIFunction();

}  // namespace tw
