#include "engine/FramePacing.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_clock.h"

namespace tw {
namespace {

// Counts `frames` frames, frame k at start + k * period / perPeriod ms
// (integer spacing that puts exactly perPeriod frames in each period);
// returns the FPSA of each.
std::vector<int32_t> Frames(FramePacing& p, test::FakeClock& clock, uint32_t start, int frames,
                         uint32_t period, uint32_t perPeriod) {
  std::vector<int32_t> fpsa;
  for (int k = 0; k < frames; ++k) {
    clock.ms = start + static_cast<uint32_t>(k) * period / perPeriod;
    p.CountFPS();
    fpsa.push_back(p.GetFPSA());
  }
  return fpsa;
}

TEST(FramePacing, FirstCountClosesOneEmptyWindowAndHandsOutTheCap) {
  test::FakeClock clock;
  clock.ms = 5000;
  FramePacing p;
  p.CountFPS();
  EXPECT_EQ(p.GetFPSA(), 6);
  EXPECT_EQ(p.GetFPS(), 0);
}

TEST(FramePacing, LogicStepsPerFrameAtSteadyRates) {
  struct Case {
    const char* what;
    uint32_t period, perPeriod;  // frames per period of ms
    std::vector<int32_t> pattern;  // FPSA repeating once settled
  };
  const std::vector<Case> cases = {
      {"60 fps", 100, 6, {1}},
      {"30 fps", 100, 3, {2}},
      {"144 fps", 1000, 144, {0, 1}},
      {"5 fps", 200, 1, {6}},
  };
  for (const Case& c : cases) {
    test::FakeClock clock;
    FramePacing p;
    const auto fpsa = Frames(p, clock, 1000, 400, c.period, c.perPeriod);
    // Settled after two seconds at the slowest rate here.
    const size_t from = 20;
    size_t offset = 0;
    if (c.pattern.size() > 1 && fpsa[from] != c.pattern[0]) offset = 1;
    for (size_t i = from; i < fpsa.size(); ++i)
      ASSERT_EQ(fpsa[i], c.pattern[(i - from + offset) % c.pattern.size()]) << c.what << " frame " << i;
  }
}

TEST(FramePacing, FramesPerSecondAfterTenWindows) {
  // The first count closes an empty window; at 60 fps each later window
  // holds six frames and closes with the seventh.
  const std::vector<std::pair<int, int32_t>> cases = {{54, 0}, {55, 54}, {114, 54}, {115, 60}};
  for (auto [frames, fps] : cases) {
    test::FakeClock clock;
    FramePacing p;
    Frames(p, clock, 1000, frames, 100, 6);
    EXPECT_EQ(p.GetFPS(), fps) << frames << " frames";
  }
}

TEST(FramePacing, APauseClosesOneWindowOnly) {
  test::FakeClock clock;
  FramePacing p;
  Frames(p, clock, 1000, 61, 100, 6);
  // Five seconds without a frame: were the lost time kept, every later
  // frame would close a window of one frame and get two steps.
  const auto fpsa = Frames(p, clock, 7000, 30, 100, 6);
  for (size_t i = 14; i < fpsa.size(); ++i) EXPECT_EQ(fpsa[i], 1) << "frame " << i;
}

TEST(FramePacing, CountingGoesOnAcrossTheClockWrap) {
  test::FakeClock clock;
  FramePacing p;
  // Two seconds of 60 fps around the point where the signed reading wraps.
  const auto fpsa = Frames(p, clock, 0x7FFFFFFFu - 1000, 121, 100, 6);
  // The wrap costs one frame interval (counted as no time); it never
  // counts as a long pause, which would hand out the cap of 6.
  for (size_t i = 20; i < fpsa.size(); ++i) EXPECT_LE(fpsa[i], 1) << "frame " << i;
  EXPECT_GE(p.GetFPS(), 59);
  EXPECT_LE(p.GetFPS(), 61);
}

TEST(FramePacing, PacingSleepsTheRestOfTheBudget) {
  struct Case {
    const char* what;
    int32_t sleepFrame;
    bool to120;
    uint32_t spent;
    uint64_t slept;
    double level;  // from a level of 8
  };
  const std::vector<Case> cases = {
      {"4 ms spent", 1, false, 4, 7, 8 * 0.99 + (16.666666 - 4 - 6) * 0.01},
      {"20 ms spent", 1, false, 20, 0, 4},
      {"120 Hz, two frames", 2, true, 4, 7, 8 * 0.99 + (2 * 8.33333 - 4 - 6) * 0.01},
      {"two frames", 2, false, 4, 23, 8 * 0.99 + (2 * 16.666666 - 4 - 6) * 0.01},
  };
  for (const Case& c : cases) {
    test::FakeClock clock;
    clock.ms = 10000;
    FramePacing p;
    p.SetSleepLevel(8);
    p.WaitFrame(c.sleepFrame, c.to120, static_cast<int32_t>(clock.ms - c.spent));
    EXPECT_EQ(clock.slept, c.slept) << c.what;
    EXPECT_EQ(p.GetSpendTime(), static_cast<int32_t>(c.spent)) << c.what;
    EXPECT_DOUBLE_EQ(p.SleepLevelValue(), c.level) << c.what;
  }
}

TEST(FramePacing, OverrunsAreCountedFromTheFirstPacedFrame) {
  test::FakeClock clock;
  FramePacing p;
  // Each pacing at a set time; the interval counts from the previous
  // pacing's start (before its sleep). 1.2 budgets are 20 ms.
  const std::vector<std::pair<uint32_t, int32_t>> steps = {
      {10000, 1},  // the previous pacing is taken as time 0
      {10019, 1},
      {10040, 2},
      {10059, 2},
  };
  for (auto [at, over] : steps) {
    clock.ms = at;
    p.WaitFrame(1, false, static_cast<int32_t>(at));
    EXPECT_EQ(p.GetOverCount(), over) << at;
  }
  // No pacing below one frame: nothing moves.
  const uint64_t slept = clock.slept;
  clock.ms += 1000;
  p.WaitFrame(0, false, 0);
  EXPECT_EQ(p.GetOverCount(), 2);
  EXPECT_EQ(clock.slept, slept);
}

TEST(FramePacing, EndTimeInTheFutureSpendsNothing) {
  test::FakeClock clock;
  clock.ms = 100;
  FramePacing p;
  p.WaitFrame(1, false, 500);
  EXPECT_EQ(p.GetSpendTime(), 0);
  EXPECT_EQ(clock.slept, 11u);  // 16.666666 - 6
}

TEST(FramePacing, SleepLevelReadingRoundsHalvesToEven) {
  FramePacing p;
  for (auto [level, want] : std::vector<std::pair<double, int32_t>>{
           {6.5, 6}, {7.5, 8}, {2.5, 2}, {3.4, 3}, {1e300, INT32_MAX}}) {
    p.SetSleepLevel(level);
    EXPECT_EQ(p.GetSleepLevel(), want) << level;
  }
}

}  // namespace
}  // namespace tw
