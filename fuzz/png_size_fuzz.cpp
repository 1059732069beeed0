// The PNG header reader on arbitrary file bytes: true exactly when the
// file opens with the signature and a 13-byte IHDR chunk whose width and
// height, read as signed 32-bit numbers, are both above 0; then it gives
// those numbers.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "plugins/SaveJPEG.h"
#include "util/fs_path.h"
#include "fuzz/scratch_file.h"

namespace {

const char* FilePath() { return fuzz::ScratchFile("twpngsize"); }

int32_t BE32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 |
                              p[3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (FilePath() == nullptr) return 0;
  std::FILE* f = std::fopen(FilePath(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  const bool want = size >= 24 && std::memcmp(data, kSignature, 8) == 0 && BE32(data + 8) == 13 &&
                    std::memcmp(data + 12, "IHDR", 4) == 0 && BE32(data + 16) > 0 &&
                    BE32(data + 20) > 0;
  int32_t w = -1, h = -1;
  const bool got = tw::SaveJPEG::GetPNGSize(tw::FromNativePath(std::string(FilePath())), w, h);
  if (got != want) __builtin_trap();
  if (got && (w != BE32(data + 16) || h != BE32(data + 20))) __builtin_trap();
  return 0;
}
