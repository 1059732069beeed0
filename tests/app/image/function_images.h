// Small images and checks shared by the operations library's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"
#include "support/test_seed.h"

namespace tw::test {

// An image of one colour, alpha included.
inline CtwBBI Flat(int32_t w, int32_t h, int32_t color) {
  CtwBBI im;
  im.CreateBBI(w, h, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) im.dwSetPixel(x, y, color);
  return im;
}

// An image of random pixels, alpha included, from one random stream of
// the run's seed.
inline CtwBBI Noise(int32_t w, int32_t h, uint32_t stream) {
  auto rng = TestRng(stream);
  CtwBBI im;
  im.CreateBBI(w, h, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) im.dwSetPixel(x, y, static_cast<int32_t>(rng()));
  return im;
}

inline BBIBlock Bytes(const CtwBBI& im) {
  BBIBlock b;
  im.GetBBI(b);
  return b;
}

inline const void* H(const CtwBBI& im) { return im.GetBBIHandle(); }

inline uint32_t Px(const CtwBBI& im, int32_t x, int32_t y) {
  return static_cast<uint32_t>(im.dwGetPixel(x, y));
}

inline void ExpectRgn(CtwBBIFunction& f, int32_t left, int32_t top, int32_t width, int32_t height) {
  ASSERT_NE(f.Rgn(), nullptr);
  EXPECT_EQ(f.Rgn()->Left, left);
  EXPECT_EQ(f.Rgn()->Top, top);
  EXPECT_EQ(f.Rgn()->Width, width);
  EXPECT_EQ(f.Rgn()->Height, height);
}

}  // namespace tw::test
