// The image object: owns one BBI pixel block (never shared; setters and
// getters copy bytes) and forwards every member to a CtwBBIBase worker.
// A new image is 1 x 1 with its one pixel 0, 0, 0, 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "image/BBIHeader.h"
#include "image/CtwBBIBase.h"
#include "image/EnginePort.h"
#include "util/CRect.h"

namespace tw {

class CtwBBI {
 public:
  CtwBBI();

  // The block becomes a copy of the given bytes, taken as they are.
  void SetBBI(std::span<const uint8_t> bbi);
  // The given block becomes a copy of the image's bytes.
  void GetBBI(BBIBlock& bbi) const;
  // Address of byte 0 of the block: the handle every tolvo call receives.
  uint8_t* GetBBIHandle();
  const uint8_t* GetBBIHandle() const;
  // The block's bytes, for the block check before a tolvo call.
  std::span<const uint8_t> Block() const { return bbi_; }

  void SetPixel(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t a);
  void GetPixel(int32_t x, int32_t y, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const;
  void dwSetPixel(int32_t x, int32_t y, int32_t color);
  int32_t dwGetPixel(int32_t x, int32_t y) const;

  // Fills the whole image; omitted channels keep their bytes.
  void ChooseColor(std::optional<int32_t> r = std::nullopt,
                   std::optional<int32_t> g = std::nullopt,
                   std::optional<int32_t> b = std::nullopt,
                   std::optional<int32_t> a = std::nullopt);

  // 1 when the block kept its bytes (same byte size), 0 when allocated anew.
  int32_t CreateBBI(int32_t Width, int32_t Height, int32_t dataSize);
  // This image becomes a copy of Src's block, size and all bytes.
  void CreateBBICopy(const CtwBBI& Src);

  int32_t Width() const;
  int32_t Height() const;
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  int32_t GetBBIPict() const;

  // Surface and device-context transfers (the worker's, with this block).
  int32_t CreateCompatibleDDS(DDS& dds, int32_t Width, int32_t Height, bool ByTexture,
                              int32_t TextureStage, int32_t flags, int32_t Caps, int32_t Caps2);
  // BltToDDS of the rectangle at the same place on both sides; nothing
  // for an empty rectangle.
  void BltToDDSRect(const DDS& TergetDDS, const CRect& DirtRect);
  void BltToDDS(const DDS& TergetDDS, int32_t DstX, int32_t DstY, int32_t Width, int32_t Height,
                int32_t SrcX, int32_t SrcY);
  void BltToDDSZBuffer(const DDS& TergetDDS, int32_t DstX, int32_t DstY, int32_t Width,
                       int32_t Height, int32_t SrcX, int32_t SrcY);
  void BltToDDSStretch(const DDS& TergetDDS, int32_t DstX, int32_t DstY, int32_t dw, int32_t dh,
                       int32_t SrcX, int32_t SrcY, int32_t sw, int32_t sh);
  void BltToDDSColor(const DDS& TergetDDS, int32_t DstX, int32_t DstY, int32_t Width,
                     int32_t Height, int32_t SrcX, int32_t SrcY, float Reality, int32_t color);
  void BltToDDSEfect(const DDS& TergetDDS, int32_t DstX, int32_t DstY, int32_t Width,
                     int32_t Height, int32_t SrcX, int32_t SrcY, float Reality, int32_t color,
                     float Vivit, float Level_LowR, float Level_LowG, float Level_LowB,
                     float Level_HighR, float Level_HighG, float Level_HighB);
  void BltToBBIGetDDS(const DDS& TergetDDS, int32_t DstX, int32_t DstY, int32_t Width,
                      int32_t Height, int32_t SrcX, int32_t SrcY);
  void BltToBBIGetDDSZBuffer(const DDS& TergetDDS, int32_t DstX, int32_t DstY, int32_t Width,
                             int32_t Height, int32_t SrcX, int32_t SrcY);
  void BltToBBIGetDIB(platform::DeviceContext* hdc, int32_t DstX, int32_t DstY, int32_t Width,
                      int32_t Height, int32_t SrcX, int32_t SrcY);
  void BltToDIB(platform::DeviceContext* hdc, int32_t DstX, int32_t DstY, int32_t Width,
                int32_t Height, int32_t SrcX, int32_t SrcY);
  void BltToDIBStretch(platform::DeviceContext* hdc, int32_t DstX, int32_t DstY, int32_t dw,
                       int32_t dh, int32_t SrcX, int32_t SrcY, int32_t sw, int32_t sh);

  // Reads an image file (.bbi, bitmap or picture); 0, or 1 with the image
  // unchanged. Load is the same call. A file the user named is read with
  // PakOrder::LooseFirst.
  int32_t CreateBBIfromFile(std::u16string_view Filename, std::u16string_view ErrorMsg,
                            PakOrder order = PakOrder::PackFirst);
  int32_t Load(std::u16string_view Filename, std::u16string_view ErrorMsg);
  // Compress false writes raw; otherwise CompressMode (0 automatic).
  int32_t SaveToBBI(std::u16string_view Filename, bool Compress = true,
                    std::u16string_view ErrorMsg = u"", int32_t CompressMode = 0) const;
  // Bitmap files: 32 bits with alpha when SaveAlphaChannel, else 24; or
  // the given depth (1, 8, 24, 32). 0 written, 1 not (see CtwBBIBase).
  int32_t SaveToBitmap(std::u16string_view Filename, bool SaveAlphaChannel,
                       std::u16string_view ErrorMsg) const;
  int32_t SaveToBitmapFormat(std::u16string_view Filename, int32_t ColorBits,
                             std::u16string_view ErrorMsg) const;

 private:
  BBIBlock bbi_;
  CtwBBIBase base_;
};

}  // namespace tw
