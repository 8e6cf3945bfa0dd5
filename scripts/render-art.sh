#!/usr/bin/env bash
# Renders every drawing under assets/art/ to the PNG of the same relative path
# under assets/image/ (assets/art/ktr3/Connect/ktr7.svg -> assets/image/ktr3/Connect/ktr7.png).
# The program's icon (assets/art/icons/) goes to assets/icons/hicolor/ instead.
# The PNGs are kept in the repository; run this after changing a drawing.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/render-art
cmake -S tools/render_art -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 >/dev/null

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
while IFS= read -r -d '' svg; do
    rel=${svg#assets/art/}
    png=assets/image/${rel%.svg}.png
    mkdir -p "$(dirname "$png")"
    "$build/render-art" "$svg" "$png"
    echo "$png"
done < <(find assets/art -name '*.svg' -not -path 'assets/art/icons/*' -print0 | sort -z)

# The program's icon, at the sizes the desktop's icon theme (hicolor) asks for; the
# SVG itself is installed as the scalable one.
for svg in assets/art/icons/*.svg; do
    for size in 48 128 256; do
        png=assets/icons/hicolor/${size}x${size}/apps/$(basename "${svg%.svg}").png
        mkdir -p "$(dirname "$png")"
        "$build/render-art" "$svg" "$png" "${size}x${size}"
        echo "$png"
    done
done
