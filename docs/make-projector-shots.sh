#!/usr/bin/env bash
# Takes the README's pictures of a draw of 30 names on a full-HD screen and on a 4K wall: the real
# program on a virtual desktop of each size. Usage: docs/make-projector-shots.sh [build/bin]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(cd "${1:-$here/build/bin}" && pwd)"

if [ -z "${LUCKY_ON_DESKTOP:-}" ]; then
  for size in 1920x1080 3840x2160; do
    "$here/tests/e2e/desktop.sh" "$size" env LUCKY_ON_DESKTOP=1 LUCKY_SHOT="draw-$size.jpg" "$0" "$bin"
  done
  exit 0
fi
source "$here/tests/e2e/program_folder.sh"
require_tools xdotool sqlcipher import
new_program_folder "$bin"

start() {
  "$folder/luckydraw" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.1; done
  sleep 1
}
start # makes the database
kill "$pid"; wait "$pid" 2>/dev/null || true
sqlcipher "$folder/Data/Data.dll" >/dev/null <<'SQL'
PRAGMA key = 'Rm4$wqe';
insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) values ('三等奖', 30, 30, '', '', 1);
insert into tb_Name(Title) with recursive c(x) as (select 1 union all select x + 1 from c where x < 600)
  select case x % 3 when 0 then '张' || x when 1 then '欧阳' || x || '（研发部）' else '李' || x end from c;
SQL
start
xdotool key space; sleep 0.5 # plan
xdotool key space; sleep 1   # roll
import -window root png:- | convert - -resize 960x -quality 82 "$here/docs/screenshots/$LUCKY_SHOT"
kill "$pid"; wait "$pid" 2>/dev/null || true
