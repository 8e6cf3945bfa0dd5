#!/usr/bin/env bash
# Builds the screenshot tool and renders the file manage page of a simulated
# "Cinder Deck" (each tab with items selected), the import select dialog, the
# import progress dialog and the page's aids (hover and selection, search,
# context menu, drags, the retry list), in English and Chinese, offscreen into
# docs/screenshots/ (or the folder given as $1); the aids once more at 2x.
# GRAB_TOOL names another picture tool of the same shape and GRAB_SCALES its
# scales (grab-backup.sh runs grab_backup at 1x through it).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/default}
tool=${GRAB_TOOL:-grab_file_manage}
scales=${GRAB_SCALES:-1 2}
out=${1:-docs/screenshots}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target "$tool" brevane_native
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for scale in $scales; do
    for language in en zh; do
        # A fresh device with its seeded contents, and no stored preferences.
        rm -rf "$home/sim-state" "$home/config"
        env -u BREVANE_NATIVE_LIB BREVANE_SIM_DEVICES="Cinder Deck" \
            HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
            BREVANE_SIM_STATE="$home/sim-state" QT_QPA_PLATFORM=offscreen \
            QT_SCALE_FACTOR="$scale" "$build/bin/$tool" "$out" "$language"
    done
done
