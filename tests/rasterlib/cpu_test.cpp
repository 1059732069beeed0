/*
 * Checks how processor feature bits become a level number, that the probe agrees with what CPUID
 * reports on the running machine, and that the level and the MMX switch read back consistently.
 * The table test feeds made-up feature words to the mapping, so its results don't depend on the
 * host, while the later tests take their expected values from the host itself. The switch outlives
 * a test, so its fixture sets it back to 0 afterwards.
 */
#include "cpu_p.h"

#include <gtest/gtest.h>

#include <thread>

#include "tolvo.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace tolvo {
// The load-time entry's step that copies the probed level for GetCpuID.
void InitCpuLevel();

namespace {

constexpr uint32_t kCmov = 1u << 15;
constexpr uint32_t kMmx = 1u << 23;
constexpr uint32_t kSse = 1u << 25;
constexpr uint32_t kSse2 = 1u << 26;

TEST(CpuLevelFromFeatures, LevelTable) {
  struct Case {
    const char* name;
    bool has_cpuid;
    uint32_t features;
    int32_t level;
  } cases[] = {
      {"no CPUID", false, 0, 1},
      {"no CPUID, flags ignored", false, kMmx | kSse | kSse2 | kCmov, 1},
      {"CPUID only", true, 0, 2},
      {"CMOV without MMX", true, kCmov, 3},
      {"SSE and SSE2 without MMX", true, kSse | kSse2, 2},
      {"SSE2 and CMOV without MMX", true, kSse2 | kCmov, 3},
      {"MMX", true, kMmx, 4},
      {"MMX, CMOV not recorded", true, kMmx | kCmov, 4},
      {"MMX and SSE", true, kMmx | kSse, 12},
      {"MMX and SSE2 without SSE", true, kMmx | kSse2, 20},
      {"MMX, SSE and SSE2", true, kMmx | kSse | kSse2, 28},
      {"every flag", true, 0xFFFFFFFFu, 28},
      {"every flag but MMX", true, ~kMmx, 3},
      {"every flag but MMX and CMOV", true, ~(kMmx | kCmov), 2},
  };
  // Without CPUID the level is 1; with it the base is 2, or 3 with CMOV. MMX replaces the base
  // with 4, and only then does SSE add 8 and SSE2 add 16, so all three give 4 + 8 + 16 = 28.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CpuLevelFromFeatures(c.has_cpuid, c.features), c.level);
  }
}

TEST(DetectCpuLevel, MatchesThisProcessor) {
  const int32_t level = DetectCpuLevel();
  // The probe runs where the x86 paths are built.
#if TOLVO_X86_64
  unsigned a = 0, b = 0, c = 0, d = 0;
  ASSERT_TRUE(__get_cpuid(1, &a, &b, &c, &d));
  EXPECT_EQ(level, CpuLevelFromFeatures(true, d));
  EXPECT_EQ(level & 4, 4);    // MMX
  EXPECT_EQ(level & 16, 16);  // SSE2 is always there on x86-64
#else
  EXPECT_EQ(level, CpuLevelFromFeatures(false, 0));
#endif
  EXPECT_EQ(DetectCpuLevel(), level);  // cached
}

TEST(GetCpuID, ReturnsTheProbedLevelAcrossThreads) {
  InitCpuLevel();
  const int32_t level = GetCpuID();
  EXPECT_EQ(level, DetectCpuLevel());
  std::thread([] { EXPECT_EQ(GetCpuID(), DetectCpuLevel()); }).join();
  EXPECT_EQ(GetCpuID(), level);
}

class MmxSwitchTest : public testing::Test {
 protected:
  void TearDown() override { MMX(0); }
};

TEST_F(MmxSwitchTest, StoresAnyValueAndOnlyOneEnablesTheAddPath) {
  // A level below 4 has no MMX, so there even the value 1 must leave the add path off.
  const bool mmx = DetectCpuLevel() >= 4;
  struct Case {
    int32_t value;
    bool use_add;
  } cases[] = {
      {0, false}, {1, mmx}, {2, false}, {-1, false}, {255, false}, {0x7FFFFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(MMX(c.value), c.value);
    EXPECT_EQ(MmxSwitch(), c.value);
    EXPECT_EQ(UseMmxAdd(), c.use_add);
  }
}

}  // namespace
}  // namespace tolvo
