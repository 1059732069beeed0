#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-check/, and runs every test with each program's tests in shuffled
# order. Exits non-zero on any failure.
# TW_SHUFFLE_SEED (1 to 99999) replaces the fixed shuffle seed to repeat
# or vary an order; TW_TEST_SEED does the same for the random test data.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_SANITIZE=ON -DTW_TESTS=ON \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build-check -j "$(nproc)"
export GTEST_SHUFFLE=1
export GTEST_RANDOM_SEED="${TW_SHUFFLE_SEED:-4242}"
echo "test order shuffled with seed $GTEST_RANDOM_SEED (TW_SHUFFLE_SEED=$GTEST_RANDOM_SEED repeats it)"
cd build-check
ctest --output-on-failure -j "$(nproc)"
