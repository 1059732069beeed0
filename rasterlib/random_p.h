// The library's MT19937 generator (process-wide state).
#pragma once

#include <cstdint>

namespace tolvo {

// Fills the state from a seed by the 1998 reference initialisation
// (multiplier 69069); the next draw regenerates the block.
void SeedRandom(uint32_t seed);

// Marks the generator as never seeded (the first draw seeds with 4357).
void UnseedRandom();

// Next tempered 32-bit output.
uint32_t NextRandom();

}  // namespace tolvo
