// The DirectDraw stand-in's blits, fills, display modes, memory budget,
// raster and Direct3D objects.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/direct3d.h"
#include "platform/draw_surface.h"
#include "support/fake_clock.h"
#include "support/test_seed.h"

namespace tw::platform {
namespace {

// The 24 and 32 bit formats share their masks and differ only in pixel size. Any other depth falls
// back to 32 bits.
PixelFormat Format(int32_t bits) {
  switch (bits) {
    case 16: return {kDDPFRGB, 16, 0xF800, 0x7E0, 0x1F, 0};
    case 24: return {kDDPFRGB, 24, 0xFF0000, 0xFF00, 0xFF, 0};
    default: return {kDDPFRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0};
  }
}

// Asks for system memory so that these surfaces do not depend on the video memory budget. The
// check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
SurfaceRef Make(DirectDraw& dd, int32_t w, int32_t h, int32_t bits) {
  SurfaceDesc d;
  d.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight | kDDSDPixelFormat;
  d.caps = kDDSCapsOffscreenPlain | kDDSCapsSystemMemory;
  d.width = w;
  d.height = h;
  d.format = Format(bits);
  SurfaceRef s;
  EXPECT_EQ(dd.CreateSurface(d, s), kDDOk);
  return s;
}

// Whole-surface pixel access by value, the plain way.
struct Pixels {
  // Rows follow one another without padding, so pixel (x, y) is v[y * w + x] whatever the
  // surface's pitch.
  std::vector<uint32_t> v;
  int32_t w = 0, h = 0;
};

Pixels Read(const SurfaceRef& s) {
  SurfaceDesc d;
  s->GetSurfaceDesc(d);
  Pixels p{std::vector<uint32_t>(static_cast<size_t>(d.width) * d.height), d.width, d.height};
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  EXPECT_EQ(s->Lock(mem, pitch), kDDOk);
  const int32_t bytes = s->BytesPerPixel();
  for (int32_t y = 0; y < d.height; ++y)
    for (int32_t x = 0; x < d.width; ++x) {
      uint32_t v = 0;
      // Copies just the pixel's own bytes into a zeroed word: a 24 bit pixel fills the low three
      // bytes on a little-endian machine and the top byte stays 0. Reading four bytes would mix in
      // the next pixel and could run past the last one.
      std::memcpy(&v, mem + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes, bytes);
      p.v[static_cast<size_t>(y) * d.width + x] = v;
    }
  s->Unlock();
  return p;
}

// Expects p to have the surface's size; the loops follow p and do not look at the surface's own
// width and height.
void Write(const SurfaceRef& s, const Pixels& p) {
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  ASSERT_EQ(s->Lock(mem, pitch), kDDOk);
  const int32_t bytes = s->BytesPerPixel();
  for (int32_t y = 0; y < p.h; ++y)
    for (int32_t x = 0; x < p.w; ++x)
      std::memcpy(mem + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes,
                  &p.v[static_cast<size_t>(y) * p.w + x], bytes);
  s->Unlock();
}

Pixels Random(int32_t w, int32_t h, int32_t bits, std::mt19937& rng) {
  Pixels p{std::vector<uint32_t>(static_cast<size_t>(w) * h), w, h};
  // Keeps the values within what the surface can store, so that a read gives back exactly what was
  // written. 32 bits is a case of its own because shifting a 32-bit value by 32 is undefined.
  const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  for (uint32_t& v : p.v) v = rng() & mask;
  return p;
}

// The nearest-pixel blit as plain arithmetic: every destination pixel of
// d inside the surface and the clip takes the source pixel under its
// centre.
Pixels ReferenceBlt(Pixels dst, const Pixels& src, BltRect d, BltRect s, BltRect clip, bool keyed,
                    uint32_t key) {
  // dst is a copy and src is never written, so this rule always reads old source pixels, even when
  // both stand for the same surface. Sizes are 64-bit to keep the products below from overflowing.
  const int64_t dw = d.right - d.left, dh = d.bottom - d.top;
  const int64_t sw = s.right - s.left, sh = s.bottom - s.top;
  for (int32_t y = std::max({d.top, clip.top, 0}); y < std::min({d.bottom, clip.bottom, dst.h}); ++y)
    for (int32_t x = std::max({d.left, clip.left, 0}); x < std::min({d.right, clip.right, dst.w}); ++x) {
      // Samples at the pixel's centre, (x + 1/2) * sw / dw, with both sides doubled to stay in
      // integers. Enlarging 2 pixels to 4 gives offsets 2/8, 6/8, 10/8 and 14/8, so 0, 0, 1, 1;
      // shrinking 4 to 2 gives 4/4 and 12/4, so 1 and 3. The offset is taken from the uncut
      // rectangle, so clipping does not shift the picture.
      const int64_t sx = s.left + (2 * (x - d.left) + 1) * sw / (2 * dw);
      const int64_t sy = s.top + (2 * (y - d.top) + 1) * sh / (2 * dh);
      const uint32_t v = src.v[static_cast<size_t>(sy * src.w + sx)];
      if (!keyed || v != key) dst.v[static_cast<size_t>(y) * dst.w + x] = v;
    }
  return dst;
}

// A borderless window at a fixed place, its client area equal to its window rectangle. The clip
// rectangle a test expects is therefore simply x, y, x + w, y + h.
class FixedWindow : public Window {
 public:
  ScreenRect WindowRect() const override { return {x, y, x + w, y + h}; }
  void ClientSize(int32_t& cw, int32_t& ch) const override { cw = w, ch = h; }
  void ClientToScreen(int32_t& px, int32_t& py) const override { px += x, py += y; }
  double LeftTwips() const override { return 0; }
  double TopTwips() const override { return 0; }
  double ScaleWidth() const override { return w; }
  double ScaleHeight() const override { return h; }
  int32_t SetWindowPos(int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) override { return 0; }
  void MoveAndSize(int32_t, int32_t, int32_t, int32_t) override {}
  int32_t x = 0, y = 0, w = 0, h = 0;
};

TEST(DrawSurfaceBlt, RandomBlitsMatchThePlainNearestPixelRule) {
  DirectDraw dd;
  std::mt19937 rng = test::TestRng(15);
  for (int round = 0; round < 300; ++round) {
    const int32_t bits = std::array<int32_t, 3>{16, 24, 32}[rng() % 3];
    const int32_t dw = 1 + rng() % 40, dh = 1 + rng() % 30, sw = 1 + rng() % 40, sh = 1 + rng() % 30;
    SurfaceRef dst = Make(dd, dw, dh, bits), src = Make(dd, sw, sh, bits);
    const Pixels dp = Random(dw, dh, bits, rng), sp = Random(sw, sh, bits, rng);
    Write(dst, dp);
    Write(src, sp);
    // Always a valid source: left and top lie on the surface, and right and bottom are at least
    // one further and at most at its edge. A refusal in this test can then only come from the
    // destination.
    BltRect s{static_cast<int32_t>(rng() % sw), static_cast<int32_t>(rng() % sh), 0, 0};
    s.right = s.left + 1 + static_cast<int32_t>(rng() % (sw - s.left));
    s.bottom = s.top + 1 + static_cast<int32_t>(rng() % (sh - s.top));
    // Same size half the time; the clipper lets the destination stick out.
    const bool clipped = rng() % 2 == 0;
    BltRect d;
    // With a clipper the corner runs from -5 to dw + 4, so it can stick out on any side. Without
    // one it runs from 0 to dw + 9, which still yields rectangles past the right edge that must be
    // refused.
    d.left = static_cast<int32_t>(rng() % (dw + 10)) - (clipped ? 5 : 0);
    d.top = static_cast<int32_t>(rng() % (dh + 10)) - (clipped ? 5 : 0);
    const bool same = rng() % 2 == 0;
    d.right = d.left + (same ? s.right - s.left : 1 + static_cast<int32_t>(rng() % 50));
    d.bottom = d.top + (same ? s.bottom - s.top : 1 + static_cast<int32_t>(rng() % 50));
    FixedWindow window;
    window.x = static_cast<int32_t>(rng() % 8);
    window.y = static_cast<int32_t>(rng() % 8);
    // Width or height may be 0, and the window may lie wholly off the surface. The blit must then
    // still succeed and change nothing.
    window.w = static_cast<int32_t>(rng() % (dw + 4));
    window.h = static_cast<int32_t>(rng() % (dh + 4));
    // Without a clipper these limits cut nothing, so in ReferenceBlt only the surface's bounds
    // count.
    BltRect clip{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    if (clipped) {
      auto clipper = std::make_shared<DirectDrawClipper>();
      clipper->SetWindow(&window);
      dst->SetClipper(clipper);
      clip = {window.x, window.y, window.x + window.w, window.y + window.h};
    }
    // The key is a colour the source really holds, so keyed rounds can meet it. It is set in
    // unkeyed rounds as well, which shows that it has no effect without kDDBltKeySrc.
    const bool keyed = rng() % 3 == 0;
    const uint32_t key = sp.v[0];
    src->SetColorKey(kDDCKeySrcBlt, key, key);
    const bool inside = d.left >= 0 && d.top >= 0 && d.right <= dw && d.bottom <= dh;
    const int32_t r = dst->Blt(&d, src.get(), &s, kDDBltWait | (keyed ? kDDBltKeySrc : 0));
    SCOPED_TRACE(testing::Message() << "round " << round << " bits " << bits << " dst " << d.left
                                    << "," << d.top << "," << d.right << "," << d.bottom << " src "
                                    << s.left << "," << s.top << "," << s.right << "," << s.bottom);
    // Overhang is allowed only with a clipper. Without one the whole blit is refused instead of
    // being trimmed to the surface.
    if (!clipped && !inside) {
      EXPECT_EQ(r, kDDErrInvalidRect);
      EXPECT_EQ(Read(dst).v, dp.v) << "a refused blit writes nothing";
      continue;
    }
    ASSERT_EQ(r, kDDOk);
    EXPECT_EQ(Read(dst).v, ReferenceBlt(dp, sp, d, s, clip, keyed, key).v);
  }
}

TEST(DrawSurfaceBlt, OverlappingCopyOnOneSurfaceReadsTheOldPixels) {
  DirectDraw dd;
  std::mt19937 rng = test::TestRng(16);
  SurfaceRef s = Make(dd, 20, 20, 32);
  const Pixels before = Random(20, 20, 32, rng);
  // The source moves down and right, then up and left, then is doubled in size over itself. A
  // plain top-down copy would overwrite source rows before reading them in the first case, and a
  // bottom-up copy would in the second.
  for (const auto& [d, r] : {std::pair{BltRect{2, 3, 12, 13}, BltRect{0, 0, 10, 10}},
                             {BltRect{0, 0, 10, 10}, BltRect{2, 3, 12, 13}},
                             {BltRect{0, 0, 20, 20}, BltRect{5, 5, 15, 15}}}) {
    Write(s, before);
    ASSERT_EQ(s->Blt(&d, s.get(), &r, 0), kDDOk);
    // The same snapshot serves as source and old destination, which is what a blit through a
    // temporary copy would produce.
    EXPECT_EQ(Read(s).v, ReferenceBlt(before, before, d, r, BltRect{0, 0, 20, 20}, false, 0).v);
  }
}

TEST(DrawSurfaceBlt, RequestsAreCheckedBeforeAnyPixelMoves) {
  DirectDraw dd;
  SurfaceRef a = Make(dd, 8, 8, 32), b = Make(dd, 8, 8, 32), c = Make(dd, 8, 8, 16);
  // Both rectangles are checked, and one bad edge is enough. The last row is 4294967295 wide,
  // which a 32-bit subtraction cannot hold, so its size must not be taken for a negative or small
  // one.
  struct Case {
    BltRect d, s;
    int32_t err;
  } cases[] = {
      {{0, 0, 8, 8}, {4, 4, 2, 2}, kDDErrInvalidRect},    // inverted source
      {{5, 5, 5, 9}, {0, 0, 2, 2}, kDDErrInvalidRect},    // empty destination
      {{0, 0, 8, 8}, {-1, 0, 4, 4}, kDDErrInvalidRect},   // source outside its surface
      {{0, 0, 8, 8}, {0, 0, 4, 9}, kDDErrInvalidRect},
      {{-1, 0, 3, 3}, {0, 0, 4, 3}, kDDErrInvalidRect},   // destination outside, no clipper
      {{INT32_MIN, 0, INT32_MAX, 2}, {0, 0, 8, 2}, kDDErrInvalidRect},
  };
  for (const Case& k : cases) EXPECT_EQ(a->Blt(&k.d, b.get(), &k.s, 0), k.err);
  // Null rectangles mean the whole surface. These match in size, so the 16 bit source is refused
  // for its format alone.
  EXPECT_EQ(a->Blt(nullptr, c.get(), nullptr, 0), kDDErrInvalidPixelFormat);
  EXPECT_EQ(a->Blt(nullptr, nullptr, nullptr, 0), kDDErrInvalidParams);
  // b has never been given a colour key, and asking for a keyed blit is then an error, not a plain
  // copy.
  EXPECT_EQ(a->Blt(nullptr, b.get(), nullptr, kDDBltKeySrc), kDDErrNoColorKey);
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  // A source that is locked makes the blit fail as busy. It is unlocked again before being marked
  // lost, so that the next error has a single cause.
  b->Lock(mem, pitch);
  EXPECT_EQ(a->Blt(nullptr, b.get(), nullptr, 0), kDDErrSurfaceBusy);
  b->Unlock();
  b->SetLost(true);
  EXPECT_EQ(a->Blt(nullptr, b.get(), nullptr, 0), kDDErrSurfaceLost);
  const BltRect inverted{3, 3, 1, 1};
  EXPECT_EQ(a->BltColorFill(&inverted, 1), kDDErrInvalidRect);
  const BltRect outside{6, 6, 9, 9};
  EXPECT_EQ(a->BltColorFill(&outside, 1), kDDErrInvalidRect);
  // A huge rectangle with a clipper is cut to the window and the surface.
  FixedWindow window;
  // Covers columns 2 to 101 and rows 2 to 4, so on the 8 x 8 surface the fill is cut to columns 2
  // to 7 and rows 2 to 4.
  window.x = 2, window.y = 2, window.w = 100, window.h = 3;
  auto clipper = std::make_shared<DirectDrawClipper>();
  clipper->SetWindow(&window);
  a->SetClipper(clipper);
  const BltRect huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  EXPECT_EQ(a->BltColorFill(&huge, 7), kDDOk);
  const Pixels p = Read(a);
  // Two opposite corners of the filled area, then its neighbours above, below and to the left. The
  // zeros also show that the refused blits and fills before this left a untouched.
  EXPECT_EQ(p.v[2 * 8 + 2], 7u);
  EXPECT_EQ(p.v[4 * 8 + 7], 7u);
  EXPECT_EQ(p.v[1 * 8 + 2], 0u);
  EXPECT_EQ(p.v[5 * 8 + 2], 0u);
  EXPECT_EQ(p.v[2 * 8 + 1], 0u);
}

TEST(DrawSurfaceBlt, FillsWriteThePixelValueAtEveryDepth) {
  DirectDraw dd;
  for (const int32_t bits : {16, 24, 32}) {
    SurfaceRef s = Make(dd, 7, 5, bits);
    const BltRect r{1, 1, 6, 3};
    // The fill takes a raw pixel value and keeps its low bits: 0xCDEF at 16 bits, 0xABCDEF at 24,
    // and the full value at 32.
    const uint32_t value = 0x89ABCDEFu & (bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1);
    ASSERT_EQ(s->BltColorFill(&r, 0x89ABCDEFu), kDDOk);
    const Pixels p = Read(s);
    // Right and bottom are exclusive, so the rectangle covers columns 1 to 5 and rows 1 to 2. The
    // rest must keep the zeros a new surface starts with.
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 7; ++x)
        EXPECT_EQ(p.v[static_cast<size_t>(y) * 7 + x], x >= 1 && x < 6 && y >= 1 && y < 3 ? value : 0u)
            << bits << " " << x << "," << y;
  }
  SurfaceRef whole = Make(dd, 3, 3, 32);
  ASSERT_EQ(whole->BltColorFill(nullptr, 0x01010101u), kDDOk);
  EXPECT_EQ(Read(whole).v, std::vector<uint32_t>(9, 0x01010101u));
}

TEST(DirectDrawStandIn, DisplayModesNeedTheExclusiveLevel) {
  DirectDraw dd;
  std::vector<DisplayMode> modes;
  ASSERT_EQ(dd.EnumDisplayModes(0, modes), kDDOk);
  EXPECT_EQ(modes, (std::vector<DisplayMode>{{1024, 768, 32, 0}, {640, 480, 16, 0}, {640, 480, 32, 0},
                                             {800, 600, 16, 0}, {800, 600, 32, 0}}));
  EXPECT_EQ(dd.SetDisplayMode(640, 480, 16, 0, 0), kDDErrNoExclusiveMode);
  dd.SetCooperativeLevel(0, kDDSCLFullscreenExclusive);
  EXPECT_EQ(dd.SetDisplayMode(640, 480, 24, 0, 0), kDDErrInvalidMode);
  EXPECT_EQ(dd.SetDisplayMode(640, 480, 16, 85, 0), kDDErrInvalidMode);
  EXPECT_EQ(dd.SetDisplayMode(640, 480, 16, 60, 0), kDDOk);
  // Refused requests are recorded as well: one without the exclusive level, one with an unlisted
  // depth, one with an unlisted refresh rate, and the accepted one.
  EXPECT_EQ(dd.modeRequests.size(), 4u);
  SurfaceRef plain, primary;
  // Neither request below names a pixel format. The plain surface takes the display's, and the
  // primary also takes its size from the 640 x 480 mode just set.
  SurfaceDesc d;
  d.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight;
  d.width = d.height = 4;
  ASSERT_EQ(dd.CreateSurface(d, plain), kDDOk);
  SurfaceDesc got;
  plain->GetSurfaceDesc(got);
  EXPECT_EQ(got.format.bits, 16) << "the display's format";
  EXPECT_EQ(got.format.red, 0xF800u);
  SurfaceDesc p;
  p.flags = kDDSDCaps;
  p.caps = kDDSCapsPrimarySurface;
  ASSERT_EQ(dd.CreateSurface(p, primary), kDDOk);
  primary->GetSurfaceDesc(got);
  EXPECT_EQ(got.width, 640);
  // Leaving the exclusive level brings the desktop mode back without a further mode request.
  dd.SetCooperativeLevel(0, kDDSCLNormal);
  EXPECT_EQ(dd.current, dd.desktop);
  EXPECT_EQ(dd.levelCalls, (std::vector<int32_t>{17, 8}));
}

TEST(DirectDrawStandIn, MemoryBudgetTakesVideoThenSystemMemory) {
  DirectDraw dd;
  // 16384 bytes, exactly one 64 x 64 surface at 32 bits: the first one fills it and the second has
  // to go elsewhere.
  dd.localVideo->total = 64 * 64 * 4;
  SurfaceDesc d;
  d.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight;
  d.width = d.height = 64;
  SurfaceRef a, b, c;
  ASSERT_EQ(dd.CreateSurface(d, a), kDDOk);
  ASSERT_EQ(dd.CreateSurface(d, b), kDDOk);
  SurfaceDesc got;
  a->GetSurfaceDesc(got);
  EXPECT_NE(got.caps & kDDSCapsLocalVidMem, 0);
  b->GetSurfaceDesc(got);
  EXPECT_NE(got.caps & kDDSCapsSystemMemory, 0) << "no room left in video memory";
  // Falling back to system memory happens only when the caller names no place; a request for video
  // memory fails when it is full. Asking for both places at once is refused as contradictory.
  d.caps = kDDSCapsVideoMemory;
  EXPECT_EQ(dd.CreateSurface(d, c), kDDErrOutOfMemory);
  d.caps = kDDSCapsVideoMemory | kDDSCapsSystemMemory;
  EXPECT_EQ(dd.CreateSurface(d, c), kDDErrInvalidParams);
  int64_t total = 0, free = 0;
  ASSERT_EQ(dd.GetAvailableVidMem(kDDSCapsVideoMemory, total, free), kDDOk);
  EXPECT_EQ(free, 0);
  // Dropping the last reference gives the surface's bytes back to the budget, so free returns to
  // the total.
  a.reset();
  dd.GetAvailableVidMem(kDDSCapsLocalVidMem, total, free);
  EXPECT_EQ(free, total);
  // Non-local video memory has a count of its own, which goes down by the surface's 16384 bytes.
  d.caps = kDDSCapsNonLocalVidMem;
  ASSERT_EQ(dd.CreateSurface(d, c), kDDOk);
  dd.GetAvailableVidMem(kDDSCapsNonLocalVidMem, total, free);
  EXPECT_EQ(total - free, 64 * 64 * 4);
  EXPECT_EQ(dd.GetAvailableVidMem(kDDSCapsSystemMemory, total, free), kDDErrInvalidParams);
}

TEST(DirectDrawStandIn, RasterFollowsTheClock) {
  test::FakeClock clock;
  DirectDraw dd;  // 768 lines and a blank of 48, 60 frames a second
  uint32_t line = 0;
  // Starts true so that the EXPECT_FALSE below can only pass if the call wrote its result.
  bool blank = true;
  clock.ms = 0;
  EXPECT_EQ(dd.GetScanLine(line), kDDOk);
  EXPECT_EQ(line, 0u);
  EXPECT_EQ(dd.GetVerticalBlankStatus(blank), kDDOk);
  EXPECT_FALSE(blank);
  clock.ms = 8;  // 8000 of 16666 microseconds
  dd.GetScanLine(line);
  // A frame has 768 + 48 = 816 lines, and the time within the frame is scaled to them: 8000 * 816
  // / 16666 is 391 after integer division.
  EXPECT_EQ(line, 8000u * 816 / 16666);
  clock.ms = 16;  // 16000: line 783, in the blank
  // 16000 * 816 / 16666 is 783, past the last visible line, 767. The line number is still written
  // even though the call returns an error code.
  EXPECT_EQ(dd.GetScanLine(line), kDDErrVerticalBlankInProgress);
  EXPECT_EQ(line, 783u);
  dd.GetVerticalBlankStatus(blank);
  EXPECT_TRUE(blank);
}

TEST(Direct3DStandIn, DevicesFormatsAndRecordedCalls) {
  DirectDraw dd;
  std::shared_ptr<Direct3D> d3d;
  ASSERT_EQ(dd.GetDirect3D(d3d), kDDOk);
  std::vector<D3DDeviceDesc> devices;
  ASSERT_EQ(d3d->EnumDevices(devices), kDDOk);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].deviceId, kRGBDeviceId);
  std::vector<PixelFormat> z;
  ASSERT_EQ(d3d->EnumZBufferFormats(kRGBDeviceId, z), kDDOk);
  EXPECT_EQ(z, (std::vector<PixelFormat>{{kDDPFZBuffer, 16, 0, 0xFFFF, 0, 0}}));
  EXPECT_NE(d3d->EnumZBufferFormats(kHALDeviceId, z), kDDOk);

