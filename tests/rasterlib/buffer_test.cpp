/*
 * Checks the buffer operations called through the BBI functions, and the row tables beneath them,
 * against literal cases and slow per-pixel references. The usual path is to build a block, copy
 * it, run the operation on one copy and the reference on the other, then compare the whole word
 * arrays, so a stray write shows up as well as a wrong pixel. The references change or read their
 * block through At and share no state with the code under test. Shapes come from one common sweep,
 * and the tests that use random data draw it from a generator seeded per test. Status codes are
 * part of what is checked, including calls that must leave the block unchanged.
 */
#include "buffer_p.h"
#include "cpu_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "support/block_fixture.h"
#include "support/test_seed.h"
#include "tolvo.h"

namespace {

using tw::test::TestBlock;

// Plain references, pixel by pixel as the operations are defined.
int RefCompare(const TestBlock& d, const TestBlock& s, int32_t mode) {
  // The order of these three checks is part of the contract. A size mismatch wins over a bad mode,
  // so mode 3 on blocks of different size gives 1, and blocks without rows compare equal even in
  // mode 3, which otherwise gives 2.
  if (d.w() != s.w() || d.h() != s.h()) return 1;
  if (d.h() <= 0) return 0;
  if (mode < 0 || mode > 7 || mode == 3) return 2;
  for (int32_t y = 0; y < d.h(); ++y) {
    for (int32_t x = 0; x < d.w(); ++x) {
      // Modes 0 to 2 compare p with q, while modes 4 to 7 look at p alone, so for those the second
      // block matters only through its size.
      const uint32_t p = d.At(x, y), q = s.At(x, y);
      bool hit = false;
      switch (mode) {
        case 0: hit = p != q; break;
        case 1: hit = ((p ^ q) & 0x00FFFFFFu) != 0; break;
        case 2: hit = ((p ^ q) & 0xFF000000u) != 0; break;
        case 4: hit = (p >> 24) > 0; break;
        case 5: hit = (p >> 24) < 255; break;
        case 6: hit = (p & 0xFFFFFF) != 0 && (p & 0xFFFFFF) != 0xFFFFFF; break;
        // Grey means that all three colour bytes are equal. 0x12808080 passes, while 0x12808081 is
        // a hit because b is 0x81 and g is 0x80; alpha plays no part.
        case 7: {
          const uint32_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
          hit = b != g || b != r;
          break;
        }
      }
      if (hit) return 1;
    }
  }
  return 0;
}

// Finds the bounding box of the pixels whose masked value differs from color, and writes it to out
// as left, top, width, height. The colour itself is not masked, so a colour with bits outside the
// mask makes every pixel count.
void RefTrim(const TestBlock& d, uint32_t mask, uint32_t color, int32_t out[4]) {
  auto counts = [&](int32_t x, int32_t y) { return (d.At(x, y) & mask) != color; };
  const int32_t W = d.w(), H = d.h();
  int32_t top = -1;
  for (int32_t y = 0; y < H && top < 0; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      if (counts(x, y)) {
        top = y;
        break;
      }
    }
  }
  // With nothing to enclose, the result is a 1 x 1 box at the origin rather than an empty one. A
  // block without columns also ends here, since the inner loop never runs.
  if (top < 0) {
    out[0] = 0, out[1] = 0, out[2] = 1, out[3] = 1;
    return;
  }
  int32_t j = 0;
  // This loop and the two after it have no bound of their own. They stop because top >= 0 proves
  // that at least one pixel counts, so they must stay behind the early return above.
  for (;; ++j) {
    bool any = false;
    for (int32_t x = 0; x < W; ++x) any = any || counts(x, H - 1 - j);
    if (any) break;
  }
  int32_t left = 0;
  for (;; ++left) {
    bool any = false;
    for (int32_t y = 0; y < H; ++y) any = any || counts(left, y);
    if (any) break;
  }
  int32_t i = 0;
  for (;; ++i) {
    bool any = false;
    for (int32_t y = 0; y < H; ++y) any = any || counts(W - 1 - i, y);
    if (any) break;
  }
  out[0] = left;
  out[1] = top;
  // Here left and i are the numbers of empty columns at the two sides. In a 4 x 4 image with dots
  // at (1,1), (3,2) and (2,3), left is 1 and i is 0, so the width is 4 - 1 - 0 = 3.
  out[2] = W - left - i;
  out[3] = H - top - j;
}

uint32_t Clamp(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<uint32_t>(v); }

// Bits set in mask keep their old value and the others take the clamped colour. Mask 0 is
// therefore a plain clear and 0xFF000000 a clear that leaves alpha alone, which lets one reference
// serve all three clear functions.
void RefClearMask(TestBlock& d, int32_t r, int32_t g, int32_t b, int32_t a, uint32_t mask) {
  const uint32_t c = (Clamp(a) << 24) | (Clamp(r) << 16) | (Clamp(g) << 8) | Clamp(b);
  for (int32_t y = 0; y < d.h(); ++y) {
    for (int32_t x = 0; x < d.w(); ++x) d.At(x, y) = (c & ~mask) | (d.At(x, y) & mask);
  }
}

