#!/usr/bin/env bash
# Regenerates every built-in picture, icon and music cue from the scripts in scripts/.
# Needs the Debian packages listed in README.md; the outputs are committed, so a build never runs this.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

missing=()
for tool in python3 rsvg-convert convert sox soxi lame; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
    echo "make-assets.sh: missing ${missing[*]}; see assets/README.md for the packages" >&2
    exit 1
fi

# From scratch: nothing left over from an earlier run can pass for a fresh output.
rm -f images/*.jpg icons/app.png icons/menu/*.png icons/button/*.png Data/抽奖音乐/*.mp3

scripts/make-background.sh
scripts/make-icons.sh
scripts/make-cues.sh
