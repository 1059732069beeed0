#!/usr/bin/env bash
# Builds every libFuzzer target and runs each over its checked-in seed
# corpus (fuzz/corpus/<target>/) with a fixed seed and a fixed number of
# runs (at most 240 s a target), so the answer is the same every time
# unless a target reaches that bound. A crash, leak or hang fails.
# New inputs go to a scratch folder, never into the seed corpus; a target
# without a corpus folder starts from nothing.
# Usage: fuzz/smoke.sh [runs per target]
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-40000}"
export LC_ALL=C
bash scripts/setup.sh
bash fuzz/build.sh >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Some paths depend on addresses (stack, mappings): without address
# randomisation the same seed finds the same inputs on every run.
norand=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  norand=(setarch "$(uname -m)" -R)
else
  echo "note: address randomisation stays on; coverage may differ slightly between runs"
fi
status=0
shopt -s nullglob
targets=(build-fuzz/bin/*_fuzz)
if [[ ${#targets[@]} -eq 0 ]]; then echo "no fuzz targets built"; exit 1; fi
for f in "${targets[@]}"; do
  name=$(basename "$f")
  out="$scratch/$name"
  mkdir -p "$out"
  # Seeds are handed over as a name-sorted list: libFuzzer orders them by
  # size only, so a folder listing could change the order of equal sizes.
  seeds=(fuzz/corpus/"$name"/*)
  seed_arg=()
  if [[ ${#seeds[@]} -gt 0 ]]; then
    printf '%s\n' "${seeds[@]}" | paste -sd, >"$scratch/$name.seeds"
    seed_arg=("-seed_inputs=@$scratch/$name.seeds")
  fi
  log="build-fuzz/$name.smoke.log"
  start=$SECONDS
  # A unit that decodes a huge picture under the sanitizers can take many
  # seconds on a busy machine: a hang is a unit past 60 s, and a target
  # stops after 240 s of runs (a slow mutation path must not hold CI).
  if "${norand[@]}" "$f" -seed=1 -runs="$runs" -reload=0 -timeout=60 -max_total_time=240 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/$name-" "${seed_arg[@]}" "$out" >"$log" 2>&1; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "ok   $name: ${#seeds[@]} seeds, $execs runs, $cov, $((SECONDS - start)) s"
  else
    echo "FAIL $name (log: $log, input saved as build-fuzz/$name-*)"
    tail -40 "$log"
    status=1
  fi
done
exit $status
