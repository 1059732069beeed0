#!/usr/bin/env bash
# Builds every benchmark program with its peers in build/ (configured as
# ./run.sh configures it, plus the benchmarks, so the program's release
# objects serve both) and runs each once, briefly: of each operation only
# its smallest size (the first number of the size part of
# "Operation/size/ours"; sizes without a number all run), ours and every
# peer, one iteration each, no repetitions. Times mean nothing here.
# Fails when a program does not build, is missing or crashes, when a
# benchmark reports an error (the benchmarks stop with SkipWithError where
# ours and the peer disagree or the work did not happen; the library still
# exits 0, so the JSON results are read), when a selected benchmark gives
# no result, or when a program complains on its output in its own name
# ("name_bench: ..."). Programs run side by side, one a core.
# Usage: bench/smoke.sh
# TW_BENCH_JOBS: programs at once (default: the cores).
set -euo pipefail
cd "$(dirname "$0")/.."
parallel="${TW_BENCH_JOBS:-$(nproc)}"
export LC_ALL=C
bash scripts/setup.sh --bench
start_build=$SECONDS
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_TESTS=OFF -DTW_BENCH=ON \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build -j "$(nproc)"
echo "benchmark build: $((SECONDS - start_build)) s"
dir=build
# Qt-backed benchmarks draw off screen; none needs a display.
export QT_QPA_PLATFORM=offscreen
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

shopt -s nullglob
programs=()
for s in bench/*_bench.cpp; do programs+=("$(basename "$s" .cpp)"); done
if [[ ${#programs[@]} -eq 0 ]]; then echo "no benchmark sources"; exit 1; fi

# Prints an anchored filter of the smallest size of every operation, read
# from the --benchmark_list_tests lines on stdin, and writes the selected
# names, one a line, to the file named by $1.
select_smallest() {
  python3 -c '
import re, sys
names = [l.strip() for l in sys.stdin if l.strip()]
key = {}
for n in names:
    parts = n.split("/")
    size = "/".join(parts[1:-1]) if len(parts) > 2 else ""
    m = re.search(r"\d+", size)
    key[n] = (parts[0], int(m.group()) if m else None)
smallest = {}
for op, k in key.values():
    if k is not None:
        smallest[op] = min(k, smallest.get(op, k))
chosen = [n for n in names if key[n][1] is None or key[n][1] == smallest[key[n][0]]]
def escape(s):
    return "".join("[" + c + "]" if c in ".+*?(){}|$" else "\\" + c if c in "^[]\\" else c for c in s)
with open(sys.argv[1], "w") as f:
    f.write("".join(n + "\n" for n in chosen))
print("^(" + "|".join(escape(n) for n in chosen) + ")$")
' "$1"
}

# Checks the JSON results against the selected names; prints the problems.
check_results() {
  python3 -c '
import json, sys
want = [l.rstrip("\n") for l in open(sys.argv[2]) if l.strip()]
try:
    runs = json.load(open(sys.argv[1]))["benchmarks"]
except (OSError, ValueError, KeyError) as e:
    print("no readable results: %s" % e)
    sys.exit(1)
bad = 0
got = set()
for r in runs:
    got.add(r["name"])
    if r.get("error_occurred"):
        print("%s: %s" % (r["name"], r.get("error_message", "error")))
        bad = 1
for n in want:
    if n not in got:
        print("%s: no result" % n)
        bad = 1
sys.exit(bad)
' "$1" "$2"
}

# Runs one program; its result lines go to $scratch/<name>.result.
smoke_one() {
  local name=$1 b="$dir/bin/$1" start=$SECONDS log="$scratch/$1.log" filter rc=0
  local problems complaints count
  if [[ ! -x "$b" ]]; then
    echo "FAIL $name: not built ($b)" >"$scratch/$name.result"
    return
  fi
  if ! filter=$("$b" --benchmark_list_tests 2>"$log" | select_smallest "$scratch/$name.names"); then
    { echo "FAIL $name: cannot list its benchmarks"; tail -40 "$log" | awk '{ print "  " $0 }'; } >"$scratch/$name.result"
    return
  fi
  # No minimum time: the first run, of one iteration, is the result; no
  # warm-up, one repetition.
  "$b" --benchmark_filter="$filter" --benchmark_min_time=0 --benchmark_repetitions=1 \
    --benchmark_out="$scratch/$name.json" --benchmark_out_format=json >"$log" 2>&1 || rc=$?
  problems=""
  if [[ $rc -ne 0 ]]; then problems+="exit status $rc"$'\n'; fi
  problems+=$(check_results "$scratch/$name.json" "$scratch/$name.names" || true)
  complaints=$(grep "^$name: " "$log" || true)
  if [[ -n "$complaints" ]]; then problems+=$'\n'"$complaints"; fi
  problems=$(sed '/^$/d' <<<"$problems")
  count=$(wc -l <"$scratch/$name.names")
  if [[ -z "$problems" ]]; then
    echo "ok   $name: $count benchmarks, $((SECONDS - start)) s" >"$scratch/$name.result"
  else
    {
      echo "FAIL $name: $count benchmarks, $((SECONDS - start)) s"
      sed 's/^/  /' <<<"$problems"
      echo "  -- output:"
      tail -40 "$log" | awk '{ print "  " $0 }'
    } >"$scratch/$name.result"
  fi
}

start_all=$SECONDS
for name in "${programs[@]}"; do
  while (( $(jobs -rp | wc -l) >= parallel )); do wait -n || true; done
  smoke_one "$name" &
done
wait
status=0
for name in "${programs[@]}"; do
  if [[ -f "$scratch/$name.result" ]]; then
    cat "$scratch/$name.result"
    grep -q '^ok ' "$scratch/$name.result" || status=1
  else
    echo "FAIL $name: no result"
    status=1
  fi
done
echo "benchmark runs: $((SECONDS - start_all)) s"
exit $status
