/*
 * Produces random numbers from one shared array of 624 words. Seeding fills the array and leaves
 * the index at its end, so the next draw renews the whole block, then tempers and returns one word
 * per call. No lock guards this state, so callers must serialise draws from several threads.
 */
#include "random_p.h"

#include "tolvo.h"

namespace tolvo {
namespace {

constexpr int kN = 624;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;

uint32_t g_mt[kN];
int g_index = kN + 1;  // never seeded

void Regenerate() {
  // Words are replaced in place: from k = 227 on, the word 397 ahead is already new.
  for (int k = 0; k < kN; ++k) {
    const uint32_t y = (g_mt[k] & kUpper) | (g_mt[(k + 1) % kN] & kLower);
    g_mt[k] = g_mt[(k + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
  }
  g_index = 0;
}

}  // namespace

void SeedRandom(uint32_t seed) {
  uint32_t x = seed;
  for (int i = 0; i < kN; ++i) {
    uint32_t word = x & 0xFFFF0000u;
    x = 69069u * x + 1u;
    word |= x >> 16;
    x = 69069u * x + 1u;
    g_mt[i] = word;
  }
  g_index = kN;
}

void UnseedRandom() { g_index = kN + 1; }

uint32_t NextRandom() {
  if (g_index >= kN) {
    if (g_index == kN + 1) SeedRandom(4357u);
    Regenerate();
  }
  uint32_t y = g_mt[g_index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

}  // namespace tolvo

extern "C" uint32_t GetRandom(uint32_t bound) {
  const uint32_t v = tolvo::NextRandom();
  return bound == 0 ? v : v % bound;
}
