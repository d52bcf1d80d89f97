#!/usr/bin/env bash
# The start as an organiser sees it: the real program on a virtual desktop with a window manager, from
# the command to the draw screen mapped on the screen, with 100,000 participants (the database made by
# the program's first start, then filled with the sqlcipher shell). Five starts; prints each and the median.
# Usage: startup_outside.sh <folder holding luckydraw and Data/>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(cd "${1:?folder of luckydraw}" && pwd)"

if [ -z "${LUCKY_ON_DESKTOP:-}" ]; then
  exec "$here/tests/e2e/desktop.sh" 1920x1080 env LUCKY_ON_DESKTOP=1 "$0" "$@"
fi
source "$here/tests/e2e/program_folder.sh"
require_tools xdotool sqlcipher
new_program_folder "$bin"

ms() { echo $(($(date +%s%N) / 1000000)); }

# A first start makes the database; then 100,000 participants go in.
"$folder/luckydraw" >/dev/null 2>&1 &
pid=$!
until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.05; done
kill "$pid"; wait "$pid" 2>/dev/null || true
sqlcipher "$folder/Data/Data.dll" >/dev/null <<'SQL'
PRAGMA key = 'Rm4$wqe';
insert into tb_Name(Title) with recursive c(x) as (select 1 union all select x + 1 from c where x < 100000)
  select '员工' || printf('%06d', x) from c;
SQL
echo "participants: $(sqlcipher "$folder/Data/Data.dll" <<<"PRAGMA key = 'Rm4\$wqe'; select count(*) from tb_Name;" | tail -1)"

times=()
for run in 1 2 3 4 5; do
  start=$(ms)
  "$folder/luckydraw" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.005; done
  shown=$(($(ms) - start))
  times+=("$shown")
  echo "  start $run: draw screen shown after $shown ms"
  kill "$pid"; wait "$pid" 2>/dev/null || true
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
echo "start to draw screen shown, 100,000 participants (outside view): median $median ms (needs <= 500 ms)"
if [ "$median" -gt 500 ]; then
  echo "over budget: start to draw screen shown, outside view: $median ms (needs <= 500 ms)"
  exit 1
fi
