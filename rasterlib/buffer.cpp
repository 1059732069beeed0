// Whole-buffer operations: compare, trim box, clears, mirrors, rotation
// and one-colour runs; the scalar rows and the choice of row table.
#include <algorithm>

#include "buffer_p.h"
#include "cpu_p.h"

namespace tolvo {
namespace {

// ---- Scalar rows ----

bool ScalarHit(int32_t mode, const uint32_t* p, const uint32_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (CompareHit(mode, p[i], s[i])) return true;
  }
  return false;
}

void ScalarFill(uint32_t* d, size_t n, uint32_t c) { std::fill(d, d + n, c); }

void ScalarFillMasked(uint32_t* d, size_t n, uint32_t c, uint32_t mask) {
  for (size_t i = 0; i < n; ++i) d[i] = MaskedWrite(c, d[i], mask);
}

void ScalarReverse(uint32_t* d, size_t n) { std::reverse(d, d + n); }

void ScalarSwap(uint32_t* a, uint32_t* b, size_t n) { std::swap_ranges(a, a + n, b); }

// Clockwise: Dst(h - 1 - y, x) := Src(x, y). Half: Dst(w - 1 - x, h - 1 -
// y) := Src(x, y). Counter-clockwise: Dst(y, w - 1 - x) := Src(x, y).
void ScalarRotate(const Bbi& dst, const Bbi& src, int32_t mode) {
  const int32_t w = src.width, h = src.height;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* s = src.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      switch (mode) {
        case 0: dst.At(h - 1 - y, x) = s[x]; break;
        case 1: dst.At(w - 1 - x, h - 1 - y) = s[x]; break;
        case 2: dst.At(y, w - 1 - x) = s[x]; break;
        default: return;
      }
    }
  }
}

const BufferRowTable* g_forced_rows = nullptr;

// The AVX2 table completed with the SSE2 entries it leaves null.
const BufferRowTable* MergeAvx2Rows() {
#if TOLVO_X86_64
  if (CpuSimd() < Simd::kAvx2) return nullptr;
  static BufferRowTable merged;
  const BufferRowTable& w = kBufferAvx2Rows;
  const BufferRowTable& n = kBufferSse2Rows;
  merged.name = w.name;
  merged.hit = w.hit ? w.hit : n.hit;
  merged.fill = w.fill ? w.fill : n.fill;
  merged.fill_masked = w.fill_masked ? w.fill_masked : n.fill_masked;
  merged.reverse = w.reverse ? w.reverse : n.reverse;
  merged.swap = w.swap ? w.swap : n.swap;
  merged.rotate = w.rotate ? w.rotate : n.rotate;
  return &merged;
#else
  return nullptr;
#endif
}

const BufferRowTable& CpuBufferRows() {
#if TOLVO_X86_64
  static const BufferRowTable* const rows = BufferAvx2Rows() ? BufferAvx2Rows() : &kBufferSse2Rows;
  return *rows;
#else
  return kBufferScalarRows;
#endif
}

// ---- The exports' steps ----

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

// Address range of a block's pixels (empty for a buffer with no pixels).
// Two blocks are separate objects, so their ranges are compared as
// numbers, not as pointers.
struct Span {
  uintptr_t begin;
  uintptr_t end;
};
Span PixelSpan(const Bbi& b) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(b.pict);
  if (b.width == 0 || b.height == 0) return {begin, begin};
  return {begin, begin + static_cast<uintptr_t>(static_cast<intptr_t>(b.height - 1) * b.xlen +
                                                4 * static_cast<intptr_t>(b.width))};
}

void FillAll(const Bbi& b, uint32_t c) {
  const auto fill = ActiveBufferRows().fill;
  if (Contiguous(b)) {
    fill(b.Row(0), static_cast<size_t>(b.width) * static_cast<size_t>(b.height), c);
    return;
  }
  for (int32_t y = 0; y < b.height; ++y) fill(b.Row(y), static_cast<size_t>(b.width), c);
}

void FillAllMasked(const Bbi& b, uint32_t c, uint32_t mask) {
  if (mask == 0) {
    FillAll(b, c);
    return;
  }
  if (mask == 0xFFFFFFFFu) return;  // every bit kept
  const auto fill_masked = ActiveBufferRows().fill_masked;
  if (Contiguous(b)) {
    fill_masked(b.Row(0), static_cast<size_t>(b.width) * static_cast<size_t>(b.height), c, mask);
    return;
  }
  for (int32_t y = 0; y < b.height; ++y) {
    fill_masked(b.Row(y), static_cast<size_t>(b.width), c, mask);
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

const BufferRowTable kBufferScalarRows = {
    "scalar", ScalarHit, ScalarFill, ScalarFillMasked, ScalarReverse, ScalarSwap, ScalarRotate,
};

const BufferRowTable* BufferAvx2Rows() {
  static const BufferRowTable* const rows = MergeAvx2Rows();
  return rows;
}

const BufferRowTable& ActiveBufferRows() {
  return g_forced_rows ? *g_forced_rows : CpuBufferRows();
}

void SetActiveBufferRows(const BufferRowTable* table) { g_forced_rows = table; }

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
  const auto hit = ActiveBufferRows().hit;
  if (Contiguous(d) && Contiguous(s)) {
    return hit(mode, d.Row(0), s.Row(0), n * static_cast<size_t>(d.height)) ? 1 : 0;
  }
  for (int32_t y = 0; y < d.height; ++y) {
    if (hit(mode, d.Row(y), s.Row(y), n)) return 1;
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
  const auto reverse = ActiveBufferRows().reverse;
  for (int32_t y = 0; y < d.height; ++y) reverse(d.Row(y), static_cast<size_t>(d.width));
  return 0;
}

int32_t BBIVMirror(void* Dst) {
  Bbi d;
  if (!ReadWhole(Dst, d)) return 1;
  const auto swap = ActiveBufferRows().swap;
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
  ActiveBufferRows().rotate(d, s, mode);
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