void RefMirror(TestBlock& d) {
  for (int32_t y = 0; y < d.h(); ++y) {
    // Stopping at half the width matters: going the full way would swap each pair twice and
    // restore the row. For an odd width the middle pixel is not visited and keeps its place.
    for (int32_t j = 0; j < d.w() / 2; ++j) std::swap(d.At(j, y), d.At(d.w() - 1 - j, y));
  }
}

void RefVMirror(TestBlock& d) {
  for (int32_t y = 0; y < d.h() / 2; ++y) {
    for (int32_t x = 0; x < d.w(); ++x) std::swap(d.At(x, y), d.At(x, d.h() - 1 - y));
  }
}

// Modes 0 and 2 are the quarter turns clockwise and counter-clockwise, and need d to be h wide and
// w high; mode 1 is the half turn and needs the shape of s. The caller must pass a fitting d, as
// nothing is checked here.
void RefRotation(TestBlock& d, const TestBlock& s, int32_t mode) {
  const int32_t w = s.w(), h = s.h();
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (mode == 0) d.At(h - 1 - y, x) = s.At(x, y);
      if (mode == 1) d.At(w - 1 - x, h - 1 - y) = s.At(x, y);
      if (mode == 2) d.At(y, w - 1 - x) = s.At(x, y);
    }
  }
}

struct Shape {
  int32_t w, h, extra;
};

// Odd widths, widths around the vector steps, rows with extra columns.
std::vector<Shape> SweepShapes() {
  // Gives 14 x 6 x 3 = 252 shapes. The extra columns make the row stride longer than the width,
  // which shows whether an operation steps by the stride and leaves the columns outside the image
  // alone.
  std::vector<Shape> shapes;
  for (int32_t w : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 70}) {
    for (int32_t h : {1, 2, 3, 5, 7, 18}) {
      for (int32_t extra : {0, 1, 3}) shapes.push_back({w, h, extra});
    }
  }
  return shapes;
}

// The trace lasts until the end of the scope it is declared in, so the macro must stay a bare
// declaration. Wrapped in its own block, it would be gone before the first check.
#define SHAPE_TRACE(s) \
  SCOPED_TRACE(testing::Message() << "w=" << (s).w << " h=" << (s).h << " extra=" << (s).extra)

// ---------------------------------------------------------------- compare

TEST(BBICompare, Cases) {
  const TestBlock equal_a(2, 2, {0xFF102030, 0x00000000, 0x80FFFFFF, 0x7F010101});
  const TestBlock equal_b(2, 2, {0xFF102030, 0x00000000, 0x80FFFFFF, 0x7F010101});
  const TestBlock colour_differs(2, 2, {0xFF102030, 0x00000000, 0x80FFFFFE, 0x7F010101});
  const TestBlock alpha_differs(2, 2, {0xFF102030, 0x00000000, 0x81FFFFFF, 0x7F010101});
  const TestBlock opaque_but_one(2, 2, {0xFF000000, 0xFFFFFFFF, 0xFE123456, 0xFF000000});
  const TestBlock all_opaque(2, 2, {0xFF000000, 0xFFFFFFFF, 0xFF123456, 0xFF000000});
  const TestBlock clear(2, 2, {0x00000000, 0x00FFFFFF, 0x00123456, 0x00000000});
  const TestBlock black_white(2, 2, {0xFF000000, 0x00FFFFFF, 0x12000000, 0x00FFFFFF});
  const TestBlock grey(2, 2, {0xFF000000, 0x00FFFFFF, 0x12808080, 0x00010101});
  const TestBlock one_blue(2, 2, {0xFF000000, 0x00FFFFFF, 0x12808081, 0x00010101});
  const TestBlock wider(3, 2);
  const TestBlock no_rows_a(2, 0), no_rows_b(2, 0);

  struct Case {
    const char* name;
    const TestBlock& d;
    const TestBlock& s;
    int32_t mode;
    int32_t expected;
  } cases[] = {
      {"equal mode 0", equal_a, equal_b, 0, 0},
      {"equal mode 1", equal_a, equal_b, 1, 0},
      {"equal mode 2", equal_a, equal_b, 2, 0},
      {"colour differs mode 0", equal_a, colour_differs, 0, 1},
      {"colour differs mode 1", equal_a, colour_differs, 1, 1},
      {"colour differs mode 2", equal_a, colour_differs, 2, 0},
      {"alpha differs mode 1", equal_a, alpha_differs, 1, 0},
      {"alpha differs mode 2", equal_a, alpha_differs, 2, 1},
      {"one alpha 254 mode 5", opaque_but_one, opaque_but_one, 5, 1},
      {"all opaque mode 5", all_opaque, clear, 5, 0},
      {"all alpha 0 mode 4", clear, all_opaque, 4, 0},
      {"some alpha mode 4", all_opaque, clear, 4, 1},
      {"black and white mode 6", black_white, black_white, 6, 0},
      {"grey mode 6", grey, grey, 6, 1},
      {"grey mode 7", grey, grey, 7, 0},
      {"blue off grey mode 7", one_blue, one_blue, 7, 1},
      {"other size mode 4", clear, wider, 4, 1},
      {"other size mode 3", clear, wider, 3, 1},
      {"mode 3", equal_a, equal_b, 3, 2},
      {"mode -1", equal_a, equal_b, -1, 2},
      {"mode 8", equal_a, equal_b, 8, 2},
      {"mode 3 without rows", no_rows_a, no_rows_b, 3, 0},
      {"mode 0 without rows", no_rows_a, no_rows_b, 0, 0},
  };
  // The reference is held to the same expected values as the function, so the random tests below
  // compare against something that has itself been checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BBICompare(c.d.data(), c.s.data(), c.mode), c.expected);
    EXPECT_EQ(RefCompare(c.d, c.s, c.mode), c.expected);
  }
}

