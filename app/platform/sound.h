// Sound playback. Every request is fire-and-forget: a missing device, an
// unreadable file or a format the player refuses plays nothing, silently.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tw::platform {

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Starts playing a wave file (UTF-8 path) without waiting; a sound that
  // is still playing stops first.
  virtual void PlayFile(const std::string& path) = 0;
  // The same for a wave file held in memory.
  virtual void PlayMemory(std::vector<uint8_t> wave) = 0;
};

// SDL2 audio: one output device at a time, opened for the sound being
// played. The audio subsystem starts at the first request; where it
// cannot, nothing plays.
class SdlSoundPlayer final : public SoundPlayer {
 public:
  SdlSoundPlayer() = default;
  ~SdlSoundPlayer() override;
  SdlSoundPlayer(const SdlSoundPlayer&) = delete;
  SdlSoundPlayer& operator=(const SdlSoundPlayer&) = delete;
  void PlayFile(const std::string& path) override;
  void PlayMemory(std::vector<uint8_t> wave) override;
  // True while a device holds a sound.
  bool DeviceOpen() const { return device_ != 0; }

 private:
  bool Start();
  void Stop();
  void Play(void* rw);

  bool tried_ = false;
  bool started_ = false;
  uint32_t device_ = 0;
};

// The player in use: SDL2 audio until SetSoundPlayer.
SoundPlayer& Sound();
// Installs a player (not owned); nullptr restores the SDL2 one.
void SetSoundPlayer(SoundPlayer* player);

}  // namespace tw::platform
