// Every row table of the whole-buffer operations (scalar, SSE2 and, where
// the CPU has it, AVX2) against plain references: the compare modes, the
// solid and masked fills and the turns. Fills and mirrors of every table are also in
// buffer_test.cpp.
#include "buffer_p.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "cpu_p.h"
#include "support/test_seed.h"

namespace tolvo {
namespace {

std::vector<const BufferRowTable*> Tables() {
  std::vector<const BufferRowTable*> t = {&kBufferScalarRows};
#if TOLVO_X86_64
  t.push_back(&kBufferSse2Rows);
  if (BufferAvx2Rows()) t.push_back(BufferAvx2Rows());
#endif
  return t;
}

TEST(BufferRows, ActiveTableIsTheWidestThisCpuRuns) {
  const BufferRowTable& active = ActiveBufferRows();
  EXPECT_EQ(&active, Tables().back());
  SetActiveBufferRows(&kBufferScalarRows);
  EXPECT_EQ(&ActiveBufferRows(), &kBufferScalarRows);
  SetActiveBufferRows(nullptr);
  EXPECT_EQ(&ActiveBufferRows(), &active);
}

// Lengths around the vector steps (4, 8, 16 pixels) and a long row.
std::vector<size_t> Lengths() {
  std::vector<size_t> v;
  for (size_t n = 0; n <= 40; ++n) v.push_back(n);
  for (size_t n : {63u, 64u, 65u, 100u, 257u}) v.push_back(n);
  return v;
}

// A pixel pair (p from Dst, s from Src) made from two random words: one
// the mode's test passes over, and one it hits by a single bit.
struct ModePairs {
  int32_t mode;
  void (*clean)(uint32_t r1, uint32_t r2, uint32_t& p, uint32_t& s);
  void (*hit)(uint32_t r1, uint32_t r2, uint32_t& p, uint32_t& s);
};

const ModePairs kModes[] = {
    {0,  // any difference
     [](uint32_t r1, uint32_t, uint32_t& p, uint32_t& s) { p = s = r1; },
     [](uint32_t r1, uint32_t r2, uint32_t& p, uint32_t& s) {
       p = r1;
       s = r1 ^ (1u << (r2 % 32));
     }},
    {1,  // colour differs; alpha free
     [](uint32_t r1, uint32_t r2, uint32_t& p, uint32_t& s) {
       p = r1;
       s = (r1 & 0x00FFFFFFu) | (r2 & 0xFF000000u);
     },
     [](uint32_t r1, uint32_t r2, uint32_t& p, uint32_t& s) {
       p = r1;
       s = ((r1 ^ (1u << (r2 % 24))) & 0x00FFFFFFu) | (r2 & 0xFF000000u);
     }},
    {2,  // alpha differs; colour free
     [](uint32_t r1, uint32_t r2, uint32_t& p, uint32_t& s) {
       p = r1;
       s = (r2 & 0x00FFFFFFu) | (r1 & 0xFF000000u);
     },
     [](uint32_t r1, uint32_t r2, uint32_t& p, uint32_t& s) {
       p = r1;
       s = (r2 & 0x00FFFFFFu) | ((r1 ^ (1u << (24 + r2 % 8))) & 0xFF000000u);
     }},
    {4,  // Dst alpha not 0
     [](uint32_t r1, uint32_t r2, uint32_t& p, uint32_t& s) {
       p = r1 & 0x00FFFFFFu;
       s = r2;
     },
     [](uint32_t r1, uint32_t r2, uint32_t& p, uint32_t& s) {
       p = (r1 & 0x00FFFFFFu) | (1u << (24 + r2 % 8));
       s = r2;
     }},
    {5,  // Dst alpha not 255
     [](uint32_t r1, uint32_t r2, uint32_t& p, uint32_t& s) {
       p = r1 | 0xFF000000u;
       s = r2;
     },
     [](uint32_t r1, uint32_t r2, uint32_t& p, uint32_t& s) {
       p = (r1 | 0xFF000000u) ^ (1u << (24 + r2 % 8));
       s = r2;
     }},
    {6,  // Dst colour neither black nor white
     [](uint32_t r1, uint32_t r2, uint32_t& p, uint32_t& s) {
       p = (r1 & 0xFF000000u) | ((r2 & 1) ? 0x00FFFFFFu : 0u);
       s = r2;
     },
     [](uint32_t r1, uint32_t r2, uint32_t& p, uint32_t& s) {
       p = (r1 & 0xFF000000u) | (((r2 & 1) ? 0x00FFFFFFu : 0u) ^ (1u << ((r2 >> 1) % 24)));
       s = r2;
     }},
    {7,  // Dst colour not grey
     [](uint32_t r1, uint32_t r2, uint32_t& p, uint32_t& s) {
       p = (r2 & 0xFF000000u) | (r1 & 0xFFu) * 0x010101u;
       s = r2;
     },
     [](uint32_t r1, uint32_t r2, uint32_t& p, uint32_t& s) {
       p = ((r2 & 0xFF000000u) | (r1 & 0xFFu) * 0x010101u) ^ (1u << (8 + r2 % 16));
       s = r2;
     }},
};

TEST(BufferRows, HitFindsTheOnePixelThatCounts) {
  std::mt19937 gen = tw::test::TestRng(1);
  for (const BufferRowTable* table : Tables()) {
    SCOPED_TRACE(table->name);
    for (const ModePairs& mode : kModes) {
      SCOPED_TRACE(testing::Message() << "mode=" << mode.mode);
      for (size_t n : Lengths()) {
        // Rows start on every 4-byte offset of a 16-byte line.
        const size_t at = n % 4;
        std::vector<uint32_t> p(n + 4), s(n + 4);
        for (size_t i = 0; i < n; ++i) {
          mode.clean(static_cast<uint32_t>(gen()), static_cast<uint32_t>(gen()), p[at + i], s[at + i]);
        }
        ASSERT_FALSE(table->hit(mode.mode, p.data() + at, s.data() + at, n)) << "n=" << n;
        std::vector<size_t> where;
        if (n <= 40) {
          for (size_t k = 0; k < n; ++k) where.push_back(k);
        } else {
          where = {0, n / 2, n - 1, static_cast<size_t>(gen()) % n};
        }
        for (size_t k : where) {
          const uint32_t keep_p = p[at + k], keep_s = s[at + k];
          mode.hit(static_cast<uint32_t>(gen()), static_cast<uint32_t>(gen()), p[at + k], s[at + k]);
          ASSERT_TRUE(table->hit(mode.mode, p.data() + at, s.data() + at, n)) << "n=" << n << " k=" << k;
          p[at + k] = keep_p;
          s[at + k] = keep_s;
        }
        // Pixels just outside the row do not count.
        if (n > 0) {
          mode.hit(static_cast<uint32_t>(gen()), static_cast<uint32_t>(gen()), p[at + n], s[at + n]);
          if (at > 0) mode.hit(static_cast<uint32_t>(gen()), static_cast<uint32_t>(gen()), p[at - 1], s[at - 1]);
          ASSERT_FALSE(table->hit(mode.mode, p.data() + at, s.data() + at, n)) << "n=" << n;
        }
      }
    }
  }
}

TEST(BufferRows, MaskedFillKeepsTheMaskedBits) {
  std::mt19937 gen = tw::test::TestRng(2);
  const uint32_t masks[] = {0u, 0xFFFFFFFFu, 0xFF000000u, 0x00FFFFFFu, 0x0F0F00F0u};
  for (const BufferRowTable* table : Tables()) {
    SCOPED_TRACE(table->name);
    for (uint32_t mask : masks) {
      for (size_t at = 0; at < 8; ++at) {
        for (size_t n : Lengths()) {
          std::vector<uint32_t> row(n + 16);
          for (auto& v : row) v = static_cast<uint32_t>(gen());
          std::vector<uint32_t> want = row;
          const uint32_t c = static_cast<uint32_t>(gen());
          for (size_t i = 0; i < n; ++i) want[at + i] = (c & ~mask) | (want[at + i] & mask);
          table->fill_masked(row.data() + at, n, c, mask);
          ASSERT_EQ(row, want) << "mask=" << std::hex << mask << std::dec << " at=" << at
                               << " n=" << n;
        }
      }
    }
  }
}

TEST(BufferRows, FillsWriteTheRunAndNothingAround) {
  // Every start within a 32-byte line, lengths around the vector steps and
  // around the switch to the long-run fill at 8 MB (two starts, solid only);
  // random words on both sides.
  std::mt19937 gen = tw::test::TestRng(5);
  std::vector<size_t> lengths = Lengths();
  for (size_t n : {127u, 128u, 129u, 1000u, 16385u}) lengths.push_back(n);
  constexpr size_t kLong = (size_t{8} << 20) / 4;
  for (size_t n : {kLong - 1, kLong, kLong + 9}) lengths.push_back(n);
  std::vector<uint32_t> row, want;
  for (const BufferRowTable* table : Tables()) {
    SCOPED_TRACE(table->name);
    for (size_t at = 0; at < 8; ++at) {
      for (size_t n : lengths) {
        for (bool masked : {false, true}) {
          if (n > 100000 && (at > 1 || masked)) continue;
          // Random words near the ends, a cheap varied pattern between.
          row.resize(n + 40);
          const uint32_t salt = static_cast<uint32_t>(gen());
          for (size_t i = 0; i < row.size(); ++i) {
            row[i] = i < 64 || i + 64 >= row.size() ? static_cast<uint32_t>(gen())
                                                     : static_cast<uint32_t>(i) * 0x9E3779B1u ^ salt;
          }
          want = row;
          const uint32_t c = static_cast<uint32_t>(gen()), mask = static_cast<uint32_t>(gen());
          uint32_t* start = row.data() + 16 + at;
          if (masked) {
            for (size_t i = 0; i < n; ++i) want[16 + at + i] = (c & ~mask) | (want[16 + at + i] & mask);
            table->fill_masked(start, n, c, mask);
          } else {
            for (size_t i = 0; i < n; ++i) want[16 + at + i] = c;
            table->fill(start, n, c);
          }
          ASSERT_EQ(row, want) << (masked ? "fill_masked" : "fill") << " at=" << at << " n=" << n;
        }
      }
    }
  }
}

// A pixel area of w x h with `extra` unused pixels at the end of each row.
struct Area {
  int32_t w, h, extra;
  std::vector<uint32_t> px;
  Area(int32_t w_, int32_t h_, int32_t extra_)
      : w(w_), h(h_), extra(extra_), px(static_cast<size_t>((w_ + extra_) * h_)) {}
  Bbi View() {
    Bbi b;
    b.pict = reinterpret_cast<uint8_t*>(px.data());
    b.width = w;
    b.height = h;
    b.xlen = 4 * (w + extra);
    return b;
  }
  uint32_t& At(int32_t x, int32_t y) { return px[static_cast<size_t>(y * (w + extra) + x)]; }
};

TEST(BufferRows, TurnsMoveEveryPixelToItsPlace) {
  struct Size {
    int32_t w, h;
  } sizes[] = {{1, 1}, {1, 7}, {7, 1}, {3, 5}, {4, 4}, {64, 64}, {65, 3}, {130, 67}, {67, 130}};
  std::mt19937 gen = tw::test::TestRng(3);
  for (const BufferRowTable* table : Tables()) {
    SCOPED_TRACE(table->name);
    for (const Size& z : sizes) {
      for (int32_t mode = 0; mode <= 2; ++mode) {
        for (int32_t extra : {0, 3}) {
          SCOPED_TRACE(testing::Message() << z.w << "x" << z.h << " mode=" << mode << " extra=" << extra);
          Area src(z.w, z.h, extra);
          for (auto& v : src.px) v = static_cast<uint32_t>(gen());
          const bool quarter = mode != 1;
          Area dst(quarter ? z.h : z.w, quarter ? z.w : z.h, extra + 1);
          for (auto& v : dst.px) v = 0xDEADBEEFu;
          Area want = dst;
          for (int32_t y = 0; y < z.h; ++y) {
            for (int32_t x = 0; x < z.w; ++x) {
              const uint32_t v = src.At(x, y);
              if (mode == 0) want.At(z.h - 1 - y, x) = v;  // clockwise
              if (mode == 1) want.At(z.w - 1 - x, z.h - 1 - y) = v;
              if (mode == 2) want.At(y, z.w - 1 - x) = v;  // counter-clockwise
            }
          }
          table->rotate(dst.View(), src.View(), mode);
          ASSERT_EQ(dst.px, want.px);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tolvo
