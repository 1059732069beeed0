/*
 * Drives the message pump one Poll at a time and checks what it presents, sleeps, sends and
 * reports. Fakes for the desktop, clock, cursor, keystrokes, event wait and display register
 * themselves globally and log what the pump asks of them. Connected() builds a configured pump and
 * attaches it to a headless form; after that, tests raise events on the form's sink or queue them
 * to run inside the next Poll. Poll answers 0 to go on and 1 once the program should end. Shared
 * engine state is reset around each test, because surfaces, input counters and event listeners
 * live there and not in the pump.
 */
#include "engine/CMaxwell.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ImageServices.h"
#include "engine/spLibInput.h"
#include "engine/spLibShared.h"
#include "platform/desktop_services.h"
#include "platform/direct_input.h"
#include "platform/simulated_keys.h"
#include "support/fake_clock.h"

namespace tw {
namespace {

using platform::HeadlessEventForm;

// The event queue and the cursor: ProcessEvents runs what the test queued.
struct TestDesktop final : platform::Desktop {
  TestDesktop() { platform::SetDesktop(this); }
  ~TestDesktop() override { platform::SetDesktop(nullptr); }
  void CursorPos(int32_t& px, int32_t& py) override { px = x, py = y; }
  void ProcessEvents() override {
    ++pumped;
    // The queue is emptied before anything runs. An event may then queue another or call Poll
    // without disturbing this loop, and an event that throws is not run again by the next Poll.
    auto queued = std::move(events);
    events.clear();
    for (auto& e : queued) e();
  }
  int32_t x = 0, y = 0;
  int pumped = 0;
  std::vector<std::function<void()>> events;
};

struct CursorLog final : platform::DesktopServices {
  CursorLog() { platform::SetDesktopServices(this); }
  ~CursorLog() override { platform::SetDesktopServices(nullptr); }
  void CursorHide(bool hide) override { log.push_back(hide ? "hide" : "show"); }
  void TimerResolution(bool) override {}
  std::vector<std::string> log;
};

// Adds only the registration; the count and the last text that the tests read come from the base
// class.
struct KeyLog final : platform::SimulatedKeys {
  KeyLog() { platform::SetSimulatedKeys(this); }
  ~KeyLog() override { platform::SetSimulatedKeys(nullptr); }
};

// Prints edges, not sizes: a 30 x 20 rectangle at (10, 5) becomes "10,5,40,25".
std::string S(const RECT& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}

// A 32-bit memory surface.
DDS Surface32(int32_t w, int32_t h) {
  // Surfaces need a DirectDraw object, made on first use and kept in the shared state until a test
  // resets that.
  if (!Shared().DDraw) Shared().DDraw = std::make_shared<platform::DirectDraw>();
  return spLibDraw::CreateDDS32(w, h);
}

// The display module: back buffers the test makes, and a log of the rest.
struct FakeDraw final : CMaxwellDraw {
  FakeDraw() { SetMaxwellDraw(this); }
  ~FakeDraw() override { SetMaxwellDraw(nullptr); }
  DDS Surface(PumpSurface which) override {
    // Null stands for a buffer that does not exist yet. Restore tests rely on it by clearing and
    // refilling dg and dfg between polls.
    return which == PumpSurface::DG ? dg : which == PumpSurface::DFG ? dfg : nullptr;
  }
  void PresentDG(const RECT& r, bool wait, bool border) override {
    // The throw comes before the log entry, so a failed present leaves no trace in presents.
    if (failPresent) throw std::runtime_error("present");
    presents.push_back(S(r) + (wait ? " wait" : "") + (border ? " border" : ""));
  }
  void CopyDGDFG(int32_t mode) override {
    copies.push_back(mode);
    // Creates the missing second buffer, so that after asking for this copy the pump has a surface
    // to restore into.
    if (!dfg) dfg = Surface32(8, 8);
  }
  void DrawDebugText(std::u16string_view text, int32_t x, int32_t y) override {
    std::u16string at;
    for (char c : "@" + std::to_string(x) + "," + std::to_string(y)) at.push_back(static_cast<char16_t>(c));
    texts.push_back(std::u16string(text) + at);
  }
  void DrawDDSShape(const DDS&, int32_t kind, int32_t x, int32_t y, int32_t w, int32_t h, bool fill,
                    int32_t style, int32_t color, int32_t width) override {
    shapes.push_back(std::to_string(kind) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                     std::to_string(w) + "x" + std::to_string(h) + (fill ? " fill" : "") + " " +
                     std::to_string(style) + " " + std::to_string(color) + " " + std::to_string(width));
  }
  void ReportVRAM() override { ++reports; }
  bool IsFullScreen() override { return fullScreen; }
  bool SetFullScreen(bool on) override {
    // Records the wish only. fullScreen stays as the test set it, so a test that needs the new
    // state must change it by hand.
    switches.push_back(on);
    return true;
  }
  std::u16string SupportList() override { return u"A\r\n"; }
  std::u16string NonSupportList() override { return u"B\r\n"; }

