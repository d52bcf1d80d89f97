#!/usr/bin/env bash
# Renders the menu, button and program icons into assets/icons/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
icons=$here/../icons
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/icons.py" "$work"
mkdir -p "$icons/menu" "$icons/button"

# Drawn at four times the size, then averaged down: crisper small edges than drawing at 1:1.
# No time stamps in the PNGs, so a rerun gives byte-identical files.
shrink() { # svg, size, png
    rsvg-convert -w $(($2 * 4)) -h $(($2 * 4)) "$1" -o "$1.png"
    convert "$1.png" -filter Box -resize "$2x$2" -strip -define png:exclude-chunks=date,time \
        "PNG32:$3"
}

for svg in "$work"/menu/*.svg; do
    shrink "$svg" 28 "$icons/menu/$(basename "$svg" .svg).png"
done
for svg in "$work"/button/*.svg; do
    shrink "$svg" 20 "$icons/button/$(basename "$svg" .svg).png"
done
shrink "$work/app.svg" 128 "$icons/app.png"
