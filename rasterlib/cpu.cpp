/*
 * Grades the processor into a small integer level, cached on first demand, and holds a caller-set
 * MMX switch beside it. InitCpuLevel copies the level into the value GetCpuID reports. The SIMD
 * row set is chosen by a separate query that ignores both.
 */
#include "cpu_p.h"

#include "tolvo.h"

#if TOLVO_X86_64
#include <cpuid.h>
#endif

namespace tolvo {
namespace {
// 0 means not probed yet; no computed level is below 1.
int32_t g_probe_cache = 0;
// Reads 0 until InitCpuLevel runs, since GetCpuID does not probe.
int32_t g_cpu_level = 0;
int32_t g_mmx_switch = 0;
}  // namespace

int32_t CpuLevelFromFeatures(bool has_cpuid, uint32_t features) {
  if (!has_cpuid) return 1;
  if (!(features & (1u << 23))) return (features & (1u << 15)) ? 3 : 2;
  int32_t level = (features & (1u << 25)) ? 12 : 4;
  // With bits 23, 25 and 26 set the level is 12 + 16 = 28.
  if (features & (1u << 26)) level += 16;
  return level;
}

int32_t DetectCpuLevel() {
  if (g_probe_cache != 0) return g_probe_cache;
  bool has_cpuid = false;
  uint32_t features = 0;
#if TOLVO_X86_64
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    has_cpuid = true;
    features = d;
  }
#endif
  g_probe_cache = CpuLevelFromFeatures(has_cpuid, features);
  return g_probe_cache;
}

int32_t MmxSwitch() { return g_mmx_switch; }

bool UseMmxAdd() { return g_mmx_switch == 1 && DetectCpuLevel() >= 4; }

Simd CpuSimd() {
#if TOLVO_X86_64
  static const Simd simd = [] {
    __builtin_cpu_init();  // may run before the runtime's own constructors
    return __builtin_cpu_supports("avx2") ? Simd::kAvx2 : Simd::kSse2;
  }();
  return simd;
#else
  return Simd::kScalar;
#endif
}

// Called by the load-time entry.
void InitCpuLevel() { g_cpu_level = DetectCpuLevel(); }

}  // namespace tolvo

extern "C" {

int32_t GetCpuID(void) { return tolvo::g_cpu_level; }

int32_t MMX(int32_t value) {
  tolvo::g_mmx_switch = value;
  return value;
}

}  // extern "C"
