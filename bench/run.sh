#!/usr/bin/env bash
# Builds the benchmarks in release and runs them. Each prints our time, the
# peer's time on the same input and the ratio ours/peer.
# With repetitions (REPS, default 5) the table shows medians. Pin the runs
# to one CPU on a shared machine: PIN=3 bench/run.sh
# Usage: bench/run.sh [benchmark filter regex]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_BENCH=ON -DTW_TESTS=OFF \
  -DTW_APP=OFF -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build-bench -j "${JOBS:-$(nproc)}"
filter="${1:-.}"
shopt -s nullglob
for b in build-bench/bin/*_bench; do
  echo "== $(basename "$b")"
  pin=()
  [[ -n "${PIN:-}" ]] && pin=(taskset -c "$PIN")
  # Every row, ours and peers alike, first runs untimed for WARMUP seconds
  # (default 0.2): the first run of a row in a process pays a start-up
  # cost of up to a few hundred milliseconds that belongs to neither side.
  "${pin[@]}" "$b" --benchmark_filter="$filter" --benchmark_min_time=0.2 \
    --benchmark_min_warmup_time="${WARMUP:-0.2}" \
    --benchmark_repetitions="${REPS:-5}" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true
done
