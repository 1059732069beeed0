/*
 * Emulates a small set of GDI bitmap calls on 32-bit pixels in memory. A DeviceContext draws
 * either into a caller's buffer or into the bitmap last selected, and the copy functions reach its
 * rows through cached pointer, size and pitch. DIB headers are checked first, then rectangles are
 * clipped in 64-bit arithmetic, so that pointers are formed only for pixels inside both sides. DIB
 * rows may be stored in either vertical order, and DibRow hides the difference from the drawing
 * calls.
 */
#include "platform/gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tw::platform {
namespace {

// INT32_MIN is refused because std::abs cannot represent its magnitude, and the functions below
// take std::abs of the height.
bool Is32BitDib(const BitmapInfoHeader& h) {
  return h.biBitCount == 32 && h.biCompression == 0 && h.biWidth > 0 && h.biHeight != 0 &&
         h.biHeight != INT32_MIN;
}

// Pointer to DIB row y counted from the top.
const uint32_t* DibRow(const void* bits, const BitmapInfoHeader& h, int32_t y) {
  const int32_t rows = std::abs(h.biHeight);
  // A negative height means the top row is stored first. With height 4, row 0 is the fourth stored
  // row; with height -4 it is the first. Rows of 32-bit pixels need no padding, so the stride is
  // the width.
  const int32_t stored = h.biHeight < 0 ? y : rows - 1 - y;
  return static_cast<const uint32_t*>(bits) + static_cast<size_t>(stored) * h.biWidth;
}

// Clips a w x h copy from (sx, sy) in a sw x sh source to (dx, dy) in a
// dw x dh destination. False when nothing is left.
bool ClipCopy(int64_t& dx, int64_t& dy, int64_t& w, int64_t& h, int64_t& sx, int64_t& sy,
              int64_t dw, int64_t dh, int64_t sw, int64_t sh) {
  // Trims one axis against one side, moving the other side's start by the same amount. With p -3,
  // q 0 and n 10, the result is p 0, q 3 and n 7. The length may end up negative, which the final
  // test treats as empty.
  auto cut = [](int64_t& p, int64_t& q, int64_t& n, int64_t lim) {
    if (p < 0) {
      n += p;
      q -= p;
      p = 0;
    }
    if (p + n > lim) n = lim - p;
  };
  cut(dx, sx, w, dw);
  cut(sx, dx, w, sw);
  cut(dy, sy, h, dh);
  cut(sy, dy, h, sh);
  return w > 0 && h > 0;
}

}  // namespace

// Pixels start at zero. Bad sizes and failed allocations both give nullptr, so callers need only
// one check.
GdiBitmapRef CreateBitmap(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  try {
    auto b = std::make_shared<GdiBitmap>();
    b->width = width;
    b->height = height;
    b->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    return b;
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
}

DeviceContext::DeviceContext() { SelectObject(CreateBitmap(1, 1)); }

// Borrows the caller's pixels, which must outlive their use here. A null pointer forces the size
// to 0, so clipping rejects every copy. The pitch counts pixels, not bytes.
DeviceContext::DeviceContext(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch)
    : pixels_(pixels),
      width_(pixels != nullptr ? std::max(width, 0) : 0),
      height_(pixels != nullptr ? std::max(height, 0) : 0),
      pitch_(pitch) {}

GdiBitmapRef DeviceContext::SelectObject(GdiBitmapRef bitmap) {
  // Null leaves the current selection in place. Otherwise the context shares ownership of the new
  // bitmap and caches its data pointer, so the bitmap's pixel vector must not be resized while
  // selected.
  if (bitmap == nullptr) return nullptr;
  GdiBitmapRef old = std::move(selected_);
  selected_ = std::move(bitmap);
  pixels_ = selected_->pixels.data();
  width_ = selected_->width;
  height_ = selected_->height;
  pitch_ = selected_->width;
  return old;
}

int32_t SetDIBitsToDevice(DeviceContext& dc, int32_t xDest, int32_t yDest, int32_t w, int32_t h,
                          int32_t xSrc, int32_t ySrc, const void* bits,
                          const BitmapInfoHeader& header) {
  if (bits == nullptr || !Is32BitDib(header)) return 0;
  int64_t dx = xDest, dy = yDest, cw = w, ch = h, sx = xSrc, sy = ySrc;
  if (!ClipCopy(dx, dy, cw, ch, sx, sy, dc.Width(), dc.Height(), header.biWidth,
                std::abs(header.biHeight)))
    return 0;
  for (int64_t i = 0; i < ch; ++i) {
    // ySrc counts from the top of the image here, whichever way the DIB is stored.
    std::memmove(dc.Row(static_cast<int32_t>(dy + i)) + dx,
                 DibRow(bits, header, static_cast<int32_t>(sy + i)) + sx,
                 static_cast<size_t>(cw) * 4);
  }
  return static_cast<int32_t>(ch);
}

int32_t StretchDIBits(DeviceContext& dc, int32_t xDest, int32_t yDest, int32_t wDest,
                      int32_t hDest, int32_t xSrc, int32_t ySrc, int32_t wSrc, int32_t hSrc,
                      const void* bits, const BitmapInfoHeader& header) {
  if (bits == nullptr || !Is32BitDib(header)) return 0;
  if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0) return 0;
  const int64_t rows = std::abs(header.biHeight);
  // ySrc counts from the bottom here: with 10 rows, ySrc 2 and hSrc 3, the rectangle covers rows 5
  // to 7 from the top.
  const int64_t top = rows - int64_t{ySrc} - hSrc;  // source rectangle's top row
  const int64_t x0 = std::max<int64_t>(xDest, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{xDest} + wDest, dc.Width());
  const int64_t y0 = std::max<int64_t>(yDest, 0);
  const int64_t y1 = std::min<int64_t>(int64_t{yDest} + hDest, dc.Height());
  for (int64_t y = y0; y < y1; ++y) {
    // Centre of the destination pixel mapped into the source.
    const int64_t srow = top + ((2 * (y - yDest) + 1) * hSrc) / (2 * int64_t{hDest});
    if (srow < 0 || srow >= rows) continue;
    const uint32_t* src = DibRow(bits, header, static_cast<int32_t>(srow));
    uint32_t* out = dc.Row(static_cast<int32_t>(y));
    for (int64_t x = x0; x < x1; ++x) {
      const int64_t scol = xSrc + ((2 * (x - xDest) + 1) * wSrc) / (2 * int64_t{wDest});
      if (scol < 0 || scol >= header.biWidth) continue;
      out[x] = src[scol];
    }
  }
  // The full requested height is returned even when clipping drew fewer rows.
  return hDest;
}

