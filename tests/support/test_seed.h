// Seeds for random tests. A run uses one fixed seed, printed once per test
// program; TW_TEST_SEED (decimal, or hex with 0x) replaces it to repeat a
// failing run or to try others. Each random stream of a test mixes the
// run's seed with a number of its own, so streams differ from each other
// and all change with the run's seed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace tw::test {

inline constexpr uint32_t kDefaultTestSeed = 20261217;

// The run's seed: TW_TEST_SEED when it is a number, else the default.
inline uint32_t RunSeed() {
  static const uint32_t seed = [] {
    uint32_t s = kDefaultTestSeed;
    if (const char* env = std::getenv("TW_TEST_SEED"); env != nullptr && *env != '\0') {
      char* end = nullptr;
      const unsigned long long v = std::strtoull(env, &end, 0);
      if (*end == '\0') {
        s = static_cast<uint32_t>(v);
      } else {
        std::printf("TW_TEST_SEED=%s is not a number: the default seed is used\n", env);
      }
    }
    std::printf("random test seed %u (TW_TEST_SEED=%u repeats this run)\n", s, s);
    std::fflush(stdout);
    return s;
  }();
  return seed;
}

// Seed of one random stream of a test.
inline uint32_t SeedFor(uint32_t stream) {
  uint64_t z = (uint64_t{RunSeed()} << 32 | stream) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>(z ^ (z >> 31));
}

// A generator for one random stream of a test.
inline std::mt19937 TestRng(uint32_t stream) { return std::mt19937(SeedFor(stream)); }

}  // namespace tw::test
