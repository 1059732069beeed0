/*
 * Checks the code that turns surface rows into 32-bit ARGB words and back against a plain
 * reference worked out from the channel masks. The 24-bit row sets run directly on buffers with
 * guards at both ends. The other tests go through a whole surface: Lock to put in raw bytes, GetDC
 * to see them as words, ReleaseDC to have changed words written back, then Lock again to compare.
 * Each step is closed by Unlock or ReleaseDC before the next one starts.
 */
#include "platform/draw_surface_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

namespace tw::platform {
namespace {

// The per-pixel rule, channel by channel from the masks.
uint32_t RefUnpack(uint32_t v, uint32_t mask) {
  // A format without this channel reads as 0, and countr_zero(0) is 32, which would make the shift
  // below undefined.
  if (mask == 0) return 0;
  const int width = std::popcount(mask);
  const uint32_t field = (v & mask) >> std::countr_zero(mask);
  // Narrow channels are filled up with zero bits, not by repeating the top ones: a 5-bit 0x1F
  // gives 0xF8. A 10-bit channel drops its low two bits, so 0x3FF gives 0xFF.
  return width >= 8 ? field >> (width - 8) : field << (8 - width);
}

uint32_t RefPack(uint32_t byte, uint32_t mask) {
  if (mask == 0) return 0;
  const int width = std::popcount(mask);
  // Channels are cut, not rounded: 0xFF becomes 0x1F in 5 bits, and 0x3FC in 10 bits, where the
  // low two bits stay 0.
  const uint32_t field = width >= 8 ? byte << (width - 8) : byte >> (8 - width);
  return (field << std::countr_zero(mask)) & mask;
}

uint32_t RefToArgb(uint32_t v, const PixelFormat& f) {
  // Here the word passes as it is, top byte included, even if the alpha mask is 0; the general
  // path below would clear that byte.
  if (f.bits == 32 && f.red == 0xFF0000 && f.green == 0xFF00 && f.blue == 0xFF) return v;
  // 8-bit formats go by their depth, not by masks: 0x7F becomes the grey 0x7F7F7F with a top byte
  // of 0.
  if (f.bits == 8) return v * 0x010101u;
  return RefUnpack(v, f.alpha) << 24 | RefUnpack(v, f.red) << 16 | RefUnpack(v, f.green) << 8 |
         RefUnpack(v, f.blue);
}

uint32_t RefFromArgb(uint32_t c, const PixelFormat& f) {
  if (f.bits == 32 && f.red == 0xFF0000 && f.green == 0xFF00 && f.blue == 0xFF) return c;
  if (f.bits == 8) return c & 0xFF;
  return RefPack(c >> 24, f.alpha) | RefPack((c >> 16) & 0xFF, f.red) |
         RefPack((c >> 8) & 0xFF, f.green) | RefPack(c & 0xFF, f.blue);
}

class Rgb24Rows : public testing::TestWithParam<const Rgb24RowSet*> {};

constexpr size_t kGuard = 32;
constexpr uint8_t kGuardByte = 0xA5;

TEST_P(Rgb24Rows, FollowThePerPixelRuleWithinTheirRows) {
  const Rgb24RowSet& rows = *GetParam();
  std::mt19937 rng(71);
  // With n = 0 the pixel loops are empty and just the guards are checked, so a call for no pixels
  // must write nothing.
  for (size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{5}, size_t{6}, size_t{15}, size_t{16},
                   size_t{17}, size_t{18}, size_t{19}, size_t{33}, size_t{47}, size_t{64},
                   size_t{1001}}) {
    std::vector<uint8_t> packed(3 * n + 2 * kGuard, kGuardByte);
    for (size_t i = 0; i < 3 * n; ++i) packed[kGuard + i] = static_cast<uint8_t>(rng());
    std::vector<uint32_t> words(n + 2 * kGuard, 0xDEADBEEFu);
    rows.read(packed.data() + kGuard, words.data() + kGuard, n);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* p = packed.data() + kGuard + 3 * i;
      // Blue lies at the lowest address: the bytes 10 40 FF make 0xFF4010. The alpha mask is 0, so
      // the word read must have a top byte of 0.
      ASSERT_EQ(words[kGuard + i], RefToArgb(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16,
                                             {kDDPFRGB, 24, 0xFF0000, 0xFF00, 0xFF, 0}))
          << rows.name << " n " << n << " at " << i;
    }
    for (size_t i = 0; i < kGuard; ++i) {
      ASSERT_EQ(words[i], 0xDEADBEEFu) << rows.name << " n " << n;
      ASSERT_EQ(words[kGuard + n + i], 0xDEADBEEFu) << rows.name << " n " << n;
    }