TEST(BBICompare, MatchesReferenceOnRandomImages) {
  std::mt19937 gen = tw::test::TestRng(1);
  for (const Shape& shape : SweepShapes()) {
    SHAPE_TRACE(shape);
    TestBlock d(shape.w, shape.h, shape.extra);
    // The second block gets a different number of extra columns from the first: 0, 1 and 3 become
    // 1, 2 and 1. The two strides therefore never match, and a comparison that used one stride for
    // both would read wrong pixels.
    TestBlock s(shape.w, shape.h, (shape.extra + 1) % 3);
    d.FillRandom(gen);
    for (int trial = 0; trial < 6; ++trial) {
      // A copy, then a change in one byte of one pixel (or none).
      for (int32_t y = 0; y < shape.h; ++y) {
        for (int32_t x = 0; x < shape.w; ++x) s.At(x, y) = d.At(x, y);
      }
      if (trial > 0) {
        const int32_t x = static_cast<int32_t>(gen() % shape.w);
        const int32_t y = static_cast<int32_t>(gen() % shape.h);
        // Flips a single bit, with the byte chosen by the trial: trials 1 and 5 change bits 8 to
        // 15, trial 2 bits 16 to 23, trial 3 the alpha byte and trial 4 the lowest byte. Trial 3
        // is thus the one that mode 1 must ignore and mode 2 must report.
        s.At(x, y) ^= 1u << (8 * (trial % 4) + gen() % 8);
      }
      for (int32_t mode : {0, 1, 2, 3, 4, 5, 6, 7}) {
        SCOPED_TRACE(testing::Message() << "trial=" << trial << " mode=" << mode);
        EXPECT_EQ(BBICompare(d.data(), s.data(), mode), RefCompare(d, s, mode));
      }
    }
    // Images made only of pixels that pass modes 4 to 7, with one that
    // fails somewhere (the last pixel, or a random one).
    for (uint32_t good : {0x00000000u, 0xFF000000u, 0xFFFFFFFFu, 0x7F7F7F7Fu}) {
      // Each of modes 4 to 7 is passed by at least one of these values: alpha 0 for mode 4, alpha
      // 255 for mode 5, black or white for mode 6, and equal colour bytes for mode 7. Random
      // images would hardly ever pass over a whole image.
      TestBlock g(shape.w, shape.h, shape.extra);
      for (int32_t y = 0; y < shape.h; ++y) {
        for (int32_t x = 0; x < shape.w; ++x) g.At(x, y) = good;
      }
      for (int32_t mode : {4, 5, 6, 7}) {
        EXPECT_EQ(BBICompare(g.data(), g.data(), mode), RefCompare(g, g, mode));
      }
      // This value is a hit in all four modes: alpha 1 is neither 0 nor 255, and the colour
      // 0x020304 is neither black, white nor grey. Placed in the last pixel, it is missed by a
      // scan that stops early.
      g.At(shape.w - 1, shape.h - 1) = 0x01020304u;
      for (int32_t mode : {4, 5, 6, 7}) {
        EXPECT_EQ(BBICompare(g.data(), g.data(), mode), RefCompare(g, g, mode));
      }
    }
  }
}

TEST(BBICompare, SameBlockAndContiguousLongRun) {
  std::mt19937 gen = tw::test::TestRng(2);
  TestBlock a(300, 40), b(300, 40);
  a.FillRandom(gen);
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 300; ++x) b.At(x, y) = a.At(x, y);
  }
  EXPECT_EQ(BBICompare(a.data(), a.data(), 0), 0);
  EXPECT_EQ(BBICompare(a.data(), b.data(), 0), 0);
  // The change is one alpha bit in the very last of 12,000 pixels, so modes 0 and 2 must scan to
  // the end to see it, and mode 1 must still report equal.
  b.At(299, 39) ^= 0x01000000u;
  EXPECT_EQ(BBICompare(a.data(), b.data(), 0), 1);
  EXPECT_EQ(BBICompare(a.data(), b.data(), 1), 0);
  EXPECT_EQ(BBICompare(a.data(), b.data(), 2), 1);
}

// ---------------------------------------------------------------- trim

