// Row kernels of the blurs, area scales and half-size copy, and their row
// tables (the dispatch pattern of cpu_p.h).
#pragma once

#include <cstdint>

namespace tolvo {

// acc[k] += byte k of the row x mul, over the 4 n bytes of n pixels
// (16-bit sums that the callers keep in range).
using AddBytesFn = void (*)(uint16_t* acc, const uint32_t* row, int32_t n, uint16_t mul);
// acc[k] -= byte k of the row.
using SubBytesFn = void (*)(uint16_t* acc, const uint32_t* row, int32_t n);
// Byte k of the row := floor(acc[k] / c), c in 1..256, acc[k] <= 255 c.
using DivideBytesFn = void (*)(uint32_t* row, const uint16_t* acc, int32_t n, uint32_t c);
// Output pixel x := per byte floor of the sum of a[2x], a[2x + 1], b[2x],
// b[2x + 1] divided by 4, for n outputs. d is apart from a and b.
using HalfRowFn = void (*)(uint32_t* d, const uint32_t* a, const uint32_t* b, int32_t n);

// The full-window part of a horizontal box blur of radius r (1..127):
// for x in x0 .. x1 - 1, sum += in[x + r] - in[x - r - 1] per byte and
// out[x] := floor(sum / (2 r + 1)) per byte. sum holds byte k of the
// window's total in bits 16 k .. 16 k + 15; the total after x1 - 1 is
// returned. in and out do not overlap.
using BoxRunFn = uint64_t (*)(uint32_t* out, const uint32_t* in, int32_t x0, int32_t x1, int32_t r,
                              uint64_t sum);

// floor(s / c) for c in 1..256 and s <= 255 c in 16-bit lanes:
// ((s >> shift) + add) x mul >> 16 >> post. c = 2^shift x o with o odd;
// mul is 2^(16 + post) / o rounded up (add 0) or down (add 1), whichever
// stays exact over the whole range.
struct ExactDivisor {
  uint16_t shift, add, mul, post;
};
ExactDivisor DivisorFor(uint32_t c);  // c in 1..256

// One step of the vertical box blur over n pixels: acc += the bytes of add
// (when not null), the row out := floor(acc / c) per byte, then acc -= the
// bytes of sub (when not null). out is apart from add and sub.
using VStepFn = void (*)(uint32_t* out, uint16_t* acc, const uint32_t* add, const uint32_t* sub,
                         int32_t n, uint32_t c);

struct BlurRowTable {
  const char* name;
  AddBytesFn add_bytes;
  SubBytesFn sub_bytes;
  DivideBytesFn divide_bytes;
  HalfRowFn half_row;
  BoxRunFn box_run;
  VStepFn v_step;
};

extern const BlurRowTable kBlurScalarRows;  // blur.cpp
extern const BlurRowTable kBlurSse2Rows;    // blur_sse2.cpp, x86-64 only
// blur_avx2.cpp, x86-64 only: null where a row has no AVX2 form.
extern const BlurRowTable kBlurAvx2Rows;
// The AVX2 table completed with the SSE2 rows; null without AVX2.
const BlurRowTable* BlurAvx2Rows();

// The table the exports use: AVX2 or SSE2 where the CPU has it, else
// scalar.
const BlurRowTable& ActiveBlurRows();
// Replaces the active table (tests); nullptr goes back to the CPU's choice.
void SetActiveBlurRows(const BlurRowTable* table);

}  // namespace tolvo
