#!/usr/bin/env bash
# Renders the stage background and the bottom strip into assets/images/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
images=$here/../images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$images"
python3 "$here/background.py" "$work"
for layer in base fore bottom; do
    rsvg-convert "$work/$layer.svg" -o "$work/$layer.png"
done

# A little fixed-seed grain keeps the wall's wide gradients from banding once they are JPEG.
# Only the wall gets it: on the gold and the blossoms it would read as dirt.
convert "$work/base.png" -seed 11 -attenuate 0.35 +noise Gaussian \
    "$work/curtains.png" -composite "$work/fore.png" -composite \
    -strip -sampling-factor 4:2:0 -interlace none -quality 84 "$images/background.jpg"

convert "$work/bottom.png" -strip -quality 90 "$images/bottom.jpg"
