// Arbitrary bytes as a compression container: decoding either fails with
// the target unchanged or gives exactly the uncoded length the header
// names, and never reads past the bytes given.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tolvo.h"
#include "util/coder_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const tw::ContainerDecoders decoders = {DecoderBounded, iDecoderBounded,
                                                 ioDecoderBounded};
  // The exact bytes on the heap, so a read past them is caught.
  const std::vector<uint8_t> src(data, data + size);
  std::vector<uint8_t> dst = {0xA5};
  const int32_t status = tw::DecodeContainer(src, dst, decoders);
  if (status == 0) {
    const uint32_t n = src[8] | (src[9] << 8) | (src[10] << 16) | (static_cast<uint32_t>(src[11]) << 24);
    if (dst.size() != n) abort();
  } else if (status != 1 || dst.size() != 1 || dst[0] != 0xA5) {
    abort();
  }
  return 0;
}
