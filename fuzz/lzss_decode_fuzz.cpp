// Arbitrary bytes to the LZSS coder: the bounded decoder stays inside
// both blocks, and whatever the encoder accepts decodes back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tolvo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes pick the decoded length; the rest is coded data.
  const int32_t n = 1 + ((data[0] | (data[1] << 8)) & 0x3FFF);
  {
    const std::vector<uint8_t> coded(data + 2, data + size);
    std::vector<uint8_t> out(static_cast<size_t>(n));
    const int32_t status = DecoderBounded(coded.data(), static_cast<int32_t>(coded.size()), out.data(), n);
    if (status != 0 && status != 1) abort();
  }
  // Round trip of the whole input through an output block of its own size.
  const uint32_t len = static_cast<uint32_t>(size);
  std::vector<uint8_t> coded(size);
  int32_t codedLen = -1;
  if (Encoder(data, coded.data(), len, &codedLen) != 0) return 0;
  if (codedLen < 0 || static_cast<uint64_t>(codedLen) + 49 > size) abort();
  const std::vector<uint8_t> exact(coded.begin(), coded.begin() + codedLen);
  std::vector<uint8_t> back(size);
  if (DecoderBounded(exact.data(), codedLen, back.data(), static_cast<int32_t>(len)) != 0) abort();
  if (std::memcmp(back.data(), data, size) != 0) abort();
  std::vector<uint8_t> again(size);
  if (Decoder(exact.data(), again.data(), static_cast<int32_t>(len)) != 0) abort();
  if (std::memcmp(again.data(), data, size) != 0) abort();
  return 0;
}
