// The compression container: a 12-byte header (magic 88 B3 8F 6B, coder
// mode, uncoded length, all little-endian) followed by the bytes exactly as
// the library's coder wrote them. Mode 0 LZSS, 1 pair coder, 2 group coder.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tw {

constexpr uint32_t kCoderMagic = 0x6B8FB388u;
constexpr size_t kCoderHeaderSize = 12;
// The largest block a container holds: an image block of 32767 rows of at
// most 32767 bytes and its 24-byte header.
constexpr int64_t kCoderMaxUncoded = 24 + int64_t{32767} * 32767;

// The library's bounded decoders: decode n bytes from srcLen coded bytes,
// 0 done, nonzero when the coded bytes run out or do not decode.
using BoundedDecoder = int32_t (*)(const void* src, int32_t srcLen, void* dst, int32_t n);
struct ContainerDecoders {
  BoundedDecoder lzss, pair, group;
};

// The most bytes a coder can make of coded bytes; 0 for an unknown mode.
int64_t MaxUncodedLength(int32_t mode, int64_t codedLength);

// Decodes the container in src into dst: 0 done, 1 failed with dst
// unchanged. The uncoded length is checked against what the coder can make
// of the coded bytes and the block limit before anything is allocated.
int32_t DecodeContainer(std::span<const uint8_t> src, std::vector<uint8_t>& dst,
                        const ContainerDecoders& decoders);

}  // namespace tw
