// Presenting DG on the primary surface where the main window's client
// lies: centred 1:1, or stretched over a picture-box client of another
// size; borders around a centred picture in the background colour; blits
// that chase the raster in strips or wait for the vertical blank.
//
// The stand-in's screen is the primary surface, so what the client shows
// (the presented picture and its borders) is the primary's area under the
// client rectangle.
#include <algorithm>

#include "engine/spLibDraw.h"
#include "engine/spLibShared.h"
#include "platform/clock.h"
#include "util/ApiDialogs.h"
#include "util/ApiMath.h"

namespace tw::spLibDraw {
namespace {

// A poll that never sees the clock move (a test clock standing still)
// still ends.
constexpr int64_t kMaxPolls = int64_t{1} << 20;

// Inverted rectangles count as empty too. Clamping can invert one: Left 700 with Right cut to 640
// gives Right <= Left.
bool EmptyRect(const RECT& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// Null when there is no main window form, so each caller tests the result before asking for its
// position or size.
platform::Window* PresentClient() {
  platform::Form* form = MainWindowForm();
  return form != nullptr ? ApiDialogs::Client(*form) : nullptr;
}

// Elapsed milliseconds of the clock since `start`, wrap-safe.
uint32_t Since(uint32_t start) { return platform::SystemClock().Milliseconds() - start; }

// Last step of each presentation. The two rectangles may differ in size, in which case Blt
// stretches, as StretchDGToClient relies on. The result is dropped, so a failed blit costs this
// picture and nothing else.
void Blit(const RECT& dst, const RECT& src) {
  EngineShared& s = Shared();
  if (s.DDPrimary == nullptr || s.DG == nullptr || EmptyRect(dst) || EmptyRect(src)) return;
  const platform::BltRect d = ToBltRect(dst), r = ToBltRect(src);
  s.DDPrimary->Blt(&d, s.DG.get(), &r, platform::kDDBltWait);
}

}  // namespace

void PresentDG(const RECT& Rect, bool WaitVsink, bool ForceBorders) {
  RECT screen, src;
  // The stretched case always shows the whole of DG and pays no heed to Rect, WaitVsink or
  // ForceBorders.
  switch (PreparePresent(Rect, screen, src)) {
    case kPresentStretched: StretchDGToClient(); break;
    case kPresentCentred:
      // Must come before the blit: when it repaints the borders it also widens screen and src to
      // the whole of DG, so a partial request then presents the full picture.
      PaintClientBorders(screen, src, ForceBorders);
      BltDGToPrimary(WaitVsink, screen, src);
      break;
    default: break;
  }
}

// The primary is tested first because that test may rebuild the surfaces when the primary is lost.
// It then answers false and this picture is skipped. ScreenRect and SrcRect are left unset on
// kPresentNothing, so they may be read only for the other answers.
int32_t PreparePresent(const RECT& Rect, RECT& ScreenRect, RECT& SrcRect) {
  if (!IsPrimaryReady() || !IsDDSReady(Shared().DG)) return kPresentNothing;
  platform::Form* form = MainWindowForm();
  if (form == nullptr) return kPresentNothing;
  const int32_t differs = GetPresentRects(Rect, ScreenRect, SrcRect);
  // A picture box of exactly DG's size still goes the 1:1 way, which also honours Rect and
  // WaitVsink.
  return differs == 1 && ApiDialogs::hasPictureBox(*form) ? kPresentStretched : kPresentCentred;
}

// Answers 1 when the client's size differs from DG's, else 0. Without a client it also answers 0
// and leaves both rectangles untouched.
int32_t GetPresentRects(const RECT& Rect, RECT& ScreenRect, RECT& SrcRect) {
  const platform::Window* client = PresentClient();
  if (client == nullptr) return 0;
  const RECT dg = GetDDSRect(Shared().DG);
  RECT src = Rect;
  // Four zeros ask for the whole of DG. Anything else is cut to DG: (-10, 20, 700, 100) on a DG
  // 640 wide becomes (0, 20, 640, 100). A request wholly outside comes out inverted and is dropped
  // later by EmptyRect.
  if (src.Left != 0 || src.Top != 0 || src.Right != 0 || src.Bottom != 0) {
    src.Top = std::max(src.Top, 0);
    src.Left = std::max(src.Left, 0);
    src.Right = std::min(src.Right, dg.Right);
    src.Bottom = std::min(src.Bottom, dg.Bottom);
  } else {
    src = dg;
  }
  int32_t x = 0, y = 0;
  ApiDialogs::FormOnPosition(*client, x, y);
  int32_t cw = 0, ch = 0;
  client->ClientSize(cw, ch);
  int32_t answer = 0;
  // Half the difference goes to each side. A client of 800x600 at (100, 50) with a DG of 640x480
  // gives x = 100 + 80 = 180 and y = 50 + 60 = 110. A client smaller than DG gives a negative
  // shift, so the picture begins left of or above the client.
  if (cw != dg.Right || ch != dg.Bottom) {
    x = ClampToInt(int64_t{x} + (int64_t{cw} - dg.Right) / 2);
    y = ClampToInt(int64_t{y} + (int64_t{ch} - dg.Bottom) / 2);
    answer = 1;
  }
  SrcRect = src;
  ScreenRect = MoveRect(src, x, y);
  return answer;
}

void BltDGToPrimary(bool WaitVsink, const RECT& ScreenRect, const RECT& SrcRect) {
  // A request beyond DG clamps to an inverted or empty rectangle: nothing
  // to present.
  if (EmptyRect(ScreenRect) || EmptyRect(SrcRect)) return;
  if (WaitVsink) {
    BltDGToPrimaryVsync(ScreenRect, SrcRect);
    return;
  }
  Blit(ScreenRect, SrcRect);
}

void StretchDGToClient() {
  const platform::Window* client = PresentClient();
  EngineShared& s = Shared();
  if (client == nullptr || s.DDPrimary == nullptr || s.DG == nullptr) return;
  const RECT dg = GetDDSRect(s.DG);
  int32_t x = 0, y = 0, cw = 0, ch = 0;
  ApiDialogs::FormOnPosition(*client, x, y);
  client->ClientSize(cw, ch);
  // MakeRect takes the size first and the position after it.
  Blit(MakeRect(cw, ch, x, y), MakeRect(dg.Right, dg.Bottom, 0, 0));
}

// Paints only when the client's size has changed since the last painting, when InitCount has moved
// on, or when forced. On the early return the caller's rectangles stay as they were.
void PaintClientBorders(RECT& ScreenRect, RECT& SrcRect, bool Force) {
  const platform::Window* client = PresentClient();
  if (client == nullptr) return;
  DrawGlobals& g = Globals();
  ClientBorderStateRec& state = g.ClientBorderState;
  // A new set-up leaves a fresh primary without borders, so the remembered size is cleared to make
  // the comparison below fail once.
  if (state.InitCount != g.InitCount) {
    state.InitCount = g.InitCount;
    state.Width = state.Height = 0;
  }
  int32_t cw = 0, ch = 0;
  client->ClientSize(cw, ch);
  if (cw == state.Width && ch == state.Height && !Force) return;
  state.Width = cw;
  state.Height = ch;
  // The zero rectangle asks for the whole of DG. The borders must lie around the full picture, not
  // around the part that the caller wanted, and the caller's rectangles are replaced with it.
  GetPresentRects(RECT{}, ScreenRect, SrcRect);
  // FillClientRect applies Math_FlipColor to its argument as well, so the colour is handed over
  // already flipped.
  const int32_t color = ApiMath::Math_FlipColor(g.BackColor);
  const int32_t w = ApiDialogs::DTWidth(), h = ApiDialogs::DTHeight();
  // The four bands run from the picture's edges to the desktop's edges and overlap at the corners;
  // FillClientRect trims them to the client. With the picture at (180, 110, 820, 590) in a client
  // at (100, 50, 900, 650), the top band shrinks to (100, 50, 900, 110).
  FillClientRect(client, RECT{0, 0, w, ScreenRect.Top}, color);
  FillClientRect(client, RECT{0, 0, ScreenRect.Left, h}, color);
  FillClientRect(client, RECT{0, ScreenRect.Bottom, w, h}, color);
  FillClientRect(client, RECT{ScreenRect.Right, 0, w, h}, color);
}

// Rect is in screen coordinates, like the rectangles from GetPresentRects, not relative to the
// client.
void FillClientRect(const platform::Window* Client, const RECT& Rect, int32_t Color) {
  if (Client == nullptr || EmptyRect(Rect)) return;
  EngineShared& s = Shared();
  if (!IsDDSReady(s.DDPrimary)) return;
  // The box lands on the client only: cut to its rectangle on the screen
  // and to the screen itself.
  int32_t x = 0, y = 0, cw = 0, ch = 0;
  ApiDialogs::FormOnPosition(*Client, x, y);
  Client->ClientSize(cw, ch);
  const RECT screen = GetDDSRect(s.DDPrimary);
  const RECT client = MakeRect(cw, ch, x, y);
  const RECT r{std::max({Rect.Left, client.Left, screen.Left}),
               std::max({Rect.Top, client.Top, screen.Top}),
               std::min({Rect.Right, client.Right, screen.Right}),
               std::min({Rect.Bottom, client.Bottom, screen.Bottom})};
  if (EmptyRect(r)) return;
  // A colour fill takes a raw pixel value, so the colour is converted to the primary's own format
  // first.
  const int32_t pixel = ToPixelColor(GetDDSInfo(s.DDPrimary).Format, ApiMath::Math_FlipColor(Color));
  const platform::BltRect b = ToBltRect(r);
  s.DDPrimary->BltColorFill(&b, static_cast<uint32_t>(pixel));
}

// Returns at once if the blank is already running. A failing status call also ends the wait, so
// presentation goes on without it, and the time limit bounds the rest.
void WaitVBlank() {
  const auto dd = Shared().DDraw;
  if (dd == nullptr) return;
  const uint32_t start = platform::SystemClock().Milliseconds();
  for (int64_t polls = 0; polls < kMaxPolls; ++polls) {
    bool blank = false;
    if (dd->GetVerticalBlankStatus(blank) != platform::kDDOk || blank) return;
    if (Since(start) >= kRasterWaitLimitMs) return;
  }
}

bool CanReadScanLine() {
  const auto dd = Shared().DDraw;
  if (dd == nullptr) return false;
  uint32_t line = 0;
  const int32_t r = dd->GetScanLine(line);
  // Being in the vertical blank is an answer from a working raster read, so it counts as readable.
  return r == platform::kDDOk || r == platform::kDDErrVerticalBlankInProgress;
}

// Waits until the raster is outside the band from Line - Span to Line. Gives the raster's line, 0
// when the blank ended the wait, or -1 without DirectDraw, on a failed read or at the time limit.
int32_t WaitScanLine(int32_t Line, int32_t Span, int32_t ScreenLines) {
  const auto dd = Shared().DDraw;
  if (dd == nullptr) return -1;
  const int64_t start = int64_t{Line} - Span;
  const int64_t top = int64_t{ScreenLines} + std::min<int64_t>(start, 0);
  const uint32_t began = platform::SystemClock().Milliseconds();
  for (int64_t polls = 0; polls < kMaxPolls; ++polls) {
    uint32_t raw = 0;
    const int32_t r = dd->GetScanLine(raw);
    const int64_t l = raw;
    const bool blank = r == platform::kDDErrVerticalBlankInProgress;
    // With a wrapped band the blank lies inside the stretch to avoid, so it is no way out by
    // itself and the line still has to pass the test. Otherwise the blank ends the wait below.
    if (r == platform::kDDOk || (blank && start < 0)) {
      if ((l >= 0 && l < start) || (l > Line && l <= top)) return static_cast<int32_t>(l);
    } else if (blank) {
      return 0;
    } else {
      return -1;
    }
    if (Since(began) >= kRasterWaitLimitMs) return -1;
  }
  return -1;
}

int32_t WaitScanLineRect(const RECT& Rect, int32_t Lead, int32_t ScreenLines) {
  return WaitScanLine(Rect.Bottom, ClampToInt(int64_t{Rect.Bottom} - Rect.Top + Lead), ScreenLines);
}

void BltDGToPrimaryVsync(const RECT& ScreenRect, const RECT& SrcRect) {
  if (EmptyRect(ScreenRect) || EmptyRect(SrcRect)) return;
  platform::Desktop& d = platform::Screen();
  const int64_t twips = static_cast<int64_t>(d.ScreenHeightTwips());
  const int64_t perPixel = static_cast<int64_t>(d.TwipsPerPixelY());
  // A screen height of 11520 twips at 15 per pixel gives 768 lines. A pixel size of zero gives 0
  // lines and so leads to the vertical blank path.
  const int32_t lines = perPixel > 0 ? ClampToInt(twips / perPixel) : 0;
  if (CanReadScanLine() && lines > 300) {
    // Strips of 100 lines, each with its own wait. A picture from 110 to 590 goes out as 110-210,
    // 210-310, 310-410, 410-510 and 510-590. Both rectangles need the same height, or the last
    // strip would be stretched.
    for (int64_t k = 0;; ++k) {
      const int64_t dTop = int64_t{ScreenRect.Top} + 100 * k;
      const int64_t sTop = int64_t{SrcRect.Top} + 100 * k;
      if (dTop >= ScreenRect.Bottom || sTop >= SrcRect.Bottom) break;
      const RECT dst{ScreenRect.Left, static_cast<int32_t>(dTop), ScreenRect.Right,
                     static_cast<int32_t>(std::min<int64_t>(dTop + 100, ScreenRect.Bottom))};
      const RECT src{SrcRect.Left, static_cast<int32_t>(sTop), SrcRect.Right,
                     static_cast<int32_t>(std::min<int64_t>(sTop + 100, SrcRect.Bottom))};
      // The result is ignored on purpose of completeness: after a timeout the strip is still
      // drawn, at worst with a visible tear.
      WaitScanLineRect(dst, 100, lines);
      Blit(dst, src);
    }
    return;
  }
  WaitVBlank();
  Blit(ScreenRect, SrcRect);
}

}  // namespace tw::spLibDraw
