#!/usr/bin/env bash
# Builds the screenshot tool and renders the overlays and styled controls
# offscreen into docs/screenshots/ (or the folder given as $1).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/default}
out=${1:-docs/screenshots}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target grab_overlays
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$build/bin/grab_overlays" "$out"