  DDS dg, dfg;
  bool fullScreen = false;
  bool failPresent = false;
  std::vector<std::string> presents;
  std::vector<int32_t> copies;
  std::vector<std::u16string> texts;
  std::vector<std::string> shapes;
  std::vector<bool> switches;
  int reports = 0;
};

class PumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shared state, the input counters and the input feed outlive a test, so they are reset before
    // as well as after it. The fixed CPU answer keeps the result independent of the machine.
    ReopenSpLibShared();
    spLib::SetCpuProbe([] { return 2; });
    spLibInput::ResetState();
    platform::input_feed::Reset();
    spLibDraw::InstallImageServices();
    clock.ms = 1000;
  }
  void TearDown() override {
    // The pump goes first, while the form and the shared objects it is connected to still exist.
    pump.reset();
    ReleaseSpLibShared();
    ReopenSpLibShared();
    Shared() = {};
    spLib::SetCpuProbe(nullptr);
    spLibInput::ResetState();
    platform::input_feed::Reset();
  }
  // A pump connected to the form with the editor's settings, or the
  // defaults (a game's).
  CMaxwell& Connected(bool editor) {
    // On a second call the new pump is built before the old one is destroyed, and it is connected
    // to the same form only after that.
    pump = std::make_unique<CMaxwell>();
    CMaxwellConfig& c = pump->Config();
    if (editor) {
      c.diCreateVKeyCounts = 1;
      c.WaitVsink = false;
      c.SleepTime = 1;
      c.SleepFrame = 0;
      c.ddInit = false;
      c.diInit = true;
      c.dsInit = false;
      c.GameAppService = false;
    } else {
      // Display and sound start-up and frame pacing are off here too, so a game's pump runs
      // without devices and sleeps only the fixed time. WaitVsink and GameAppService keep their
      // defaults, and the tests depend on that.
      c.SleepFrame = 0;
      c.dsInit = false;
      c.ddInit = false;
      c.diCreateVKeyCounts = 1;
    }
    pump->Connect(&form, false);
    return *pump;
  }
  void Queue(std::function<void()> f) { desktop.events.push_back(std::move(f)); }

  test::FakeClock clock;
  TestDesktop desktop;
  CursorLog cursor;
  KeyLog keys;
  FakeDraw draw;
  HeadlessEventForm form;
  std::unique_ptr<CMaxwell> pump;
};

TEST_F(PumpTest, ConnectHooksTheFormAndShowsIt) {
  CMaxwell& p = Connected(true);
  EXPECT_EQ(form.loads, 1);
  EXPECT_TRUE(form.shown);
  EXPECT_EQ(form.sink != nullptr, true);
  // With no picture box on the form, the form itself is the only source of events.
  EXPECT_EQ(form.pictureSink, nullptr);
  EXPECT_FALSE(p.UnloadFlag());
  EXPECT_TRUE(form.host.Has(u"spLibTimer1")) << "the engine's run-time controls";
  EXPECT_TRUE(Shared().DInput) << "input started";
  EXPECT_EQ(spLibInput::VKeyCount, 1);
  p.UnConnect();
  EXPECT_TRUE(p.UnloadFlag());
  EXPECT_EQ(form.sink, nullptr);
  EXPECT_FALSE(form.host.Has(u"spLibTimer1"));
  // A disconnected pump answers 1, so a caller's loop ends instead of spinning.
  EXPECT_EQ(p.Poll(), 1);

  HeadlessEventForm hidden;
  p.Connect(&hidden, true);
  EXPECT_FALSE(hidden.shown);
  // A null form is ignored and the earlier connection stays in place.
  p.Connect(nullptr, false);
  EXPECT_EQ(p.Form(), &hidden) << "no form: nothing changes";
  p.UnConnect();
}

TEST_F(PumpTest, AnUnconnectedPumpAnswersOneButStillPumpsSleepsAndCounts) {
  CMaxwell p;
  EXPECT_EQ(p.Poll(), 1);
  EXPECT_EQ(desktop.pumped, 1);
  EXPECT_EQ(clock.slept, 1u);
  EXPECT_EQ(p.GetFPSA(), 6);
  EXPECT_TRUE(draw.presents.empty());
}

TEST_F(PumpTest, NestedPollAnswersZeroAndDoesNothing) {
  CMaxwell& p = Connected(true);
  int32_t nested = -1;
  // The queued event runs inside the outer Poll, as a handler with its own event loop would.
  // Starting nested at -1 shows that the inner call really took place.
  Queue([&] { nested = p.Poll(); });
  EXPECT_EQ(p.Poll(), 0);
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(desktop.pumped, 1);
  EXPECT_EQ(clock.slept, 1u) << "one sleep: the nested call slept nothing";
  EXPECT_EQ(draw.presents.size(), 1u);
}

TEST_F(PumpTest, CloseRequestIsCancelledAndEndsTheFrames) {
  CMaxwell& p = Connected(true);
  EXPECT_EQ(p.Poll(), 0);
  // The count is taken before the request. The close arrives while Poll is handling events, so
  // that same Poll must already skip its frame step and answer 1.
  const size_t presents = draw.presents.size();
  Queue([&] { form.RequestUnload(); });
  EXPECT_EQ(p.Poll(), 1);
  EXPECT_FALSE(form.unloaded) << "the close was cancelled";
  EXPECT_EQ(draw.presents.size(), presents) << "no frame step after the request";
  EXPECT_EQ(p.Poll(), 1);
  EXPECT_EQ(draw.presents.size(), presents);
  // UnLoadForm does the same.
  Connected(true);
  pump->UnLoadForm();
  EXPECT_EQ(pump->Poll(), 1);
}

