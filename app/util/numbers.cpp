/*
 * Turns doubles into signed 32-bit or 16-bit integers, testing the range after rounding or
 * truncating, so the result decides and not the raw value.
 */
#include "util/numbers.h"

#include <cmath>

#include "util/error.h"

namespace tw {
int32_t RoundToInt(double v) {
  if (!std::isfinite(v)) RaiseError(kErrOverflow);
  const double r = std::nearbyint(v);  // default rounding: halves to even
  if (r < -2147483648.0 || r > 2147483647.0) RaiseError(kErrOverflow);
  return static_cast<int32_t>(r);
}

int32_t TruncToInt(double v) {
  if (!std::isfinite(v)) RaiseError(kErrOverflow);
  const double r = std::trunc(v);
  // 2147483647.9 passes, as it truncates to 2147483647.
  if (r < -2147483648.0 || r > 2147483647.0) RaiseError(kErrOverflow);
  return static_cast<int32_t>(r);
}

int16_t RoundToShort(double v) {
  if (!std::isfinite(v)) RaiseError(kErrOverflow);
  const double r = std::nearbyint(v);
  // 32767.5 goes to the even 32768 and raises; -32768.5 gives -32768.
  if (r < -32768.0 || r > 32767.0) RaiseError(kErrOverflow);
  return static_cast<int16_t>(r);
}

}  // namespace tw
