// The millisecond clock, sleep and local time. The default reads the
// system; tests install a clock of their own so that nothing waits.
#pragma once

#include <cstdint>

namespace tw::platform {

// Local calendar time, each field in its plain range (month 1..12).
struct LocalTime {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, as a 32-bit counter that wraps.
  virtual uint32_t Milliseconds();
  // Suspends the calling thread.
  virtual void Sleep(uint32_t ms);
  virtual LocalTime Now();
};

// The clock in use; the system one until SetClock.
Clock& SystemClock();
// Installs a clock (not owned); nullptr restores the system one.
void SetClock(Clock* clock);

}  // namespace tw::platform
