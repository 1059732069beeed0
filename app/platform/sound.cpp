#include "platform/sound.h"

#include <SDL2/SDL.h>

namespace tw::platform {
namespace {

// One output device at a time, opened for the sound being played. The audio
// subsystem starts at the first request; where it cannot, nothing plays.
class SdlSound final : public SoundPlayer {
 public:
  ~SdlSound() override {
    Stop();
    if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void PlayFile(const std::string& path) override {
    if (!Start()) return;
    Play(SDL_RWFromFile(path.c_str(), "rb"));
  }

  void PlayMemory(std::vector<uint8_t> wave) override {
    if (wave.empty() || wave.size() > 0x7FFFFFFF || !Start()) return;
    Play(SDL_RWFromConstMem(wave.data(), static_cast<int>(wave.size())));
  }

 private:
  bool Start() {
    if (!tried_) {
      tried_ = true;
      started_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    return started_;
  }

  void Stop() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

  // Takes the stream; the samples are queued whole, so the device plays
  // on after the call returns.
  void Play(SDL_RWops* rw) {
    if (rw == nullptr) return;
    SDL_AudioSpec spec{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len) == nullptr) return;
    Stop();
    device_ = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
    if (device_ != 0 && SDL_QueueAudio(device_, buf, len) == 0) {
      SDL_PauseAudioDevice(device_, 0);
    } else {
      Stop();
    }
    SDL_FreeWAV(buf);
  }

  bool tried_ = false;
  bool started_ = false;
  SDL_AudioDeviceID device_ = 0;
};

SoundPlayer* g_installed = nullptr;

SoundPlayer& Default() {
  static SdlSound player;
  return player;
}

}  // namespace

SoundPlayer& Sound() { return g_installed != nullptr ? *g_installed : Default(); }

void SetSoundPlayer(SoundPlayer* player) { g_installed = player; }

}  // namespace tw::platform
