#include "random_p.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "tolvo.h"

namespace tolvo {
namespace {

// A generator in the state the 1998 initialisation gives, built on the
// standard library's MT19937: its state text is the 624 words, and it
// regenerates the block before its first output, as ours does.
std::mt19937 Reference(uint32_t seed) {
  std::ostringstream words;
  uint32_t x = seed;
  for (int i = 0; i < 624; ++i) {
    uint32_t word = x & 0xFFFF0000u;
    x = 69069u * x + 1u;
    word |= x >> 16;
    x = 69069u * x + 1u;
    words << word << ' ';
  }
  std::mt19937 gen;
  std::istringstream in(words.str());
  in >> gen;
  return gen;
}

TEST(GetRandom, KnownSequences) {
  SeedRandom(4357);
  EXPECT_EQ(NextRandom(), 2867219139u);
  EXPECT_EQ(NextRandom(), 1585203162u);
  SeedRandom(4357);
  EXPECT_EQ(GetRandom(100), 39u);
  EXPECT_EQ(GetRandom(100), 62u);
  SeedRandom(1);
  EXPECT_EQ(NextRandom(), 3556162021u);
}

TEST(GetRandom, ZeroAndOneBounds) {
  std::mt19937 ref = Reference(4357);
  SeedRandom(4357);
  EXPECT_EQ(GetRandom(0), 2867219139u);  // 0 stands for 2^32: the whole output
  EXPECT_EQ(ref(), 2867219139u);
  EXPECT_EQ(GetRandom(1), 0u);  // and still uses up a word
  ref();
  EXPECT_EQ(GetRandom(0), static_cast<uint32_t>(ref()));
}

TEST(GetRandom, MatchesReferenceForEveryBound) {
  struct Case {
    uint32_t seed;
    uint32_t bound;
  } cases[] = {
      {4357, 0xFFFFFFFFu},                    // modulo 4294967295
      {4357, static_cast<uint32_t>(-10)},     // a negative bound counts from 2^32
      {1, 0x80000000u},
      {2, 0x80000001u},
      {12345, 6},
      {0, 0},
      {0xFFFFFFFFu, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed=" << c.seed << " bound=" << c.bound);
    std::mt19937 ref = Reference(c.seed);
    SeedRandom(c.seed);
    for (int i = 0; i < 700; ++i) {
      const uint32_t v = static_cast<uint32_t>(ref());
      ASSERT_EQ(GetRandom(c.bound), c.bound == 0 ? v : v % c.bound) << "draw " << i;
    }
  }
}

TEST(GetRandom, ContinuesPastTheBlockWithoutReseeding) {
  // Draw 625 regenerates the 624 words from the previous block.
  std::mt19937 ref = Reference(4357);
  SeedRandom(4357);
  std::vector<uint32_t> ours, expected;
  for (int i = 0; i < 624 * 3 + 5; ++i) {
    ours.push_back(GetRandom(0));
    expected.push_back(static_cast<uint32_t>(ref()));
  }
  EXPECT_EQ(ours, expected);
  EXPECT_NE(ours[624], ours[0]);
}

TEST(GetRandom, UnseededGeneratorStartsFromTheDefaultSeed) {
  UnseedRandom();
  EXPECT_EQ(GetRandom(0), 2867219139u);
  EXPECT_EQ(GetRandom(0), 1585203162u);
}

TEST(GetRandom, ReseedingRestartsTheSequence) {
  SeedRandom(99);
  const uint32_t first = GetRandom(0);
  for (int i = 0; i < 10; ++i) GetRandom(0);
  SeedRandom(99);
  EXPECT_EQ(GetRandom(0), first);
}

}  // namespace
}  // namespace tolvo