TEST(BBITrim, Cases) {
  // Pixel lists run row by row. In "one pixel", X is at index 6 of a 4-wide image, so it lies at x
  // = 2, y = 1 and the expected box is {2, 1, 1, 1}.
  const uint32_t o = 0xFF000000u, X = 0xFF00FF00u;
  struct Case {
    const char* name;
    TestBlock img;
    uint32_t mask, color;
    int32_t expected[4];
  } cases[] = {
      {"nothing counts", TestBlock(3, 2, {o, o, o, o, o, o}), 0xFFFFFFFF, o, {0, 0, 1, 1}},
      {"all equal under mask", TestBlock(2, 2, {0x11000000, 0x22000000, 0x33000000, 0x44000000}),
       0x00FFFFFF, 0, {0, 0, 1, 1}},
      {"one pixel", TestBlock(4, 3, {o, o, o, o, o, o, X, o, o, o, o, o}), 0xFFFFFFFF, o,
       {2, 1, 1, 1}},
      {"spread", TestBlock(4, 4, {o, o, o, o, o, X, o, o, o, o, o, X, o, o, X, o}), 0xFFFFFFFF, o,
       {1, 1, 3, 3}},
      {"whole image", TestBlock(2, 2, {X, o, o, X}), 0xFFFFFFFF, o, {0, 0, 2, 2}},
      {"alpha only under mask", TestBlock(3, 1, {0x00FFFFFF, 0x80000000, 0x00123456}), 0xFF000000,
       0, {1, 0, 1, 1}},
      {"no columns", TestBlock(0, 3), 0xFFFFFFFF, 0, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The start value -9 cannot be a valid result, so an output that was left unwritten fails the
    // checks.
    int32_t l = -9, t = -9, w = -9, h = -9;
    EXPECT_EQ(BBITrim(c.img.data(), 0, c.mask, c.color, &l, &t, &w, &h), 0);
    EXPECT_EQ(l, c.expected[0]);
    EXPECT_EQ(t, c.expected[1]);
    EXPECT_EQ(w, c.expected[2]);
    EXPECT_EQ(h, c.expected[3]);
  }
}

TEST(BBITrim, OnePixelAtFiveSeven) {
  // The two extra columns must not widen the box, and the last bit set in the pixel is enough to
  // count under a full mask.
  TestBlock img(12, 10, 2);
  img.At(5, 7) = 0x00000001u;
  int32_t l, t, w, h;
  EXPECT_EQ(BBITrim(img.data(), 0, 0xFFFFFFFFu, 0, &l, &t, &w, &h), 0);
  EXPECT_EQ(l, 5);
  EXPECT_EQ(t, 7);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
}

TEST(BBITrim, ReservedNotZeroWritesNothing) {
  TestBlock img(2, 2, {1, 2, 3, 4});
  int32_t l = -9, t = -9, w = -9, h = -9;
  // A second argument other than 0 is refused with 1 before any output is written, so callers must
  // not read the four values after such a return.
  EXPECT_EQ(BBITrim(img.data(), 1, 0xFFFFFFFFu, 0, &l, &t, &w, &h), 1);
  EXPECT_EQ(l, -9);
  EXPECT_EQ(t, -9);
  EXPECT_EQ(w, -9);
  EXPECT_EQ(h, -9);
}

TEST(BBITrim, MatchesReferenceOnSparseImages) {
  std::mt19937 gen = tw::test::TestRng(3);
  for (const Shape& shape : SweepShapes()) {
    SHAPE_TRACE(shape);
    for (int trial = 0; trial < 4; ++trial) {
      TestBlock img(shape.w, shape.h, shape.extra);
      const int dots = trial;  // 0 to 3 counting pixels
      for (int i = 0; i < dots; ++i) {
        // The fixed alpha bit makes each dot count under the mask 0xFF0000FF even when the random
        // low byte is 0. Dots may land on the same pixel, so the trial number is an upper limit.
        img.At(static_cast<int32_t>(gen() % shape.w), static_cast<int32_t>(gen() % shape.h)) =
            0x01000000u | (gen() & 0xFF);
      }
      int32_t expected[4], got[4];
      RefTrim(img, 0xFF0000FFu, 0, expected);
      // ASSERT rather than EXPECT, because got has no start values and would be read uninitialised
      // after a failed call.
      ASSERT_EQ(BBITrim(img.data(), 0, 0xFF0000FFu, 0, &got[0], &got[1], &got[2], &got[3]), 0);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], expected[k]) << "k=" << k;
    }
  }
}

// ---------------------------------------------------------------- clears

TEST(BBIClear, ClampsChannels) {
  TestBlock img(3, 2, 1);
  // Channels are clamped, not wrapped: 300 becomes 0xFF, -5 becomes 0 and 128 stays 0x80, giving
  // 0xFFFF0080 with alpha 255.
  EXPECT_EQ(BBIClear(img.data(), 300, -5, 128, 255), 0);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(img.At(x, y), 0xFFFF0080u);
  }
  EXPECT_EQ(img.At(3, 0), TestBlock::kGuard);  // extra column kept
  EXPECT_EQ(BBIClear(img.data(), 1, 2, 3, -1), 0);
  EXPECT_EQ(img.At(2, 1), 0x00010203u);
}

