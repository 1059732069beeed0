#!/usr/bin/env bash
# Builds the raster library and its tests with the x86 paths left out
# (-DTOLVO_X86_64=0, as on other processors) and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-scalar}"
# Line tables only: this build is for the test run, not for a debugger.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_TESTS=ON -DTW_APP=OFF -DTW_DEBUG_INFO=-g1 \
  -DCMAKE_CXX_FLAGS=-DTOLVO_X86_64=0 -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
tests=()
for t in tests/rasterlib/*_test.cpp; do tests+=("$(basename "$t" .cpp)"); done
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target tolvo "${tests[@]}"
cd "$build"
ctest -j "${JOBS:-$(nproc)}" --output-on-failure -R "^($(IFS='|'; echo "${tests[*]}"))\$"
