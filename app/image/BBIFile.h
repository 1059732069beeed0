// The .bbi image file: magic 0x9C91E689, the payload's byte count n, then
// n bytes holding a pixel block, raw or wrapped in up to three coder
// containers (magic 0x6B8FB388, coder mode, uncoded length, coded bytes).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/BBIHeader.h"

namespace tw {

inline constexpr uint32_t kBBIFileMagic = 0x9C91E689u;
inline constexpr uint32_t kCoderMagic = 0x6B8FB388u;

// Reads a .bbi file's bytes into a temporary block, removes up to three
// container layers and checks the block before it replaces bbi: the length
// word must fit the data, every layer must decode within its own bytes and
// the block's header must describe 32-bit pixels that lie inside it.
// 0 when bbi now holds the image; 1 with bbi unchanged otherwise.
int32_t ReadBBIBytes(BBIBlock& bbi, std::span<const uint8_t> file);

// The payload written for a mode: modes 1 to 6 apply their coder layers
// (a layer whose coder refuses is skipped), any other mode gives a copy.
std::vector<uint8_t> EncodeBBI(std::span<const uint8_t> bbi, int32_t mode);

// The automatic mode: the smallest of raw, 1, 4 and 5; a tie keeps the
// earlier candidate. Raw is -1.
int32_t ChooseBBIMode(std::span<const uint8_t> bbi);

// The whole file for a mode (0 chooses automatically).
std::vector<uint8_t> BBIFileBytes(std::span<const uint8_t> bbi, int32_t mode);

}  // namespace tw