TEST(BBIClear, ClearsMatchReference) {
  std::mt19937 gen = tw::test::TestRng(4);
  struct Op {
    const char* name;
    int kind;  // 0 clear, 1 rgb, 2 mask
    uint32_t mask;
  } ops[] = {
      {"clear", 0, 0}, {"rgb", 1, 0xFF000000u}, {"mask alpha kept", 2, 0xFF000000u},
      {"mask mixed bits", 2, 0x0F0F00F0u}, {"mask none", 2, 0}, {"mask all", 2, 0xFFFFFFFFu},
  };
  for (const Shape& shape : SweepShapes()) {
    SHAPE_TRACE(shape);
    for (const Op& op : ops) {
      SCOPED_TRACE(op.name);
      TestBlock img(shape.w, shape.h, shape.extra);
      img.FillRandom(gen);
      // The copy is taken after the random fill, so that bits kept by the mask have the same old
      // value in both blocks.
      TestBlock ref = img;
      // Two of the channels are out of range on purpose. Clamped, the colour is 0x0728FF00.
      const int32_t r = 40, g = 300, b = -2, a = 7;
      int32_t status = -1;
      switch (op.kind) {
        case 0:
          status = BBIClear(img.data(), r, g, b, a);
          RefClearMask(ref, r, g, b, a, 0);
          break;
        case 1:
          status = BBIClearRGB(img.data(), r, g, b);
          // The alpha of 0 passed here has no effect, since the mask keeps the old alpha byte.
          RefClearMask(ref, r, g, b, 0, 0xFF000000u);
          break;
        default:
          status = BBIClearMask(img.data(), r, g, b, a, op.mask);
          RefClearMask(ref, r, g, b, a, op.mask);
          break;
      }
      EXPECT_EQ(status, 0);
      EXPECT_EQ(img.words(), ref.words());
    }
  }
}

TEST(BBIClear, LargeContiguousImage) {
  // Big enough for the fill that bypasses the caches.
  TestBlock img(4096, 1600);
  img.At(0, 0) = 1;
  img.At(4095, 1599) = 2;
  EXPECT_EQ(BBIClear(img.data(), 1, 2, 3, 4), 0);
  TestBlock ref(4096, 1600);
  RefClearMask(ref, 1, 2, 3, 4, 0);
  EXPECT_EQ(img.words(), ref.words());
}

// Every row table this processor runs, scalar first.
std::vector<const tolvo::BufferRowTable*> BufferTables() {
  std::vector<const tolvo::BufferRowTable*> t = {&tolvo::kBufferScalarRows};
#if TOLVO_X86_64
  t.push_back(&tolvo::kBufferSse2Rows);
  // The AVX2 table is null on a processor without it and must not be added then, as the callers
  // use every entry without a test.
  if (tolvo::BufferAvx2Rows()) t.push_back(tolvo::BufferAvx2Rows());
#endif
  return t;
}

TEST(BBIClear, UnalignedRunsMatchKernel) {
  // The fill kernel on every start offset and length around its steps.
  std::vector<uint32_t> buf(200), ref(200);
  for (const tolvo::BufferRowTable* table : BufferTables()) {
    SCOPED_TRACE(table->name);
    for (size_t start = 0; start < 8; ++start) {
      // Every length below 40 is tried, then 40, 53 and so on up to 144. The furthest write ends
      // at word 7 + 144 = 151, so the 200 words always leave a tail in which an overrun shows.
      for (size_t n = 0; n < 150; n += (n < 40 ? 1 : 13)) {
        for (size_t i = 0; i < buf.size(); ++i) buf[i] = ref[i] = static_cast<uint32_t>(i);
        table->fill(buf.data() + start, n, 0xA1B2C3D4u);
        for (size_t i = 0; i < n; ++i) ref[start + i] = 0xA1B2C3D4u;
        ASSERT_EQ(buf, ref) << "start=" << start << " n=" << n;
      }
    }
  }
}

// ---------------------------------------------------------------- mirrors

