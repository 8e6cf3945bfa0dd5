#!/usr/bin/env bash
# Writes the pictures of the look-inside views (a preset's chain, the IR preview,
# the tone-model card) in both languages into docs/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/default}
out=docs/screenshots
cmake --build "$build" -j2 --target grab_look_inside brevane_native
for language in en zh; do
    QT_QPA_PLATFORM=offscreen "$build/bin/grab_look_inside" "$out" "$language"
done
