/*
 * Both play requests wrap their input as an SDL stream and meet in Play, which decodes it whole,
 * replaces the open device and queues the samples. Start runs first, so no stream is opened
 * without audio. Sound hands out the installed player, or a default built at first use.
 */
#include "platform/sound.h"

#include <SDL2/SDL.h>

#include "platform/sdl_start.h"

namespace tw::platform {

SdlSoundPlayer::~SdlSoundPlayer() {
  Stop();
  if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSoundPlayer::PlayFile(const std::string& path) {
  if (path.empty() || !Start()) return;
  Play(SDL_RWFromFile(path.c_str(), "rb"));
}

void SdlSoundPlayer::PlayMemory(std::vector<uint8_t> wave) {
  if (wave.empty() || wave.size() > 0x7FFFFFFF || !Start()) return;
  Play(SDL_RWFromConstMem(wave.data(), static_cast<int>(wave.size())));
}

bool SdlSoundPlayer::Start() {
  // One attempt for the player's life: a failed start is remembered, not retried.
  if (!tried_) {
    tried_ = true;
    started_ = StartSdlSubsystem(SDL_INIT_AUDIO);
  }
  return started_;
}

void SdlSoundPlayer::Stop() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

// Takes the stream; the samples are queued whole, so the device plays on
// after the call returns.
void SdlSoundPlayer::Play(void* stream) {
  auto* rw = static_cast<SDL_RWops*>(stream);
  if (rw == nullptr) return;
  SDL_AudioSpec format{};
  Uint8* buf = nullptr;
  Uint32 len = 0;
  // The 1 makes SDL close the stream, also when decoding fails. The old sound stops only after
  // this succeeds.
  if (SDL_LoadWAV_RW(rw, 1, &format, &buf, &len) == nullptr) return;
  Stop();
  device_ = SDL_OpenAudioDevice(nullptr, 0, &format, nullptr, 0);
  if (device_ != 0 && SDL_QueueAudio(device_, buf, len) == 0) {
    // SDL opens devices paused.
    SDL_PauseAudioDevice(device_, 0);
  } else {
    Stop();
  }
  SDL_FreeWAV(buf);
}

namespace {

SoundPlayer* g_installed = nullptr;

SoundPlayer& Default() {
  static SdlSoundPlayer player;
  return player;
}

}  // namespace

SoundPlayer& Sound() { return g_installed != nullptr ? *g_installed : Default(); }

void SetSoundPlayer(SoundPlayer* player) { g_installed = player; }

}  // namespace tw::platform
