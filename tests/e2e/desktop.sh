#!/usr/bin/env bash
# Runs a command on a virtual display (Xvfb) with a window manager (openbox): stacking, focus and full
# screen exist only there. The command's exit code is the script's.
# Usage: desktop.sh <width>x<height> <command> [arguments...]
set -euo pipefail

if [ -z "${LUCKY_ON_DESKTOP:-}" ]; then
  for tool in xvfb-run openbox xprop; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  size=$1
  shift
  exec env LUCKY_ON_DESKTOP=1 xvfb-run -a -s "-screen 0 ${size}x24" "$0" "$@"
fi

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The window manager is ready once it has announced itself on the root window.
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
set +e
"$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$rc"
