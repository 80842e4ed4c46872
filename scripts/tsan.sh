#!/usr/bin/env bash
# The threaded test programs under ThreadSanitizer: scripts/tsan.sh [test programs...]
# (default: test_recognition test_platform test_detect). The system's Qt is not instrumented,
# so its own locking is suppressed (tests/support/tsan.supp).
set -euo pipefail
cd "$(dirname "$0")/.."
targets=("$@")
((${#targets[@]})) || targets=(test_recognition test_platform test_detect)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOLV_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
# The sample pictures too: the end-to-end tests open them.
cmake --build build-tsan -j"$(nproc)" --target "${targets[@]}" samples
export QT_QPA_PLATFORM=offscreen
# die_after_fork=0: programs that start a child (QProcess) would otherwise die at the fork.
export TSAN_OPTIONS="suppressions=$PWD/tests/support/tsan.supp report_thread_leaks=0 halt_on_error=1 die_after_fork=0"
for t in "${targets[@]}"; do
  args=()
  # A child started through QProcess (Qt's uninstrumented fork) leaves the sanitizer blind to
  # the parent's later locking, so it reports races between sections under one mutex.
  [[ $t == test_detect ]] && args=(--gtest_filter=-ShenDetect.BaselineVectorPathMatchesToo)
  build-tsan/tests/"$t" "${args[@]}"
done
echo "ZOLV: pruebas con ThreadSanitizer pasadas."
