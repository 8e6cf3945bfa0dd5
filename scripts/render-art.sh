#!/usr/bin/env bash
# Renders every drawing under assets/art/ to the PNG of the same relative path
# under assets/image/ (assets/art/ktr3/Connect/ktr7.svg -> assets/image/ktr3/Connect/ktr7.png),
# at the size the drawing states. The program's icon (assets/art/icons/) goes to
# assets/icons/hicolor/ instead. The PNGs are kept in the repository; run this after
# changing a drawing. Needs rsvg-convert (librsvg2-bin), as the build does for the
# small icons.
set -euo pipefail
cd "$(dirname "$0")/.."

while IFS= read -r -d '' svg; do
    rel=${svg#assets/art/}
    png=assets/image/${rel%.svg}.png
    mkdir -p "$(dirname "$png")"
    rsvg-convert --output="$png" "$svg"
    echo "$png"
done < <(find assets/art -name '*.svg' -not -path 'assets/art/icons/*' -print0 | sort -z)

# The program's icon, at the sizes the desktop's icon theme (hicolor) asks for; the
# SVG itself is installed as the scalable one.
for svg in assets/art/icons/*.svg; do
    for size in 48 128 256; do
        png=assets/icons/hicolor/${size}x${size}/apps/$(basename "${svg%.svg}").png
        mkdir -p "$(dirname "$png")"
        rsvg-convert --width="$size" --height="$size" --output="$png" "$svg"
        echo "$png"
    done
done
