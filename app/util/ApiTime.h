// Utility object family: the millisecond clock, a capped step time, a
// frames-per-second counter, sleep, a timing log, local date and time as
// text, and playing a wave sound. Time comes from the platform clock, so
// tests drive it with a clock of their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class ApiTime {
 public:
  // The current millisecond clock value (32-bit, wraps after ~49.7 days).
  static int32_t GetTime();
  // Milliseconds since the previous call, capped at MaxStepTime; a clock
  // that went backwards counts as 0. The first call measures from 0.
  int32_t StepTime(int32_t MaxStepTime);
  // Call once a frame: the calls counted during the last completed period
  // of at least 1000 ms (0 until the first period ends).
  int32_t FPS();
  static void Sleep(int32_t ms);
  // Adds to the timing log; PrintOut sends it to the debug output and
  // empties it.
  void DebugStep(std::u16string_view Text, bool TimerClear, bool PrintOut);

  // 2026年3月5日7時4分9秒: numbers unpadded.
  static std::u16string GetTimeWide();
  // The chosen parts in the order year, month, day, each followed by its
  // separator; year 4 digits, month and day 2, zero-padded.
  static std::u16string GetTimeWideYearMD(bool bYear, std::u16string_view DivYear, bool bMonth,
                                          std::u16string_view DivMonth, bool bDay,
                                          std::u16string_view DivDay);
  // Hours, minutes and seconds the same way, 2 digits each.
  static std::u16string GetTimeWideHourMS(bool bHour, std::u16string_view DivHour, bool bMinute,
                                          std::u16string_view DivMinute, bool bSecond,
                                          std::u16string_view DivSecond);

  // Plays a wave file without waiting; any failure plays nothing.
  static void PlaySoundFile(std::u16string_view SoundFile);

  // The timing log, for inspection.
  const std::vector<std::u16string>& DebugLog() const { return log_; }
  int32_t DebugLogCount() const { return log_count_; }
  int32_t DebugLogCapacity() const { return log_capacity_; }

 private:
  int32_t step_time_ = 0;
  int32_t fps_time_ = 0;
  int32_t fps_accum_ = 0;
  int32_t fps_calls_ = 0;
  int32_t fps_value_ = 0;
  std::vector<std::u16string> log_;  // log_capacity_ + 1 slots
  int32_t log_capacity_ = 0;
  int32_t log_count_ = 0;
  int32_t log_start_ = 0;
};

}  // namespace tw
