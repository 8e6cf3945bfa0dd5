#!/usr/bin/env bash
# Builds the screenshot tool and renders the history page and the toast that
# offers "Undo", in English and Chinese, offscreen into docs/screenshots/ (or the
# folder given as $1).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/default}
out=${1:-docs/screenshots}
cmake --build "$build" -j2 --target grab_history
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for language in en zh; do
    env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        QT_QPA_PLATFORM=offscreen "$build/bin/grab_history" "$out" "$language"
done
