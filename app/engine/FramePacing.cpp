/*
 * Measures the frame rate, works out how many 60 Hz logic steps a frame owes, and sleeps away what
 * is left of a frame's time budget. Counting and waiting each remember their own last time, so
 * neither disturbs the other's measurement.
 */
#include "engine/FramePacing.h"

#include <climits>
#include <cmath>

#include "util/ApiTime.h"
#include "util/numbers.h"

namespace tw {

int32_t FramePacing::GetSleepLevel() const { return NearestInt(SleepLevel); }

void FramePacing::CountFPS() {
  const int32_t now = ApiTime::GetTime();
  if (now < FpsLastTime) FpsLastTime = now;  // the clock wrapped
  const int64_t d = static_cast<int64_t>(now) - FpsLastTime;
  FpsLastTime = now;
  int64_t window = FpsWindowTime + d;
  if (window >= 100) {
    // At most one window closes per frame; the rest of a long pause is
    // dropped.
    window -= 100;
    if (window >= 100) window = 0;
    // A window is 100 ms long, so 6 frames in it read as 60 a second.
    FpsInstant = FpsWindowFrames > INT32_MAX / 10 ? INT32_MAX : FpsWindowFrames * 10;
    FpsWindowTotal = FpsWindowTotal > INT32_MAX - FpsWindowFrames ? INT32_MAX
                                                                  : FpsWindowTotal + FpsWindowFrames;
    FpsWindowFrames = 0;
    if (++FpsWindowCount == 10) {
      FpsWindowCount = 0;
      FPS = FpsWindowTotal;
      FpsWindowTotal = 0;
    }
  }
  FpsWindowTime = static_cast<int32_t>(window);
  if (FpsWindowFrames < INT32_MAX) ++FpsWindowFrames;

  int32_t v = FpsInstant;
  if (v >= 120) v = 120;
  else if (v >= 58 && v <= 62) v = 60;
  else if (v <= 10) v = 10;
  // At 120 a second a frame adds 0.5, so every second frame owes a step; at 10 it adds 6, as many
  // as the loop can take.
  StepAccumulator = static_cast<float>(static_cast<double>(StepAccumulator) + 60.0 / v);
  FPSA = 0;
  for (int i = 0; i < 6; ++i) {
    if (StepAccumulator >= 1) {
      StepAccumulator -= 1;
      ++FPSA;
    }
  }
  float e = static_cast<float>(d);
  if (e > 90) e = 90;
  if (e < 10) e = 10;
  const float steps = static_cast<float>(static_cast<double>(e) / 16.66);
  // A 16 ms frame gives 1.96, so at most 2 steps; the limits on e keep the cap from 2 to 6.
  const int32_t cap = NearestInt(steps + 1.0f);
  if (FPSA > cap) FPSA = cap;
}

void FramePacing::WaitFrame(int32_t SleepFrame, bool Frame60To120, int32_t FrameEndTime) {
  if (SleepFrame < 1) return;
  const double now = ApiTime::GetTime();
  const double spent = now - FrameEndTime;
  SpendTime = spent < 0 ? 0 : NearestInt(spent);
  const double budget = Frame60To120 ? SleepFrame * 8.33333 : SleepFrame * 16.666666;
  // With a budget of 16.67 and 4 ms spent, 6.67 remain and 7 are slept.
  double s = budget - SpendTime - 6;  // 6 ms stay in reserve
  if (s > budget) s = budget;
  if (s >= 0) {
    ApiTime::Sleep(NearestInt(s));
    SleepLevel = SleepLevel * 0.99 + s * 0.01;
  } else {
    SleepLevel = SleepLevel / 2;
  }
  if (now - WaitLastTime > budget * 1.2) {
    if (++OverCount == INT32_MAX) OverCount = 0;
  }
  WaitLastTime = now;
}

}  // namespace tw
