#!/usr/bin/env bash
# Builds the screenshot tool and renders the file manage page of a simulated
# "Cinder Deck" (each tab with items selected), the import select dialog, the
# import progress dialog and the page's aids (hover and selection, search,
# context menu, drags, the retry list), in English and Chinese, offscreen into
# docs/screenshots/ (or the folder given as $1); the aids once more at 2x.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/default}
out=${1:-docs/screenshots}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target grab_file_manage brevane_native
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for scale in 1 2; do
    for language in en zh; do
        # A fresh device with its seeded contents, and no stored preferences.
        rm -rf "$home/sim-state" "$home/config"
        env -u BREVANE_NATIVE_LIB BREVANE_SIM_DEVICES="Cinder Deck" \
            HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
            BREVANE_SIM_STATE="$home/sim-state" QT_QPA_PLATFORM=offscreen \
            QT_SCALE_FACTOR="$scale" "$build/bin/grab_file_manage" "$out" "$language"
    done
done
