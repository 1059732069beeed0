// Utility object family: raster library probe, random numbers and shifts.
// Every call goes through the by-name binding of the library, so a missing
// library is tried again at the next call.
#pragma once

#include <cstdint>

namespace tw {

class ApiLibrary {
 public:
  // The library's CPU level, or -1 when the library cannot be bound.
  int32_t CpuID();

  // Min + the library's GetRandom(Max - Min + 1), wrapping in 32 bits
  // (Max = Min - 1 draws from the whole 32-bit range); 0 when the library
  // cannot be bound.
  static int32_t Rnd(int32_t Min, int32_t Max);

  // Logical shifts by the count AND 31, done by the library.
  static int32_t SHR(const int32_t& value, int32_t shiftRight);
  static int32_t SHL(const int32_t& value, int32_t shiftLeft);
};

}  // namespace tw