TEST_F(PumpTest, AFailingStepLeavesLaterPollsWorking) {
  CMaxwell& p = Connected(true);
  // An exception may leave any step, yet Poll still has to clear its mark for "already running".
  // If it stayed set, the next Poll would be treated as nested and pump nothing.
  Queue([] { throw std::runtime_error("event handler"); });
  draw.failPresent = true;
  EXPECT_EQ(p.Poll(), 0);
  draw.failPresent = false;
  int32_t nested = -1;
  Queue([&] { nested = p.Poll(); });
  EXPECT_EQ(p.Poll(), 0);
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(desktop.pumped, 2) << "the second Poll pumped: it was not taken for a nested one";
  EXPECT_EQ(draw.presents.size(), 1u);
}

TEST_F(PumpTest, PresentsFollowThePaintRequests) {
  CMaxwell& p = Connected(false);
  p.Poll();
  CRect a, b, empty;
  a.Create(10, 20, 5, 5);
  b.Create(30, 5, 10, 10);
  p.RePaintRect(nullptr);
  p.RePaintRect(&empty);
  EXPECT_TRUE(p.Config().PaintRect.IsZero());
  p.RePaintRect(&a);
  p.RePaintRect(&b);
  // The two requests are merged into one enclosing rectangle: left 10, top 5, right 15 or 40,
  // bottom 25 or 15, which gives 30 x 20.
  EXPECT_EQ(p.Config().PaintRect.DebugText(), "Left=10 Top=5 Width=30 Height=20");
  p.Poll();
  EXPECT_TRUE(p.Config().PaintRect.IsZero());
  p.RePaint();
  p.Poll();
  EXPECT_FALSE(p.Config().PaintAllFlag);
  // The window's paint presents at once with its borders, then again in
  // the next frame with them.
  form.sink->Paint();
  p.Poll();
  p.Poll();
  // "-1,-1,0,0" is a frame with no request and "0,0,0,0" means the whole buffer. The paint from
  // the window comes without the wait, since it happens outside the frame step; the frame after it
  // repeats the borders, and the last one is back to no request.
  EXPECT_EQ(draw.presents, (std::vector<std::string>{"-1,-1,0,0 wait", "10,5,40,25 wait", "0,0,0,0 wait",
                                                     "0,0,0,0 border", "0,0,0,0 wait border",
                                                     "-1,-1,0,0 wait"}));
}

TEST_F(PumpTest, OwnerPaintsWithPaintManual) {
  CMaxwell& p = Connected(true);
  p.Config().PaintManual = true;
  int paints = 0, paintAlls = 0;
  p.Paint.Listen([&] { ++paints; });
  p.PaintAll.Listen([&] { ++paintAlls; });
  CRect r;
  r.Create(1, 1, 2, 2);
  p.RePaintRect(&r);
  p.RePaint();
  p.Poll();
  p.Poll();
  // Paint is raised once per frame, two for two polls, whether or not something was requested. The
  // requests are still cleared, and the pump itself presents nothing.
  EXPECT_EQ(paints, 2);
  EXPECT_TRUE(p.Config().PaintRect.IsZero());
  EXPECT_FALSE(p.Config().PaintAllFlag);
  form.sink->Paint();
  EXPECT_EQ(paintAlls, 1);
  EXPECT_TRUE(draw.presents.empty());
}

TEST_F(PumpTest, PacingRunsInTheFrameStep) {
  CMaxwell& p = Connected(true);
  p.Config().SleepFrame = 1;
  // The first frame counts from time 0: it overran and sleeps nothing.
  p.Poll();
  // The clock starts at 1000 ms, far beyond one frame's budget, so only the fixed 1 ms is slept
  // and an overrun is counted.
  EXPECT_EQ(clock.slept, 1u);
  EXPECT_EQ(p.GetOverCount(), 1);
  // Then 1 ms passes in the fixed sleep since the last frame step ended:
  // the rest of the 16.67 ms budget less the 6 ms reserve is slept.
  p.Poll();
  // 16.67 less 6 less the 1 ms already spent is 9.67, slept as 10. The terms are the first poll's
  // 1 ms, this poll's fixed 1 ms and the paced 10.
  EXPECT_EQ(clock.slept, 1u + 1u + 10u);
  EXPECT_EQ(p.GetSpendTime(), 1);
  EXPECT_EQ(p.GetOverCount(), 1);
  for (int i = 0; i < 200; ++i) p.Poll();
  EXPECT_EQ(p.GetSleepLevel(), 8);  // moving toward 9.67
  // 1000 / 11 is 90.9, rounded to 91.
  EXPECT_EQ(p.GetFPS(), 91) << "11 ms frames";
}

