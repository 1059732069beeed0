// Device contexts and device-independent-bitmap transfers over 32-bit
// pixel buffers. A bitmap is a top-down array of 0xAARRGGBB pixels; a
// device context draws into the bitmap selected into it, or into pixels
// lent to it (a window's back buffer, a surface's memory). Every transfer
// clips against both the context and the source, so no call reads or
// writes outside either.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tw::platform {

// A 32-bit bitmap, rows top first.
struct GdiBitmap {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};
using GdiBitmapRef = std::shared_ptr<GdiBitmap>;

// A zero-filled bitmap, or nullptr when the size is not positive or the
// pixels cannot be allocated.
GdiBitmapRef CreateBitmap(int32_t width, int32_t height);

// The header of a 32-bit DIB: biWidth pixels per row, |biHeight| rows,
// top row first when biHeight is negative.
struct BitmapInfoHeader {
  int32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  int16_t biPlanes = 1;
  int16_t biBitCount = 32;
  int32_t biCompression = 0;
  int32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  int32_t biClrUsed = 0;
  int32_t biClrImportant = 0;
};

class DeviceContext {
 public:
  // A memory context with a 1 x 1 bitmap selected, as a new one has.
  DeviceContext();
  // A context over lent pixels (pitch in pixels); the owner keeps them
  // alive while the context is used.
  DeviceContext(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);

  // Selects a bitmap (not nullptr) and returns the one it replaces.
  GdiBitmapRef SelectObject(GdiBitmapRef bitmap);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  uint32_t* Row(int32_t y) { return pixels_ + static_cast<size_t>(y) * pitch_; }
  const uint32_t* Row(int32_t y) const { return pixels_ + static_cast<size_t>(y) * pitch_; }

 private:
  GdiBitmapRef selected_;
  uint32_t* pixels_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t pitch_ = 0;
};

// Copies the w x h rectangle at (xSrc, ySrc) of a 32-bit DIB (rows counted
// from the top) to (xDest, yDest). Returns the rows drawn.
int32_t SetDIBitsToDevice(DeviceContext& dc, int32_t xDest, int32_t yDest, int32_t w, int32_t h,
                          int32_t xSrc, int32_t ySrc, const void* bits,
                          const BitmapInfoHeader& header);

// Stretches the wSrc x hSrc rectangle of a 32-bit DIB onto the wDest x
// hDest rectangle at (xDest, yDest), nearest pixel, copying. ySrc counts
// from the DIB's bottom edge whichever way its rows run (the rectangle's
// top row is |biHeight| - ySrc - hSrc). Destination pixels whose source
// lies outside the DIB are left alone. Sizes must be positive. Returns the
// rows of the destination rectangle, 0 when nothing was done.
int32_t StretchDIBits(DeviceContext& dc, int32_t xDest, int32_t yDest, int32_t wDest,
                      int32_t hDest, int32_t xSrc, int32_t ySrc, int32_t wSrc, int32_t hSrc,
                      const void* bits, const BitmapInfoHeader& header);

// Copies a rectangle between contexts (the same context included). True
// when the call was valid.
bool BitBlt(DeviceContext& dst, int32_t x, int32_t y, int32_t w, int32_t h,
            const DeviceContext& src, int32_t xSrc, int32_t ySrc);

// Rows start .. start + lines - 1 of a bitmap into a 32-bit DIB of
// header.biWidth pixels per row (top-down when biHeight < 0). Columns
// beyond the bitmap's width are written 0. Returns the rows copied.
int32_t GetDIBits(const GdiBitmap& bitmap, int32_t start, int32_t lines, void* bits,
                  const BitmapInfoHeader& header);

// The colour 0x00BBGGRR at (x, y), or 0xFFFFFFFF outside the context.
uint32_t GetPixel(const DeviceContext& dc, int32_t x, int32_t y);

}  // namespace tw::platform
