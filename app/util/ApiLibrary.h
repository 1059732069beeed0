// Utility object family: raster library probe, random numbers, shifts and
// the compression container (util/coder_container.h).
// Every call goes through the by-name binding of the library, so a missing
// library is tried again at the next call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

class ApiLibrary {
 public:
  // The library's CPU level, or -1 when the library cannot be bound from
  // the folders the binding searches.
  int32_t CpuID();
  // The CPU level of the library found in the first of the folders that
  // holds it, or -1 when none does.
  static int32_t CpuIDFrom(const std::vector<std::string>& folders);

  // Replaces buf by a container of it coded with coder CodingMode (0 LZSS,
  // 1 pair, 2 group): 0 done; the coder's refusal, or 1, with buf unchanged.
  static int32_t Encoder(std::vector<uint8_t>& buf, int32_t CodingMode);
  // Replaces a container in buf by the bytes it holds: 0 done, 1 failed
  // with buf unchanged (not a container, damaged, or no library).
  static int32_t Decoder(std::vector<uint8_t>& buf);
  // Decodes the container in SrcBuf into DstBuf: 0 done, 1 failed with
  // DstBuf unchanged.
  static int32_t DecoderByProg(std::vector<uint8_t>& DstBuf, const std::vector<uint8_t>& SrcBuf);

  // Min + the library's GetRandom(Max - Min + 1), wrapping in 32 bits
  // (Max = Min - 1 draws from the whole 32-bit range); 0 when the library
  // cannot be bound.
  static int32_t Rnd(int32_t Min, int32_t Max);

  // Logical shifts by the count AND 31, done by the library.
  static int32_t SHR(const int32_t& value, int32_t shiftRight);
  static int32_t SHL(const int32_t& value, int32_t shiftLeft);
};

}  // namespace tw
