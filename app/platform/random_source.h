// The general random generator: seeded from the clock, serving tools,
// effects and the utility layer's random picks. Tests install their own
// source so that draws are deterministic.
#pragma once

#include <cstdint>

namespace tw {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Next number in [0, 1) as a 32-bit float.
  virtual float Next() = 0;
  virtual void Seed(uint32_t seed) = 0;
};

// The process-wide generator (the installed one, else the default).
RandomSource& GeneralRandom();

// Installs a generator; nullptr puts the default back. The caller keeps
// ownership and keeps it alive while it is installed.
void SetGeneralRandom(RandomSource* source);

// Reseeds the process-wide generator from the clock.
void RandomizeFromClock();

// Next number of the process-wide generator, in [0, 1).
inline float NextRandomSingle() { return GeneralRandom().Next(); }

}  // namespace tw
