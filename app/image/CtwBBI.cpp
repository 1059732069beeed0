/*
 * Binds one pixel block, bbi_, to the block routines of base_, so callers handle an image without
 * passing its bytes around. Most methods forward their arguments and return base_'s result
 * unchanged; the few that decide something themselves copy blocks, skip empty rectangles or
 * translate save options. Size and layout are not cached here: they are asked of the block each
 * time, so replacing the block is enough to change the image.
 */
#include "image/CtwBBI.h"

namespace tw {

// A new image starts as 1 x 1 without extra columns, the smallest block the layout allows: 24
// header bytes plus one 4-byte pixel.
CtwBBI::CtwBBI() { base_.CreateBBI(bbi_, 1, 1, 0); }

// Copies the bytes without looking at the header; UsableImage is the test for whether the result
// can go to tolvo. The span must not view this image's own block, because vector::assign does not
// allow a source inside itself.
void CtwBBI::SetBBI(std::span<const uint8_t> bbi) { bbi_.assign(bbi.begin(), bbi.end()); }

// Hands out a full copy, so later changes to either block do not show in the other.
void CtwBBI::GetBBI(BBIBlock& bbi) const { bbi = bbi_; }

// Fetch the pointer again after a call that replaces the block, such as SetBBI or CreateBBICopy,
// since the vector may move its storage.
uint8_t* CtwBBI::GetBBIHandle() { return base_.GetBBIHandle(bbi_); }
const uint8_t* CtwBBI::GetBBIHandle() const { return base_.GetBBIHandle(bbi_); }

void CtwBBI::SetPixel(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t a) {
  base_.SetPixel(bbi_, x, y, r, g, b, a);
}

void CtwBBI::GetPixel(int32_t x, int32_t y, uint8_t& r, uint8_t& g, uint8_t& b,
                      uint8_t& a) const {
  base_.GetPixel(bbi_, x, y, r, g, b, a);
}

void CtwBBI::dwSetPixel(int32_t x, int32_t y, int32_t color) {
  base_.dwSetPixel(bbi_, x, y, color);
}

int32_t CtwBBI::dwGetPixel(int32_t x, int32_t y) const { return base_.dwGetPixel(bbi_, x, y); }

void CtwBBI::ChooseColor(std::optional<int32_t> r, std::optional<int32_t> g,
                         std::optional<int32_t> b, std::optional<int32_t> a) {
  base_.ChooseColor(bbi_, r, g, b, a);
}

int32_t CtwBBI::CreateBBI(int32_t Width, int32_t Height, int32_t dataSize) {
  return base_.CreateBBI(bbi_, Width, Height, dataSize);
}

// Takes over the source's whole block, header included, so size and extra columns change with the
// pixels. Copying an image onto itself does nothing.
void CtwBBI::CreateBBICopy(const CtwBBI& Src) {
  if (&Src != this) bbi_ = Src.bbi_;
}

// Width and GetWidth give the same answer, as do Height and GetHeight.
int32_t CtwBBI::Width() const { return base_.GetWidth(bbi_); }
int32_t CtwBBI::Height() const { return base_.GetHeight(bbi_); }
int32_t CtwBBI::GetWidth() const { return base_.GetWidth(bbi_); }
int32_t CtwBBI::GetHeight() const { return base_.GetHeight(bbi_); }
int32_t CtwBBI::GetBBIPict() const { return base_.GetBBIPict(bbi_); }

int32_t CtwBBI::CreateCompatibleDDS(DDS& dds, int32_t Width, int32_t Height, bool ByTexture,
                                    int32_t TextureStage, int32_t flags, int32_t Caps,
                                    int32_t Caps2) {
  // The argument after ByTexture is fixed to false, so callers of this class cannot choose it.
  return base_.CreateCompatibleDDS(dds, bbi_, Width, Height, ByTexture, false, TextureStage,
                                   flags, Caps, Caps2);
}

// Uses the rectangle for both sides, so image and surface share one coordinate system: a rectangle
// at 10, 20 is taken from 10, 20 and lands at 10, 20. A zero rectangle returns before the surface
// is touched.
void CtwBBI::BltToDDSRect(const DDS& TergetDDS, const CRect& DirtRect) {
  if (DirtRect.IsZero()) return;
  base_.BltToDDS(TergetDDS, bbi_, DirtRect.Left, DirtRect.Top, DirtRect.Width, DirtRect.Height,
                 DirtRect.Left, DirtRect.Top);
}

void CtwBBI::BltToDDS(const DDS& TergetDDS, int32_t DstX, int32_t DstY, int32_t Width,
                      int32_t Height, int32_t SrcX, int32_t SrcY) {
  base_.BltToDDS(TergetDDS, bbi_, DstX, DstY, Width, Height, SrcX, SrcY);
}

void CtwBBI::BltToDDSZBuffer(const DDS& TergetDDS, int32_t DstX, int32_t DstY, int32_t Width,
                             int32_t Height, int32_t SrcX, int32_t SrcY) {
  base_.BltToDDSZBuffer(TergetDDS, bbi_, DstX, DstY, Width, Height, SrcX, SrcY);
}

// Target size (dw, dh) and source size (sw, sh) are given separately, unlike in BltToDDS, where
// one size serves both.
void CtwBBI::BltToDDSStretch(const DDS& TergetDDS, int32_t DstX, int32_t DstY, int32_t dw,
                             int32_t dh, int32_t SrcX, int32_t SrcY, int32_t sw, int32_t sh) {
  base_.BltToDDSStretch(TergetDDS, bbi_, DstX, DstY, dw, dh, SrcX, SrcY, sw, sh);
}

void CtwBBI::BltToDDSColor(const DDS& TergetDDS, int32_t DstX, int32_t DstY, int32_t Width,
                           int32_t Height, int32_t SrcX, int32_t SrcY, float Reality,
                           int32_t color) {
  base_.BltToDDSColor(TergetDDS, bbi_, DstX, DstY, Width, Height, SrcX, SrcY, Reality, color);
}

void CtwBBI::BltToDDSEfect(const DDS& TergetDDS, int32_t DstX, int32_t DstY, int32_t Width,
                           int32_t Height, int32_t SrcX, int32_t SrcY, float Reality,
                           int32_t color, float Vivit, float Level_LowR, float Level_LowG,
                           float Level_LowB, float Level_HighR, float Level_HighG,
                           float Level_HighB) {
  base_.BltToDDSEfect(TergetDDS, bbi_, DstX, DstY, Width, Height, SrcX, SrcY, Reality, color,
                      Vivit, Level_LowR, Level_LowG, Level_LowB, Level_HighR, Level_HighG,
                      Level_HighB);
}

void CtwBBI::BltToBBIGetDDS(const DDS& TergetDDS, int32_t DstX, int32_t DstY, int32_t Width,
                            int32_t Height, int32_t SrcX, int32_t SrcY) {
  // The block comes first and the surface second, the reverse of the BltToDDS calls. The device
  // context versions below keep the context first in both directions.
  base_.BltToBBIGetDDS(bbi_, TergetDDS, DstX, DstY, Width, Height, SrcX, SrcY);
}

void CtwBBI::BltToBBIGetDDSZBuffer(const DDS& TergetDDS, int32_t DstX, int32_t DstY,
                                   int32_t Width, int32_t Height, int32_t SrcX, int32_t SrcY) {
  base_.BltToBBIGetDDSZBuffer(bbi_, TergetDDS, DstX, DstY, Width, Height, SrcX, SrcY);
}

void CtwBBI::BltToBBIGetDIB(platform::DeviceContext* hdc, int32_t DstX, int32_t DstY,
                            int32_t Width, int32_t Height, int32_t SrcX, int32_t SrcY) {
  base_.BltToBBIGetDIB(hdc, bbi_, DstX, DstY, Width, Height, SrcX, SrcY);
}

void CtwBBI::BltToDIB(platform::DeviceContext* hdc, int32_t DstX, int32_t DstY, int32_t Width,
                      int32_t Height, int32_t SrcX, int32_t SrcY) {
  base_.BltToDIB(hdc, bbi_, DstX, DstY, Width, Height, SrcX, SrcY);
}

void CtwBBI::BltToDIBStretch(platform::DeviceContext* hdc, int32_t DstX, int32_t DstY,
                             int32_t dw, int32_t dh, int32_t SrcX, int32_t SrcY, int32_t sw,
                             int32_t sh) {
  base_.BltToDIBStretch(hdc, bbi_, DstX, DstY, dw, dh, SrcX, SrcY, sw, sh);
}

int32_t CtwBBI::CreateBBIfromFile(std::u16string_view Filename, std::u16string_view ErrorMsg,
                                  PakOrder order) {
  return base_.CreateBBIfromFile(bbi_, Filename, ErrorMsg, order);
}

// The short form of CreateBBIfromFile: it runs the same routine but leaves the search order at
// base_'s default.
int32_t CtwBBI::Load(std::u16string_view Filename, std::u16string_view ErrorMsg) {
  return base_.CreateBBIfromFile(bbi_, Filename, ErrorMsg);
}

int32_t CtwBBI::SaveToBBI(std::u16string_view Filename, bool Compress,
                          std::u16string_view ErrorMsg, int32_t CompressMode) const {
  // CompressMode counts only when Compress is true. With Compress false and mode 5 the value
  // passed is -1, the same number ChooseBBIMode returns for raw.
  return base_.SaveToBBI(bbi_, Filename, Compress ? CompressMode : -1, ErrorMsg);
}

}  // namespace tw

namespace tw {

int32_t CtwBBI::SaveToBitmap(std::u16string_view Filename, bool SaveAlphaChannel,
                             std::u16string_view ErrorMsg) const {
  // Offers just two depths: 32 bits per pixel with the alpha channel, 24 without.
  // SaveToBitmapFormat reaches the same routine with a depth of the caller's choice.
  return base_.SaveToBitmap(bbi_, Filename, SaveAlphaChannel ? 32 : 24, ErrorMsg);
}

int32_t CtwBBI::SaveToBitmapFormat(std::u16string_view Filename, int32_t ColorBits,
                                   std::u16string_view ErrorMsg) const {
  // ColorBits goes on as given, so which depths are accepted is decided in base_, and the caller
  // should look at the returned code.
  return base_.SaveToBitmap(bbi_, Filename, ColorBits, ErrorMsg);
}

}  // namespace tw