TEST(BBIMirror, ThreeWideKeepsTheMiddle) {
  TestBlock img(3, 2, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(BBIMirror(img.data()), 0);
  const TestBlock expected(3, 2, {3, 2, 1, 6, 5, 4});
  EXPECT_EQ(img.words(), expected.words());
}

TEST(BBIVMirror, ThreeHighKeepsTheMiddle) {
  TestBlock img(2, 3, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(BBIVMirror(img.data()), 0);
  const TestBlock expected(2, 3, {5, 6, 3, 4, 1, 2});
  EXPECT_EQ(img.words(), expected.words());
}

TEST(BBIMirror, MirrorsMatchReference) {
  std::mt19937 gen = tw::test::TestRng(5);
  for (const Shape& shape : SweepShapes()) {
    SHAPE_TRACE(shape);
    TestBlock img(shape.w, shape.h, shape.extra);
    img.FillRandom(gen);
    TestBlock ref = img;
    EXPECT_EQ(BBIMirror(img.data()), 0);
    RefMirror(ref);
    EXPECT_EQ(img.words(), ref.words());
    // Works on the block that was just mirrored, not on the original. Both copies go through the
    // same two steps, so they stay comparable.
    EXPECT_EQ(BBIVMirror(img.data()), 0);
    RefVMirror(ref);
    EXPECT_EQ(img.words(), ref.words());
  }
}

TEST(MirrorKernels, EveryKernelSetMatchesReference) {
  std::mt19937 gen = tw::test::TestRng(6);
  for (const tolvo::BufferRowTable* set : BufferTables()) {
    SCOPED_TRACE(set->name);
    // Length 0 is included: the kernels must then touch neither row, and the reference ranges
    // below are empty.
    for (size_t n = 0; n < 140; n += (n < 70 ? 1 : 7)) {
      SCOPED_TRACE(testing::Message() << "n=" << n);
      // Guard words on both sides of each row.
      std::vector<uint32_t> a(n + 2), b(n + 2);
      for (auto& v : a) v = static_cast<uint32_t>(gen());
      for (auto& v : b) v = static_cast<uint32_t>(gen());
      std::vector<uint32_t> ra = a, rb = b;
      set->reverse(a.data() + 1, n);
      std::reverse(ra.begin() + 1, ra.end() - 1);
      EXPECT_EQ(a, ra);
      // The first row is already reversed at this point and its reference with it, so the swap
      // needs no fresh data. Both rows are checked, as a kernel could write one correctly and lose
      // the other.
      set->swap(a.data() + 1, b.data() + 1, n);
      std::swap_ranges(ra.begin() + 1, ra.end() - 1, rb.begin() + 1);
      EXPECT_EQ(a, ra);
      EXPECT_EQ(b, rb);
    }
  }
}

// ---------------------------------------------------------------- rotation

TEST(BBIRotation, TwoByOne) {
  const uint32_t A = 0xFF0000AA, B = 0xFF0000BB;
  // The smallest source that tells the turns apart. Modes 0 and 2 both give a 1 x 2 column, and
  // just the order of A and B shows the direction.
  const TestBlock src(2, 1, {A, B});
  struct Case {
    int32_t mode;
    int32_t w, h;
    std::vector<uint32_t> expected;  // row by row
  } cases[] = {
      {0, 1, 2, {A, B}},
      {1, 2, 1, {B, A}},
      {2, 1, 2, {B, A}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode=" << c.mode);
    TestBlock dst(c.w, c.h);
    EXPECT_EQ(BBIRotation(dst.data(), src.data(), c.mode), 0);
    for (int32_t y = 0; y < c.h; ++y) {
      for (int32_t x = 0; x < c.w; ++x) EXPECT_EQ(dst.At(x, y), c.expected[y * c.w + x]);
    }
  }
}

TEST(BBIRotation, ThreeByTwoGrid) {
  const TestBlock src(3, 2, {1, 2, 3, 4, 5, 6});
  // The quarter turns need a 2 x 3 target. Clockwise, the lower left pixel 4 moves to the upper
  // left, so the first row is 4, 1; counter-clockwise, the upper right pixel 3 goes there and the
  // first row is 3, 6.
  TestBlock cw(2, 3), half(3, 2), ccw(2, 3);
  EXPECT_EQ(BBIRotation(cw.data(), src.data(), 0), 0);
  EXPECT_EQ(BBIRotation(half.data(), src.data(), 1), 0);
  EXPECT_EQ(BBIRotation(ccw.data(), src.data(), 2), 0);
  EXPECT_EQ(cw.words(), TestBlock(2, 3, {4, 1, 5, 2, 6, 3}).words());
  EXPECT_EQ(half.words(), TestBlock(3, 2, {6, 5, 4, 3, 2, 1}).words());
  EXPECT_EQ(ccw.words(), TestBlock(2, 3, {3, 6, 2, 5, 1, 4}).words());
}

TEST(BBIRotation, StatusCases) {
  const TestBlock src(3, 2, {1, 2, 3, 4, 5, 6});
  const TestBlock no_rows(3, 0);
  // A shape that does not fit the mode gives 1, but an unknown mode gives 0 although nothing is
  // turned, unlike BBICompare, which answers 2. A source without rows also gives 0, whatever the
  // target's size.
  struct Case {
    const char* name;
    const TestBlock& s;
    int32_t dw, dh, mode, expected;
  } cases[] = {
      {"quarter into same shape", src, 3, 2, 0, 1},
      {"half into turned shape", src, 2, 3, 1, 1},
      {"counter quarter too wide", src, 3, 3, 2, 1},
      {"mode 3", src, 2, 3, 3, 0},
      {"mode -1", src, 3, 2, -1, 0},
      {"source without rows", no_rows, 0, 3, 0, 0},
      {"source without rows, other size", no_rows, 5, 5, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBlock dst(c.dw, c.dh);
    for (int32_t y = 0; y < c.dh; ++y) {
      // A known pattern in the target makes any write visible, including one made before the call
      // decides to return.
      for (int32_t x = 0; x < c.dw; ++x) dst.At(x, y) = 0x5A5A5A5Au;
    }
    const TestBlock before = dst;
    EXPECT_EQ(BBIRotation(dst.data(), c.s.data(), c.mode), c.expected);
    EXPECT_EQ(dst.words(), before.words());  // nothing written
  }
}

TEST(BBIRotation, SameBlockDoesNothing) {
  // A square block fits every mode; rotating it into itself must not run.
  TestBlock img(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  const TestBlock before = img;
  for (int32_t mode : {0, 1, 2}) {
    EXPECT_EQ(BBIRotation(img.data(), img.data(), mode), 1);
    EXPECT_EQ(img.words(), before.words());
  }
}

TEST(BBIRotation, OverlappingPixelsDoNothing) {
  // Two headers in one buffer, both 3 x 3 (rows of 12 bytes): block A at
  // byte 0 with its pixels at byte 48, block B at byte 24 with its pixels
  // at byte 24 + pict, so the two pixel areas overlap.
  for (int16_t b_pict : {24, 36}) {
    SCOPED_TRACE(testing::Message() << "pict of B=" << b_pict);
    // In words: header A with padding, header B with padding, nine pixels, and three spare. With
    // pict 24, B's pixels are exactly A's, words 12 to 20; with 36 they are words 15 to 23, which
    // share six words with A and end at the buffer's last word.
    std::vector<uint32_t> buf(6 + 6 + 9 + 3);
    auto header = [&](size_t word, int16_t pict) {
      const int16_t h[6] = {4, pict, 3, 3, 12, 32};
      std::memcpy(buf.data() + word, h, sizeof h);
    };
    header(0, 48);
    header(6, b_pict);
    for (size_t i = 12; i < buf.size(); ++i) buf[i] = static_cast<uint32_t>(i);
    const std::vector<uint32_t> before = buf;
    for (int32_t mode : {0, 1, 2}) {
      // Both directions are tried, because the overlap has to be found whichever block starts
      // first in memory.
      EXPECT_EQ(BBIRotation(buf.data(), buf.data() + 6, mode), 1);
      EXPECT_EQ(BBIRotation(buf.data() + 6, buf.data(), mode), 1);
    }
    EXPECT_EQ(buf, before);
  }
}

TEST(BBIRotation, MatchesReferenceOnRandomImages) {
  std::mt19937 gen = tw::test::TestRng(7);
  std::vector<Shape> shapes = SweepShapes();
  // Several tiles and tile blocks, with ragged edges.
  shapes.push_back({67, 45, 2});
  shapes.push_back({16, 64, 0});
  shapes.push_back({130, 67, 1});
  shapes.push_back({515, 6, 0});
  shapes.push_back({7, 522, 3});
  for (const Shape& shape : shapes) {
    SHAPE_TRACE(shape);
    TestBlock src(shape.w, shape.h, shape.extra);
    src.FillRandom(gen);
    for (int32_t mode : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "mode=" << mode);
      const bool turned = mode != 1;
      const int32_t dw = turned ? shape.h : shape.w, dh = turned ? shape.w : shape.h;
      // The target's extra columns always differ in number from the source's (0, 1 and 3 become 2,
      // 0 and 2), so the half turn, too, runs with two different strides.
      TestBlock dst(dw, dh, (shape.extra + 2) % 3);
      // Random content in the target, copied to the reference, exposes pixels that the turn never
      // wrote as well as writes outside the image.
      dst.FillRandom(gen);
      TestBlock ref = dst;
      EXPECT_EQ(BBIRotation(dst.data(), src.data(), mode), 0);
      RefRotation(ref, src, mode);
      EXPECT_EQ(dst.words(), ref.words());
    }
  }
}

// ---------------------------------------------------------------- runs

TEST(BBIFlipLine, Cases) {
  // Runs are clipped to the image, and the status is 1 when nothing remains. Start -3 with count 5
  // covers -3 to 1, of which 0 and 1 are inside, so in row 1 the indices are 4 and 5. The huge
  // counts make start + count overflow 32 bits, and the lowest start with the largest count ends
  // at -2, still left of the image.
  const uint32_t c = 0xFF123456u;
  struct Case {
    const char* name;
    bool vertical;
    int32_t x, y, count, expected;
    std::vector<int32_t> written;  // pixel indices y * 4 + x
  } cases[] = {
      {"x from -3, count 5", false, -3, 1, 5, 0, {4, 5}},
      {"x inside", false, 1, 2, 2, 0, {9, 10}},
      {"x past the right edge", false, 2, 0, 9, 0, {2, 3}},
      {"x row = height", false, 0, 3, 2, 1, {}},
      {"x row -1", false, 0, -1, 2, 1, {}},
      {"x count 0", false, 1, 1, 0, 1, {}},
      {"x starts right of the image", false, 4, 1, 3, 1, {}},
      {"x left of the image", false, -5, 1, 5, 1, {}},
      {"x huge count", false, 1, 0, 0x7FFFFFFF, 0, {1, 2, 3}},
      {"x huge negative start", false, -0x7FFFFFFF - 1, 0, 0x7FFFFFFF, 1, {}},
      {"y from -3, count 5", true, 1, -3, 5, 0, {1, 5}},
      {"y inside", true, 3, 1, 2, 0, {7, 11}},
      {"y past the bottom", true, 0, 1, 10, 0, {4, 8}},
      {"y column = width", true, 4, 0, 2, 1, {}},
      {"y column -1", true, -1, 0, 2, 1, {}},
      {"y count negative", true, 0, 0, -2, 1, {}},
      {"y huge count", true, 2, 2, 0x7FFFFFFF, 0, {10}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestBlock img(4, 3, 1);
    // Each pixel holds its own index, so a failing comparison shows directly which one was missed
    // or wrongly written. The extra column sits right of the image and must survive runs that pass
    // the edge.
    for (int32_t i = 0; i < 12; ++i) img.At(i % 4, i / 4) = static_cast<uint32_t>(i);
    TestBlock expected = img;
    for (int32_t i : k.written) expected.At(i % 4, i / 4) = c;
    const int32_t r = k.vertical ? BBIFlipLineY(img.data(), k.x, k.y, k.count, c)
                                 : BBIFlipLineX(img.data(), k.x, k.y, k.count, c);
    EXPECT_EQ(r, k.expected);
    EXPECT_EQ(img.words(), expected.words());
  }
}

// ---------------------------------------------------------------- headers

TEST(BufferExports, EmptyBuffersReturnOne) {
  // One empty dimension is enough for these functions to return 1. Comparing blocks without rows,
  // trimming a block without columns and rotating a source without rows return 0 instead, so
  // emptiness has no single status across the exports.
  for (const Shape& shape : {Shape{0, 3, 0}, Shape{3, 0, 0}, Shape{0, 0, 2}}) {
    SHAPE_TRACE(shape);
    TestBlock img(shape.w, shape.h, shape.extra);
    const TestBlock before = img;
    EXPECT_EQ(BBIClear(img.data(), 1, 2, 3, 4), 1);
    EXPECT_EQ(BBIClearRGB(img.data(), 1, 2, 3), 1);
    EXPECT_EQ(BBIClearMask(img.data(), 1, 2, 3, 4, 0), 1);
    EXPECT_EQ(BBIMirror(img.data()), 1);
    EXPECT_EQ(BBIVMirror(img.data()), 1);
    EXPECT_EQ(BBIFlipLineX(img.data(), 0, 0, 1, 5), 1);
    EXPECT_EQ(BBIFlipLineY(img.data(), 0, 0, 1, 5), 1);
    EXPECT_EQ(img.words(), before.words());
  }
}

TEST(BufferExports, UntrustedHeaderReturnsOne) {
  // word is the index of the 16-bit header field to overwrite and value what goes there; each
  // entry spoils one field of an otherwise valid 3 x 2 block. In the last, a row of 8 bytes has
  // room for two pixels, not the three that the width claims.
  struct Bad {
    const char* name;
    int word;
    int16_t value;
  } bad[] = {
      {"negative header offset", 0, -4},
      {"header offset not a multiple of 4", 0, 6},
      {"negative pixel offset", 1, -24},
      {"negative width", 2, -3},
      {"negative height", 3, -2},
      {"row shorter than the width", 4, 8},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    TestBlock img(3, 2, {1, 2, 3, 4, 5, 6});
    const TestBlock good(3, 2, {1, 2, 3, 4, 5, 6});
    // Has the shape a quarter turn of the 3 x 2 block needs, so the refusal of that rotation below
    // does not come from a size mismatch in the target.
    TestBlock turned(2, 3);
    img.SetWord(b.word, b.value);
    const TestBlock before = img;
    int32_t l = -9, t = -9, w = -9, h = -9;
    // The damaged block is tried on each side. The status 1 is the same as for differing images,
    // so a caller cannot tell the two apart.
    EXPECT_EQ(BBICompare(img.data(), good.data(), 0), 1);
    EXPECT_EQ(BBICompare(good.data(), img.data(), 0), 1);
    EXPECT_EQ(BBITrim(img.data(), 0, 0xFFFFFFFFu, 0, &l, &t, &w, &h), 1);
    EXPECT_EQ(l, -9);
    EXPECT_EQ(BBIClear(img.data(), 1, 2, 3, 4), 1);
    EXPECT_EQ(BBIClearRGB(img.data(), 1, 2, 3), 1);
    EXPECT_EQ(BBIClearMask(img.data(), 1, 2, 3, 4, 0), 1);
    EXPECT_EQ(BBIMirror(img.data()), 1);
    EXPECT_EQ(BBIVMirror(img.data()), 1);
    // First the damaged block as target, then as source. Neither may be written, which the two
    // comparisons at the end of the loop check.
    EXPECT_EQ(BBIRotation(img.data(), good.data(), 1), 1);
    EXPECT_EQ(BBIRotation(turned.data(), img.data(), 0), 1);
    EXPECT_EQ(BBIFlipLineX(img.data(), 0, 0, 1, 5), 1);
    EXPECT_EQ(BBIFlipLineY(img.data(), 0, 0, 1, 5), 1);
    EXPECT_EQ(img.words(), before.words());
    EXPECT_EQ(turned.words(), TestBlock(2, 3).words());
  }
  // Null pointers get the same status as a bad header. For the comparison, two nulls are therefore
  // not equal, although the pointers are the same.
  EXPECT_EQ(BBIClear(nullptr, 1, 2, 3, 4), 1);
  EXPECT_EQ(BBICompare(nullptr, nullptr, 0), 1);
  EXPECT_EQ(BBIRotation(nullptr, nullptr, 0), 1);
}

}  // namespace
