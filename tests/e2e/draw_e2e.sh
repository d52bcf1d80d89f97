#!/usr/bin/env bash
# End to end: the real program on a virtual display, a whole drawing driven by key presses, the winners
# checked in the database. Usage: draw_e2e.sh <folder holding luckydraw and Data/>
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/program_folder.sh"
require_tools xvfb-run openbox xdotool sqlcipher
new_program_folder "$1"

cat > "$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
cd "$1"
db="Data/Data.dll"
sql() { printf "PRAGMA key = 'Rm4\$wqe';\n%s\n" "$1" | sqlcipher -batch "$db"; }

./luckydraw >"$1/program.log" 2>&1 &
pid=$!
for _ in $(seq 100); do [ -f "$db" ] && xdotool search --name '澜岳抽奖软件' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1

sql "insert into tb_Prize(Title,AllNum,PerNum,PrizeTitle,PicName,Sort) values('一等奖',2,1,'电脑','',1);
     insert into tb_Prize(Title,AllNum,PerNum,PrizeTitle,PicName,Sort) values('二等奖',5,3,'','',2);" >/dev/null
for i in $(seq 1 30); do sql "insert into tb_Name(Title) values('员工$i');" >/dev/null; done

press() { xdotool key --clearmodifiers "$1"; sleep "${2:-0.4}"; }
press space                    # plan the first prize
for draw in 1 2 3 4; do        # 1 + 1 for the first prize, 3 + 2 for the second
  press space 0.5              # names roll
  press space 0.6              # stop: the names on screen are recorded
done
press Escape 0.5               # "show all results?" -> No

result="$(sql "select (select count(*) from tb_Name where PrizeID = 1) || ',' ||
                      (select count(*) from tb_Name where PrizeID = 2) || ',' ||
                      (select count(*) from tb_Name where PrizeID is not null and PrizeID not in (1, 2));")"
echo "winners per prize: $result"

# "导出中奖名单" from the context menu: the save dialog proposes a name, the file holds the winners.
xdotool mousemove 640 600 click 3; sleep 0.5
xdotool type --delay 30 "导出中奖名单"; sleep 0.3   # the menu selects the entry whose text starts so
xdotool key Return; sleep 1.5
xdotool type --delay 20 "$1/winners"; sleep 0.3
xdotool key Return; sleep 1
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ "$result" = "2,5,0" ]
[ -f "$1/winners.txt" ] || { echo "no winners export"; exit 1; }
lines="$(iconv -f GB18030 -t UTF-8 "$1/winners.txt" | tr -d '\r')"
echo "$lines" | head -1 | grep -qx "$(printf '序号\t抽奖显示内容(不能重复)\t中奖奖项\t')" || { echo "bad header: $(echo "$lines" | head -1)"; exit 1; }
[ "$(echo "$lines" | grep -c "$(printf '\t一等奖\t$')")" = 2 ] && [ "$(echo "$lines" | grep -c "$(printf '\t二等奖\t$')")" = 5 ] ||
  { echo "bad export:"; echo "$lines"; exit 1; }
echo "winners export: 7 winners in the file"
DRIVE
chmod +x "$work/drive.sh"
"$here/desktop.sh" 1280x720 "$work/drive.sh" "$work" || { echo "--- program output"; cat "$work/program.log"; exit 1; }
