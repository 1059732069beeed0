/*
 * Reads the system's steady clock and calendar time, sleeps, and keeps the pointer to the clock
 * that callers get.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace tw::platform {

uint32_t Clock::Milliseconds() {
  const auto t = std::chrono::steady_clock::now().time_since_epoch();
  // The cast keeps the low 32 bits, so the count wraps about every 49.7 days; unsigned subtraction
  // still gives short intervals across a wrap.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
}

void Clock::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

LocalTime Clock::Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return {};
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

namespace {
Clock g_system;
Clock* g_current = &g_system;
}  // namespace

Clock& SystemClock() { return *g_current; }

void SetClock(Clock* clock) { g_current = clock != nullptr ? clock : &g_system; }

}  // namespace tw::platform
