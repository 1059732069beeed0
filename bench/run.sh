#!/usr/bin/env bash
# Builds the benchmarks in release and runs them. Each prints our time, the
# peer's time on the same input and the ratio ours/peer.
# Usage: bench/run.sh [benchmark filter regex]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_BENCH=ON -DTW_TESTS=OFF \
  -DTW_APP=OFF -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build-bench -j "$(nproc)"
filter="${1:-.}"
shopt -s nullglob
for b in build-bench/bin/*_bench; do
  echo "== $(basename "$b")"
  "$b" --benchmark_filter="$filter" --benchmark_min_time=0.2
done
