// Presenting DG on the primary surface (the stand-in's screen): centred
// with borders, stretched onto a picture box, clamped requests, and the
// raster waits.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/engine/display_fixture.h"

namespace tw {
namespace {

using test::Pixel;
namespace draw = spLibDraw;

// The two colours differ in each channel, so one probed pixel tells whether the screen was left
// alone or overwritten by DG.
constexpr uint32_t kScreen = 0x00EEEEEE;
constexpr uint32_t kPicture = 0x00ABCDEF;

// SetUpDisplay has a fixed order. Init comes first because it creates the surfaces that are
// painted, and because a windowed set-up also sizes and centres the form, which would undo a
// position or client size set earlier. The form's corner at (100, 50) puts the client at (108,
// 80): the frame takes 8 pixels on the left and 30 above.
class Present : public test::DisplayTest {
 protected:
  // A 640 x 480 back buffer in a client of cw x ch whose corner lies at
  // (108, 80) on the screen; the screen holds kScreen, DG kPicture.
  void SetUpDisplay(int32_t cw, int32_t ch) {
    Init(640, 480);
    form.left = 100;
    form.top = 50;
    form.clientW = cw;
    form.clientH = ch;
    PaintScreen(kScreen);
    // Four zeros stand for the whole surface here, not for an empty rectangle.
    draw::FillDDS(Shared().DG, 0, 0, 0, 0, static_cast<int32_t>(kPicture), false);
  }
  void PaintScreen(uint32_t v) {
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    const DDS& p = Shared().DDPrimary;
    // A failed ASSERT leaves just this helper; the calling test runs on with the screen unpainted.
    ASSERT_EQ(p->Lock(mem, pitch), 0);
    for (int32_t y = 0; y < draw::GetDDSRect(p).Bottom; ++y)
      for (int32_t x = 0; x < draw::GetDDSRect(p).Right; ++x)
        std::memcpy(mem + static_cast<size_t>(y) * pitch + x * 4, &v, 4);
    p->Unlock();
  }
  uint32_t Screen(int32_t x, int32_t y) { return Pixel(Shared().DDPrimary, x, y); }
};

// An empty RECT asks for the whole buffer, and a result of 0 from GetPresentRects means that no
// borders are needed. Source and screen rectangles stay the same size: {10, 20, 30, 40} is moved
// by (108, 80) to {118, 100, 138, 120}.
TEST_F(Present, RequestBeyondTheBufferIsClampedToIt) {
  SetUpDisplay(640, 480);
  RECT screen, src;
  EXPECT_EQ(draw::PreparePresent(RECT{-5, -5, 10000, 10000}, screen, src), draw::kPresentCentred);
  EXPECT_EQ(src, (RECT{0, 0, 640, 480}));
  EXPECT_EQ(screen, (RECT{108, 80, 748, 560}));
  EXPECT_EQ(draw::GetPresentRects(RECT{}, screen, src), 0);
  EXPECT_EQ(src, (RECT{0, 0, 640, 480}));
  EXPECT_EQ(draw::GetPresentRects(RECT{10, 20, 30, 40}, screen, src), 0);
  EXPECT_EQ(src, (RECT{10, 20, 30, 40}));
  EXPECT_EQ(screen, (RECT{118, 100, 138, 120}));
}

// The offsets are (800 - 640) / 2 = 80 and (600 - 480) / 2 = 60, which gives 108 + 80 = 188 and 80
// + 60 = 140. Right and bottom are exclusive, so column 827 is the last of the picture and 828 the
// first of the border.
TEST_F(Present, CentredInALargerClientWithFourBorderBoxes) {
  draw::Globals().BackColor = 0x0000FF;
  SetUpDisplay(800, 600);
  RECT screen, src;
  EXPECT_EQ(draw::GetPresentRects(RECT{}, screen, src), 1);
  EXPECT_EQ(screen, (RECT{188, 140, 828, 620})) << "80 right and 60 down in the client";
  draw::PresentDG(RECT{}, false, false);
  struct Probe {
    int32_t x, y;
    uint32_t want;
  } probes[] = {
      {188, 140, kPicture}, {827, 619, kPicture},                       // picture corners
      {187, 300, 0x0000FF}, {828, 300, 0x0000FF},                       // left and right
      {500, 139, 0x0000FF}, {500, 620, 0x0000FF},                       // above and below
      {108, 80, 0x0000FF},  {907, 679, 0x0000FF},                       // client corners
      {107, 80, kScreen},   {908, 300, kScreen},  {500, 680, kScreen},  // outside the client
  };
  for (const Probe& p : probes) EXPECT_EQ(Screen(p.x, p.y), p.want) << p.x << "," << p.y;
}

// A client smaller than the buffer gives a negative offset: (637 - 640) / 2 is -1, where a shift
// or a floor would give -2. The one spare row, (481 - 480) / 2, gives 0.
TEST_F(Present, OddSizeDifferenceTruncatesTowardZero) {
  SetUpDisplay(637, 481);
  RECT screen, src;
  EXPECT_EQ(draw::GetPresentRects(RECT{}, screen, src), 1);
  EXPECT_EQ(screen.Left, 108 - 1);
  EXPECT_EQ(screen.Top, 80);
}

TEST_F(Present, PictureBoxClientIsStretchedOrCopied) {
  form.hasPicture = true;
  form.Picture().left = 10;
  form.Picture().top = 20;
  form.Picture().width = 320;
  form.Picture().height = 240;
  SetUpDisplay(800, 600);
  // Left half red, right half blue.
  draw::FillDDS(Shared().DG, 0, 0, 320, 480, 0xFF0000, false);
  draw::FillDDS(Shared().DG, 320, 0, 320, 480, 0x0000FF, false);
  RECT screen, src;
  EXPECT_EQ(draw::PreparePresent(RECT{}, screen, src), draw::kPresentStretched);
  draw::PresentDG(RECT{5, 5, 6, 6}, false, false);
  // The box lies at (10, 20) in the client, hence 108 + 10 and 80 + 20 on the screen. At half
  // size, source column 320, where blue begins, lands on column 160 of the box. The whole picture
  // is expected although the request was a single pixel.
  const int32_t x0 = 118, y0 = 100;
  EXPECT_EQ(Screen(x0, y0), 0xFF0000u);
  EXPECT_EQ(Screen(x0 + 159, y0 + 239), 0xFF0000u);
  EXPECT_EQ(Screen(x0 + 160, y0), 0x0000FFu);
  EXPECT_EQ(Screen(x0 + 319, y0 + 239), 0x0000FFu);
  EXPECT_EQ(Screen(x0 + 320, y0), kScreen);
  EXPECT_EQ(Screen(x0, y0 + 240), kScreen);
  EXPECT_EQ(Screen(x0 - 1, y0), kScreen);

  // The box is measured again at each request, so the new size counts without another set-up. At
  // exactly the size of the buffer no stretching is needed.
  form.Picture().width = 640;
  form.Picture().height = 480;
  EXPECT_EQ(draw::PreparePresent(RECT{}, screen, src), draw::kPresentCentred);
  EXPECT_EQ(screen, (RECT{x0, y0, x0 + 640, y0 + 480}));
}

// Each step refills DG with a new colour and requests just the corner. The far pixel at (600, 400)
// then tells whether the whole buffer was presented or the corner alone.
TEST_F(Present, BorderRepaintPresentsTheWholeBuffer) {
  SetUpDisplay(640, 480);
  const RECT corner = draw::MakeRect(10, 10, 0, 0);
  draw::PresentDG(corner, false, false);  // first after the set-up
  EXPECT_EQ(Screen(108 + 600, 80 + 400), kPicture);

  draw::FillDDS(Shared().DG, 0, 0, 0, 0, 0x111111, false);
  draw::PresentDG(corner, false, false);
  EXPECT_EQ(Screen(108 + 5, 80 + 5), 0x111111u);
  EXPECT_EQ(Screen(108 + 600, 80 + 400), kPicture) << "only the rectangle";

  draw::PresentDG(corner, false, true);
  EXPECT_EQ(Screen(108 + 600, 80 + 400), 0x111111u) << "forced borders";

  draw::FillDDS(Shared().DG, 0, 0, 0, 0, 0x222222, false);
  // The wider client also moves the picture: (700 - 640) / 2 = 30 columns to the right.
  form.clientW = 700;  // a new client size repaints too
  draw::PresentDG(corner, false, false);
  EXPECT_EQ(Screen(108 + 30 + 600, 80 + 400), 0x222222u);
}

TEST_F(Present, EmptyOrInvertedRequestsPresentNothing) {
  SetUpDisplay(640, 480);
  // This uses up the full repaint that follows a set-up; otherwise the first request in the loop
  // would present the whole buffer whatever its rectangle.
  draw::PresentDG(RECT{}, false, false);
  draw::FillDDS(Shared().DG, 0, 0, 0, 0, 0x333333, false);
  // These requests have nothing left after clamping, which must not be taken for the empty RECT
  // that means the whole buffer. {700, 0, 800, 100}, for one, starts beyond column 640.
  for (const RECT& r : {RECT{700, 0, 800, 100}, draw::MakeRect(1, 1, -1, -1),
                        RECT{0, 500, 640, 600}, RECT{50, 50, 20, 20}}) {
    draw::PresentDG(r, false, false);
    draw::PresentDG(r, true, false);
    EXPECT_EQ(Screen(108 + 639, 80), kPicture) << r.Left << "," << r.Top;
    EXPECT_EQ(Screen(108, 80 + 479), kPicture);
  }
}

TEST_F(Present, NothingWithoutAReadyPrimaryOrBuffer) {
  SetUpDisplay(640, 480);
  RECT screen, src;
  Shared().DG->SetLost(true);
  EXPECT_EQ(draw::PreparePresent(RECT{}, screen, src), draw::kPresentNothing);
  draw::PresentDG(RECT{}, false, false);
  EXPECT_EQ(Screen(108, 80), kScreen);

  draw::DirectDrawInitWindowed();  // no primary surface
  EXPECT_EQ(draw::PreparePresent(RECT{}, screen, src), draw::kPresentNothing);
  // Nothing can be read back without a primary surface; the call just has to return, even with the
  // raster wait and forced borders.
  draw::PresentDG(RECT{}, true, true);
}

// A raster read from a list of answers (status, line); the last repeats.
struct Raster {
  // Must hold at least one answer, since the index is limited to size() - 1.
  std::vector<std::pair<int32_t, uint32_t>> answers;
  size_t reads = 0;
  int32_t operator()(uint32_t& line) {
    const auto& a = answers[std::min(reads, answers.size() - 1)];
    ++reads;
    line = a.second;
    return a.first;
  }
};

constexpr int32_t kOk = platform::kDDOk;
constexpr int32_t kBlank = platform::kDDErrVerticalBlankInProgress;

TEST_F(Present, StripWaitsEndOutsideTheGuardedRows) {
  draw::DirectDrawInitWindowed();
  // The lead rows above a strip are guarded too: 50 - 100 = -50 wraps to the end of the 768 rows,
  // while 300 - 100 = 200 does not. A vertical blank ends the wait with 0 for the strip that does
  // not wrap. For the wrapped one it does not, as the raster is about to enter guarded rows at the
  // top; there the line number decides. Other errors give -1.
  struct Case {
    RECT strip;
    std::vector<std::pair<int32_t, uint32_t>> answers;
    int32_t result;
    size_t reads;
  } cases[] = {
      // Rows 50..150 with 100 lead rows wrap: only 151..718 are clear.
      {{0, 50, 10, 150}, {{kOk, 0}, {kOk, 100}, {kOk, 150}, {kOk, 719}, {kOk, 760}, {kOk, 151}}, 151, 6},
      {{0, 50, 10, 150}, {{kOk, 30}, {kOk, 718}}, 718, 2},
      {{0, 50, 10, 150}, {{kBlank, 5}, {kBlank, 200}}, 200, 2},
      // Rows 300..400: 0..199 and 401..768 are clear.
      {{0, 300, 10, 400}, {{kOk, 200}, {kOk, 300}, {kOk, 399}, {kOk, 400}, {kOk, 401}}, 401, 5},
      {{0, 300, 10, 400}, {{kOk, 250}, {kOk, 199}}, 199, 2},
      {{0, 300, 10, 400}, {{kOk, 769}, {kOk, 768}}, 768, 2},
      {{0, 300, 10, 400}, {{kOk, 350}, {kBlank, 350}}, 0, 2},
      {{0, 300, 10, 400}, {{kOk, 350}, {platform::kDDErrSurfaceLost, 0}}, -1, 2},
  };
  for (const Case& c : cases) {
    Raster raster{c.answers};
    // std::ref lets the hook count in this very object; a copy would leave raster.reads at 0.
    DD().scanLineHook = std::ref(raster);
    EXPECT_EQ(draw::WaitScanLineRect(c.strip, 100, 768), c.result) << c.strip.Top << " " << c.answers[0].second;
    EXPECT_EQ(raster.reads, c.reads);
  }
}

TEST_F(Present, RasterWaitsGiveUpOnTheClock) {
  draw::DirectDrawInitWindowed();
  test::MovingClock clock;
  clock.step = 1;
  Raster inside{{{kOk, 120}}};
  DD().scanLineHook = std::ref(inside);
  EXPECT_EQ(draw::WaitScanLine(150, 200, 768), -1);
  EXPECT_GE(inside.reads, 45u);
  EXPECT_LE(inside.reads, 55u);

  int blankReads = 0;
  DD().verticalBlankHook = [&](bool& blank) {
    ++blankReads;
    blank = false;
    return kOk;
  };
  draw::WaitVBlank();
  EXPECT_GE(blankReads, 45);
  EXPECT_LE(blankReads, 55);
}

TEST_F(Present, VsyncPresentGoesInStripsBehindTheRaster) {
  form.top = 100;  // every strip starts 100 rows or more down the screen
  SetUpDisplay(640, 480);
  // SetUpDisplay has put the form back at 50, so it is moved again; the client now starts at row
  // 130. The first strip's guard begins at 130 - 100 = 30 and does not wrap, so a single blank
  // answer releases each strip. The 480 rows make four strips of 100 and one of 80.
  form.top = 100;
  Raster blank{{{kBlank, 780}}};
  DD().scanLineHook = std::ref(blank);
  draw::PresentDG(RECT{}, true, false);
  EXPECT_EQ(blank.reads, 1u + 5u) << "one readability test, one wait per strip of 100 rows";
  EXPECT_EQ(Screen(108, 130), kPicture);
  EXPECT_EQ(Screen(108 + 639, 130 + 479), kPicture);
}

TEST_F(Present, VsyncPresentWaitsForTheBlankOnShortScreensOrUnreadableLines) {
  for (const bool shortScreen : {true, false}) {
    screen.height = shortScreen ? 300 : 768;
    SetUpDisplay(640, 480);
    Raster lines{{{shortScreen ? kOk : platform::kDDErrUnsupported, 10}}};
    // Hooks belong to the current DirectDraw object, which each set-up replaces, so they are
    // installed after SetUpDisplay. Both passes read the line once, then fall back to polling the
    // blank, which is reported on the third read.
    DD().scanLineHook = std::ref(lines);
    int blankReads = 0;
    DD().verticalBlankHook = [&](bool& blank) {
      blank = ++blankReads == 3;
      return kOk;
    };
    draw::PresentDG(RECT{}, true, false);
    EXPECT_EQ(blankReads, 3) << shortScreen;
    EXPECT_EQ(lines.reads, 1u);
    EXPECT_EQ(Screen(108, 80), kPicture);
  }
}

}  // namespace
}  // namespace tw
