#!/usr/bin/env bash
# Builds the program and starts it. With no maker's library configured it talks
# to the simulated device family built beside it (one "Cinder Deck" plugged in).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target brevane-manager brevane_native

app=build/default/bin/brevane-manager
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: starting under a virtual X display (xvfb-run)."
    exec xvfb-run -a "$app" "$@"
fi
exec "$app" "$@"
