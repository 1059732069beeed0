// CPU level probe and the MMX switch (process-wide library state).
#pragma once

#include <cstdint>

namespace tolvo {

// Level from the probe's findings: 1 without CPUID; otherwise from the
// feature word of CPUID function 1 (bit 15 CMOV, 23 MMX, 25 SSE, 26 SSE2).
int32_t CpuLevelFromFeatures(bool has_cpuid, uint32_t features);

// Runs the probe once and returns the cached level.
int32_t DetectCpuLevel();

// Current value of the MMX switch.
int32_t MmxSwitch();

// True when BBIBltAdd takes its MMX path: the switch is exactly 1 and the
// level has MMX.
bool UseMmxAdd();

}  // namespace tolvo