  SurfaceDesc d;
  d.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight;
  d.width = d.height = 8;
  d.caps = kDDSCapsOffscreenPlain | kDDSCapsSystemMemory;
  SurfaceRef plain, target;
  dd.CreateSurface(d, plain);
  // The two surfaces differ only in this capability, so it alone decides whether CreateDevice
  // accepts them.
  d.caps |= kDDSCaps3DDevice;
  dd.CreateSurface(d, target);
  std::shared_ptr<Direct3DDevice> dev;
  EXPECT_NE(d3d->CreateDevice(kRGBDeviceId, plain, dev), kDDOk) << "no 3D-device capability";
  EXPECT_NE(d3d->CreateDevice(kHALDeviceId, target, dev), kDDOk) << "not listed";
  ASSERT_EQ(d3d->CreateDevice(kRGBDeviceId, target, dev), kDDOk);
  std::vector<PixelFormat> tex;
  ASSERT_EQ(dev->EnumTextureFormats(tex), kDDOk);
  EXPECT_EQ(tex.size(), 4u);

  dev->SetRenderState(7, 1);
  dev->SetTextureStageState(1, 4, 2);
  EXPECT_EQ(dev->GetRenderState(7), 1u);
  // A state that was never set reads as 0.
  EXPECT_EQ(dev->GetRenderState(8), 0u);
  EXPECT_EQ(dev->GetTextureStageState(1, 4), 2u);
  // This form takes counts without vertex arrays, so the scene rule and the check for a negative
  // count can be tested without any data.
  EXPECT_NE(dev->DrawPrimitive(4, 0x144, 3), kDDOk) << "outside a scene";
  ASSERT_EQ(dev->BeginScene(), kDDOk);
  EXPECT_EQ(dev->DrawPrimitive(4, 0x144, 3), kDDOk);
  EXPECT_EQ(dev->DrawIndexedPrimitive(4, 0x144, 4, 6), kDDOk);
  EXPECT_NE(dev->DrawPrimitive(4, 0x144, -1), kDDOk);
  EXPECT_EQ(dev->EndScene(), kDDOk);
  // Of the four draws, the one outside the scene and the one with a negative count leave no entry,
  // so index 1 is the indexed draw.
  ASSERT_EQ(dev->calls.size(), 2u);
  EXPECT_EQ(dev->calls[1].indexCount, 6);
}

}  // namespace
}  // namespace tw::platform