bool BitBlt(DeviceContext& dst, int32_t x, int32_t y, int32_t w, int32_t h,
            const DeviceContext& src, int32_t xSrc, int32_t ySrc) {
  int64_t dx = x, dy = y, cw = w, ch = h, sx = xSrc, sy = ySrc;
  if (!ClipCopy(dx, dy, cw, ch, sx, sy, dst.Width(), dst.Height(), src.Width(), src.Height()))
    return true;
  // Same context: walk rows away from the overlap.
  const bool upward = &dst == &src && dy > sy;
  // Moving rows 0 to 2 down by one must start with row 2, or row 1 would be overwritten before it
  // is read. memmove covers the overlap within a row.
  for (int64_t k = 0; k < ch; ++k) {
    const int64_t i = upward ? ch - 1 - k : k;
    std::memmove(dst.Row(static_cast<int32_t>(dy + i)) + dx,
                 src.Row(static_cast<int32_t>(sy + i)) + sx, static_cast<size_t>(cw) * 4);
  }
  return true;
}

int32_t GetDIBits(const GdiBitmap& bitmap, int32_t start, int32_t lines, void* bits,
                  const BitmapInfoHeader& header) {
  if (bits == nullptr || !Is32BitDib(header) || start < 0 || lines <= 0) return 0;
  const int32_t rows = std::min(std::abs(header.biHeight), bitmap.height);
  const int32_t cols = std::min(header.biWidth, bitmap.width);
  int32_t done = 0;
  // The sum is taken in 64 bits, so a large line count cannot overflow and is simply cut off at
  // rows.
  for (int64_t scan = start; scan < int64_t{start} + lines && scan < rows; ++scan) {
    // Scan line 0 is the top row of a top-down DIB, the bottom row otherwise.
    const int32_t y = header.biHeight < 0 ? static_cast<int32_t>(scan)
                                          : std::abs(header.biHeight) - 1 - static_cast<int32_t>(scan);
    uint32_t* out = static_cast<uint32_t*>(bits) + static_cast<size_t>(scan) * header.biWidth;
    if (y >= bitmap.height) {
      std::memset(out, 0, static_cast<size_t>(header.biWidth) * 4);
    } else {
      const uint32_t* in = bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width;
      std::memcpy(out, in, static_cast<size_t>(cols) * 4);
      // Fills the columns beyond the bitmap: a DIB 6 wide over a bitmap 4 wide gets 2 zero pixels
      // in each copied row.
      std::memset(out + cols, 0, static_cast<size_t>(header.biWidth - cols) * 4);
    }
    ++done;
  }
  return done;
}

uint32_t GetPixel(const DeviceContext& dc, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= dc.Width() || y >= dc.Height()) return 0xFFFFFFFFu;
  const uint32_t p = dc.Row(y)[x];
  // Swaps red and blue into GDI's colour order: 0x112233 returns 0x332211. The top byte is
  // cleared, so no real pixel can equal the 0xFFFFFFFF returned for a position outside.
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

}  // namespace tw::platform
