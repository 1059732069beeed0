#!/usr/bin/env bash
# Sets up, builds build/ in release and starts the program.
# Usage: ./run.sh [image]
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_TESTS=OFF \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build -j "$(nproc)" --target tintwick tolvo
# The brush-size and tool icons beside the program.
python3 scripts/make_brush_icons.py build/bin
python3 scripts/make_tool_icons.py build/bin
exec build/bin/tintwick "$@"
