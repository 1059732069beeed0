// Pixel blocks for the raster and image tests and the benchmarks.
//
// TestBlock is a well-formed block of w x h pixels plus `extra` columns
// per row, with an optional gap of whole pixels between the header and the
// first row (to vary alignment) and guard words after the last row. Every
// byte that is neither header nor pixel (gap, extra columns, guard) holds
// the guard pattern, so comparing words() of two blocks also shows a write
// outside the pixels. Pixels start at 0.
//
// RawBlock builds a block with any header words, for the bad-header tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace tw::test {

// Writes the low 16 bits of v at byte `at`.
inline void PutWord(uint8_t* block, size_t at, int32_t v) {
  const auto w = static_cast<uint16_t>(v);
  std::memcpy(block + at, &w, sizeof w);
}

// A pixel with bytes biased to the values where rules change: alpha 0 or
// 255 half of the time, and black, white, grey or channels of 0x00 / 0xFF
// more often than uniform bytes would give them.
template <class Gen>
uint32_t BiasedPixel(Gen& gen) {
  const auto r = static_cast<uint32_t>(gen());
  uint32_t alpha = r >> 24;
  if ((r & 3) == 0) alpha = 0;
  if ((r & 3) == 1) alpha = 255;
  auto rgb = static_cast<uint32_t>(gen()) & 0x00FFFFFFu;
  switch ((r >> 2) & 7) {
    case 0: rgb = 0; break;
    case 1: rgb = 0x00FFFFFFu; break;
    case 2: rgb = (rgb & 0xFF) * 0x010101u; break;
    case 3:
    case 4:
      for (int k = 0; k < 3; ++k) {
        const uint32_t pick = (r >> (5 + 2 * k)) & 3;
        if (pick < 2) rgb = (rgb & ~(0xFFu << (8 * k))) | ((pick ? 0xFFu : 0u) << (8 * k));
      }
      break;
    default: break;
  }
  return alpha << 24 | rgb;
}

class TestBlock {
 public:
  static constexpr uint32_t kGuard = 0xDEADBEEFu;
  static constexpr int32_t kGuardWords = 16;
  static constexpr int32_t kHeaderBytes = 24;

  TestBlock(int32_t w, int32_t h, int32_t extra = 0, int32_t gap = 0)
      : w_(w), h_(h), extra_(extra), pict_(kHeaderBytes + 4 * gap),
        words_(static_cast<size_t>(pict_ / 4) + static_cast<size_t>(w + extra) * h + kGuardWords,
               kGuard) {
    uint8_t* b = bytes();
    const int32_t head[] = {4, pict_, w, h, xlen(), 32, extra * 4, 0, 0, 12851, 26978, 29556};
    for (size_t i = 0; i < std::size(head); ++i) PutWord(b, 2 * i, head[i]);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) At(x, y) = 0;
  }

  // A w x h block from its pixels, row by row.
  TestBlock(int32_t w, int32_t h, std::initializer_list<uint32_t> grid) : TestBlock(w, h) {
    auto it = grid.begin();
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w && it != grid.end(); ++x) At(x, y) = *it++;
  }

  // A block from rows of pixels (all as long as the first).
  static TestBlock FromRows(const std::vector<std::vector<uint32_t>>& rows) {
    TestBlock b(rows.empty() ? 0 : static_cast<int32_t>(rows[0].size()),
                static_cast<int32_t>(rows.size()));
    for (int32_t y = 0; y < b.h(); ++y)
      for (int32_t x = 0; x < b.w(); ++x) b.At(x, y) = rows[y][x];
    return b;
  }

  // Byte 0 of the block, as the library takes it.
  void* data() { return words_.data(); }
  const void* data() const { return words_.data(); }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words_.data()); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(words_.data()); }

  int32_t w() const { return w_; }
  int32_t h() const { return h_; }
  int32_t extra() const { return extra_; }
  int32_t pict() const { return pict_; }
  int32_t xlen() const { return (w_ + extra_) * 4; }
  // Bytes of the block itself, from the header to the end of the last row.
  size_t size() const { return static_cast<size_t>(pict_) + static_cast<size_t>(xlen()) * h_; }

  uint32_t* Row(int32_t y) {
    return words_.data() + pict_ / 4 + static_cast<size_t>(y) * (w_ + extra_);
  }
  const uint32_t* Row(int32_t y) const {
    return words_.data() + pict_ / 4 + static_cast<size_t>(y) * (w_ + extra_);
  }
  bool In(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  uint32_t& At(int32_t x, int32_t y) { return Row(y)[x]; }
  uint32_t At(int32_t x, int32_t y) const { return Row(y)[x]; }

  // The pixels, row by row.
  std::vector<std::vector<uint32_t>> Rows() const {
    std::vector<std::vector<uint32_t>> out;
    for (int32_t y = 0; y < h_; ++y) out.emplace_back(Row(y), Row(y) + w_);
    return out;
  }

  // Every word: header, pixels, gap, extra columns and guard.
  const std::vector<uint32_t>& words() const { return words_; }
  // The block's own bytes (no guard), as an image object holds them.
  std::vector<uint8_t> Bytes() const { return {bytes(), bytes() + size()}; }

  // Overwrites header word n (byte 2n).
  void SetWord(int n, int32_t v) { PutWord(bytes(), 2 * static_cast<size_t>(n), v); }

  // Every pixel from BiasedPixel; nothing else changes.
  template <class Gen>
  void FillRandom(Gen& gen) {
    for (int32_t y = 0; y < h_; ++y)
      for (int32_t x = 0; x < w_; ++x) At(x, y) = BiasedPixel(gen);
  }

  bool operator==(const TestBlock&) const = default;

 private:
  int32_t w_, h_, extra_, pict_;
  std::vector<uint32_t> words_;
};

// `size` zero bytes with Head and Pict at bytes 0 and 2 and, when they fit,
// width, height and bytes per row at byte Head onward.
inline std::vector<uint8_t> RawBlock(size_t size, int32_t head, int32_t pict, int32_t width,
                                     int32_t height, int32_t xlen) {
  std::vector<uint8_t> b(size, 0);
  if (size >= 2) PutWord(b.data(), 0, head);
  if (size >= 4) PutWord(b.data(), 2, pict);
  if (head >= 0 && static_cast<size_t>(head) + 6 <= size) {
    PutWord(b.data(), static_cast<size_t>(head), width);
    PutWord(b.data(), static_cast<size_t>(head) + 2, height);
    PutWord(b.data(), static_cast<size_t>(head) + 4, xlen);
  }
  return b;
}

}  // namespace tw::test
