// Reading back what a save wrote: the whole file, a bitmap's depth, and
// the message the documents show when a write fails.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace tw::test {

inline constexpr std::u16string_view kWriteFailed =
    u"保存できません、書込み禁止属性が設定されているか、ディスク容量が足りません。";

inline std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bits per pixel of a bitmap file; 0 when it is none.
inline int32_t BitmapBits(const std::filesystem::path& p) {
  const std::vector<uint8_t> b = ReadAll(p);
  if (b.size() < 30 || b[0] != 'B' || b[1] != 'M') return 0;
  return b[28] | (b[29] << 8);
}

}  // namespace tw::test
