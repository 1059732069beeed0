#!/usr/bin/env bash
# Measures the program's idle CPU use under a virtual X server: starts the
# release build on a 1024 x 1024 picture, waits for it to settle, then
# reads its user and system time over a while and prints the share of one
# core. Beside it, over the same time, a bare loop of 1 ms sleeps (the
# main loop's own sleep, and nothing else) gives the floor on this machine.
# Needs build/ (./run.sh builds it), xvfb-run and python3.
# Usage: scripts/idle_cpu.sh [seconds to measure, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
program=build/bin/tintwick
[[ -x $program ]] || { echo "no $program: run ./run.sh first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/idle.png" <<'PY'
import struct, sys, zlib
w = h = 1024
rows = b"".join(b"\0" + bytes((x * 7 + y) & 255 for x in range(w) for _ in range(3)) for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
cat > "$work/sleeper.py" <<'PY'
import time
while True:
    time.sleep(0.001)
PY
# The settings and icons the program finds beside itself are used as they are.
cat > "$work/measure.sh" <<SH
#!/usr/bin/env bash
"$PWD/$program" "$work/idle.png" >/dev/null 2>&1 &
pid=\$!
python3 "$work/sleeper.py" &
floor=\$!
sleep 3
ticks() { awk '{print \$14 + \$15}' /proc/\$1/stat; }
hz=\$(getconf CLK_TCK)
t0=\$(ticks \$pid); f0=\$(ticks \$floor); s0=\$(date +%s.%N)
sleep $seconds
t1=\$(ticks \$pid); f1=\$(ticks \$floor); s1=\$(date +%s.%N)
kill -KILL \$pid \$floor 2>/dev/null || true
wait \$pid \$floor 2>/dev/null || true
awk -v t="\$((t1 - t0))" -v f="\$((f1 - f0))" -v hz="\$hz" -v a="\$s0" -v b="\$s1" \
  'BEGIN { printf "idle CPU: %.1f %% of one core over %.1f s (a bare 1 ms sleep loop beside it: %.1f %%)\n", 100 * t / hz / (b - a), b - a, 100 * f / hz / (b - a) }'
SH
chmod +x "$work/measure.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$work/measure.sh"
