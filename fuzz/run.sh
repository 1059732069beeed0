#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS,
# starting from its seed corpus (fuzz/corpus/<target>/, read only). What
# a run finds stays in build-fuzz/corpus/<target>/ for the next run; copy
# an input into the seed corpus by hand when it is worth keeping.
# Usage: fuzz/run.sh SECONDS [target-name-substring]
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-60}"
only="${2:-}"
bash scripts/setup.sh
bash fuzz/build.sh
status=0
shopt -s nullglob
for f in build-fuzz/bin/*_fuzz; do
  [[ -n "$only" && "$(basename "$f")" != *"$only"* ]] && continue
  name=$(basename "$f")
  scratch="build-fuzz/corpus/$name"
  mkdir -p "$scratch"
  dirs=("$scratch")
  [[ -d "fuzz/corpus/$name" ]] && dirs+=("fuzz/corpus/$name")
  echo "== $name for ${secs}s"
  if ! "$f" -max_total_time="$secs" -print_final_stats=1 -artifact_prefix="build-fuzz/$name-" \
      "${dirs[@]}" 2>"build-fuzz/$name.log"; then
    echo "FAILED: $name (see build-fuzz/$name.log)"; tail -40 "build-fuzz/$name.log"; status=1
  else
    grep -E 'stat::number_of_executed_units' "build-fuzz/$name.log" || true
  fi
done
exit $status
