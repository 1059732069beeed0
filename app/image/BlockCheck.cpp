#include "image/BlockCheck.h"

#include <cstring>

#include "image/BBIHeader.h"
#include "image/CtwBBI.h"

namespace tw {
namespace {

// The signed 16-bit word at byte pos; the caller has checked it lies inside.
int64_t WordAt(std::span<const uint8_t> block, int64_t pos) {
  int16_t v;
  std::memcpy(&v, block.data() + pos, sizeof v);
  return v;
}

}  // namespace

bool BlockFits(std::span<const uint8_t> block) {
  const int64_t size = static_cast<int64_t>(block.size());
  if (block.data() == nullptr || size < 4) return false;
  const int64_t head = WordAt(block, 0);
  const int64_t pict = WordAt(block, 2);
  if (head < 0 || pict < 0 || head % 4 != 0 || pict % 4 != 0) return false;
  if (head + kBBIPosXLen + 2 > size) return false;
  const int64_t width = WordAt(block, head + kBBIPosWidth);
  const int64_t height = WordAt(block, head + kBBIPosHeight);
  const int64_t xlen = WordAt(block, head + kBBIPosXLen);
  if (width < 0 || height < 0 || xlen < 4 * width || xlen % 4 != 0) return false;
  if (width == 0 || height == 0) return true;
  const int64_t end = pict + (height - 1) * xlen + 4 * width;
  if (end > size) return false;
  // A write to the pixels must not change the header words.
  return pict >= 4 && (pict >= head + 6 || end <= head);
}

bool UsableImage(const CtwBBI& im) { return im.GetBBIHandle() != nullptr && BlockFits(im.Block()); }

}  // namespace tw
