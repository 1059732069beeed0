#include "image/CtwBBI.h"

namespace tw {

CtwBBI::CtwBBI() { base_.CreateBBI(bbi_, 1, 1, 0); }

void CtwBBI::SetBBI(std::span<const uint8_t> bbi) { bbi_.assign(bbi.begin(), bbi.end()); }

void CtwBBI::GetBBI(BBIBlock& bbi) const { bbi = bbi_; }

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

void CtwBBI::CreateBBICopy(const CtwBBI& Src) {
  if (&Src != this) bbi_ = Src.bbi_;
}

int32_t CtwBBI::Width() const { return base_.GetWidth(bbi_); }
int32_t CtwBBI::Height() const { return base_.GetHeight(bbi_); }
int32_t CtwBBI::GetWidth() const { return base_.GetWidth(bbi_); }
int32_t CtwBBI::GetHeight() const { return base_.GetHeight(bbi_); }
int32_t CtwBBI::GetBBIPict() const { return base_.GetBBIPict(bbi_); }

}  // namespace tw
