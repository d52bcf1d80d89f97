#!/usr/bin/env bash
# The layers point one way: app -> gui -> core. No file of a lower layer includes a higher one, no
# circle between folders, and a window includes another window's header only where it opens that window.
# Usage: layering.sh <source folder>
set -uo pipefail
cd "$1/src" || exit 2
fail=0

rank() { case "$1" in core/*) echo 0 ;; gui/*) echo 1 ;; app*) echo 2 ;; *) echo 9 ;; esac; }

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r file; do
  from=$(dirname "$file")
  while IFS= read -r inc; do
    [ -f "$inc" ] || continue # a Qt or system header, or a moc file
    to=$(dirname "$inc")
    if [ "$(rank "$to")" -gt "$(rank "$from")" ]; then
      echo "upward include: $file includes $inc"
      fail=1
    fi
    [ "$from" != "$to" ] && echo "$from $to" >>"$edges"
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
done < <(find core gui app -name '*.h' -o -name '*.cpp' | sort)

if ! tsort "$edges" >/dev/null 2>&1; then
  echo "a circle between folders:"
  tsort "$edges" 2>&1 >/dev/null | sed 's/^/  /'
  fail=1
fi

# Window headers (…Frm.h) included by other windows: only the opener's own includes of what it opens.
allowed="gui/prizes/PrizeFrm.cpp:gui/prizes/PrizeEditFrm.h
gui/people/NameFrm.cpp:gui/people/NameImportFrm.h
gui/people/NameImportFrm.cpp:gui/people/ColumnPickFrm.h
gui/people/NameImportFrm.cpp:gui/people/SheetReadFrm.h
gui/people/ColumnPickFrm.cpp:gui/people/SheetReadFrm.h
gui/people/NameFrm.cpp:gui/people/CreateNumFrm.h"
while IFS= read -r hit; do
  file=${hit%%:*}
  inc=$(sed -nE 's/.*#include "([^"]+)".*/\1/p' <<<"$hit")
  case "${file%.*}" in "${inc%.h}"*) continue ;; esac # a unit's own header (MainFrmDraw.cpp: MainFrm.h)
  grep -qxF "$file:$inc" <<<"$allowed" && continue
  echo "window includes another window: $file includes $inc"
  fail=1
done < <(grep -rnE '#include "gui/[^"]+Frm\.h"' gui | sed -E 's/^([^:]+):[0-9]+:/\1:/')

[ $fail -eq 0 ] && echo "layers one way, no circles"
exit $fail
