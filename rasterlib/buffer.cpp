// Whole-buffer operations: compare, trim box, clears, mirrors, rotation
// and one-colour runs.
#include <algorithm>

#include "buffer_p.h"

namespace tolvo {
namespace {

// True when the rows follow each other with no extra bytes between them,
// so the pixels are one run of width x height.
bool Contiguous(const Bbi& b) { return b.xlen == 4 * b.width; }

// Reads a block for a clear or mirror: false (status 1) for an untrusted
// header or an empty buffer.
bool ReadWhole(const void* block, Bbi& b) {
  if (!ReadBbi(block, b)) return false;
  int32_t x = 0, y = 0, w = b.width, h = b.height, ox = 0, oy = 0;
  return ClipRect(b.width, b.height, x, y, w, h, ox, oy) == 0;
}

// Byte range of a block's pixels (empty for a buffer with no pixels).
struct Span {
  const uint8_t* begin;
  const uint8_t* end;
};
Span PixelSpan(const Bbi& b) {
  if (b.width == 0 || b.height == 0) return {b.pict, b.pict};
  return {b.pict, b.pict + static_cast<intptr_t>(b.height - 1) * b.xlen + 4 * b.width};
}

void FillAll(const Bbi& b, uint32_t c) {
  if (Contiguous(b)) {
    FillRow(b.Row(0), static_cast<size_t>(b.width) * static_cast<size_t>(b.height), c);
    return;
  }
  for (int32_t y = 0; y < b.height; ++y) FillRow(b.Row(y), static_cast<size_t>(b.width), c);
}

void FillAllMasked(const Bbi& b, uint32_t c, uint32_t mask) {
  if (mask == 0) {
    FillAll(b, c);
    return;
  }
  if (mask == 0xFFFFFFFFu) return;  // every bit kept
  if (Contiguous(b)) {
    FillRowMasked(b.Row(0), static_cast<size_t>(b.width) * static_cast<size_t>(b.height), c, mask);
    return;
  }
  for (int32_t y = 0; y < b.height; ++y) {
    FillRowMasked(b.Row(y), static_cast<size_t>(b.width), c, mask);
  }
}

// A pixel that counts for the trim box.
bool Counts(uint32_t p, uint32_t mask, uint32_t color) { return (p & mask) != color; }

// Clips a run of count pixels from start to 0..limit; false when nothing
// is left.
bool ClipRun(int32_t start, int32_t count, int32_t limit, int64_t& first, int64_t& n) {
  first = start;
  n = count;
  if (first < 0) {
    n += first;
    first = 0;
  }
  if (first + n > limit) n = limit - first;
  return n >= 1;
}

}  // namespace

const MirrorKernels& Mirrors() {
  static const MirrorKernels kernels = __builtin_cpu_supports("avx2")
                                           ? MirrorKernels{ReverseRowAvx2, SwapRowsAvx2}
                                           : MirrorKernels{ReverseRow, SwapRows};
  return kernels;
}

}  // namespace tolvo

using namespace tolvo;

