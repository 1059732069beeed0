// The frame pump: the main-loop object. The owner sets its configuration,
// connects it to a window and calls Poll once per pass of its loop. Each
// Poll is one frame: window events are dispatched, the thread sleeps a
// little, input is read, the frame step runs (debug pages, pacing,
// restoring lost back buffers, presenting) and frames are counted. Poll
// answers 1 once the window asked to close; the close itself is always
// cancelled, so ending the program is the owner's decision. The pump also
// keeps copies of the back buffers while the display is torn down and
// puts them back once the buffers are there again. Once a run of passes
// saw nothing happen (no window event, no input, nothing held, nothing to
// present, no activity noted by the owner), the sleep becomes a wait on
// the toolkit's events, so an idle program does not spin.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/CMaxwellConfig.h"
#include "engine/CMaxwellDraw.h"
#include "engine/FramePacing.h"
#include "engine/spLib.h"
#include "image/CtwBBI.h"
#include "platform/event_form.h"
#include "util/CRect.h"

namespace tw {

class CMaxwell {
 public:
  CMaxwell();
  ~CMaxwell();
  CMaxwell(const CMaxwell&) = delete;
  CMaxwell& operator=(const CMaxwell&) = delete;

  CMaxwellConfig& Config() { return *config_; }
  // The next frame presents the whole back buffer.
  void RePaint();
  // The next frame presents the union of the rectangles asked for; null or
  // an empty rectangle asks for nothing.
  void RePaintRect(const CRect* Dirt);
  int32_t GetFPS() const { return pacing_.GetFPS(); }
  int32_t GetOverCount() const { return pacing_.GetOverCount(); }
  int32_t GetSleepLevel() const { return pacing_.GetSleepLevel(); }
  int32_t GetSpendTime() const { return pacing_.GetSpendTime(); }
  int32_t GetFPSA() const { return pacing_.GetFPSA(); }
  // The next Poll answers 1.
  void UnLoadForm();
  // Something happened outside the pump (a job message, a repaint asked
  // of another window): the next passes sleep the short time again.
  void NoteActivity() { active_ = true; }
  // Passes in a row that saw nothing happen; from kIdlePasses on, Poll
  // waits for events for up to kIdleWaitMs instead of sleeping.
  int32_t IdlePasses() const { return idle_passes_; }
  static constexpr int32_t kIdlePasses = 60;
  static constexpr uint32_t kIdleWaitMs = 50;
  // Key auto-repeat: true at the first frame, at RepeatStart, and every
  // RepeatSpeed frames after it (times doubled at 120 Hz).
  bool KeyRepeat(int32_t RunningFrames, int32_t RepeatStart, int32_t RepeatSpeed) const;
  void UnConnect();
  // Hooks the window's events, starts the devices the configuration asks
  // for and, unless Invisible, shows the window. Not owned.
  void Connect(platform::EventForm* Form, bool Invisible);
  // One frame: 1 when the window asked to close (or none is connected),
  // else 0. A Poll entered from inside its own event dispatch answers 0 at
  // once and does nothing.
  int32_t Poll();
  // The same answer from a lighter frame (no debug page, pacing or
  // present).
  int32_t PollLocal();

  // Raised with PaintManual (the owner paints) and RestoreManual (the owner
  // restores its back buffers).
  EngineEvent<> Paint;
  EngineEvent<> PaintAll;
  EngineEvent<> PaintDGLost;
  EngineEvent<> PaintDGRetore;

  // Readings.
  bool UnloadFlag() const { return unload_flag_; }
  bool ClientIsPicture() const { return client_is_picture_; }
  bool HasMenu() const { return has_menu_; }
  bool RestorePending() const { return restore_pending_; }
  int32_t DebugPage() const { return debug_page_; }
  int32_t DebugFrames() const { return debug_frames_; }
  int32_t MenuFrames() const { return menu_frames_; }
  int32_t SaverFrames() const { return saver_frames_; }
  int32_t IdleFrames() const { return idle_frames_; }
  platform::EventForm* Form() const { return frm_; }

  // Handlers of the connected window's events; each of the paint, key and
  // mouse handlers does nothing while the window's "Picture1" box takes
  // the events.
  void frm_Unload(bool& Cancel);
  void frm_Paint();
  void frm_KeyDown(int16_t KeyCode, int16_t Shift);
  void frm_KeyUp(int16_t KeyCode, int16_t Shift);
  void frm_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
  void frm_MouseMove(int16_t Button, int16_t Shift, float X, float Y);
  void frm_MouseUp(int16_t Button, int16_t Shift, float X, float Y);
  void frm_DblClick();

 private:
  class FormSink;
  class PictureSink;

  void PollInput();
  void PollFrame();
  bool MayWait() const;
  // Counts the pass as idle or busy from what it saw.
  void CountIdle(bool repaint);
  void DrawDebugPage();
  void RestoreDG();
  void UpdateClientMouse();
  void UpdateFormMouse();
  void SleepSaver();
  void AutoHideCursor();
  void ShowFullScreenMenu(bool show);
  void xLib_TerminateDraw();
  void xLib_Unload();
  // Runs a handler of the form with the picture box's events let through.
  template <typename F>
  void AsForm(F&& f);
  DDSInfo DGInfo();

  std::unique_ptr<CMaxwellConfig> config_;
  std::unique_ptr<FormSink> form_sink_;
  std::unique_ptr<PictureSink> picture_sink_;
  platform::EventForm* frm_ = nullptr;
  platform::Window* picture_ = nullptr;
  spLib* xlib_ = nullptr;
  int32_t xlib_terminate_ = 0;
  int32_t xlib_unload_ = 0;
  bool unload_flag_ = true;
  bool client_is_picture_ = false;
  bool has_menu_ = false;
  bool xlib_unloaded_ = false;
  bool restore_pending_ = false;
  bool border_repaint_ = false;
  std::unique_ptr<CtwBBI> saved_dg_, saved_dfg_, saved_dfg_zbuffer_;
  int32_t debug_page_ = 0;
  int32_t debug_frames_ = 0;
  bool poll_busy_ = false;
  int32_t frame_end_time_ = 0;
  FramePacing pacing_;
  // Input step.
  int32_t form_move_flag_ = 0;
  int32_t form_left_down_ = 0;
  int32_t form_right_down_ = 0;
  int32_t last_button_ = 0;
  int32_t saver_frames_ = 0;
  bool saver_active_ = false;
  int32_t idle_frames_ = 0;
  int32_t menu_frames_ = 0;
  // Idle passes.
  struct InputState {
    int32_t x = 0, y = 0;
    uint8_t buttons[4] = {};
    uint8_t keys[256] = {};
    bool operator==(const InputState&) const = default;
  };
  InputState last_input_;
  bool active_ = false;
  int32_t idle_passes_ = 0;
};

}  // namespace tw
