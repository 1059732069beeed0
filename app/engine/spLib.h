// The engine object: start-up checks with their error log, the binding to
// the main window with its run-time timer and hidden picture box, the
// shutdown of the DirectDraw, DirectInput and DirectSound objects, and the
// nine events, each a synchronous list of listeners.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime_controls.h"
#include "util/ApiTime.h"

namespace tw {

// Listeners are called in the order they registered; each has finished
// before Raise returns.
template <typename... Args>
class EngineEvent {
 public:
  using Listener = std::function<void(Args...)>;
  int32_t Listen(Listener f) {
    listeners_.push_back({++next_, std::make_shared<const Listener>(std::move(f))});
    if (watch_) watch_();
    return next_;
  }
  void Unlisten(int32_t id) {
    if (std::erase_if(listeners_, [id](const auto& l) { return l.first == id; }) != 0 && watch_) watch_();
  }
  bool HasListeners() const { return !listeners_.empty(); }
  // Called after every Listen and every Unlisten that removed one.
  void WatchListeners(std::function<void()> watch) { watch_ = std::move(watch); }
  // Calls the listeners registered when the event began that are still
  // registered at their turn, each once: a listener may unregister itself
  // or others, and register new ones, while the event runs.
  void Raise(Args... args) {
    const auto snapshot = listeners_;
    for (const auto& l : snapshot) {
      const bool alive = std::any_of(listeners_.begin(), listeners_.end(),
                                     [&l](const auto& e) { return e.first == l.first; });
      if (alive) (*l.second)(args...);
    }
  }

 private:
  std::vector<std::pair<int32_t, std::shared_ptr<const Listener>>> listeners_;
  int32_t next_ = 0;
  std::function<void()> watch_;
};

class spLib {
 public:
  // The start-up sequence; failures go to ErrorLog.
  spLib();
  ~spLib();
  spLib(const spLib&) = delete;
  spLib& operator=(const spLib&) = delete;

  std::u16string ErrorLog;
  void AddErrorLog(std::u16string_view Title, std::u16string_view Message,
                   std::u16string_view Hint);

  // With ErrorThenEnd and a non-empty log: shows the log, runs the
  // destruction steps and ends the program with status 1.
  void init(bool ErrorThenEnd);
  void UnConnect();
  void Connect(platform::HostForm* Form);
  platform::HostForm* MainForm() const { return main_form_; }
  void SetMainForm(platform::HostForm* Form) { Connect(Form); }
  // The run-time picture box, or nullptr.
  platform::PictureBoxControl* Picture() const { return picture_; }
  // The run-time timer ticks only while OnTimer has listeners.
  platform::TimerControl* Timer() const { return timer_; }

  void DirectDrawExit(bool Flag);
  void DirectInputExit();
  void DirectSoundExit();
  void DirectDrawVideoMemoryRelease();
  void DirectDrawVideoMemoryCash();
  void DirectSoundAudioVolumeReset();
  void DirectSoundAudioVolumeFadeout(int32_t FadeTime);

  EngineEvent<int32_t> OnTimer;
  EngineEvent<> OnUnload;
  EngineEvent<> OnTerminateInput;
  EngineEvent<> OnTerminateSound;
  EngineEvent<> OnTerminateDraw;
  EngineEvent<> OnVideoMemoryRelease;
  EngineEvent<> OnVideoMemoryCash;
  EngineEvent<> OnAudioVolumeReset;
  EngineEvent<int32_t> OnAudioVolumeFadeout;

  // How the program ends; tests replace it. The default is std::exit.
  static void SetExitHandler(std::function<void(int)> handler);
  // The raster library probe of the start-up check; tests replace it. The
  // default asks Api's CpuID.
  static void SetCpuProbe(std::function<int32_t()> probe);

 private:
  void Destroy();
  void CreateTimer();
  void RemoveTimer();
  // Starts the timer when OnTimer gained its first listener, stops it when
  // the last one left.
  void ArmTimer();
  void CreatePicture();
  void RemovePicture();
  // The first free name prefix + n; nullptr when adding failed otherwise.
  platform::RuntimeControl* AddNumbered(platform::ControlKind kind, const std::u16string& prefix,
                                        std::u16string_view failure);
  int32_t GetStepTime(int32_t MaxStepTime) { return step_.StepTime(MaxStepTime); }
  void Tick();

  platform::HostForm* main_form_ = nullptr;
  platform::TimerControl* timer_ = nullptr;
  bool timer_armed_ = false;
  platform::PictureBoxControl* picture_ = nullptr;
  ApiTime step_;
  bool destroyed_ = false;
};

}  // namespace tw