TEST_F(PumpTest, RestoreWaitsForTheBackBufferThenCopiesOnce) {
  CMaxwell& p = Connected(true);
  draw.dg = Surface32(8, 8);
  ASSERT_TRUE(spLibDraw::IsDDSReady(draw.dg));
  CtwBBI picture;
  picture.CreateBBI(8, 8, 0);
  picture.dwSetPixel(3, 4, 0x00ABCDEF);
  picture.BltToDDS(draw.dg, 0, 0, 8, 8, 0, 0);
  // The event comes while the buffer still exists, which is the moment to save its picture. The
  // test drops the surface only afterwards.
  spLibShared()->OnTerminateDraw.Raise();
  EXPECT_TRUE(p.RestorePending());
  EXPECT_EQ(cursor.log, (std::vector<std::string>{}));  // shown already: nothing to do

  draw.dg = nullptr;
  for (int i = 0; i < 3; ++i) {
    p.Poll();
    EXPECT_TRUE(p.RestorePending());
  }
  draw.dg = Surface32(8, 8);
  // Earlier presents are cleared so that the check below sees only the one from the restoring
  // poll. That one covers the whole buffer and does not wait.
  draw.presents.clear();
  p.Poll();
  EXPECT_FALSE(p.RestorePending());
  CtwBBI back;
  back.CreateBBI(8, 8, 0);
  back.BltToBBIGetDDS(draw.dg, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(back.dwGetPixel(3, 4) & 0xFFFFFF, 0xABCDEF);
  EXPECT_EQ(draw.presents, (std::vector<std::string>{"0,0,0,0"})) << "the whole buffer";
  // Once only: a later change stays.
  CtwBBI blank;
  blank.CreateBBI(8, 8, 0);
  // Overwrites the restored picture. If the saved copy were applied a second time, 0xABCDEF would
  // come back at (3, 4).
  blank.BltToDDS(draw.dg, 0, 0, 8, 8, 0, 0);
  p.Poll();
  back.BltToBBIGetDDS(draw.dg, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(back.dwGetPixel(3, 4) & 0xFFFFFF, 0);
}

TEST_F(PumpTest, SecondBufferIsMadeThenRestored) {
  CMaxwell& p = Connected(true);
  draw.dg = Surface32(8, 8);
  draw.dfg = Surface32(8, 8);
  CtwBBI picture;
  picture.CreateBBI(8, 8, 0);
  picture.dwSetPixel(1, 1, 0x00123456);
  picture.BltToDDS(draw.dfg, 0, 0, 8, 8, 0, 0);
  spLibShared()->OnTerminateDraw.Raise();
  // Only the second buffer is missing. The pump asks for it once, with mode 5, and must copy the
  // saved picture after that call, since the copy itself would overwrite it.
  draw.dfg = nullptr;
  p.Poll();
  EXPECT_EQ(draw.copies, std::vector<int32_t>{5});
  CtwBBI back;
  back.CreateBBI(8, 8, 0);
  back.BltToBBIGetDDS(draw.dfg, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(back.dwGetPixel(1, 1) & 0xFFFFFF, 0x123456);
}

TEST_F(PumpTest, BuffersTornDownWhileTheEngineUnloadsAreNotSaved) {
  CMaxwell& p = Connected(true);
  draw.dg = Surface32(8, 8);
  // Unload comes first, so the tear-down that follows is final and nothing is kept for a restore.
  // Connecting again ends that state.
  spLibShared()->OnUnload.Raise();
  spLibShared()->OnTerminateDraw.Raise();
  EXPECT_FALSE(p.RestorePending());
  // A new connection saves them again.
  p.Connect(&form, true);
  spLibShared()->OnTerminateDraw.Raise();
  EXPECT_TRUE(p.RestorePending());
}

TEST_F(PumpTest, OwnerRestoresWithRestoreManual) {
  CMaxwell& p = Connected(true);
  p.Config().RestoreManual = true;
  int lost = 0, back = 0;
  p.PaintDGLost.Listen([&] { ++lost; });
  p.PaintDGRetore.Listen([&] { ++back; });
  spLibShared()->OnTerminateDraw.Raise();
  EXPECT_EQ(lost, 1);
  // Being told of the return depends on a buffer to draw into: this poll has none and stays
  // silent. Of the two polls after the buffer exists, only one raises the event.
  p.Poll();
  EXPECT_EQ(back, 0) << "no back buffer yet";
  draw.dg = Surface32(8, 8);
  p.Poll();
  p.Poll();
  EXPECT_EQ(back, 1);
}

TEST_F(PumpTest, TheEditorsSettingsSwitchTheGameBehavioursOff) {
  for (bool editor : {true, false}) {
    CMaxwell& p = Connected(editor);
    p.Poll();
    form.sink->KeyDown(118, 0);  // F7
    EXPECT_EQ(p.DebugPage(), editor ? 0 : 7) << editor;
    // Esc is queued so that it arrives inside Poll. In a game that same Poll then answers 1; in
    // the editor the key has no such effect.
    Queue([&] { form.sink->KeyDown(27, 0); });
    EXPECT_EQ(p.Poll(), editor ? 0 : 1) << "Esc, editor " << editor;
    form.unloadRequests = 0;
    // Esc has ended the game's pump, so the wheel is tried on a newly connected one.
    Connected(editor);
    platform::input_feed::Wheel(120);
    EXPECT_EQ(pump->Poll(), editor ? 0 : 1) << "wheel, editor " << editor;
    EXPECT_EQ(form.unloadRequests, editor ? 0 : 1);
    platform::input_feed::Reset();
    form.unloadRequests = 0;
  }
  // The five switches are still on in the editor's settings.
  CMaxwell& p = Connected(true);
  const CMaxwellConfig& c = p.Config();
  EXPECT_TRUE(c.SleepSaver && c.FullScreenMenu && c.DebugService && c.ifMouseWheelthenUnload &&
              c.ifEscapeKeythenUnload);
}

TEST_F(PumpTest, WindowMouseCountersSeeOnlyWhatIsDownAtTheInputStep) {
  CMaxwell& p = Connected(true);
  // Press and release fall within one pump, before the input step looks at the buttons, so the
  // counter stays 0.
  Queue([&] {
    form.sink->MouseDown(1, 0, 5, 5);
    form.sink->MouseUp(1, 0, 5, 5);
  });
  p.Poll();
  EXPECT_EQ(spLibInput::FormMouseLeft, 0);
  Queue([&] { form.sink->MouseDown(2, 0, 5, 5); });
  p.Poll();
  EXPECT_EQ(spLibInput::FormMouseRight, 1);
  p.Poll();
  EXPECT_EQ(spLibInput::FormMouseRight, 2);
  Queue([&] {
    form.sink->MouseUp(2, 0, 5, 5);
    // The double click counts as another press of the button released just before. At the input
    // step the right button is down again, so its count goes on from 2 to 3 instead of restarting.
    form.sink->DblClick();  // the second press of a double click
    form.sink->MouseMove(0, 0, 6, 6);
  });
  p.Poll();
  EXPECT_EQ(spLibInput::FormMouseRight, 3);
  EXPECT_EQ(spLibInput::FormMouseMoved, 1);
  p.Poll();
  EXPECT_EQ(spLibInput::FormMouseMoved, 0);
  form.sink->MouseUp(2, 0, 5, 5);
  p.Poll();
  // The count is the number of polls the button was held, 4 by now, and its release is reported as
  // the same number negated.
  EXPECT_EQ(spLibInput::FormMouseRight, -4);
}

// The event wait: records each timeout, lets the clock run through it and
// delivers what the test arranged to come during it.
struct FakeWait final : platform::EventWait {
  explicit FakeWait(test::FakeClock& c) : clock(c) { platform::SetEventWait(this); }
  ~FakeWait() override { platform::SetEventWait(nullptr); }
  void WaitEvents(uint32_t ms) override {
    timeouts.push_back(ms);
    clock.Advance(ms);
    // Moved out and cleared before the call, so an arrival is delivered in one wait only, even if
    // it arranges a further one.
    auto arrive = std::move(arriving);
    arriving = nullptr;
    if (arrive) arrive();
  }
  test::FakeClock& clock;
  std::vector<uint32_t> timeouts;
  std::function<void()> arriving;
};

// Polls until the pump waits for events; the number of passes it took, or
// -1 when it never waited within `limit` passes. Every pass before sleeps
// the configured 1 ms.
int PassesUntilWait(CMaxwell& p, FakeWait& wait, test::FakeClock& clock, int limit) {
  for (int n = 1; n <= limit; ++n) {
    const size_t waits = wait.timeouts.size();
    const uint64_t slept = clock.slept;
    p.Poll();
    if (wait.timeouts.size() > waits) {
      // A pass either waits for events or sleeps its fixed time. Doing both would delay the
      // reaction to input.
      EXPECT_EQ(clock.slept, slept) << "a waiting pass does not sleep as well";
      return n;
    }
    EXPECT_EQ(clock.slept, slept + 1) << "a busy pass sleeps 1 ms, pass " << n;
  }
  return -1;
}

TEST_F(PumpTest, IdlePassesWaitForEventsAndAnyActivitySleepsShortAgain) {
  FakeWait wait(clock);
  CMaxwell& p = Connected(true);
  const int first = PassesUntilWait(p, wait, clock, 500);
  ASSERT_GT(first, CMaxwell::kIdlePasses) << "waits only after a run of idle passes";
  ASSERT_LE(first, CMaxwell::kIdlePasses + 3);
  EXPECT_EQ(wait.timeouts.back(), CMaxwell::kIdleWaitMs);
  // The run of idle passes is needed only once; while nothing happens, each further pass waits
  // again.
  EXPECT_EQ(PassesUntilWait(p, wait, clock, 1), 1) << "stays waiting while nothing happens";

  struct Case {
    const char* what;
    std::function<void()> start;  // comes during a wait
    std::function<void()> end;    // ends what is held
  };
  const Case cases[] = {
      {"window event", [&] { Queue([&] { form.sink->MouseMove(0, 0, 3, 3); }); }, nullptr},
      {"pointer moved", [&] { desktop.x += 7; }, nullptr},
      {"key held", [] { platform::input_feed::KeyDown(30); }, [] { platform::input_feed::KeyUp(30); }},
      {"button held", [] { platform::input_feed::MouseButton(0, true); },
       [] { platform::input_feed::MouseButton(0, false); }},
      {"wheel", [] { platform::input_feed::Wheel(120); }, nullptr},
      {"owner's activity", [&] { p.NoteActivity(); }, nullptr},
      {"repaint asked", [&] { p.RePaint(); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(PassesUntilWait(p, wait, clock, 500), 1) << "idle before the case";
    // The activity is delivered during the wait. The Poll that waited has already chosen its wait,
    // so the effect is checked on the following one.
    wait.arriving = c.start;
    ASSERT_EQ(PassesUntilWait(p, wait, clock, 1), 1);
    const uint64_t slept = clock.slept;
    const size_t waits = wait.timeouts.size();
    p.Poll();
    EXPECT_EQ(clock.slept, slept + 1) << "the pass after the activity sleeps 1 ms";
    EXPECT_EQ(wait.timeouts.size(), waits);
    if (c.end) {
      // Held input keeps the short sleeps (drags and panning step on
      // their own 20 and 50 ms clocks) for as long as it is held.
      EXPECT_EQ(PassesUntilWait(p, wait, clock, 300), -1);
      c.end();
    }
    const int again = PassesUntilWait(p, wait, clock, 500);
    EXPECT_GE(again, CMaxwell::kIdlePasses) << "a full idle run again before waiting";
    EXPECT_LE(again, CMaxwell::kIdlePasses + 3);
  }
}

TEST_F(PumpTest, PacedOrUnsleptOrOwnerPaintedPassesNeverWait) {
  FakeWait wait(clock);
  const std::function<void(CMaxwellConfig&)> setups[] = {
      [](CMaxwellConfig& c) { c.SleepTime = 0; },
      [](CMaxwellConfig& c) { c.SleepFrame = 1; },
      [](CMaxwellConfig& c) { c.PaintManual = true; },
  };
  for (const auto& setup : setups) {
    CMaxwell& p = Connected(true);
    setup(p.Config());
    // Each setup breaks one condition for waiting: no fixed sleep, paced frames, or an owner that
    // paints for itself. Idle passes are still counted, and the count stops at kIdlePasses.
    for (int i = 0; i < 300; ++i) p.Poll();
    EXPECT_TRUE(wait.timeouts.empty());
    EXPECT_EQ(p.IdlePasses(), CMaxwell::kIdlePasses) << "idle, yet the configuration keeps its rhythm";
  }
}

TEST_F(PumpTest, DebugKeysToggleAndSwitchPages) {
  CMaxwell& p = Connected(false);
  form.sink->KeyDown(118, 0);  // F7
  p.Poll();
  ASSERT_EQ(draw.texts.size(), 3u);
  EXPECT_EQ(draw.texts[0].substr(0, 4), u"FPS ");
  EXPECT_EQ(draw.texts[1], u"Out 0@32,90");
  EXPECT_EQ(draw.texts[2], u"Sleep 0@32,108");
  EXPECT_EQ(draw.presents.back(), "0,0,0,0 wait") << "a page presents the whole buffer";
  form.sink->KeyDown(118, 0);  // again: one more frame
  // The second press does not remove the page at once; it leaves one more frame. The two polls
  // below therefore draw its three texts once, not twice.
  EXPECT_EQ(p.DebugFrames(), 1);
  draw.texts.clear();
  p.Poll();
  p.Poll();
  EXPECT_EQ(draw.texts.size(), 3u);
  EXPECT_EQ(p.DebugFrames(), 0);
  form.sink->KeyDown(118, 0);  // shown again, until toggled
  EXPECT_EQ(p.DebugFrames(), 8388607);
  // Another page's key replaces the page directly, while only the key of the page being shown
  // toggles it off.
  form.sink->KeyDown(119, 0);  // F8 switches at once
  EXPECT_EQ(p.DebugPage(), 8);
  EXPECT_EQ(p.DebugFrames(), 8388607);
  draw.texts.clear();
  p.Poll();
  ASSERT_EQ(draw.texts.size(), 1u);
  // Only the pads in use.
  EXPECT_EQ(draw.texts[0], u"VKey(0).x = 0 .y = 0   \r\nVKey(0).Button = ..........   \r\n@32,72");
  form.sink->KeyDown(117, 0);  // F6
  draw.texts.clear();
  p.Poll();
  EXPECT_EQ(draw.texts, (std::vector<std::u16string>{u" [ Support ] \r\nA\r\n@32,32",
                                                     u" [ NonSupport ] \r\nB\r\n@232,32"}));
  form.sink->KeyDown(120, 0);  // F9
  // Page 9 outlines the repainted area on the back buffer, so it needs one; its size gives the
  // 40x30 in the log.
  draw.dg = Surface32(40, 30);
  p.Poll();
  EXPECT_EQ(draw.reports, 1);
  EXPECT_EQ(draw.shapes, (std::vector<std::string>{"1 0,0 40x30 0 16777215 5"}));
  p.RePaint();
  p.Poll();
  CRect r;
  r.Create(2, 3, 4, 5);
  p.RePaintRect(&r);
  p.Poll();
  r.Create(0, 0, 40, 30);
  p.RePaintRect(&r);
  p.Poll();
  // The outline tells the kind of request: none gives 16777215 and RePaint gives 255, both around
  // the whole buffer. A partial rectangle gives 49152 around itself, and a rectangle covering the
  // whole buffer gives 255 with line width 3 instead of 5.
  EXPECT_EQ(draw.shapes, (std::vector<std::string>{"1 0,0 40x30 0 16777215 5", "1 0,0 40x30 0 255 5",
                                                   "1 2,3 4x5 0 49152 5", "1 0,0 40x30 0 255 3"}));
}

TEST_F(PumpTest, AltEnterSwitchesFullScreenOnlyWithAltAlone) {
  CMaxwell& p = Connected(false);
  // The shift value is a bit mask with 2 for Ctrl and 4 for Alt. Enter (13) switches only when it
  // equals 4, so neither 6 nor 0 counts.
  form.sink->KeyDown(13, 6);  // Ctrl+Alt
  form.sink->KeyDown(13, 0);
  EXPECT_TRUE(draw.switches.empty());
  form.sink->KeyDown(13, 4);
  draw.fullScreen = true;
  form.sink->KeyDown(13, 4);
  // The request is the opposite of the current state: on while windowed, off while full screen.
  EXPECT_EQ(draw.switches, (std::vector<bool>{true, false}));
  (void)p;
}

TEST_F(PumpTest, SleepSaverSendsAKeystrokeWhilePadsAloneAreBusy) {
  CMaxwell& p = Connected(false);
  // Pad 3 lies beyond the single pad this configuration creates, and the value set here stays in
  // place from poll to poll.
  spLibInput::VKey[3].Direction = 1;  // a pad held, no mouse or key input
  for (int i = 0; i < 1000; ++i) p.Poll();
  EXPECT_EQ(keys.sent, 0);
  // 1000 busy frames send nothing; the next one sends the keystroke and the count begins again.
  p.Poll();
  EXPECT_EQ(keys.sent, 1);
  EXPECT_EQ(keys.last, u"+");
  for (int i = 0; i < 1000; ++i) p.Poll();
  // Without pad activity the counter waits at 1000; the next activity
  // sends one step later.
  spLibInput::VKey[3].Direction = 0;
  p.Poll();
  EXPECT_EQ(keys.sent, 2);
  for (int i = 0; i < 1500; ++i) p.Poll();
  EXPECT_EQ(keys.sent, 2);
  EXPECT_EQ(p.SaverFrames(), 1000);
  spLibInput::VKey[3].PushButton = 1;
  // The counter was held at 1000, so this poll only notices the button and the following one
  // sends.
  p.Poll();
  EXPECT_EQ(keys.sent, 2);
  p.Poll();
  EXPECT_EQ(keys.sent, 3);
  // A key in the window starts the count again.
  for (int i = 0; i < 500; ++i) p.Poll();
  form.sink->KeyDown(65, 0);
  EXPECT_EQ(p.SaverFrames(), 0);
  // Nothing in full screen.
  draw.fullScreen = true;
  for (int i = 0; i < 1200; ++i) p.Poll();
  EXPECT_EQ(keys.sent, 3);
}

TEST_F(PumpTest, FullScreenHidesTheStillCursorAndShowsTheMenuAtTheTop) {
  form.AddMenu(u"mnuFile");
  CMaxwell& p = Connected(false);
  EXPECT_TRUE(p.HasMenu());
  draw.fullScreen = true;
  desktop.x = 300;
  desktop.y = 300;
  p.Poll();  // the cursor moved to (300, 300)
  // The poll above saw the pointer move, so the still time starts here: 150 polls leave the cursor
  // alone and the 151st hides it. Moving by one pixel is enough to bring it back.
  cursor.log.clear();
  for (int i = 0; i < 150; ++i) p.Poll();
  EXPECT_TRUE(cursor.log.empty());
  p.Poll();
  EXPECT_EQ(cursor.log, (std::vector<std::string>{"hide"}));
  desktop.x = 301;
  p.Poll();
  EXPECT_EQ(cursor.log, (std::vector<std::string>{"hide", "show"}));
  EXPECT_EQ(p.IdleFrames(), 0);

  // The pointer at the top shows the menus; away from it they hide on the
  // tenth frame.
  desktop.y = 5;
  p.Poll();
  EXPECT_EQ(p.MenuFrames(), 1);
  EXPECT_TRUE(form.MenuVisible(u"mnuFile"));
  desktop.y = 300;
  // The count goes from 1 to 10 with the menu still visible; the next poll sets it to 0 and hides
  // the menu. A pointer at the top would have kept it open.
  for (int i = 0; i < 9; ++i) p.Poll();
  EXPECT_EQ(p.MenuFrames(), 10);
  EXPECT_TRUE(form.MenuVisible(u"mnuFile"));
  p.Poll();
  EXPECT_EQ(p.MenuFrames(), 0);
  EXPECT_FALSE(form.MenuVisible(u"mnuFile"));
  // Releasing Alt shows them too.
  form.sink->KeyUp(18, 0);
  EXPECT_EQ(p.MenuFrames(), 1);
  EXPECT_TRUE(form.MenuVisible(u"mnuFile"));
}

TEST_F(PumpTest, ClientMouseCentresTheBackBufferInTheWindow) {
  form.clientX = 100;
  form.clientY = 200;
  form.clientW = 643;  // 3 wider than the buffer: offset 1
  form.clientH = 480;
  CMaxwell& p = Connected(true);
  // An impossible position is stored first, so that "nothing written" differs from a computed 0.
  spLibInput::ClientMouseX = spLibInput::ClientMouseY = -7;
  desktop.x = 421;
  desktop.y = 440;
  p.Poll();
  EXPECT_EQ(spLibInput::ClientMouseX, -7) << "no back buffer: nothing written";
  draw.dg = Surface32(640, 480);
  p.Poll();
  // The pointer is given as a fraction of the buffer. Across: 421 less 100 less the offset 1 is
  // 320, and 320 / 640 is 0.5. Down there is no offset: 440 less 200 is 240, and 240 / 480 is 0.5.
  EXPECT_FLOAT_EQ(spLibInput::ClientMouseX, 0.5f);
  EXPECT_FLOAT_EQ(spLibInput::ClientMouseY, 0.5f);
}

TEST_F(PumpTest, PictureBoxTakesTheEventsAndStretchesTheBuffer) {
  form.clientX = 100;
  form.clientY = 200;
  form.clientW = 500;
  form.clientH = 400;
  form.AddPicture(10, 20, 320, 240);
  CMaxwell& p = Connected(false);
  ASSERT_TRUE(p.ClientIsPicture());
  ASSERT_NE(form.pictureSink, nullptr);
  form.sink->KeyDown(118, 0);
  form.sink->MouseDown(1, 0, 0, 0);
  EXPECT_EQ(p.DebugPage(), 0) << "the form's own events are ignored";
  form.pictureSink->KeyDown(118, 0);
  EXPECT_EQ(p.DebugPage(), 7);
  EXPECT_TRUE(p.ClientIsPicture());
  form.pictureSink->MouseDown(1, 0, 0, 0);
  draw.dg = Surface32(640, 480);
  // The box's corner on the screen is (100 + 10, 200 + 20). The pointer stands 80 and 60 inside a
  // 320 x 240 box, a quarter each way. The fraction is taken from the box's size, since the larger
  // buffer is stretched to it and not centred.
  desktop.x = 110 + 80;
  desktop.y = 220 + 60;
  p.Poll();
  EXPECT_EQ(spLibInput::FormMouseLeft, 1);
  EXPECT_FLOAT_EQ(spLibInput::ClientMouseX, 0.25f);
  EXPECT_FLOAT_EQ(spLibInput::ClientMouseY, 0.25f);
}

TEST_F(PumpTest, KeyRepeat) {
  struct Case {
    int32_t frames, start, speed;
    bool to120, want;
  };
  // A key fires on its first frame, at the start delay, and every speed frames after that: with 20
  // and 5, at 1, 20 and 25 but not 24. At 120 Hz both values double, so it fires at 40 and 50. In
  // the last row doubling the start passes the int range and must not wrap to something that
  // matches.
  const std::vector<Case> cases = {
      {1, 20, 5, false, true},    {20, 20, 5, false, true},   {25, 20, 5, false, true},
      {24, 20, 5, false, false},  {10, 20, 5, false, false},  {0, 20, 5, false, false},
      {-30, 20, 5, false, false}, {40, 20, 5, true, true},    {50, 20, 5, true, true},
      {45, 20, 5, true, false},   {20, 20, 5, true, false},   {1, 20, 5, true, true},
      // A speed of 0 or less repeats nothing after the start.
      {20, 20, 0, false, true},   {25, 20, 0, false, false},  {30, 20, -5, false, false},
      {1, 20, 0, false, true},    {INT32_MAX, INT32_MAX, 1, true, false},
  };
  CMaxwell p;
  for (const Case& c : cases) {
    p.Config().Frame60To120 = c.to120;
    EXPECT_EQ(p.KeyRepeat(c.frames, c.start, c.speed), c.want)
        << c.frames << " " << c.start << " " << c.speed << (c.to120 ? " 120 Hz" : "");
  }
}

TEST(PumpDisplay, BackBufferOfTheDrawingModuleSurvivesItsTearDown) {
  test::FakeClock clock;
  ReopenSpLibShared();
  spLib::SetCpuProbe([] { return 2; });
  spLibDraw::InstallImageServices();
  {
    HeadlessEventForm form;
    CMaxwell pump;
    CMaxwellConfig& c = pump.Config();
    c.ddInit = false;
    c.dsInit = false;
    c.SleepFrame = 0;
    pump.Connect(&form, true);
    // No fake display is installed here, so the pump reads its back buffer from the shared state,
    // where the engine's own tear-down will find and drop it.
    Shared().DG = Surface32(8, 8);
    CtwBBI picture;
    picture.CreateBBI(8, 8, 0);
    picture.dwSetPixel(2, 5, 0x00FEDCBA);
    picture.BltToDDS(Shared().DG, 0, 0, 8, 8, 0, 0);
    // The engine tears the buffers down (keeping its DirectDraw object).
    spLibShared()->DirectDrawExit(false);
    EXPECT_FALSE(Shared().DG);
    EXPECT_TRUE(pump.RestorePending());
    // There is no buffer yet, so the saved picture has to outlast this poll.
    pump.Poll();
    EXPECT_TRUE(pump.RestorePending());
    Shared().DG = Surface32(8, 8);
    pump.Poll();
    EXPECT_FALSE(pump.RestorePending());
    CtwBBI back;
    back.CreateBBI(8, 8, 0);
    back.BltToBBIGetDDS(Shared().DG, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(back.dwGetPixel(2, 5) & 0xFFFFFF, 0xFEDCBA);
    pump.UnConnect();
  }
  ReleaseSpLibShared();
  ReopenSpLibShared();
  Shared() = {};
  spLib::SetCpuProbe(nullptr);
  spLibInput::ResetState();
}

TEST(PumpDisplay, TheDefaultModuleIsTheEnginesDrawingModule) {
  // With no replacement set, this returns the default module, which forwards to the shared
  // surfaces and the drawing globals.
  CMaxwellDraw& draw = MaxwellDraw();
  EXPECT_EQ(draw.Surface(PumpSurface::DG), nullptr);
  Shared().DG = Surface32(4, 4);
  Shared().DFG = Surface32(4, 4);
  EXPECT_EQ(draw.Surface(PumpSurface::DG), Shared().DG);
  EXPECT_EQ(draw.Surface(PumpSurface::DFG), Shared().DFG);
  EXPECT_EQ(draw.Surface(PumpSurface::DFGZBuffer), nullptr);
  spLibDraw::Globals().SupportList = u"S\r\n";
  spLibDraw::Globals().NonSupportList = u"N\r\n";
  EXPECT_EQ(draw.SupportList(), u"S\r\n");
  EXPECT_EQ(draw.NonSupportList(), u"N\r\n");
  EXPECT_FALSE(draw.IsFullScreen());
  EXPECT_FALSE(draw.SetFullScreen(false)) << "already windowed: nothing to do";
  // These lists are kept in the drawing module's own globals, which resetting Shared() does not
  // name, so they are emptied by hand for later tests.
  spLibDraw::Globals().SupportList.clear();
  spLibDraw::Globals().NonSupportList.clear();
  Shared() = {};
}

}  // namespace
}  // namespace tw