extern "C" {

int32_t BBICompare(const void* Dst, const void* Src, int32_t mode) {
  Bbi d, s;
  if (!ReadBbi(Dst, d) || !ReadBbi(Src, s)) return 1;
  if (d.width != s.width || d.height != s.height) return 1;
  if (d.height <= 0) return 0;
  if (!CompareModeKnown(mode)) return 2;
  const size_t n = static_cast<size_t>(d.width);
  if (n == 0) return 0;
  if (Contiguous(d) && Contiguous(s)) {
    return RowHit(mode, d.Row(0), s.Row(0), n * static_cast<size_t>(d.height)) ? 1 : 0;
  }
  for (int32_t y = 0; y < d.height; ++y) {
    if (RowHit(mode, d.Row(y), s.Row(y), n)) return 1;
  }
  return 0;
}

int32_t BBITrim(const void* Dst, int32_t reserved, uint32_t mask, uint32_t color, int32_t* left,
                int32_t* top, int32_t* width, int32_t* height) {
  if (reserved != 0) return 1;
  if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return 1;
  Bbi b;
  if (!ReadBbi(Dst, b)) return 1;
  const int32_t W = b.width, H = b.height;
  auto row_counts = [&](int32_t y) {
    const uint32_t* r = b.Row(y);
    for (int32_t x = 0; x < W; ++x) {
      if (Counts(r[x], mask, color)) return true;
    }
    return false;
  };
  int32_t y_top = 0;
  while (y_top < H && !row_counts(y_top)) ++y_top;
  if (y_top == H) {
    *left = 0;
    *top = 0;
    *width = 1;
    *height = 1;
    return 0;
  }
  int32_t y_bottom = H - 1;
  while (!row_counts(y_bottom)) --y_bottom;  // stops at y_top at the latest
  // Columns: rows outside y_top..y_bottom hold no counting pixel.
  int32_t x_left = W, x_right = -1;
  for (int32_t y = y_top; y <= y_bottom; ++y) {
    const uint32_t* r = b.Row(y);
    for (int32_t x = 0; x < x_left; ++x) {
      if (Counts(r[x], mask, color)) {
        x_left = x;
        break;
      }
    }
    for (int32_t x = W - 1; x > x_right; --x) {
      if (Counts(r[x], mask, color)) {
        x_right = x;
        break;
      }
    }
  }
  *left = x_left;
  *top = y_top;
  *width = x_right - x_left + 1;
  *height = y_bottom - y_top + 1;
  return 0;
}

int32_t BBIClear(void* Dst, int32_t r, int32_t g, int32_t b, int32_t a) {
  Bbi d;
  if (!ReadWhole(Dst, d)) return 1;
  FillAll(d, PackArgb(r, g, b, a));
  return 0;
}

int32_t BBIClearRGB(void* Dst, int32_t r, int32_t g, int32_t b) {
  Bbi d;
  if (!ReadWhole(Dst, d)) return 1;
  FillAllMasked(d, PackArgb(r, g, b, 0), 0xFF000000u);
  return 0;
}

int32_t BBIClearMask(void* Dst, int32_t r, int32_t g, int32_t b, int32_t a, uint32_t mask) {
  Bbi d;
  if (!ReadWhole(Dst, d)) return 1;
  FillAllMasked(d, PackArgb(r, g, b, a), mask);
  return 0;
}

int32_t BBIMirror(void* Dst) {
  Bbi d;
  if (!ReadWhole(Dst, d)) return 1;
  const auto reverse = Mirrors().reverse;
  for (int32_t y = 0; y < d.height; ++y) reverse(d.Row(y), static_cast<size_t>(d.width));
  return 0;
}

int32_t BBIVMirror(void* Dst) {
  Bbi d;
  if (!ReadWhole(Dst, d)) return 1;
  const auto swap = Mirrors().swap;
  for (int32_t y = 0; y < d.height / 2; ++y) {
    swap(d.Row(y), d.Row(d.height - 1 - y), static_cast<size_t>(d.width));
  }
  return 0;
}

int32_t BBIRotation(void* Dst, const void* Src, int32_t mode) {
  // Rotating a block into itself would read pixels already overwritten.
  if (Dst == Src) return 1;
  Bbi d, s;
  if (!ReadBbi(Dst, d) || !ReadBbi(Src, s)) return 1;
  if (mode < 0 || mode > 2 || s.height == 0) return 0;
  const bool same_shape = mode == 1;
  const int32_t need_w = same_shape ? s.width : s.height;
  const int32_t need_h = same_shape ? s.height : s.width;
  if (d.width != need_w || d.height != need_h) return 1;
  if (s.width == 0) return 0;
  const Span ds = PixelSpan(d), ss = PixelSpan(s);
  if (ds.begin < ss.end && ss.begin < ds.end) return 1;  // overlapping pixels
  RotatePixels(d, s, mode);
  return 0;
}

int32_t BBIFlipLineX(void* Dst, int32_t x, int32_t y, int32_t count, uint32_t color) {
  Bbi d;
  if (!ReadBbi(Dst, d)) return 1;
  if (y < 0 || y >= d.height) return 1;
  int64_t X, n;
  if (!ClipRun(x, count, d.width, X, n)) return 1;
  uint32_t* p = d.Row(y) + X;
  for (int64_t i = 0; i < n; ++i) p[i] = color;
  return 0;
}

int32_t BBIFlipLineY(void* Dst, int32_t x, int32_t y, int32_t count, uint32_t color) {
  Bbi d;
  if (!ReadBbi(Dst, d)) return 1;
  if (x < 0 || x >= d.width) return 1;
  int64_t Y, n;
  if (!ClipRun(y, count, d.height, Y, n)) return 1;
  for (int64_t i = 0; i < n; ++i) d.At(x, static_cast<int32_t>(Y + i)) = color;
  return 0;
}

}  // extern "C"
