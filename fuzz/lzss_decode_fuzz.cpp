// Arbitrary bytes to the LZSS coder: the bounded decoder stays inside
// both blocks, the encoder gives the bytes of the plain reference encoder,
// and whatever it accepts decodes back unchanged.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/rasterlib/lzss_reference.h"
#include "tolvo.h"

using lzss_reference::RefLzssEncoder;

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
  static RefLzssEncoder ref;
  std::vector<uint8_t> expect;
  const int refStatus = ref.Encode(std::vector<uint8_t>(data, data + size), expect);
  const int32_t status = Encoder(data, coded.data(), len, &codedLen);
  if (status != refStatus) abort();
  if (status != 0) return 0;
  if (static_cast<size_t>(codedLen) != expect.size() ||
      !std::equal(expect.begin(), expect.end(), coded.begin())) {
    abort();
  }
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
