// Test blocks for the raster library tests: a BBI block with optional
// extra columns, a gap before the first row (to vary alignment) and guard
// bytes after the block, plus the seed rule of the random tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace tolvo_test {

struct Image {
  std::vector<uint8_t> mem;
  int32_t w = 0, h = 0, extra = 0, pict = 24;

  void* bbi() { return mem.data(); }
  const void* bbi() const { return mem.data(); }
  int32_t xlen() const { return (w + extra) * 4; }
  size_t Offset(int32_t x, int32_t y) const {
    return static_cast<size_t>(pict + static_cast<int64_t>(y) * xlen() + 4 * x);
  }
  uint32_t Get(int32_t x, int32_t y) const {
    uint32_t v;
    std::memcpy(&v, mem.data() + Offset(x, y), 4);
    return v;
  }
  void Set(int32_t x, int32_t y, uint32_t v) { std::memcpy(mem.data() + Offset(x, y), &v, 4); }
  void Fill(uint32_t v) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) Set(x, y, v);
  }
};

inline void PutWord(std::vector<uint8_t>& m, size_t at, int32_t v) {
  const int16_t w = static_cast<int16_t>(v);
  std::memcpy(m.data() + at, &w, 2);
}

inline Image MakeImage(int32_t w, int32_t h, int32_t extra = 0, int32_t gap_px = 0) {
  Image im;
  im.w = w, im.h = h, im.extra = extra, im.pict = 24 + 4 * gap_px;
  im.mem.assign(static_cast<size_t>(im.pict + static_cast<int64_t>(im.xlen()) * h + 64), 0xA5);
  PutWord(im.mem, 0, 4);
  PutWord(im.mem, 2, im.pict);
  PutWord(im.mem, 4, w);
  PutWord(im.mem, 6, h);
  PutWord(im.mem, 8, im.xlen());
  PutWord(im.mem, 10, 32);
  PutWord(im.mem, 12, extra * 4);
  return im;
}

// Image from rows of packed pixels.
inline Image Grid(const std::vector<std::vector<uint32_t>>& rows) {
  Image im = MakeImage(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x) im.Set(x, y, rows[y][x]);
  return im;
}

inline std::vector<std::vector<uint32_t>> Pixels(const Image& im) {
  std::vector<std::vector<uint32_t>> out(im.h, std::vector<uint32_t>(im.w));
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x) out[y][x] = im.Get(x, y);
  return out;
}

// Bytes biased to the ends of the range.
inline uint8_t BiasedByte(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return 0x00;
    case 1: return 0xFF;
    default: return static_cast<uint8_t>(rng());
  }
}

// Random pixels; the bytes outside the pixels (extra columns, guard) get
// random values too, the header stays.
inline void FillRandom(Image& im, std::mt19937& rng) {
  for (size_t i = static_cast<size_t>(im.pict); i < im.mem.size(); ++i) im.mem[i] = static_cast<uint8_t>(rng());
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x) {
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(BiasedByte(rng)) << (8 * k);
      im.Set(x, y, v);
    }
}

// Seed of the random tests: the environment variable when set, else a
// fixed default. Printed so a failure can be repeated.
inline uint32_t TestSeed(const char* env_name, uint32_t fallback = 20240611u) {
  uint32_t seed = fallback;
  if (const char* env = std::getenv(env_name)) seed = static_cast<uint32_t>(std::strtoul(env, nullptr, 10));
  std::printf("random seed %u (set %s to repeat another)\n", seed, env_name);
  return seed;
}

// Compares two blocks byte for byte and names the first differing pixel.
inline ::testing::AssertionResult SameBlock(const Image& got, const Image& want) {
  if (got.mem == want.mem) return ::testing::AssertionSuccess();
  for (int32_t y = 0; y < got.h; ++y)
    for (int32_t x = 0; x < got.w; ++x)
      if (got.Get(x, y) != want.Get(x, y)) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "first differing pixel (%d, %d): got 0x%08X want 0x%08X", x, y,
                      got.Get(x, y), want.Get(x, y));
        return ::testing::AssertionFailure() << buf;
      }
  return ::testing::AssertionFailure() << "bytes outside the pixels changed (header, extra columns or guard)";
}

}  // namespace tolvo_test
