// The stateless worker behind CtwBBI: every member takes the block first.
// Header reads and pixel access check the block's real size, so a block
// with a broken header never leads to a read or write outside it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "image/BBIHeader.h"
#include "image/EnginePort.h"
#include "platform/gdi.h"
#include "util/ApiPak.h"

namespace tw {

class CtwBBIBase {
 public:
  // Address of byte 0; nullptr when the block has no storage.
  uint8_t* GetBBIHandle(BBIBlock& bbi) const;
  const uint8_t* GetBBIHandle(const BBIBlock& bbi) const;

  // The signed words at byte 0 (Head) and byte 2 (Pict).
  int32_t GetBBIHead(const BBIBlock& bbi) const;
  int32_t GetBBIPict(const BBIBlock& bbi) const;
  // The signed word at byte Head + Pos; 0 when it lies outside the block.
  int32_t GetHead(const BBIBlock& bbi, int32_t Pos) const;
  int32_t GetWidth(const BBIBlock& bbi) const;
  int32_t GetHeight(const BBIBlock& bbi) const;
  int32_t GetXLen(const BBIBlock& bbi) const;
  int32_t GetXFormat(const BBIBlock& bbi) const;
  int32_t GetDataLen(const BBIBlock& bbi) const;
  int32_t GetDataFormat(const BBIBlock& bbi) const;
  int32_t GetDataResult(const BBIBlock& bbi) const;

  // Points outside the image are ignored: setters do nothing, GetPixel
  // leaves its arguments as they are, dwGetPixel returns 0.
  void SetPixel(BBIBlock& bbi, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b,
                int32_t a) const;
  void GetPixel(const BBIBlock& bbi, int32_t x, int32_t y, uint8_t& r, uint8_t& g, uint8_t& b,
                uint8_t& a) const;
  void dwSetPixel(BBIBlock& bbi, int32_t x, int32_t y, int32_t color) const;
  int32_t dwGetPixel(const BBIBlock& bbi, int32_t x, int32_t y) const;

  // Fills the whole image; omitted channels keep their bytes.
  void ChooseColor(BBIBlock& bbi, std::optional<int32_t> r = std::nullopt,
                   std::optional<int32_t> g = std::nullopt,
                   std::optional<int32_t> b = std::nullopt,
                   std::optional<int32_t> a = std::nullopt) const;

  // Sizes the block for Width x Height pixels plus dataSize extra columns
  // per row and writes its header. Returns 1 when the block already had
  // that byte size (its bytes are kept), 0 when it was allocated anew
  // (zeroed). A size the header cannot describe, or a failed allocation,
  // gives the zeroed 1 x 1 block.
  int32_t CreateBBI(BBIBlock& bbi, int32_t Width, int32_t Height, int32_t dataSize) const;

  // (0, 0, width, height).
  RECT GetBBIRect(const BBIBlock& bbi) const;

  // Transfers to and from surfaces. Width or Height 0 takes the image's
  // size (the surface's when reading z values); the rectangle is clipped to
  // both sides, so nothing outside either is touched. A surface that is
  // missing or lost is left alone. 16-, 24- and 32-bit formats go row by
  // row through the library's span converters; other formats through the
  // surface's device context (plain copy).
  void BltToDDS(const DDS& dds, BBIBlock& bbi, int32_t DstX, int32_t DstY, int32_t Width,
                int32_t Height, int32_t SrcX, int32_t SrcY) const;
  void BltToDDSColor(const DDS& dds, BBIBlock& bbi, int32_t DstX, int32_t DstY, int32_t Width,
                     int32_t Height, int32_t SrcX, int32_t SrcY, float Reality,
                     int32_t color) const;
  void BltToDDSEfect(const DDS& dds, BBIBlock& bbi, int32_t DstX, int32_t DstY, int32_t Width,
                     int32_t Height, int32_t SrcX, int32_t SrcY, float Reality, int32_t color,
                     float Vivit, float Level_LowR, float Level_LowG, float Level_LowB,
                     float Level_HighR, float Level_HighG, float Level_HighB) const;
  // Not clipped here: the surface's device context clips. A 4444 surface
  // receives nothing.
  void BltToDDSStretch(const DDS& dds, BBIBlock& bbi, int32_t DstX, int32_t DstY, int32_t dw,
                       int32_t dh, int32_t SrcX, int32_t SrcY, int32_t sw, int32_t sh) const;
  // Raw 16-bit values, two per image pixel; 16-bit surfaces only.
  void BltToDDSZBuffer(const DDS& dds, BBIBlock& bbi, int32_t DstX, int32_t DstY, int32_t Width,
                       int32_t Height, int32_t SrcX, int32_t SrcY) const;
  void BltToBBIGetDDS(BBIBlock& bbi, const DDS& dds, int32_t DstX, int32_t DstY, int32_t Width,
                      int32_t Height, int32_t SrcX, int32_t SrcY) const;
  void BltToBBIGetDDSZBuffer(BBIBlock& bbi, const DDS& dds, int32_t DstX, int32_t DstY,
                             int32_t Width, int32_t Height, int32_t SrcX, int32_t SrcY) const;

