// The PNG reader on arbitrary file bytes: it either reads a picture of
// the size the header gives, alpha 0 everywhere, or refuses and leaves
// the image as it was. Pictures are kept below 2^18 pixels here, far
// under the program's limits, so each run stays quick. Inputs of even
// length get their chunk CRCs mended first, so mutations reach the
// chunks' contents instead of stopping at the CRC check.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/ImageServices.h"
#include "engine/spLibShared.h"
#include "plugins/SaveJPEG.h"
#include "util/fs_path.h"
#include "fuzz/scratch_file.h"

namespace {

const char* FilePath() { return fuzz::ScratchFile("twpngread"); }

// Rewrites the CRC of every whole chunk after the signature.
void MendCrcs(std::vector<uint8_t>& file) {
  size_t at = 8;
  while (at + 12 <= file.size()) {
    const uint32_t len = uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 |
                         uint32_t{file[at + 2]} << 8 | file[at + 3];
    if (len > file.size() - at - 12) break;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, file.data() + at + 4, len + 4));
    for (int i = 0; i < 4; ++i) file[at + 8 + len + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    at += 12 + len;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tw::spLibDraw::InstallImageServices();
  tw::Shared().DDraw = std::make_shared<tw::platform::DirectDraw>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (FilePath() == nullptr) return 0;
  std::FILE* f = std::fopen(FilePath(), "wb");
  if (f == nullptr) return 0;
  std::vector<uint8_t> file(data, data + size);
  if (size % 2 == 0) MendCrcs(file);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  const std::u16string name = tw::FromNativePath(std::string(FilePath()));

  int32_t w = 0, h = 0;
  if (tw::SaveJPEG::GetPNGSize(name, w, h) && int64_t{w} * h > (int64_t{1} << 18)) return 0;
  tw::CtwBBI image;
  image.CreateBBI(3, 2, 0);
  for (int32_t i = 0; i < 6; ++i) image.dwSetPixel(i % 3, i / 3, 0x7F102030 + i);
  const std::vector<uint8_t> before(image.Block().begin(), image.Block().end());
  if (tw::SaveJPEG::ReadPNG(image, name) != 0) {
    if (!std::equal(before.begin(), before.end(), image.Block().begin(), image.Block().end()))
      __builtin_trap();
    return 0;
  }
  if (image.Width() != w || image.Height() != h) __builtin_trap();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if ((static_cast<uint32_t>(image.dwGetPixel(x, y)) >> 24) != 0) __builtin_trap();
  return 0;
}
