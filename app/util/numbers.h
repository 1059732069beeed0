// Number rules shared by the utility layer and the image objects.
#pragma once

#include <cstdint>

namespace tw {

// Rounds to the nearest integer, halves to the even neighbour (2.5 gives 2,
// 3.5 gives 4). Throws tw::Error kErrOverflow when the result does not fit
// a signed 32-bit integer (NaN included).
int32_t RoundToInt(double v);

// Truncates toward zero, with the same overflow error.
int32_t TruncToInt(double v);

// Same rules into a signed 16-bit integer.
int16_t RoundToShort(double v);

// Wrapping 32-bit arithmetic for hashes and random ranges.
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace tw
