// A clock for tests: time moves only when the test says so, Sleep advances
// it instead of waiting, and local time is whatever the test sets.
#pragma once

#include "platform/clock.h"

namespace tw::test {

class FakeClock final : public platform::Clock {
 public:
  FakeClock() { platform::SetClock(this); }
  ~FakeClock() override { platform::SetClock(nullptr); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  uint32_t Milliseconds() override { return ms; }
  void Sleep(uint32_t d) override {
    slept += d;
    ms += d;
  }
  platform::LocalTime Now() override { return local; }

  void Advance(uint32_t d) { ms += d; }

  uint32_t ms = 0;
  uint64_t slept = 0;
  platform::LocalTime local{};
};

}  // namespace tw::test
