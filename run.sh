#!/usr/bin/env bash
# Sets up, builds build/ in release and starts the program.
# Usage: ./run.sh [image]
# The program starts in the caller's folder, so a relative name is found
# where the caller is; everything else it reads lives beside the program.
set -euo pipefail
here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)
(
  cd "$here"
  bash scripts/setup.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_TESTS=OFF \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
  # The build also writes the tool and brush-size icons beside the program.
  cmake --build build -j "$(nproc)" --target tintwick tolvo
)
exec "$here/build/bin/tintwick" "$@"
