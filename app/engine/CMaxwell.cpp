/*
 * Pumps one connected window: each Poll lets window events through, reads the input devices, then
 * presents the changed part of the back buffer and answers 1 once the loop should end. Event
 * handlers mostly just set flags and paint requests, which the input and frame steps of the pump
 * pick up and clear. Connect must come before pumping, because unload_flag_ is set until then and
 * stops both steps. When the drawing surfaces are lost their contents are saved, and a later frame
 * puts them back as soon as the DG surface is ready.
 */
#include "engine/CMaxwell.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "engine/spLibInput.h"
#include "engine/spLibShared.h"
#include "engine/spLibSound.h"
#include "platform/simulated_keys.h"
#include "platform/window.h"
#include "util/ApiDialogs.h"
#include "util/ApiTime.h"
#include "util/CApi.h"
#include "util/numbers.h"
#include "util/text_helpers.h"

namespace tw {

namespace {

// Every step of the pump runs with failures ignored.
template <typename F>
void Step(F&& f) {
  // A throw skips the rest of f and nothing more, so anything that must happen regardless, such as
  // clearing a flag or freeing an image, has to stand outside the step.
  try {
    f();
  } catch (...) {
  }
}

void ShowCursor() {
  if (Shared().Api) Shared().Api->MouseInvisible(false);
}

// PollFrame counts it down by one per frame, so at 60 frames a second it lasts more than 38 hours.
constexpr int32_t kShownFrames = 8388607;  // a debug page shown until toggled off

}  // namespace

// The window's own events.
class CMaxwell::FormSink final : public platform::FormEventSink {
 public:
  // Activity is noted before each handler runs, so an event counts even when its handler returns
  // at once.
  explicit FormSink(CMaxwell* m) : m_(m) {}
  void Unload(bool& Cancel) override {
    m_->NoteActivity();
    m_->frm_Unload(Cancel);
  }
  void Paint() override {
    m_->NoteActivity();
    m_->frm_Paint();
  }
  void KeyDown(int16_t k, int16_t s) override {
    m_->NoteActivity();
    m_->frm_KeyDown(k, s);
  }
  void KeyUp(int16_t k, int16_t s) override {
    m_->NoteActivity();
    m_->frm_KeyUp(k, s);
  }
  void MouseDown(int16_t b, int16_t s, float x, float y) override {
    m_->NoteActivity();
    m_->frm_MouseDown(b, s, x, y);
  }
  void MouseMove(int16_t b, int16_t s, float x, float y) override {
    m_->NoteActivity();
    m_->frm_MouseMove(b, s, x, y);
  }
  void MouseUp(int16_t b, int16_t s, float x, float y) override {
    m_->NoteActivity();
    m_->frm_MouseUp(b, s, x, y);
  }
  void DblClick() override {
    m_->NoteActivity();
    m_->frm_DblClick();
  }

 private:
  CMaxwell* m_;
};

// The picture box's events reach the window's handlers.
class CMaxwell::PictureSink final : public platform::FormEventSink {
 public:
  explicit PictureSink(CMaxwell* m) : m_(m) {}
  void Paint() override {
    m_->AsForm([&] { m_->frm_Paint(); });
  }
  void KeyDown(int16_t k, int16_t s) override {
    m_->AsForm([&] { m_->frm_KeyDown(k, s); });
  }
  void KeyUp(int16_t k, int16_t s) override {
    m_->AsForm([&] { m_->frm_KeyUp(k, s); });
  }
  void MouseDown(int16_t b, int16_t s, float x, float y) override {
    m_->AsForm([&] { m_->frm_MouseDown(b, s, x, y); });
  }
  void MouseMove(int16_t b, int16_t s, float x, float y) override {
    m_->AsForm([&] { m_->frm_MouseMove(b, s, x, y); });
  }
  void MouseUp(int16_t b, int16_t s, float x, float y) override {
    m_->AsForm([&] { m_->frm_MouseUp(b, s, x, y); });
  }
  void DblClick() override {
    m_->AsForm([&] { m_->frm_DblClick(); });
  }

