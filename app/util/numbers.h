// Number rules shared by the utility layer and the image objects.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace tw {

// Rounds to the nearest integer, halves to the even neighbour (2.5 gives 2,
// 3.5 gives 4). Throws tw::Error kErrOverflow when the result does not fit
// a signed 32-bit integer (NaN included).
int32_t RoundToInt(double v);

// Truncates toward zero, with the same overflow error.
int32_t TruncToInt(double v);

// Same rules into a signed 16-bit integer.
int16_t RoundToShort(double v);

// Rounds to the nearest integer, halves to even, held within 32 bits
// instead of throwing (NaN gives 0).
inline int32_t NearestInt(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

// Rounds to the nearest integer, halves to even; no value when the result
// does not fit a signed 32-bit integer (NaN and infinities included).
inline std::optional<int32_t> TryRoundToInt(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  const double r = std::nearbyint(v);
  if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
  return static_cast<int32_t>(r);
}

// A 64-bit value held within 32 bits.
inline int32_t ClampToInt(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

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
