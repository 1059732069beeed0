#!/usr/bin/env bash
# Builds every libFuzzer target and runs each over its checked-in seed
# corpus (fuzz/corpus/<target>/) with a fixed seed and a fixed number of
# runs, so the answer is the same every time unless a target reaches its
# time bound. A crash, leak or hang fails.
# Run counts: 40000 a target, less for the targets whose units are slow
# (fuzz/smoke_runs.txt), so each target takes a few seconds on one core and
# the whole smoke fits a CI budget. Targets run side by side, one a core.
# New inputs go to a scratch folder, never into the seed corpus; a target
# without a corpus folder starts from nothing.
# Usage: fuzz/smoke.sh [runs per target, for every target]
# TW_FUZZ_JOBS: targets at once (default: the cores); TW_FUZZ_MAX_TIME:
# the time bound of one target in seconds (default 120).
set -euo pipefail
cd "$(dirname "$0")/.."
all_runs="${1:-}"
parallel="${TW_FUZZ_JOBS:-$(nproc)}"
max_time="${TW_FUZZ_MAX_TIME:-120}"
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

# Runs of each target: "name runs" lines, # comments.
declare -A table_runs=()
while read -r name n _; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  table_runs[$name]=$n
done <fuzz/smoke_runs.txt

# Runs one target; its one-line result goes to $scratch/<name>.result.
smoke_one() {
  local f=$1 name out seeds seed_arg log start runs execs cov
  name=$(basename "$f")
  out="$scratch/$name"
  mkdir -p "$out"
  runs="${all_runs:-${table_runs[$name]:-40000}}"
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
  # stops at its time bound (a slow mutation path must not hold CI).
  if "${norand[@]}" "$f" -seed=1 -runs="$runs" -reload=0 -timeout=60 -max_total_time="$max_time" \
      -print_final_stats=1 -artifact_prefix="build-fuzz/$name-" "${seed_arg[@]}" "$out" >"$log" 2>&1; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
    echo "ok   $name: ${#seeds[@]} seeds, $execs of $runs runs, $cov, $((SECONDS - start)) s" >"$scratch/$name.result"
  else
    { echo "FAIL $name (log: $log, input saved as build-fuzz/$name-*)"; tail -40 "$log"; } >"$scratch/$name.result"
  fi
}

shopt -s nullglob
targets=(build-fuzz/bin/*_fuzz)
if [[ ${#targets[@]} -eq 0 ]]; then echo "no fuzz targets built"; exit 1; fi
for f in "${targets[@]}"; do
  while (( $(jobs -rp | wc -l) >= parallel )); do wait -n || true; done
  smoke_one "$f" &
done
wait
status=0
for f in "${targets[@]}"; do
  name=$(basename "$f")
  if [[ -f "$scratch/$name.result" ]]; then
    cat "$scratch/$name.result"
    grep -q '^ok ' "$scratch/$name.result" || status=1
  else
    echo "FAIL $name: no result"
    status=1
  fi
done
exit $status
