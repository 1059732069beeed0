#include "platform/sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tw::platform {
namespace {

// A short 8-bit mono wave file.
std::vector<uint8_t> Wave(uint32_t samples) {
  std::vector<uint8_t> w;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    w.push_back(static_cast<uint8_t>(v));
    w.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) { w.insert(w.end(), t, t + 4); };
  tag("RIFF");
  put32(36 + samples);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);       // PCM
  put16(1);       // mono
  put32(8000);    // rate
  put32(8000);    // bytes per second
  put16(1);       // block
  put16(8);       // bits
  tag("data");
  put32(samples);
  for (uint32_t i = 0; i < samples; ++i) w.push_back(static_cast<uint8_t>(128 + (i % 16) * 4));
  return w;
}

TEST(SdlSoundPlayer, PlaysWavesAndRefusesTheRestSilently) {
  // The dummy driver stands for a device on any machine.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlSoundPlayer p;
  p.PlayMemory({});
  p.PlayMemory({'R', 'I', 'F', 'F', 1, 2, 3});
  std::vector<uint8_t> cut = Wave(100);
  cut.resize(30);
  p.PlayMemory(cut);
  p.PlayFile("/nonexistent/tw/ping.wav");
  p.PlayFile("");
  EXPECT_FALSE(p.DeviceOpen());
  p.PlayMemory(Wave(800));
  EXPECT_TRUE(p.DeviceOpen());
  // A file that is no sound leaves the one playing alone.
  const auto dir = std::filesystem::temp_directory_path() / ("tw_sound_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "noise.wav") << "not a wave file at all";
  p.PlayFile((dir / "noise.wav").string());
  EXPECT_TRUE(p.DeviceOpen());
  const std::vector<uint8_t> w = Wave(400);
  std::ofstream(dir / "ok.wav", std::ios::binary).write(reinterpret_cast<const char*>(w.data()), w.size());
  p.PlayFile((dir / "ok.wav").string());
  EXPECT_TRUE(p.DeviceOpen());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tw::platform
