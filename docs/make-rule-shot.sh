#!/usr/bin/env bash
# Takes the README's picture of a draw under a prize's rule: the real program on a full-HD virtual desktop,
# the rule under the titles while the names roll. Usage: docs/make-rule-shot.sh [build/bin]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(cd "${1:-$here/build/bin}" && pwd)"

if [ -z "${LUCKY_ON_DESKTOP:-}" ]; then
  exec "$here/tests/e2e/desktop.sh" 1920x1080 env LUCKY_ON_DESKTOP=1 "$0" "$bin"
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
insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) values ('部门奖', 10, 10, '', '', 1);
insert into tb_Name(Title) with recursive c(x) as (select 1 union all select x + 1 from c where x < 300)
  select case x % 3 when 0 then '张' || x when 1 then '欧阳' || x else '李' || x end from c;
insert into tb_NameInfo(NameID, WorkID, GroupName)
  select id, 'A' || id, case id % 4 when 0 then '研发部' when 1 then '市场部' when 2 then '财务部' else '董事会' end
  from tb_Name;
insert into tb_PrizeRule(PrizeID, Mode) values (1, 1);
insert into tb_PrizeRuleGroup(PrizeID, GroupName) values (1, '研发部'), (1, '市场部');
SQL
start
xdotool key space; sleep 0.5 # plan
xdotool key space; sleep 1   # roll
mkdir -p "$here/docs/images"
import -window root png:- | convert - -resize 960x -colors 64 "png8:$here/docs/images/draw-rule.png"
kill "$pid"; wait "$pid" 2>/dev/null || true
