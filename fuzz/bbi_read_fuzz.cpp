// The image readers on arbitrary file bytes: they never read outside the
// file, an image they refuse stays as it was, and an image they take is a
// block the rest of the program can use, which writes back to a file that
// reads as the same block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/BBIFile.h"
#include "image/BlockCheck.h"
#include "image/CtwBBIBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy sized exactly, so a read past the end is caught.
  const std::vector<uint8_t> file(data, data + size);
  const tw::CtwBBIBase base;
  tw::BBIBlock img;
  base.CreateBBI(img, 2, 1, 0);
  const tw::BBIBlock before = img;
  if (base.ReadImageBytes(img, file) != 0) {
    if (img != before) __builtin_trap();
    return 0;
  }
  if (!tw::BlockFits(img) || base.GetWidth(img) < 1 || base.GetHeight(img) < 1) __builtin_trap();
  tw::BBIBlock again;
  if (tw::ReadBBIBytes(again, tw::BBIFileBytes(img, -1)) != 0 || again != img) __builtin_trap();
  return 0;
}
