#!/usr/bin/env python3
"""Memory of the real program opening a large PNG from its command line.

Runs the program (offscreen, in a scratch base folder of its own) on PNG
files it makes: a small one for the base, then the sizes asked for. Once
the resident size has settled, prints the peak (VmHWM) and the resident
size (VmRSS), also counted in full 32-bit copies of the picture above the
small picture's figures, then ends the program with SIGTERM. Settled means
quiet: the resident size steady and the CPU mostly idle for 3 s.

  scripts/measure_open.py [--program build/bin/tintwick] [WxH ...]
  (default sizes: 4096x4096 8191x21800)
"""
import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, w, h):
    """8-bit RGB; the first row a ramp, every later row the same (filter Up)."""
    first = bytearray([0])
    for x in range(w):
        first += bytes(((x * 4) & 0xFF, (x * 7) & 0xFF, (x * 13) & 0xFF))
    same = bytes([2]) + bytes(3 * w)
    comp = zlib.compressobj(9)
    parts = [comp.compress(bytes(first))]
    block = same * 256
    left = h - 1
    while left > 0:
        n = min(256, left)
        parts.append(comp.compress(block if n == 256 else same * n))
        left -= n
    parts.append(comp.flush())
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", b"".join(parts)))
        f.write(chunk(b"IEND", b""))


def status(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmHWM", "VmRSS"):
                fields[key] = int(value.split()[0]) * 1024
    return fields


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure(program, folder, png, settle=3.0, limit=600.0):
    """Figures once the program has gone quiet: over `settle` seconds the
    resident size moved less than 1 MiB and it used under a third of a CPU
    (the main loop idles; decoding does not)."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    proc = subprocess.Popen([program, png], cwd=folder, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start = time.monotonic()
    marks = []
    figures = None
    try:
        while time.monotonic() - start < limit:
            time.sleep(0.25)
            if proc.poll() is not None:
                raise SystemExit(f"the program ended early on {png}")
            now = status(proc.pid)
            marks.append((time.monotonic(), now, cpu_seconds(proc.pid)))
            old = [m for m in marks if m[0] <= marks[-1][0] - settle]
            if not old:
                continue
            t0, then, cpu0 = old[-1]
            quiet = (marks[-1][2] - cpu0) < (marks[-1][0] - t0) / 3
            steady = abs(now["VmRSS"] - then["VmRSS"]) < 1 << 20
            if quiet and steady:
                figures = now
                break
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    if figures is None:
        raise SystemExit(f"the program never went quiet on {png}")
    return figures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", default=os.path.join(HERE, "..", "build", "bin", "tintwick"))
    ap.add_argument("sizes", nargs="*", default=["4096x4096", "8191x21800"])
    args = ap.parse_args()
    program = os.path.abspath(args.program)
    with tempfile.TemporaryDirectory(prefix="tw_measure_") as folder:
        run = os.path.join(folder, "tintwick")
        shutil.copy(program, run)
        shutil.copy(os.path.join(os.path.dirname(program), "libtolvo.so"), folder)
        subprocess.run([sys.executable, os.path.join(HERE, "make_brush_icons.py"), folder], check=True)
        small = os.path.join(folder, "small.png")
        write_png(small, 16, 16)
        base = measure(run, folder, small)
        print(f"base (16x16): VmHWM {base['VmHWM'] / 2**20:.0f} MiB, VmRSS {base['VmRSS'] / 2**20:.0f} MiB")
        print(f"{'picture':>12} {'file':>9} {'image MiB':>10} {'VmHWM MiB':>10} {'copies':>7} {'VmRSS MiB':>10} {'copies':>7}")
        for size in args.sizes:
            w, h = (int(v) for v in size.lower().split("x"))
            png = os.path.join(folder, f"{w}x{h}.png")
            write_png(png, w, h)
            image = w * h * 4
            file_kib = os.path.getsize(png) / 1024
            got = measure(run, folder, png)
            os.remove(png)
            hwm = got["VmHWM"] - base["VmHWM"]
            rss = got["VmRSS"] - base["VmRSS"]
            print(f"{size:>12} {file_kib:>7.0f}KB {image / 2**20:>10.0f} "
                  f"{got['VmHWM'] / 2**20:>10.0f} {hwm / image:>7.2f} {got['VmRSS'] / 2**20:>10.0f} {rss / image:>7.2f}")


if __name__ == "__main__":
    main()
