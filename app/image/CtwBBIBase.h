// The stateless worker behind CtwBBI: every member takes the block first.
// Header reads and pixel access check the block's real size, so a block
// with a broken header never leads to a read or write outside it.
#pragma once

#include <cstdint>
#include <optional>

#include "image/BBIHeader.h"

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

 private:
  void SetHead(BBIBlock& bbi, int32_t Width, int32_t Height, int32_t dataSize) const;
};

}  // namespace tw
