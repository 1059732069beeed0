/*
 * Reads and writes a pixel block that describes itself: the word at byte 0 says where its header
 * starts, the word at byte 2 where its pixels start, and the header gives the size and row length.
 * Header reads share one bounds-checked word reader, and pixel access turns a point into a byte
 * offset with those same words. Whole-image fills go to the tolvo library, once the block is known
 * to fit its header. Creation settles the storage first and writes the header last, because later
 * calls find the pixels through it.
 */
#include "image/CtwBBIBase.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "image/BlockCheck.h"
#include "util/tolvo_binding.h"

namespace tw {
namespace {

// The signed 16-bit word at byte pos, or 0 when it is not inside the block.
int32_t Word(const BBIBlock& bbi, int64_t pos) {
  // Callers add in 64 bits, so a negative Head or an offset past the end is caught here. In a
  // 10-byte block the highest valid pos is 8.
  if (pos < 0 || pos + 2 > static_cast<int64_t>(bbi.size())) return 0;
  int16_t v;
  std::memcpy(&v, bbi.data() + pos, sizeof v);
  return v;
}

// Does no bounds check; SetHead checks the block's size before its first call.
void PutWord(BBIBlock& bbi, size_t pos, int32_t value) {
  const auto v = static_cast<uint16_t>(value);
  std::memcpy(bbi.data() + pos, &v, sizeof v);
}

// Byte offset of pixel (x, y), or -1 when the point is outside the image
// or the pixel would lie outside the block.
int64_t PixelOffset(const BBIBlock& bbi, int32_t x, int32_t y) {
  const int64_t head = Word(bbi, 0);
  const int64_t width = Word(bbi, head + kBBIPosWidth);
  const int64_t height = Word(bbi, head + kBBIPosHeight);
  if (x < 0 || x >= width || y < 0 || y >= height) return -1;
  // Rows are XLen apart, not width * 4, since a row may carry extra columns. With Pict 64 and XLen
  // 40, point (3, 2) lies at 64 + 80 + 12 = 156.
  const int64_t at = Word(bbi, 2) + y * Word(bbi, head + kBBIPosXLen) + int64_t{x} * 4;
  if (at < 0 || at + 4 > static_cast<int64_t>(bbi.size())) return -1;
  return at;
}

int32_t Clamp255(int32_t v) { return std::clamp(v, 0, 255); }

}  // namespace

uint8_t* CtwBBIBase::GetBBIHandle(BBIBlock& bbi) const {
  return bbi.empty() ? nullptr : bbi.data();
}

const uint8_t* CtwBBIBase::GetBBIHandle(const BBIBlock& bbi) const {
  return bbi.empty() ? nullptr : bbi.data();
}

int32_t CtwBBIBase::GetBBIHead(const BBIBlock& bbi) const { return Word(bbi, 0); }
int32_t CtwBBIBase::GetBBIPict(const BBIBlock& bbi) const { return Word(bbi, 2); }

int32_t CtwBBIBase::GetHead(const BBIBlock& bbi, int32_t Pos) const {
  return Word(bbi, int64_t{Word(bbi, 0)} + Pos);
}

int32_t CtwBBIBase::GetWidth(const BBIBlock& bbi) const { return GetHead(bbi, kBBIPosWidth); }
int32_t CtwBBIBase::GetHeight(const BBIBlock& bbi) const { return GetHead(bbi, kBBIPosHeight); }
int32_t CtwBBIBase::GetXLen(const BBIBlock& bbi) const { return GetHead(bbi, kBBIPosXLen); }
int32_t CtwBBIBase::GetXFormat(const BBIBlock& bbi) const { return GetHead(bbi, kBBIPosXFormat); }
int32_t CtwBBIBase::GetDataLen(const BBIBlock& bbi) const { return GetHead(bbi, kBBIPosDataLen); }
int32_t CtwBBIBase::GetDataFormat(const BBIBlock& bbi) const {
  return GetHead(bbi, kBBIPosDataFormat);
}
int32_t CtwBBIBase::GetDataResult(const BBIBlock& bbi) const {
  return GetHead(bbi, kBBIPosDataResult);
}

void CtwBBIBase::SetPixel(BBIBlock& bbi, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b,
                          int32_t a) const {
  const int64_t at = PixelOffset(bbi, x, y);
  if (at < 0) return;
  uint8_t* p = bbi.data() + at;
  // Bytes lie in the order blue, green, red, alpha. Clamping makes 300 become 255, where a bare
  // cast would wrap it to 44.
  p[0] = static_cast<uint8_t>(Clamp255(b));
  p[1] = static_cast<uint8_t>(Clamp255(g));
  p[2] = static_cast<uint8_t>(Clamp255(r));
  p[3] = static_cast<uint8_t>(Clamp255(a));
}

void CtwBBIBase::GetPixel(const BBIBlock& bbi, int32_t x, int32_t y, uint8_t& r, uint8_t& g,
                          uint8_t& b, uint8_t& a) const {
  const int64_t at = PixelOffset(bbi, x, y);
  if (at < 0) return;
  const uint8_t* p = bbi.data() + at;
  b = p[0];
  g = p[1];
  r = p[2];
  a = p[3];
}

void CtwBBIBase::dwSetPixel(BBIBlock& bbi, int32_t x, int32_t y, int32_t color) const {
  const int64_t at = PixelOffset(bbi, x, y);
  if (at < 0) return;
  std::memcpy(bbi.data() + at, &color, sizeof color);
}

int32_t CtwBBIBase::dwGetPixel(const BBIBlock& bbi, int32_t x, int32_t y) const {
  const int64_t at = PixelOffset(bbi, x, y);
  if (at < 0) return 0;
  int32_t color;
  std::memcpy(&color, bbi.data() + at, sizeof color);
  return color;
}

void CtwBBIBase::ChooseColor(BBIBlock& bbi, std::optional<int32_t> r, std::optional<int32_t> g,
                             std::optional<int32_t> b, std::optional<int32_t> a) const {
  // The library trusts the header; a block whose header claims more than
  // it holds is left alone.
  if (!BlockFits(bbi)) return;
  // Each omitted channel sets its byte in keep. With only r given keep is 0xFF00FFFF, so the
  // masked clear runs; with only alpha omitted the RGB clear does; with all four given keep is 0
  // and the plain clear does.
  uint32_t keep = 0;
  if (!a) keep |= 0xFF000000u;
  if (!r) keep |= 0x00FF0000u;
  if (!g) keep |= 0x0000FF00u;
  if (!b) keep |= 0x000000FFu;
  void* dst = bbi.data();
  const int32_t rv = r.value_or(0), gv = g.value_or(0), bv = b.value_or(0), av = a.value_or(0);
  if (keep == 0xFF000000u) {
    Tolvo().BBIClearRGB(dst, rv, gv, bv);
  } else if (keep != 0) {
    Tolvo().BBIClearMask(dst, rv, gv, bv, av, keep);
  } else {
    Tolvo().BBIClear(dst, rv, gv, bv, av);
  }
}

int32_t CtwBBIBase::CreateBBI(BBIBlock& bbi, int32_t Width, int32_t Height,
                              int32_t dataSize) const {
  Width = std::max(Width, 1);
  Height = std::max(Height, 1);
  dataSize = std::max(dataSize, 0);
  const int64_t columns = int64_t{Width} + dataSize;
  // Within the limits the size always fits in 32 bits (at most about 1 GiB).
  bool describable = columns <= kBBIMaxColumns && Height <= kBBIMaxRows;
  int32_t result = 0;
  if (describable) {
    const auto n = static_cast<size_t>(columns * 4 * Height + kBBIPictOffset);
    // Only the byte size is compared. Going from 2 x 3 to 3 x 2 keeps the old bytes under a new
    // header, so a caller that needs a blank image must clear it.
    if (bbi.size() == n) {
      result = 1;
    } else {
      // The old and new blocks never exist together, which lowers peak memory; the price is that a
      // failed allocation loses the old image.
      BBIBlock().swap(bbi);  // release the old block before allocating
      try {
        bbi.resize(n);
      } catch (const std::bad_alloc&) {
        BBIBlock().swap(bbi);
        describable = false;
      }
    }
  }
  // The result stays 0 here, so callers detect this fallback by comparing the width and height
  // with what they asked for.
  if (!describable) {
    bbi.assign(kBBIMinBytes, 0);
    Width = 1;
    Height = 1;
    dataSize = 0;
  }
  SetHead(bbi, Width, Height, dataSize);
  return result;
}

void CtwBBIBase::SetHead(BBIBlock& bbi, int32_t Width, int32_t Height, int32_t dataSize) const {
  if (bbi.size() < sizeof(BBIHeader)) return;
  PutWord(bbi, 0, kBBIHeadOffset);
  PutWord(bbi, 2, kBBIPictOffset);
  const size_t h = kBBIHeadOffset;
  PutWord(bbi, h + kBBIPosWidth, Width);
  PutWord(bbi, h + kBBIPosHeight, Height);
  PutWord(bbi, h + kBBIPosXLen, static_cast<int32_t>((int64_t{Width} + dataSize) * 4));
  PutWord(bbi, h + kBBIPosXFormat, kBBIBitsPerPixel);
  PutWord(bbi, h + kBBIPosDataLen, static_cast<int32_t>(int64_t{dataSize} * 4));
  PutWord(bbi, h + kBBIPosDataFormat, 0);
  PutWord(bbi, h + kBBIPosDataResult, 0);
  for (size_t i = 0; i < 3; ++i) PutWord(bbi, offsetof(BBIHeader, tag) + 2 * i, kBBITag[i]);
}

}  // namespace tw
