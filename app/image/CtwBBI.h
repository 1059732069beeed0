// The image object: owns one BBI pixel block (never shared; setters and
// getters copy bytes) and forwards every member to a CtwBBIBase worker.
// A new image is 1 x 1 with its one pixel 0, 0, 0, 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "image/BBIHeader.h"
#include "image/CtwBBIBase.h"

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

 private:
  BBIBlock bbi_;
  CtwBBIBase base_;
};

}  // namespace tw
