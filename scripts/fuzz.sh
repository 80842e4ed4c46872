#!/usr/bin/env bash
# Runs the BMP reader's fuzz target for a bounded time (seconds, default 60) on the pictures the
# tests read. A crash is kept in tests/image/fuzz-regressions/, which the test suite replays.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
# clang and its fuzzer runtime are needed only here, so the set-up for building leaves them out.
if ! command -v clang++ >/dev/null ||
   ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed"; then
  echo "Instalando paquetes: clang libclang-rt-14-dev"
  SUDO=()
  if [[ $(id -u) -ne 0 ]]; then
    SUDO=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  { "${SUDO[@]}" apt-get update -qq &&
    "${SUDO[@]}" apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev; } ||
    echo "fuzz: no se pudieron instalar clang y su biblioteca de fuzzing." >&2
fi
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ no está instalado; se omite." >&2
  exit 0
fi
# A machine whose clang lacks the fuzzer runtime cannot run it: say so and go on.
if ! { cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
       ninja -C build-fuzz fuzz_dib >/dev/null; }; then
  echo "fuzz: no se pudo construir el objetivo con clang++; se omite." >&2
  exit 0
fi
seeds=build-fuzz/seeds
rm -rf "$seeds" && mkdir -p "$seeds"
if [[ -x build/tests/test_image ]]; then
  ZOLV_FUZZ_SEEDS="$PWD/$seeds" QT_QPA_PLATFORM=offscreen build/tests/test_image >/dev/null
fi
cp tests/image/fuzz-regressions/* tests/image/data/*.bmp "$seeds"/ 2>/dev/null || true
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
build-fuzz/fuzz_dib "$seeds" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=3072 \
  -timeout=10 -artifact_prefix=tests/image/fuzz-regressions/ -print_final_stats=1
