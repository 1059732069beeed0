// Load-time entry: probe the CPU and seed the generator from the
// millisecond tick count. Linux has no per-thread load notification, so
// this runs once, when the library is loaded.
#include <ctime>

#include "cpu_p.h"
#include "random_p.h"

namespace tolvo {
void InitCpuLevel();

namespace {
uint32_t TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                               static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

__attribute__((constructor)) void LibraryEntry() {
  InitCpuLevel();
  SeedRandom(TickCount());
}
}  // namespace
}  // namespace tolvo
