#!/usr/bin/env bash
# Set-up, build, and start ZOLV with the sample dictionary.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh build
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "ZOLV necesita una pantalla (DISPLAY no está definido); sin ella, ejecútelo así: xvfb-run -a ./run.sh" >&2
  exit 1
fi
exec build/ZOLV "$@"