    for (size_t i = 0; i < n; ++i) words[kGuard + i] = rng();
    std::vector<uint8_t> back(3 * n + 2 * kGuard, kGuardByte);
    rows.write(words.data() + kGuard, back.data() + kGuard, n);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t want = RefFromArgb(words[kGuard + i], {kDDPFRGB, 24, 0xFF0000, 0xFF00, 0xFF, 0});
      const uint8_t* p = back.data() + kGuard + 3 * i;
      ASSERT_EQ(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16, want)
          << rows.name << " n " << n << " at " << i;
    }
    for (size_t i = 0; i < kGuard; ++i) {
      ASSERT_EQ(back[i], kGuardByte) << rows.name << " n " << n;
      // This starts at the first byte after the row, so a last pixel stored as a whole 4-byte word
      // is caught.
      ASSERT_EQ(back[kGuard + 3 * n + i], kGuardByte) << rows.name << " n " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, Rgb24Rows, testing::ValuesIn(Rgb24RowSets()),
                         [](const testing::TestParamInfo<const Rgb24RowSet*>& info) {
                           // The name becomes part of the test's name, so it has to be unique and
                           // made of letters, digits and underscores.
                           return std::string(info.param->name);
                         });

// The DirectDraw object ends with this function, so the surface has to outlive it. A failed
// creation marks the test as failed but does not stop it, so callers check for null themselves.
SurfaceRef Make(int32_t w, int32_t h, PixelFormat f) {
  SurfaceDesc d;
  d.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight | kDDSDPixelFormat;
  d.caps = kDDSCapsOffscreenPlain | kDDSCapsSystemMemory;
  d.width = w;
  d.height = h;
  d.format = f;
  DirectDraw dd;
  SurfaceRef s;
  EXPECT_EQ(dd.CreateSurface(d, s), kDDOk);
  return s;
}

uint32_t Load(const uint8_t* p, int32_t bytes) {
  uint32_t v = 0;
  for (int32_t i = 0; i < bytes; ++i) v |= uint32_t{p[i]} << (8 * i);
  return v;
}

// Every format's device context shows the surface by the per-pixel rule
// and writes back by it, on odd widths, twice over (the second context
// reuses the first one's buffer and must show the surface as it is now).
TEST(DrawSurfaceRows, DeviceContextsFollowThePerPixelRuleInEveryFormat) {
  const PixelFormat formats[] = {
      {kDDPFRGB, 24, 0xFF0000, 0xFF00, 0xFF, 0},
      {kDDPFRGB, 24, 0xFF, 0xFF00, 0xFF0000, 0},
      {kDDPFRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0},
      {kDDPFRGB | kDDPFAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
      {kDDPFRGB | kDDPFAlphaPixels, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u},
      {kDDPFRGB | kDDPFAlphaPixels, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u},
      {kDDPFRGB, 16, 0xF800, 0x7E0, 0x1F, 0},
      {kDDPFRGB | kDDPFAlphaPixels, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
      {kDDPFRGB | kDDPFAlphaPixels, 16, 0xF00, 0xF0, 0xF, 0xF000},
      {kDDPFRGB | 0x20, 8, 0, 0, 0, 0},
  };
  std::mt19937 rng(3);
  for (const PixelFormat& f : formats) {
    for (int32_t w : {1, 5, 17, 35}) {
      const int32_t h = 3;
      SurfaceRef s = Make(w, h, f);
      ASSERT_NE(s, nullptr);
      const int32_t bytes = s->BytesPerPixel();
      for (int round = 0; round < 2; ++round) {
        uint8_t* mem = nullptr;
        int32_t pitch = 0;
        ASSERT_EQ(s->Lock(mem, pitch), kDDOk);
        // Fills the padding at the end of each row too; the copy in before shows later whether the
        // release touched it.
        for (int32_t i = 0; i < pitch * h; ++i) mem[i] = static_cast<uint8_t>(rng());
        const std::vector<uint8_t> before(mem, mem + static_cast<size_t>(pitch) * h);
        ASSERT_EQ(s->Unlock(), kDDOk);

        DeviceContext* dc = nullptr;
        ASSERT_EQ(s->GetDC(dc), kDDOk);
        std::vector<uint32_t> drawn(static_cast<size_t>(w) * h);
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) {
            const uint32_t want = RefToArgb(Load(before.data() + y * pitch + x * bytes, bytes), f);
            ASSERT_EQ(dc->Row(y)[x], want) << f.bits << " " << std::hex << f.red << " w " << w;
            // Each pixel is replaced only after its old value was checked, with a random top byte
            // that formats with alpha must store.
            drawn[static_cast<size_t>(y) * w + x] = dc->Row(y)[x] = rng();
          }
        ASSERT_EQ(s->ReleaseDC(dc), kDDOk);

        ASSERT_EQ(s->Lock(mem, pitch), kDDOk);
        for (int32_t y = 0; y < h; ++y) {
          for (int32_t x = 0; x < w; ++x) {
            const uint32_t want = RefFromArgb(drawn[static_cast<size_t>(y) * w + x], f);
            // The 4-byte case is set apart because 1u << 32 is undefined; for 2 bytes the mask is
            // 0xFFFF.
            const uint32_t keep = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
            ASSERT_EQ(Load(mem + y * pitch + x * bytes, bytes), want & keep)
                << f.bits << " " << std::hex << f.red << " w " << w;
          }
          for (int32_t i = w * bytes; i < pitch; ++i)
            ASSERT_EQ(mem[y * pitch + i], before[static_cast<size_t>(y) * pitch + i]) << "row padding";
        }
        ASSERT_EQ(s->Unlock(), kDDOk);
      }
    }
  }
}

// Rows wider than the release's small buffer, a context released
// untouched and one with a single pixel changed.
TEST(DrawSurfaceRows, WideRowsWriteBackOnlyWhatChanged) {
  const PixelFormat f{kDDPFRGB, 24, 0xFF0000, 0xFF00, 0xFF, 0};
  const int32_t w = 6001, h = 3;
  SurfaceRef s = Make(w, h, f);
  ASSERT_NE(s, nullptr);
  std::mt19937 rng(9);
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  ASSERT_EQ(s->Lock(mem, pitch), kDDOk);
  for (int32_t i = 0; i < pitch * h; ++i) mem[i] = static_cast<uint8_t>(rng());
  std::vector<uint8_t> want(mem, mem + static_cast<size_t>(pitch) * h);
  ASSERT_EQ(s->Unlock(), kDDOk);
  DeviceContext* dc = nullptr;
  ASSERT_EQ(s->GetDC(dc), kDDOk);
  // Nothing was drawn, so this release must leave the bytes as they were; a change would show in
  // the comparison at the end.
  ASSERT_EQ(s->ReleaseDC(dc), kDDOk);
  ASSERT_EQ(s->GetDC(dc), kDDOk);
  dc->Row(1)[w - 1] = 0x00123456u;
  ASSERT_EQ(s->ReleaseDC(dc), kDDOk);
  // The last pixel of row 1 begins pitch + 6000 * 3 = pitch + 18000 bytes in, and 0x123456 is
  // stored blue first as 56 34 12.
  const size_t at = static_cast<size_t>(pitch) + static_cast<size_t>(w - 1) * 3;
  want[at] = 0x56, want[at + 1] = 0x34, want[at + 2] = 0x12;
  ASSERT_EQ(s->Lock(mem, pitch), kDDOk);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), mem));
  ASSERT_EQ(s->Unlock(), kDDOk);
}

}  // namespace
}  // namespace tw::platform
