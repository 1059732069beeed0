/*
 * Measures time in wrapping 32-bit milliseconds, formats the local date and time, and starts
 * sounds. The step timer, the frame counter and the log each keep their own reference time in the
 * object, so using one does not disturb the others. The date and time methods are static and read
 * the clock once per call, so the parts of one text belong together, but a date and a time fetched
 * separately may straddle midnight.
 */
#include "util/ApiTime.h"

#include <iostream>

#include "platform/clock.h"
#include "platform/sound.h"
#include "util/ApiPaths.h"
#include "util/ApiStrings.h"
#include "util/error.h"
#include "util/fs_path.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

// now - then in wrapping 32-bit arithmetic (the caller made sure now >= then).
int32_t Elapsed(int32_t now, int32_t then) {
  // Unsigned subtraction avoids signed overflow: 2000000000 - (-2000000000) comes back as
  // -294967296, which FPS casts to uint32_t to regain 4000000000.
  return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

// A part switched off drops its separator too. With digits 2 and div "/", 3 becomes "03/"; digits
// 0 leaves it unpadded.
void AppendPart(std::u16string& out, bool on, int32_t value, int digits, std::u16string_view div) {
  if (!on) return;
  out += DecimalText(value, digits);
  out += div;
}

// The program carries no sound resources: a number names nothing.
bool FindSoundResource(int32_t, std::vector<uint8_t>&) { return false; }

}  // namespace

int32_t ApiTime::GetTime() {
  return static_cast<int32_t>(platform::SystemClock().Milliseconds());
}

int32_t ApiTime::StepTime(int32_t MaxStepTime) {
  const int32_t now = GetTime();
  // Also covers the wrap from 2147483647 to -2147483648: that step counts as 0.
  if (now < step_time_) step_time_ = now;
  const int32_t d = Elapsed(now, step_time_);
  step_time_ = now;
  return d < MaxStepTime ? d : MaxStepTime;
}

int32_t ApiTime::FPS() {
  const int32_t now = GetTime();
  if (now < fps_time_) fps_time_ = now;
  // Summed in 64 bits because a long gap alone can exceed int32_t.
  const int64_t accum = static_cast<int64_t>(fps_accum_) + static_cast<uint32_t>(Elapsed(now, fps_time_));
  fps_time_ = now;
  // The call that ends a period is counted in the next one. With calls at 0, 100 ... 1000 ms, the
  // last publishes 10. Time beyond 1000 ms is dropped, not carried over.
  if (accum >= 1000) {
    fps_accum_ = 0;
    fps_value_ = fps_calls_;
    fps_calls_ = 0;
  } else {
    fps_accum_ = static_cast<int32_t>(accum);
  }
  const int32_t result = fps_value_;
  ++fps_calls_;
  return result;
}

void ApiTime::Sleep(int32_t ms) {
  // The test also keeps a negative value from turning into a huge unsigned wait.
  if (ms > 0) platform::SystemClock().Sleep(static_cast<uint32_t>(ms));
}

void ApiTime::DebugStep(std::u16string_view Text, bool TimerClear, bool PrintOut) {
  const int32_t now = GetTime();
  if (log_capacity_ == 0) {
    log_capacity_ = 100;
    log_.assign(static_cast<size_t>(log_capacity_) + 1, std::u16string());
    log_start_ = now;
  }
  // Growing before the write keeps log_count_ a valid index; capacity goes 100, 201, 403.
  if (log_count_ >= log_capacity_) {
    log_capacity_ = log_capacity_ * 2 + 1;
    log_.resize(static_cast<size_t>(log_capacity_) + 1);
  }
  if (TimerClear) {
    log_start_ = now;
    if (!Text.empty()) log_[log_count_++] = std::u16string(Text);
  } else {
    std::u16string entry(Text);
    entry += u" : ";
    // Ordinary entries leave log_start_ alone, so times run from the last TimerClear or the first
    // call, not from the previous entry.
    entry += DecimalText(Elapsed(now, log_start_), 0);
    entry += u"ms";
    log_[log_count_++] = std::move(entry);
  }
  if (PrintOut) {
    for (int32_t i = 0; i < log_count_; ++i) std::clog << ToUtf8(log_[i]) << '\n';
    for (int32_t i = 0; i < log_count_; ++i) log_[i].clear();
    log_count_ = 0;
  }
}

std::u16string ApiTime::GetTimeWide() {
  const platform::LocalTime t = platform::SystemClock().Now();
  std::u16string s;
  AppendPart(s, true, t.year, 0, u"年");
  AppendPart(s, true, t.month, 0, u"月");
  AppendPart(s, true, t.day, 0, u"日");
  AppendPart(s, true, t.hour, 0, u"時");
  AppendPart(s, true, t.minute, 0, u"分");
  AppendPart(s, true, t.second, 0, u"秒");
  return s;
}

std::u16string ApiTime::GetTimeWideYearMD(bool bYear, std::u16string_view DivYear, bool bMonth,
                                          std::u16string_view DivMonth, bool bDay,
                                          std::u16string_view DivDay) {
  const platform::LocalTime t = platform::SystemClock().Now();
  std::u16string s;
  AppendPart(s, bYear, t.year, 4, DivYear);
  AppendPart(s, bMonth, t.month, 2, DivMonth);
  AppendPart(s, bDay, t.day, 2, DivDay);
  return s;
}

std::u16string ApiTime::GetTimeWideHourMS(bool bHour, std::u16string_view DivHour, bool bMinute,
                                          std::u16string_view DivMinute, bool bSecond,
                                          std::u16string_view DivSecond) {
  const platform::LocalTime t = platform::SystemClock().Now();
  std::u16string s;
  AppendPart(s, bHour, t.hour, 2, DivHour);
  AppendPart(s, bMinute, t.minute, 2, DivMinute);
  AppendPart(s, bSecond, t.second, 2, DivSecond);
  return s;
}

void ApiTime::PlaySoundFile(std::u16string_view SoundFile) {
  // The try spans the file branch as well, so an Error from there is also swallowed.
  try {
    if (ApiPaths::DirFile(SoundFile)) {
      platform::Sound().PlayFile(NativePath(SoundFile));
      return;
    }
    std::vector<uint8_t> wave;
    if (FindSoundResource(ApiStrings::LVal(SoundFile), wave))
      platform::Sound().PlayMemory(std::move(wave));
  } catch (const Error&) {
    // a name that reads as no number plays nothing
  }
}

}  // namespace tw
