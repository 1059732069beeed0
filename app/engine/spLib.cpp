/*
 * Starts and shuts down the engine's shared services, and hosts a timer and a picture box on the
 * owner's form. The constructor fills the shared references and gathers failures in a log, which
 * init can show before ending the program. Connecting adds the two controls; disconnecting tells
 * the listeners, closes the devices and takes the controls away again. One instance serves the
 * program: it is built on first request, and after its release requests get null until it is
 * reopened.
 */
#include "engine/spLib.h"

#include <cstdlib>

#include "engine/spLibShared.h"
#include "image/CtwBBIString.h"
#include "platform/dialogs.h"
#include "platform/random_source.h"
#include "util/text_helpers.h"

namespace tw {

namespace {

std::function<void(int)>& ExitHandler() {
  static std::function<void(int)> handler;
  return handler;
}
std::function<int32_t()>& CpuProbe() {
  static std::function<int32_t()> probe;
  return probe;
}

// Every step of start-up and shutdown runs with failures ignored.
template <typename F>
void Step(F&& f) {
  // An exception abandons only the rest of its own step, so actions that must not prevent one
  // another need separate steps.
  try {
    f();
  } catch (...) {
  }
}

constexpr std::u16string_view kInstallError = u"インストールエラー";
constexpr std::u16string_view kToolkitHint =
    u"ウィンドウツールキットのランタイムライブラリをインストールしてください";

}  // namespace

void spLib::SetExitHandler(std::function<void(int)> handler) { ExitHandler() = std::move(handler); }
void spLib::SetCpuProbe(std::function<int32_t()> probe) { CpuProbe() = std::move(probe); }

spLib::spLib() {
  EngineShared& s = Shared();
  // The timer runs only while someone listens, so a change of listeners has to reach ArmTimer.
  OnTimer.WatchListeners([this] { ArmTimer(); });
  Step([] { RandomizeFromClock(); });
  Step([&] { s.DX7 = platform::CreateDirectX7(); });
  if (!s.DX7)
    AddErrorLog(kInstallError, u"DirectX7の初期化に失敗しました",
                u"DirectX7以降をインストールしてください");
  Step([&] { s.Api = std::make_unique<CApi>(); });
  Step([&] {
    if (Factories().BBIFunction) s.BBIFunction = Factories().BBIFunction();
  });
  Step([&] { s.BBIString = std::make_unique<CtwBBIString>(); });
  Step([&] {
    if (Factories().IMDevice) s.IMDevice = Factories().IMDevice();
  });
  Step([&] {
    if (Factories().IMArk) s.IMArk = Factories().IMArk();
  });
  Step([&] {
    if (Factories().IMTexture) s.IMTexture = Factories().IMTexture();
  });
  Step([&] {
    if (s.Api) s.Api->timePeriod(true);
  });
  // Stays -1 when there is neither a probe nor an Api, or when the call throws, so these cases are
  // logged as well.
  int32_t level = -1;
  Step([&] {
    if (CpuProbe()) level = CpuProbe()();
    else if (s.Api) level = s.Api->CpuID();
  });
  if (level < 0)
    AddErrorLog(kInstallError, u"TOLVO.DLLがインストールされていません",
                u"ＤＬＬファイルをフォルダにコピーしてください");
}

spLib::~spLib() { Destroy(); }

void spLib::Destroy() {
  // Both init and the destructor come here; the flag keeps the second call from undoing timePeriod
  // twice.
  if (destroyed_) return;
  destroyed_ = true;
  EngineShared& s = Shared();
  // Comes first because listeners and device exits may still need the shared references released
  // below.
  Step([&] { UnConnect(); });
  Step([&] {
    if (s.Api) s.Api->timePeriod(false);
  });
  Step([&] {
    if (s.Api) s.Api->MouseInvisible(false);
  });
  s.DX7.reset();
  Step([&] { s.IMTexture.reset(); });
  Step([&] { s.IMArk.reset(); });
  Step([&] { s.IMDevice.reset(); });
  Step([&] { s.BBIString.reset(); });
  Step([&] { s.BBIFunction.reset(); });
  Step([&] { s.Api.reset(); });
}

void spLib::AddErrorLog(std::u16string_view Title, std::u16string_view Message,
                        std::u16string_view Hint) {
  std::u16string log;
  log.append(Title).append(u"\r\n").append(ErrorLog);
  log.append(Message).append(u"\r\n").append(Hint).append(u"\r\n");
  ErrorLog = std::move(log);
}

void spLib::init(bool ErrorThenEnd) {
  if (!ErrorThenEnd || ErrorLog.empty()) return;
  Step([&] {
    platform::Ask().Message(ErrorLog, u"起動できません", platform::MessageButtons::Ok,
                            platform::MessageKind::Error);
  });
  // std::exit does not unwind the stack, so the release is done by hand before leaving.
  Destroy();
  // A start-up that could not run is a failure, not a normal end.
  if (ExitHandler()) ExitHandler()(1);
  else std::exit(1);
}

void spLib::Connect(platform::HostForm* Form) {
  // A new form, even the same one again, starts from a full disconnect; null just disconnects.
  if (main_form_ != nullptr) UnConnect();
  main_form_ = Form;
  if (main_form_ == nullptr) return;
  CreateTimer();
  CreatePicture();
}

void spLib::UnConnect() {
  if (main_form_ == nullptr) return;
  // Listeners hear of the unload while devices, controls and form are still there. The form
  // pointer is cleared last, because the device exits use its handle and the removals use the
  // form.
  Step([&] { OnUnload.Raise(); });
  Step([&] { DirectDrawExit(true); });
  Step([&] { DirectInputExit(); });
  Step([&] { DirectSoundExit(); });
  RemoveTimer();
  RemovePicture();
  main_form_ = nullptr;
}

platform::RuntimeControl* spLib::AddNumbered(platform::ControlKind kind,
                                             const std::u16string& prefix,
                                             std::u16string_view failure) {
  // Only a name already in use moves on to the next number: with spLibTimer1 taken, spLibTimer2 is
  // tried. Any other result ends the search, and so does an exception, since status is then still
  // Failed.
  for (int64_t n = 1; n <= INT32_MAX; ++n) {
    platform::RuntimeControl* out = nullptr;
    platform::AddStatus status = platform::AddStatus::Failed;
    Step([&] {
      const std::u16string name = prefix + DecimalText(n);
      status = main_form_->AddControl(kind, name, out);
    });
    if (status == platform::AddStatus::Added && out != nullptr) return out;
    if (status != platform::AddStatus::NameExists) break;
  }
  AddErrorLog(u"CreateObject", failure, kToolkitHint);
  return nullptr;
}

void spLib::CreateTimer() {
  auto* control = AddNumbered(platform::ControlKind::Timer, u"spLibTimer",
                              u"タイマーの作成に失敗しました");
  timer_ = dynamic_cast<platform::TimerControl*>(control);
  if (timer_ == nullptr) return;
  // Listeners already there keep the first step measured as before.
  timer_armed_ = OnTimer.HasListeners();
  Step([&] {
    timer_->SetOnTick([this] { Tick(); });
    timer_->SetInterval(10);
    timer_->SetEnabled(timer_armed_);
  });
}

void spLib::ArmTimer() {
  if (timer_ == nullptr) return;
  const bool want = OnTimer.HasListeners();
  // A second listener changes nothing here; returning early keeps the running step measurement
  // from being restarted.
  if (want == timer_armed_) return;
  timer_armed_ = want;
  // A listener that starts the timer counts its first step from now.
  if (want) step_.StepTime(0);
  Step([&] { timer_->SetEnabled(want); });
}

void spLib::CreatePicture() {
  auto* control = AddNumbered(platform::ControlKind::PictureBox, u"spLibPicture",
                              u"ピクチャボックスの作成に失敗しました");
  picture_ = dynamic_cast<platform::PictureBoxControl*>(control);
  if (picture_ == nullptr) return;
  Step([&] {
    picture_->SetScalePixels();
    // Lies wholly left of the form's edge, from -32 to -16, so it is never seen.
    picture_->Move(-32, 0, 16, 16);
    picture_->SetAutoRedraw(true);
    picture_->SetAutoSize(false);
    picture_->SetBorder(false);
  });
}

void spLib::RemoveTimer() {
  if (timer_ != nullptr) {
    Step([&] {
      // The name is copied while the control exists, and the handler, which holds this object's
      // pointer, is taken off before the removal.
      const std::u16string name = timer_->Name();
      timer_->SetOnTick(nullptr);
      main_form_->RemoveControl(name);
    });
  }
  timer_ = nullptr;
  timer_armed_ = false;
}

void spLib::RemovePicture() {
  if (picture_ != nullptr) Step([&] { main_form_->RemoveControl(picture_->Name()); });
  picture_ = nullptr;
}

void spLib::Tick() {
  const int32_t step = GetStepTime(1000);
  Step([&] { OnTimer.Raise(step); });
}

// With Flag false only the 3D objects, back buffers and z-buffers go, and the display object,
// primary surface and clipper stay for another set-up. With true everything goes. Without a
// display object nothing happens and no event is raised.
void spLib::DirectDrawExit(bool Flag) {
  EngineShared& s = Shared();
  if (!s.DDraw) return;
  // Raised before any release, so that listeners can still use the surfaces and drop their own.
  Step([&] { OnTerminateDraw.Raise(); });
  if (s.D3D) {
    Step([&] {
      if (s.D3DDevice) {
        // Unbinds both texture stages first, so the device no longer holds references to those
        // textures when it is released.
        s.D3DDevice->SetTexture(0, nullptr);
        s.D3DDevice->SetTexture(1, nullptr);
      }
    });
    Step([&] { s.D3D->EvictManagedTextures(); });
  }
  s.D3DDevice.reset();
  s.D3D.reset();
  if (s.DGZBuffer) {
    Step([&] {
      // The z-buffer is detached from the back buffer before its own reference is dropped.
      if (s.DG) s.DG->DeleteAttachedSurfaces();
    });
    s.DGZBuffer.reset();
  }
  s.DFGZBuffer.reset();
  s.DG.reset();
  s.DFG.reset();
  if (!Flag) return;
  s.DDClipper.reset();
  s.DDPrimary.reset();
  // Needs the display object and the form's handle, hence its place before the reset and before
  // UnConnect clears the form.
  Step([&] { s.DDraw->SetCooperativeLevel(main_form_ ? main_form_->Handle() : 0, 8); });
  s.DDraw.reset();
}

void spLib::DirectInputExit() {
  EngineShared& s = Shared();
  if (!s.DInput) return;
  Step([&] { OnTerminateInput.Raise(); });
  for (auto& joy : s.DIJoysticks) {
    // Each device is given up in its own step, so one that fails does not keep the others from
    // being released.
    if (joy) Step([&] { joy->Unacquire(); });
    joy.reset();
  }
  if (s.DIMouse) Step([&] { s.DIMouse->Unacquire(); });
  s.DIMouse.reset();
  if (s.DIKeyboard) Step([&] { s.DIKeyboard->Unacquire(); });
  s.DIKeyboard.reset();
  s.DInput.reset();
}

void spLib::DirectSoundExit() {
  EngineShared& s = Shared();
  if (!s.DSound) return;
  Step([&] { OnTerminateSound.Raise(); });
  Step([&] {
    // Done while the sound object still exists; without a form the handle is 0.
    s.DSound->SetCooperativeLevel(main_form_ ? main_form_->Handle() : 0, platform::kDSSCLNormal);
  });
  s.DSListener.reset();
  s.DSPrimary.reset();
  s.DSound.reset();
}

void spLib::DirectDrawVideoMemoryRelease() {
  if (Shared().DDraw) Step([&] { OnVideoMemoryRelease.Raise(); });
}

void spLib::DirectDrawVideoMemoryCash() {
  if (Shared().DDraw) Step([&] { OnVideoMemoryCash.Raise(); });
}

void spLib::DirectSoundAudioVolumeReset() { Step([&] { OnAudioVolumeReset.Raise(); }); }

void spLib::DirectSoundAudioVolumeFadeout(int32_t FadeTime) {
  Step([&] { OnAudioVolumeFadeout.Raise(FadeTime); });
}

// ---- Shared references ----

EngineShared& Shared() {
  static EngineShared shared;
  return shared;
}

// To have an effect, these must be set before the spLib constructor runs, since it consults them
// once.
EngineFactories& Factories() {
  static EngineFactories factories;
  return factories;
}

namespace {
std::unique_ptr<spLib>& Instance() {
  static std::unique_ptr<spLib> instance;
  return instance;
}
bool g_released = false;
// While the constructor runs, the instance pointer is still empty. A request from inside it gets
// null instead of building a second object.
bool g_constructing = false;
}  // namespace

spLib* spLibShared() {
  if (!Instance() && !g_released && !g_constructing) {
    g_constructing = true;
    Instance() = std::make_unique<spLib>();
    g_constructing = false;
  }
  return Instance().get();
}

spLib* spLibSharedIfAny() { return Instance().get(); }

void ReleaseSpLibShared() {
  // Set before the reset: listeners called by the destructor may ask for the shared object, and
  // would otherwise have a new one built during shutdown.
  g_released = true;
  Instance().reset();
}

// Builds nothing itself; the next spLibShared call does.
void ReopenSpLibShared() { g_released = false; }

}  // namespace tw
