#!/usr/bin/env bash
# Takes the README's screenshot: the program as a new user first sees it (empty
# preferences, English, the default simulated "Cinder Deck"), under a virtual
# display, a few seconds after start-up. Writes docs/screenshots/main-window.png.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target brevane-manager brevane_native

out=docs/screenshots/main-window.png
mkdir -p "$(dirname "$out")"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p -m 700 "$home/runtime"

# A fresh user: no stored window size or language, no stored device contents.
env -u BREVANE_SIM_DEVICES -u BREVANE_NATIVE_LIB \
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
    BREVANE_SIM_STATE="$home/sim-state" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/default/bin/brevane-manager --screenshot "$out" --screenshot-delay 4000

echo "Wrote $out"
