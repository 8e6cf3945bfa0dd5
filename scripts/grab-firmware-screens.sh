#!/usr/bin/env bash
# Builds the screenshot tool for the firmware screens and renders them offscreen
# against the library stand-in into docs/screenshots/ (or the folder given as $1).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/default}
out=${1:-docs/screenshots}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target grab_firmware_screens brevane_native
mkdir -p "$out"
# Its own preferences and device memory, so that nothing of the user's changes.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
    XDG_RUNTIME_DIR="$scratch/runtime" BREVANE_SIM_STATE="$scratch/sim-state" \
    BREVANE_SIM_DEVICES="Cinder Deck" QT_QPA_PLATFORM=offscreen \
    "$build/bin/grab_firmware_screens" "$out"
