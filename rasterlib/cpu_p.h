// CPU level probe, the MMX switch (process-wide library state), the x86
// guard and the one CPU-feature query the row tables are chosen by.
//
// SIMD dispatch, the same for every raster family <f>:
//  - <f>_p.h declares the family's row table (a struct of row-function
//    pointers) and its per-pixel inline rules.
//  - <f>.cpp holds the exports and the scalar table: plain C++ that builds
//    on every processor and is the reference for the others.
//  - <f>_sse2.cpp holds the SSE2 table. SSE2 is always there on x86-64: no
//    flag, no check. Its heads and tails use the per-pixel rules.
//  - <f>_avx2.cpp holds the AVX2 table. CMake builds every *_avx2.cpp with
//    -mavx2; its rows run only when CpuSimd() says AVX2. Entries it leaves
//    null (or rows too short for it) go to the SSE2 table.
//  - Both SIMD files are wrapped in #if TOLVO_X86_64 and include their
//    intrinsics headers inside it, so the scalar rows alone still build
//    where the intrinsics do not exist.
//  - <f>.cpp picks the table once from CpuSimd(): the AVX2 table completed
//    with the SSE2 entries, else SSE2, else scalar. Tests may force any.
//
// The AVX2 hazard: an inline function or template instance that another
// file also compiles is emitted as a weak symbol, and the linker keeps one
// copy for every caller. If that copy comes from an -mavx2 object, a CPU
// without AVX2 stops on an illegal instruction wherever it is called. So
// an *_avx2.cpp file defines its helpers in an anonymous namespace, calls
// no inline function of a shared header (not even the per-pixel rules:
// its short rows go to the SSE2 table instead) and exports only its table.
// The wide_simd_symbols test fails on any weak symbol in those objects.
#pragma once

#include <cstdint>

// The one x86 guard: 1 where the SSE2 and AVX2 rows, the CPUID probe and
// the few lines of x86 assembly are built. Compile with -DTOLVO_X86_64=0
// to build the scalar paths alone, as on other processors.
#ifndef TOLVO_X86_64
#if defined(__x86_64__)
#define TOLVO_X86_64 1
#else
#define TOLVO_X86_64 0
#endif
#endif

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

// Row sets, narrowest first.
enum class Simd : int32_t { kScalar, kSse2, kAvx2 };

// The widest row set this processor runs, probed once: AVX2 where the CPU
// and the system's saved register state allow it, SSE2 on every other
// x86-64, scalar elsewhere.
Simd CpuSimd();

}  // namespace tolvo
