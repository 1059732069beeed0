// Row kernels of the blurs, area scales and half-size copy.
#pragma once

#include <cstdint>

namespace tolvo {

// acc[k] += byte k of the row x mul, over the 4 n bytes of n pixels
// (16-bit sums that the callers keep in range).
void AddBytesSse2(uint16_t* acc, const uint32_t* row, int32_t n, uint16_t mul);
// acc[k] -= byte k of the row.
void SubBytesSse2(uint16_t* acc, const uint32_t* row, int32_t n);
// Byte k of the row := floor(acc[k] / c), c in 1..256, acc[k] <= 255 c.
void DivideBytesSse2(uint32_t* row, const uint16_t* acc, int32_t n, uint32_t c);
// Output pixel x := per byte floor of the sum of a[2x], a[2x + 1], b[2x],
// b[2x + 1] divided by 4, for n outputs.
void HalfRowSse2(uint32_t* d, const uint32_t* a, const uint32_t* b, int32_t n);

}  // namespace tolvo