  // Transfers to and from device contexts; nothing for a null context.
  void BltToDIB(platform::DeviceContext* hdc, BBIBlock& bbi, int32_t DstX, int32_t DstY,
                int32_t Width, int32_t Height, int32_t SrcX, int32_t SrcY) const;
  void BltToDIBStretch(platform::DeviceContext* hdc, BBIBlock& bbi, int32_t DstX, int32_t DstY,
                       int32_t dw, int32_t dh, int32_t SrcX, int32_t SrcY, int32_t sw,
                       int32_t sh) const;
  // Every row of the image is rewritten: the rectangle from the context,
  // the rest zero.
  void BltToBBIGetDIB(platform::DeviceContext* hdc, BBIBlock& bbi, int32_t DstX, int32_t DstY,
                      int32_t Width, int32_t Height, int32_t SrcX, int32_t SrcY) const;

  // Creates a surface (the image's size for 0) and copies the image in;
  // 0, or the creation's error number.
  int32_t CreateCompatibleDDS(DDS& dds, BBIBlock& bbi, int32_t Width, int32_t Height,
                              bool ByTexture, bool ByAlphaTexture, int32_t ByTextureStage,
                              int32_t flags, int32_t Caps, int32_t Caps2) const;

  // The level table of one channel for factors Low and High (0..1).
  static void MakeLevelTable(uint8_t* table, float Low, float High);

  // Reads an image file: the .bbi reader, then the bitmap reader, then the
  // picture loader. 0 when bbi now holds the image; 1, bbi unchanged,
  // otherwise, after showing ErrorMsg (when not empty) with OK and Cancel;
  // Cancel ends the program (platform::EndProgram).
  // order says whether a pack's entry or a loose file is looked for first.
  int32_t CreateBBIfromFile(BBIBlock& bbi, std::u16string_view Filename,
                            std::u16string_view ErrorMsg,
                            PakOrder order = PakOrder::PackFirst) const;
  // The readers of file bytes, in order; 0 when one took them.
  int32_t ReadImageBytes(BBIBlock& bbi, std::span<const uint8_t> file) const;
  // Writes a .bbi file for a mode (0 automatic; outside 1..6 raw) through a
  // temporary file; 0, or 1 after showing ErrorMsg (when not empty).
  int32_t SaveToBBI(const BBIBlock& bbi, std::u16string_view Filename, int32_t mode,
                    std::u16string_view ErrorMsg) const;

  // A picture file through the platform's loader: a new 32-bit surface
  // holding it, or null.
  DDS CreateDDSfromPicture(std::u16string_view Filename) const;
  // The picture into the image, every alpha byte 0; 1, image unchanged,
  // when nothing was loaded.
  int32_t ReadPictureFile(BBIBlock& bbi, std::u16string_view Filename) const;
  // Bitmap files (uncompressed BMP, 1, 8, 24 or 32 bits per pixel).
  //
  // Reads the bytes of a bitmap file (from the entry's start) into the
  // block. Returns 0 when the image was read, 1 when the bytes are not a
  // bitmap this reader takes: not "BM", a header other than the 40-byte
  // info header or its longer V2 to V5 forms, another bit count, a
  // compression (bit fields only in the plain 32-bit layout), a size
  // outside 1..8191 columns or 1..32767 rows, more than 256 palette
  // entries, or a palette or pixel rows beyond the end of the bytes. The
  // block is only replaced when the whole image was read.
  int32_t ReadBitmapFile(BBIBlock& bbi, std::span<const uint8_t> file) const;

  // The bytes of a bitmap file of the image at 1, 8, 24 or 32 bits, bottom
  // up; empty for another depth or a block that cannot be handed to tolvo.
  std::vector<uint8_t> BitmapFileBytes(const BBIBlock& bbi, int32_t PixelBits) const;

  // Writes the image as a bitmap file of PixelBits (1, 8, 24 or 32) through
  // a temporary file in the same folder. A base-relative name (one
  // backslash first) is taken from the base folder. Returns 0 when written;
  // otherwise 1, after showing ErrorMsg (when not empty) with an OK button.
  int32_t SaveToBitmap(const BBIBlock& bbi, std::u16string_view Filename, int32_t PixelBits,
                       std::u16string_view ErrorMsg) const;

 private:
  void SetHead(BBIBlock& bbi, int32_t Width, int32_t Height, int32_t dataSize) const;
};

}  // namespace tw
