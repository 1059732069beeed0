// Frame counting and frame pacing of the frame pump. Counting yields the
// frames of the last second and the 60 Hz logic steps due in this frame;
// pacing sleeps the rest of a budget of sixtieths of a second and keeps a
// smoothed sleep level and a count of overrun frames. Time comes from the
// platform clock, so tests move it by hand and nothing waits.
#pragma once

#include <cstdint>

namespace tw {

class FramePacing {
 public:
  // Called once a frame, after everything else.
  void CountFPS();
  // Called by the frame step when SleepFrame >= 1; FrameEndTime is when the
  // previous frame step ended.
  void WaitFrame(int32_t SleepFrame, bool Frame60To120, int32_t FrameEndTime);

  int32_t GetFPS() const { return FPS; }
  int32_t GetFPSA() const { return FPSA; }
  int32_t GetOverCount() const { return OverCount; }
  int32_t GetSpendTime() const { return SpendTime; }
  // SleepLevel rounded, halves to even.
  int32_t GetSleepLevel() const;
  double SleepLevelValue() const { return SleepLevel; }
  void SetSleepLevel(double level) { SleepLevel = level; }

 private:
  int32_t FPS = 0;
  int32_t FPSA = 0;
  int32_t FpsLastTime = 0;
  int32_t FpsWindowTime = 0;
  int32_t FpsWindowFrames = 0;
  int32_t FpsInstant = 0;
  int32_t FpsWindowCount = 0;
  int32_t FpsWindowTotal = 0;
  float StepAccumulator = 0;
  int32_t SpendTime = 0;
  double SleepLevel = 0;
  int32_t OverCount = 0;
  double WaitLastTime = 0;
};

}  // namespace tw
