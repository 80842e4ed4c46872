#!/usr/bin/env bash
# Takes docs/screenshot.png: ZOLV with the sample dictionary on a virtual screen.
# Needs build/ZOLV (./run.sh or scripts/build.sh build) and the packages xvfb and imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/ZOLV"
printf '[Window%%20size]\nRect=0000 0000 0880 0600\nicon=0\nmax=0\n' >"$config/ZOLV/ZOLV.conf"
XDG_CONFIG_HOME=$config xvfb-run -a -s "-screen 0 900x620x24" sh -c \
  'build/ZOLV & p=$!; sleep 4; convert x:root docs/screenshot.png; kill $p'
echo "docs/screenshot.png"
