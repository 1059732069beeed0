// Layout of a BBI pixel block: a 24-byte header of little-endian 16-bit
// words followed by rows of 32-bit pixels (bytes B, G, R, A; top row first).
// The same bytes are the image in memory, the argument of every tolvo call
// and the payload of a .bbi file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pixel_memory.h"

namespace tw {

static_assert(std::endian::native == std::endian::little, "BBI blocks are little-endian");

inline constexpr int32_t kBBIPictOffset = 24;

// A pixel block, owned by one image object. Its first pixel row starts on
// a 64-byte line.
using BBIBlock = std::vector<uint8_t, platform::PixelAllocator<uint8_t, kBBIPictOffset>>;

// The header as written at byte 0 of every block.
struct BBIHeader {
  int16_t head;         // byte offset of the fields from width onward (4)
  int16_t pict;         // byte offset of the first pixel row (24)
  int16_t width;        // pixels
  int16_t height;       // rows
  int16_t xlen;         // bytes per row, (width + dataSize) x 4
  int16_t xformat;      // bits per pixel (32)
  int16_t datalen;      // extra bytes per row after the pixels, dataSize x 4
  int16_t dataformat;   // 0
  int16_t dataresult;   // 0
  uint16_t tag[3];      // "32bits"
};
static_assert(sizeof(BBIHeader) == 24);
static_assert(offsetof(BBIHeader, width) == 4 && offsetof(BBIHeader, tag) == 18);

inline constexpr int32_t kBBIHeadOffset = 4;
inline constexpr int32_t kBBIBitsPerPixel = 32;
inline constexpr uint16_t kBBITag[3] = {12851, 26978, 29556};

// Positions of the header words, counted from Head.
inline constexpr int32_t kBBIPosWidth = 0;
inline constexpr int32_t kBBIPosHeight = 2;
inline constexpr int32_t kBBIPosXLen = 4;
inline constexpr int32_t kBBIPosXFormat = 6;
inline constexpr int32_t kBBIPosDataLen = 8;
inline constexpr int32_t kBBIPosDataFormat = 10;
inline constexpr int32_t kBBIPosDataResult = 12;

// Sizes the signed header words can describe: a row of at most 32767
// bytes (width + extra columns <= 8191) and at most 32767 rows.
inline constexpr int32_t kBBIMaxColumns = 8191;
inline constexpr int32_t kBBIMaxRows = 32767;

// The smallest block: 1 x 1, no extra columns.
inline constexpr size_t kBBIMinBytes = 28;

}  // namespace tw
