#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw::platform {
namespace {

BitmapInfoHeader TopDown(int32_t w, int32_t h) {
  BitmapInfoHeader hd;
  hd.biWidth = w;
  hd.biHeight = -h;
  return hd;
}

// A DIB whose pixel (x, y) holds y * 16 + x + 1.
std::vector<uint32_t> Numbered(int32_t w, int32_t h) {
  std::vector<uint32_t> v(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) v[static_cast<size_t>(y) * w + x] = y * 16 + x + 1;
  return v;
}

TEST(Gdi, DibTransferClipsOnBothSides) {
  const auto dib = Numbered(4, 3);
  DeviceContext dc;
  dc.SelectObject(CreateBitmap(5, 5));
  // 3 x 3 from (2, 1) to (-1, 3): one column cut left, one column past the
  // DIB's right edge, one row past the context's bottom.
  EXPECT_EQ(SetDIBitsToDevice(dc, -1, 3, 3, 3, 2, 1, dib.data(), TopDown(4, 3)), 2);
  std::vector<uint32_t> want(25, 0);
  want[3 * 5 + 0] = 1 * 16 + 3 + 1;
  want[4 * 5 + 0] = 2 * 16 + 3 + 1;
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(dc.Row(y)[x], want[y * 5 + x]) << x << "," << y;

  // Bottom-up rows: row 0 of the picture is stored last.
  BitmapInfoHeader up = TopDown(4, 3);
  up.biHeight = 3;
  DeviceContext dc2;
  dc2.SelectObject(CreateBitmap(4, 3));
  SetDIBitsToDevice(dc2, 0, 0, 4, 3, 0, 0, dib.data(), up);
  EXPECT_EQ(dc2.Row(0)[0], 2u * 16 + 1);
  EXPECT_EQ(SetDIBitsToDevice(dc2, 0, 0, 4, 3, 0, 0, nullptr, up), 0);
}

TEST(Gdi, StretchMapsPixelCentresAndClipsEverySide) {
  const auto dib = Numbered(2, 2);
  DeviceContext dc;
  dc.SelectObject(CreateBitmap(4, 4));
  // ySrc counts from the bottom: 2 - 0 - 2 = top row 0.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, dib.data(), TopDown(2, 2)), 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(dc.Row(y)[x], uint32_t((y / 2) * 16 + x / 2 + 1));

  // Far outside the context and reaching past the DIB: in-bounds only.
  DeviceContext small;
  small.SelectObject(CreateBitmap(3, 3));
  StretchDIBits(small, -1000, -2, 3000, 9, -1, -1, 5, 5, dib.data(), TopDown(2, 2));
  StretchDIBits(small, 2, 2, 100000, 100000, 0, 0, 2, 2, dib.data(), TopDown(2, 2));
  EXPECT_EQ(StretchDIBits(small, 0, 0, -3, 3, 0, 0, 2, 2, dib.data(), TopDown(2, 2)), 0);
}

TEST(Gdi, BitBltOverlapsAndGetDIBitsFillsTheWholeDib) {
  DeviceContext dc;
  dc.SelectObject(CreateBitmap(3, 4));
  const auto dib = Numbered(3, 4);
  SetDIBitsToDevice(dc, 0, 0, 3, 4, 0, 0, dib.data(), TopDown(3, 4));
  EXPECT_TRUE(BitBlt(dc, 0, 1, 3, 3, dc, 0, 0));  // shift down by one row
  EXPECT_EQ(dc.Row(3)[2], 2u * 16 + 3);
  EXPECT_EQ(dc.Row(1)[0], 1u);

  auto bmp = CreateBitmap(2, 2);
  bmp->pixels = {0xFF000001u, 2, 3, 4};
  std::vector<uint32_t> out(3 * 3, 0xDEADBEEFu);
  EXPECT_EQ(GetDIBits(*bmp, 0, 3, out.data(), TopDown(3, 3)), 2);
  EXPECT_EQ(out[0], 0xFF000001u);
  EXPECT_EQ(out[2], 0u);  // column beyond the bitmap
  EXPECT_EQ(out[4], 4u);
  EXPECT_EQ(out[6], 0xDEADBEEFu);  // row beyond the bitmap: not written

  EXPECT_EQ(GetPixel(dc, 0, 0), 1u << 16);
  EXPECT_EQ(GetPixel(dc, 3, 0), 0xFFFFFFFFu);
  EXPECT_EQ(CreateBitmap(0, 3), nullptr);
}

}  // namespace
}  // namespace tw::platform
