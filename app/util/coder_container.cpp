/*
 * Checks a container's header, bounds the length it claims, then has the decoder for its mode fill
 * a fresh buffer. The buffer replaces dst only once that decoder returns 0.
 */
#include "util/coder_container.h"

#include <new>

namespace tw {
namespace {

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

int64_t MaxUncodedLength(int32_t mode, int64_t codedLength) {
  if (codedLength < 0) return 0;
  // LZSS: a flag byte and eight 2-byte matches of 18 bytes give 144 bytes
  // from 17. Pair coder: 2 bytes from a 3-bit code. Group coder: 4 bytes
  // from one bit.
  switch (mode) {
    case 0:
      // 144 / 17 is about 8.47, rounded up to 9; 17 coded bytes give a limit of 185.
      return codedLength * 9 + 32;
    case 1:
      return codedLength * 6 + 32;
    case 2:
      return codedLength * 32 + 32;
    default:
      return 0;
  }
}

int32_t DecodeContainer(std::span<const uint8_t> src, std::vector<uint8_t>& dst,
                        const ContainerDecoders& decoders) {
  if (src.size() < kCoderHeaderSize || U32(src.data()) != kCoderMagic) return 1;
  const auto mode = static_cast<int32_t>(U32(src.data() + 4));
  const auto n = static_cast<int32_t>(U32(src.data() + 8));
  const int64_t coded = static_cast<int64_t>(src.size() - kCoderHeaderSize);
  // An unknown mode has limit 0, so a positive n fails here; a stored length of 0x80000000 or more
  // became negative and fails too.
  if (n <= 0 || n > kCoderMaxUncoded || n > MaxUncodedLength(mode, coded)) return 1;
  if (coded > INT32_MAX) return 1;
  // Only mode 2 reaches the last choice; unknown modes were refused above.
  BoundedDecoder decode = mode == 0 ? decoders.lzss : mode == 1 ? decoders.pair : decoders.group;
  if (decode == nullptr) return 1;
  std::vector<uint8_t> out;
  try {
    out.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return 1;
  }
  if (decode(src.data() + kCoderHeaderSize, static_cast<int32_t>(coded), out.data(), n) != 0)
    return 1;
  dst = std::move(out);
  return 0;
}

}  // namespace tw