 private:
  CMaxwell* m_;
};

// The handlers return at once while client_is_picture_ is set, so it is lowered for the length of
// the call. Step swallows a throw, which guarantees that the flag is raised again. Raising it
// without a test is right because Connect attaches the picture sink only when there is a picture
// box.
template <typename F>
void CMaxwell::AsForm(F&& f) {
  NoteActivity();
  client_is_picture_ = false;
  Step(f);
  client_is_picture_ = true;
}

CMaxwell::CMaxwell()
    : config_(std::make_unique<CMaxwellConfig>()),
      form_sink_(std::make_unique<FormSink>(this)),
      picture_sink_(std::make_unique<PictureSink>(this)) {
  xlib_ = spLibShared();
  if (xlib_ != nullptr) {
    xlib_terminate_ = xlib_->OnTerminateDraw.Listen([this] { xLib_TerminateDraw(); });
    xlib_unload_ = xlib_->OnUnload.Listen([this] { xLib_Unload(); });
  }
  // No window is connected yet, so a Poll made now answers 1 and does no input or frame work.
  unload_flag_ = true;
}

CMaxwell::~CMaxwell() {
  // The form holds plain pointers to the two sinks, so they are detached here before the members
  // that own them are destroyed.
  Step([&] { UnConnect(); });
  // The engine object may have gone first.
  if (xlib_ != nullptr && spLibSharedIfAny() == xlib_) {
    xlib_->OnTerminateDraw.Unlisten(xlib_terminate_);
    xlib_->OnUnload.Unlisten(xlib_unload_);
  }
  xlib_ = nullptr;
}

void CMaxwell::RePaint() { config_->PaintAllFlag = true; }

void CMaxwell::RePaintRect(const CRect* Dirt) {
  // Null and empty rectangles are ignored; others gather in PaintRect until PollFrame has handled
  // them.
  if (Dirt == nullptr || Dirt->IsZero()) return;
  config_->PaintRect.ExpandRect(*Dirt);
}

// Nothing is closed here: the current or next Poll answers 1, and detaching the window is left to
// UnConnect.
void CMaxwell::UnLoadForm() { unload_flag_ = true; }

// Tells whether a key held for RunningFrames frames fires in this one. With start 20 and speed 5
// it fires at 1, 20, 25, 30 and so on; with Frame60To120 both are doubled, giving 1, 40, 50, 60.
// The 64-bit copies keep the doubling from overflowing.
bool CMaxwell::KeyRepeat(int32_t RunningFrames, int32_t RepeatStart, int32_t RepeatSpeed) const {
  int64_t start = RepeatStart, speed = RepeatSpeed;
  if (config_->Frame60To120) {
    start *= 2;
    speed *= 2;
  }
  if (RunningFrames == 1 || RunningFrames == start) return true;
  // A speed of 0 or less repeats nothing after the start.
  return speed > 0 && RunningFrames > start && (RunningFrames - start) % speed == 0;
}

void CMaxwell::Connect(platform::EventForm* Form, bool Invisible) {
  // A null form leaves an existing connection as it is.
  if (Form == nullptr) return;
  UnConnect();
  Step([&] { Form->Load(); });
  frm_ = Form;
  Step([&] { frm_->SetEventSink(form_sink_.get()); });
  if (xlib_ != nullptr && spLibSharedIfAny() == xlib_) Step([&] { xlib_->Connect(&frm_->Host()); });
  // Must follow UnConnect, which sets the flag when it drops an earlier window.
  unload_flag_ = false;
  // A reconnected pump saves its back buffers again.
  xlib_unloaded_ = false;
  Step([&] {
    platform::Form& form = frm_->AsForm();
    has_menu_ = ApiDialogs::hasMenu(form);
    client_is_picture_ = ApiDialogs::hasPictureBox(form);
    if (client_is_picture_) {
      picture_ = ApiDialogs::Client(form);
      frm_->SetPictureEventSink(picture_sink_.get());
    }
  });
  const CMaxwellConfig& c = *config_;
  // Graphics, input and sound each start in their own step, so a failure in one does not keep the
  // others from being tried.
  if (c.ddInit) {
    const int32_t list[5] = {c.ddPixelBits1, c.ddPixelBits2, c.ddPixelBits3, c.ddPixelBits4,
                             c.ddPixelBits5};
    Step([&] {
      MaxwellDraw().DirectDrawInit(c.ddWidth, c.ddHeight, list, 0, c.ddRefreshRate, c.ddFullscreen,
                                   c.ddHALGraphics, c.ddDirect3DDevice, c.ddAttachZBuffer,
                                   c.ddTextureCompress, c.ddDisable32BitTexture, c.ddHalfSize,
                                   c.ddDFGDoubleZBuffer);
    });
  }
  if (c.diInit) Step([&] { spLibInput::DirectInputInit(c.diCreateVKeyCounts); });
  if (c.dsInit) Step([&] { spLibSound::DirectSoundInit(c.dsHz, c.dsBits, c.dsChannel); });
  // Shown last, after the sinks are attached and the devices have been set up.
  if (!Invisible) Step([&] { frm_->Show(); });
}

void CMaxwell::UnConnect() {
  // Makes a second call harmless, including the one from the destructor.
  if (frm_ == nullptr) return;
  if (xlib_ != nullptr && spLibSharedIfAny() == xlib_) Step([&] { xlib_->UnConnect(); });
  unload_flag_ = true;
  Step([&] {
    frm_->SetEventSink(nullptr);
    frm_->SetPictureEventSink(nullptr);
  });
  picture_ = nullptr;
  frm_ = nullptr;
}

int32_t CMaxwell::Poll() {
  // A handler run by ProcessEvents may call Poll again; that inner call answers 0 without pumping,
  // even if the window is already unloading.
  if (poll_busy_) return 0;
  poll_busy_ = true;
  // Cleared on every way out, so a failed step never leaves every later
  // Poll answering 0 without pumping.
  struct Busy {
    bool& flag;
    ~Busy() { flag = false; }
  } busy{poll_busy_};
  // An idle pass waits first, so whatever wakes it is pumped and read in
  // this same pass; a busy one pumps, then sleeps.
  const bool wait = MayWait();
  if (wait) Step([] { platform::EventWaiter().WaitEvents(kIdleWaitMs); });
  Step([] { platform::Screen().ProcessEvents(); });
  if (!wait) Step([&] { ApiTime::Sleep(config_->SleepTime); });
  Step([&] { PollInput(); });
  const CMaxwellConfig& c = *config_;
  // Read before PollFrame, which clears these requests; afterwards a pass that painted would look
  // idle.
  const bool repaint = c.PaintAllFlag || !c.PaintRect.IsZero() || restore_pending_ || debug_frames_ > 0;
  Step([&] { PollFrame(); });
  Step([&] { pacing_.CountFPS(); });
  CountIdle(repaint);
  return unload_flag_ ? 1 : 0;
}

bool CMaxwell::MayWait() const {
  const CMaxwellConfig& c = *config_;
  // Paced frames and owner-painted frames keep their own rhythm; a sleep
  // time below 1 asks for no rest at all.
  return idle_passes_ >= kIdlePasses && c.SleepTime >= 1 && c.SleepFrame < 1 && !c.PaintManual &&
         !unload_flag_;
}

// Decides whether this pass was idle. A noted event, a repaint, held input or a difference from
// the last pass sets the count back to 0; otherwise it climbs to kIdlePasses and stays there,
// which is what MayWait tests.
void CMaxwell::CountIdle(bool repaint) {
  InputState now;
  now.x = spLibInput::MouseX;
  now.y = spLibInput::MouseY;
  std::copy(std::begin(spLibInput::DIMouseState.rgbButtons), std::end(spLibInput::DIMouseState.rgbButtons),
            now.buttons);
  std::copy(std::begin(spLibInput::DIKeyState), std::end(spLibInput::DIKeyState), now.keys);
  // Anything held keeps the loop busy: drags and panning step on their
  // own clocks while the pointer may stand still.
  bool held = spLibInput::MouseWheel != 0 || spLibInput::MouseMoved != 0;
  for (uint8_t b : now.buttons) held = held || b != 0;
  for (uint8_t k : now.keys) held = held || k != 0;
  // Keeps the loop within the first four VKey entries, whatever the count says.
  const int32_t pads = std::clamp(spLibInput::VKeyCount, 0, 4);
  for (int32_t i = 0; i < pads; ++i)
    held = held || spLibInput::VKey[i].PushButton != 0 || spLibInput::VKey[i].Direction != 0;
  // Catches what the held test misses, such as a button released since the last pass or a pointer
  // that stands elsewhere.
  const bool changed = !(now == last_input_);
  last_input_ = now;
  if (active_ || repaint || held || changed) idle_passes_ = 0;
  else if (idle_passes_ < kIdlePasses) ++idle_passes_;
  // Cleared last, so events from here on count for the next pass.
  active_ = false;
}

// A reduced pump: it has no re-entry guard, presents no frame of its own and leaves the idle count
// alone. Paint requests therefore stay in the configuration until a later Poll.
int32_t CMaxwell::PollLocal() {
  Step([] { platform::Screen().ProcessEvents(); });
  Step([] { ApiTime::Sleep(0); });
  Step([&] { PollInput(); });
  Step([&] { RestoreDG(); });
  Step([&] { pacing_.CountFPS(); });
  return unload_flag_ ? 1 : 0;
}

DDSInfo CMaxwell::DGInfo() {
  const DDS dg = MaxwellDraw().Surface(PumpSurface::DG);
  // A DG that is not ready gives a default DDSInfo, so callers need no check of their own before
  // reading the size.
  return spLibDraw::IsDDSReady(dg) ? spLibDraw::GetDDSInfo(dg) : DDSInfo{};
}

// ---- Frame step ----

void CMaxwell::PollFrame() {
  if (unload_flag_) return;
  CMaxwellConfig& c = *config_;
  CMaxwellDraw& draw = MaxwellDraw();
  if (debug_frames_ > 0) {
    --debug_frames_;
    Step([&] { DrawDebugPage(); });
    // Set only after the page is drawn, because page 9 chooses its colour by the request that was
    // pending before. The page went into the back buffer, so the whole of it has to be presented.
    c.PaintAllFlag = true;
  }
  if (c.SleepFrame >= 1) {
    Step([&] { pacing_.WaitFrame(c.SleepFrame, c.Frame60To120, frame_end_time_); });
    // Tested again in case the flag was set since the frame began.
    if (unload_flag_) return;
  }
  // Comes before the choice below, because a restore sets PaintAllFlag and the refilled buffer is
  // then presented in this same frame.
  Step([&] { RestoreDG(); });
  if (c.PaintManual) {
    Step([&] { Paint.Raise(); });
    c.PaintAllFlag = false;
    c.PaintRect.Delete();
  } else if (c.PaintAllFlag) {
    // Lowered before the present, so a full repaint requested while it runs stays for the next
    // frame.
    c.PaintAllFlag = false;
    // The border is repainted only in the first full present after a window paint event.
    const bool border = border_repaint_;
    Step([&] { draw.PresentDG(spLibDraw::MakeRect(0, 0, 0, 0), c.WaitVsink, border); });
    border_repaint_ = false;
    c.PaintRect.Delete();
  } else if (c.PaintRect.IsZero()) {
    // A rectangle outside the buffer: the present runs and copies nothing.
    Step([&] { draw.PresentDG(spLibDraw::MakeRect(1, 1, -1, -1), c.WaitVsink, false); });
    c.PaintRect.Delete();
  } else {
    const CRect r = c.PaintRect;
    // MakeRect takes the size first and the position second. The (1, 1, -1, -1) above is thus a
    // single pixel just left of and above the buffer.
    Step([&] { draw.PresentDG(spLibDraw::MakeRect(r.Width, r.Height, r.Left, r.Top), c.WaitVsink, false); });
    c.PaintRect.Delete();
  }
  // The next frame's WaitFrame measures from here, after the present.
  frame_end_time_ = ApiTime::GetTime();
}

void CMaxwell::DrawDebugPage() {
  CMaxwellDraw& draw = MaxwellDraw();
  const CMaxwellConfig& c = *config_;
  switch (debug_page_) {
    case 6:
      draw.DrawDebugText(u" [ Support ] \r\n" + draw.SupportList(), 32, 32);
      draw.DrawDebugText(u" [ NonSupport ] \r\n" + draw.NonSupportList(), 232, 32);
      break;
    case 7: {
      // Passes are turned into paced frames: 60 passes a second with SleepFrame 2 show as 30.
      // Below 1 there is no pacing, and the test also avoids dividing by 0.
      const int64_t fps = c.SleepFrame < 1 ? GetFPS() : GetFPS() / c.SleepFrame;
      draw.DrawDebugText(u"FPS " + DecimalText(fps), 32, 72);
      draw.DrawDebugText(u"Out " + DecimalText(GetOverCount()), 32, 90);
      const double level = std::floor(pacing_.SleepLevelValue());
      // Converting a double that is not finite or does not fit int64_t is undefined, hence the
      // test and the clamp.
      draw.DrawDebugText(u"Sleep " + DecimalText(std::isfinite(level) ? static_cast<int64_t>(std::clamp(level, -1e18, 1e18)) : 0),
                         32, 108);
      break;
    }
    case 8: {
      // The pads in use; there are never more than four.
      const int32_t pads = std::clamp(spLibInput::VKeyCount, 0, 4);
      std::u16string text;
      for (int32_t i = 0; i < pads; ++i) {
        const spLibInput::VKeyState& k = spLibInput::VKey[i];
        text += u"VKey(" + DecimalText(i) + u").x = " + DecimalText(k.x) + u" .y = " + DecimalText(k.y) + u"   \r\n";
        text += u"VKey(" + DecimalText(i) + u").Button = ";
        // Ten places, a digit for a pressed button and a dot for a free one: buttons 0 and 3 give
        // 0..3......
        for (int32_t b = 0; b < 10; ++b) text += k.Button[b] != 0 ? static_cast<char16_t>(u'0' + b) : u'.';
        text += u"   \r\n";
      }
      draw.DrawDebugText(text, 32, 72);
      break;
    }
    // Marks on the back buffer what this frame is about to present: red for all of it, green for a
    // part, white when nothing is pending.
    case 9: {
      draw.ReportVRAM();
      const DDS dg = draw.Surface(PumpSurface::DG);
      const DDSInfo info = DGInfo();
      const CRect& r = c.PaintRect;
      constexpr int32_t kRed = 0x0000FF, kWhite = 0xFFFFFF, kGreen = 0x00C000;
      if (c.PaintAllFlag) {
        draw.DrawDDSShape(dg, 1, 0, 0, info.Width, info.Height, false, 0, kRed, 5);
      } else if (r.Left <= 0 && r.Top <= 0 && r.Width >= info.Width && r.Height >= info.Height) {
        draw.DrawDDSShape(dg, 1, r.Left, r.Top, r.Width, r.Height, false, 0, kRed, 3);
      } else if (r.IsZero()) {
        draw.DrawDDSShape(dg, 1, 0, 0, info.Width, info.Height, false, 0, kWhite, 5);
      } else {
        draw.DrawDDSShape(dg, 1, r.Left, r.Top, r.Width, r.Height, false, 0, kGreen, 5);
      }
      break;
    }
    default:
      break;
  }
}

// ---- Back buffers ----

void CMaxwell::xLib_TerminateDraw() {
  Step(ShowCursor);
  // Once the engine has reported its unload, nothing is saved and no restore is scheduled.
  if (xlib_unloaded_) return;
  // Set ahead of the manual branch, so RestoreDG later raises the matching event for an owner that
  // restores by itself.
  restore_pending_ = true;
  if (config_->RestoreManual) {
    Step([&] { PaintDGLost.Raise(); });
    return;
  }
  CMaxwellDraw& draw = MaxwellDraw();
  // The size of DG serves for all three saved images.
  const DDSInfo info = DGInfo();
  struct Slot {
    PumpSurface which;
    std::unique_ptr<CtwBBI>* saved;
  };
  for (const Slot& s : {Slot{PumpSurface::DG, &saved_dg_}, Slot{PumpSurface::DFG, &saved_dfg_},
                        Slot{PumpSurface::DFGZBuffer, &saved_dfg_zbuffer_}}) {
    // Dropping the old image first means that a failed copy leaves the slot empty, and RestoreDG
    // skips it instead of bringing back an outdated picture.
    s.saved->reset();
    Step([&] {
      const DDS surface = draw.Surface(s.which);
      if (!spLibDraw::IsDDSReady(surface)) return;
      // Filled aside and handed to the slot only once the copy has gone through.
      auto image = std::make_unique<CtwBBI>();
      image->CreateBBI(info.Width, info.Height, 0);
      if (s.which == PumpSurface::DFGZBuffer) image->BltToBBIGetDDSZBuffer(surface, 0, 0, 0, 0, 0, 0);
      else image->BltToBBIGetDDS(surface, 0, 0, 0, 0, 0, 0);
      *s.saved = std::move(image);
    });
  }
}

void CMaxwell::xLib_Unload() { xlib_unloaded_ = true; }

void CMaxwell::RestoreDG() {
  if (unload_flag_ || !restore_pending_) return;
  CMaxwellDraw& draw = MaxwellDraw();
  if (!spLibDraw::IsDDSReady(draw.Surface(PumpSurface::DG))) return;  // next frame
  // Lowered before the copies, so one that fails is not tried again in every frame.
  restore_pending_ = false;
  if (config_->RestoreManual) {
    Step([&] { PaintDGRetore.Raise(); });
    config_->PaintAllFlag = true;
    return;
  }
  if (saved_dg_) {
    Step([&] {
      saved_dg_->BltToDDS(draw.Surface(PumpSurface::DG), 0, 0, saved_dg_->Width(), saved_dg_->Height(), 0, 0);
    });
    // Outside the step, so the image is freed even when copying it back failed.
    saved_dg_.reset();
  }
  if (saved_dfg_) {
    Step([&] {
      draw.CopyDGDFG(5);
      saved_dfg_->BltToDDS(draw.Surface(PumpSurface::DFG), 0, 0, saved_dfg_->Width(), saved_dfg_->Height(), 0, 0);
    });
    saved_dfg_.reset();
  }
  if (saved_dfg_zbuffer_) {
    Step([&] {
      saved_dfg_zbuffer_->BltToDDSZBuffer(draw.Surface(PumpSurface::DFGZBuffer), 0, 0,
                                          saved_dfg_zbuffer_->Width(), saved_dfg_zbuffer_->Height(), 0, 0);
    });
    saved_dfg_zbuffer_.reset();
  }
  // Only the buffers have been refilled so far; the window shows them after a full present.
  config_->PaintAllFlag = true;
}

// ---- Window events ----

void CMaxwell::frm_Unload(bool& Cancel) {
  // The close is cancelled and only noted, so the window outlives the event and the caller of Poll
  // learns of it from the answer 1.
  unload_flag_ = true;
  Cancel = true;
}

void CMaxwell::frm_Paint() {
  // With a picture box as client the window's own events are ignored; the picture's arrive through
  // AsForm, which lowers the flag first.
  if (client_is_picture_) return;
  if (config_->PaintManual) {
    Step([&] { PaintAll.Raise(); });
  } else {
    // Presents everything at once, border included and without waiting for the vertical sync,
    // rather than leaving the window bare until the next frame.
    Step([] { MaxwellDraw().PresentDG(spLibDraw::MakeRect(0, 0, 0, 0), false, true); });
  }
  // The next frame's full present repeats the border as well.
  border_repaint_ = true;
  RePaint();
}

void CMaxwell::frm_KeyDown(int16_t KeyCode, int16_t Shift) {
  if (client_is_picture_ || !config_->GameAppService) return;
  const CMaxwellConfig& c = *config_;
  // Key codes 117 to 120 are F6 to F9, and taking off 111 gives the page numbers 6 to 9.
  if (KeyCode >= 117 && KeyCode <= 120 && c.DebugService) {
    const int32_t page = KeyCode - 111;
    if (page == debug_page_) {
      // The key of the current page toggles it. Switching off leaves a count of 1, so the page is
      // drawn in one more frame and then stops.
      debug_frames_ = debug_frames_ != 0 ? 1 : kShownFrames;
    } else {
      debug_page_ = page;
      debug_frames_ = kShownFrames;
    }
  }
  // Alt+Enter switches full screen; the exact comparison rules out Alt together with Shift or
  // Ctrl.
  if (KeyCode == 13 && Shift == platform::kAltMask) {
    Step([] { MaxwellDraw().SetFullScreen(!MaxwellDraw().IsFullScreen()); });
  }
  if (KeyCode == 27 && c.ifEscapeKeythenUnload && frm_ != nullptr) Step([&] { frm_->RequestUnload(); });
  // A key press restarts the count of SleepSaver.
  saver_frames_ = 0;
  saver_active_ = false;
}

void CMaxwell::frm_KeyUp(int16_t KeyCode, int16_t) {
  if (client_is_picture_) return;
  // Key code 18 is Alt; letting it go in full screen brings up the menu.
  if (KeyCode == 18 && MaxwellDraw().IsFullScreen()) ShowFullScreenMenu(true);
}

void CMaxwell::frm_MouseDown(int16_t Button, int16_t, float, float) {
  if (client_is_picture_) return;
  if (Button == platform::kLeftButton) form_left_down_ = 1;
  if (Button == platform::kRightButton) form_right_down_ = 1;
  // Kept for frm_DblClick, whose event does not say which button was used.
  last_button_ = Button;
}

void CMaxwell::frm_DblClick() {
  if (client_is_picture_) return;
  // A double click counts as a press and lasts until frm_MouseUp.
  if (last_button_ == platform::kLeftButton) form_left_down_ = 1;
  if (last_button_ == platform::kRightButton) form_right_down_ = 1;
}

void CMaxwell::frm_MouseMove(int16_t, int16_t, float, float) {
  if (client_is_picture_) return;
  // Several moves between two polls count as one; UpdateFormMouse reads the flag and clears it.
  form_move_flag_ = 1;
}

void CMaxwell::frm_MouseUp(int16_t Button, int16_t, float, float) {
  if (client_is_picture_) return;
  if (Button == platform::kLeftButton) form_left_down_ = 0;
  if (Button == platform::kRightButton) form_right_down_ = 0;
}

// ---- Input step ----

void CMaxwell::PollInput() {
  if (unload_flag_) return;
  // The devices are read first, because the steps below work from the fresh pointer, button and
  // VKey values.
  Step([] { spLibInput::PollMouse(); });
  Step([] { spLibInput::PollKeyboard(); });
  Step([] { spLibInput::PollJoysticks(); });
  Step([] { spLibInput::PollVKeys(); });
  Step([&] { UpdateClientMouse(); });
  Step([&] { UpdateFormMouse(); });
  Step([&] { SleepSaver(); });
  Step([&] { AutoHideCursor(); });
  const CMaxwellConfig& c = *config_;
  if (c.GameAppService && c.DebugService && c.ifMouseWheelthenUnload && spLibInput::MouseWheel != 0 &&
      frm_ != nullptr)
    Step([&] { frm_->RequestUnload(); });
}

// Stores the pointer as a fraction of the shown picture: 0 at its left or top edge, 1 at its right
// or bottom, and beyond that range outside it.
void CMaxwell::UpdateClientMouse() {
  if (frm_ == nullptr) return;
  const platform::Window* client = ApiDialogs::Client(frm_->AsForm());
  if (client == nullptr) return;
  int32_t x = 0, y = 0;
  ApiDialogs::FormOnPosition(*client, x, y);
  int64_t left = x, top = y;
  int64_t w = NearestInt(client->ScaleWidth()), h = NearestInt(client->ScaleHeight());
  const DDSInfo info = DGInfo();
  // For a client 800 wide starting at x 100 and a buffer 640 wide, left becomes 100 + 80 = 180, so
  // a pointer at 500 gives (500 - 180) / 640 = 0.5. A client smaller than the buffer makes the
  // shift negative, which still centres it.
  if ((w != info.Width || h != info.Height) && !client_is_picture_) {
    // Centred at its own size; a picture box stretches it over the client.
    left += (w - info.Width) / 2;
    top += (h - info.Height) / 2;
    w = info.Width;
    h = info.Height;
  }
  // Avoids a division by zero; the earlier fractions then stay in place.
  if (w == 0 || h == 0) return;
  spLibInput::ClientMouseX = static_cast<float>(static_cast<double>(spLibInput::MouseX - left) / w);
  spLibInput::ClientMouseY = static_cast<float>(static_cast<double>(spLibInput::MouseY - top) / h);
}

void CMaxwell::UpdateFormMouse() {
  spLibInput::FormMouseMoved = form_move_flag_;
  form_move_flag_ = 0;
  // The flags say only whether a button is down; CountFrames gets that state once per input step.
  spLibInput::CountFrames(spLibInput::FormMouseLeft, form_left_down_ == 1);
  spLibInput::CountFrames(spLibInput::FormMouseRight, form_right_down_ == 1);
}

// Sends a keystroke after more than 1000 passes without mouse movement or a key press, provided a
// VKey was used in that time. Full screen is left out.
void CMaxwell::SleepSaver() {
  const CMaxwellConfig& c = *config_;
  if (!c.GameAppService || !c.SleepSaver || MaxwellDraw().IsFullScreen()) return;
  if (++saver_frames_ > 1000) {
    if (saver_active_) {
      saver_frames_ = 0;
      saver_active_ = false;
      Step([] { platform::Keystrokes().Send(u"+"); });
    } else {
      // Holding the count at 1000 means that after a long rest the first VKey use leads to the
      // keystroke in the very next pass.
      saver_frames_ = 1000;
    }
  }
  if (spLibInput::MouseMoved != 0) {
    saver_frames_ = 0;
    saver_active_ = false;
  } else {
    for (const spLibInput::VKeyState& k : spLibInput::VKey)
      if (k.PushButton != 0 || k.Direction != 0) saver_active_ = true;
  }
}

void CMaxwell::AutoHideCursor() {
  if (!config_->GameAppService || !MaxwellDraw().IsFullScreen()) return;
  // The menu is called up while the pointer is above row 10 of the screen.
  ShowFullScreenMenu(spLibInput::MouseY < 10);
  if (spLibInput::MouseMoved == 1 || spLibInput::MouseLeft != 0 || spLibInput::MouseRight != 0) {
    Step(ShowCursor);
    idle_frames_ = 0;
  } else if (idle_frames_ >= 150) {
    // Reached after 150 still passes, about 2.5 seconds at 60 a second. The count stops there, so
    // the cursor is hidden again in each further pass until the mouse is used.
    Step([] {
      if (Shared().Api) Shared().Api->MouseInvisible(true);
    });
  } else {
    ++idle_frames_;
  }
}

// Shows the menu at once but hides it with a delay. menu_frames_ is 0 while it is hidden and
// counts the hide requests from 1 while it is up.
void CMaxwell::ShowFullScreenMenu(bool show) {
  const CMaxwellConfig& c = *config_;
  if (!c.GameAppService || !c.FullScreenMenu || !has_menu_ || frm_ == nullptr) return;
  platform::Form* form = &frm_->AsForm();
  const auto menus = [form](bool hide) {
    Step([&] {
      ApiDialogs::SetupForm(form, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt, hide);
    });
  };
  if (show) {
    if (menu_frames_ == 0) {
      menu_frames_ = 1;
      menus(false);
    }
  } else if (menu_frames_ > 0) {
    // Starting from 1, the tenth hide request reaches 11 and takes the menu away, so a pointer
    // that briefly leaves the top does not make it flicker.
    if (++menu_frames_ > 10) {
      menu_frames_ = 0;
      menus(true);
    }
  }
}

}  // namespace tw
