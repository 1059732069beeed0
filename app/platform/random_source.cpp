/*
 * Serves process-wide random numbers from an installed source or, when none is set, from a
 * Mersenne Twister made and clock-seeded on first use.
 */
#include "platform/random_source.h"

#include <chrono>
#include <random>

namespace tw {
namespace {

// 24 random bits over 2^24: every value is an exact float below 1.
class DefaultRandom final : public RandomSource {
 public:
  DefaultRandom() { Seed(ClockSeed()); }
  // The shift leaves 24 bits, which a float holds exactly: 0xFFFFFFFF becomes 16777215/16777216,
  // while converting all 32 bits could round up to 1.
  float Next() override { return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f); }
  void Seed(uint32_t seed) override { engine_.seed(seed); }

  static uint32_t ClockSeed() {
    const auto t = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(t).count());
  }

 private:
  std::mt19937 engine_;
};

RandomSource* g_installed = nullptr;

DefaultRandom& Default() {
  static DefaultRandom generator;
  return generator;
}

}  // namespace

RandomSource& GeneralRandom() {
  if (g_installed != nullptr) return *g_installed;
  return Default();
}

void SetGeneralRandom(RandomSource* source) { g_installed = source; }

void RandomizeFromClock() { GeneralRandom().Seed(DefaultRandom::ClockSeed()); }

}  // namespace tw
