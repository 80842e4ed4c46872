#!/usr/bin/env bash
# Set-up, build, and the whole test suite: a normal build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)
# Precompiled headers and line-only debug information keep cold builds (CI) quick.
quick=(-DZOLV_PCH=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

scripts/build.sh build "${quick[@]}"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 600)

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/build.sh build-asan -DZOLV_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLV_BENCH=OFF "${quick[@]}"
(cd build-asan && ctest --output-on-failure -j"$jobs" --timeout 900)
# The BMP reader under libFuzzer, for about a minute, on the pictures the tests read.
scripts/fuzz.sh 60
echo "ZOLV: todas las pruebas pasaron."
