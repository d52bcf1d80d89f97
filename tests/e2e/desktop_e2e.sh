#!/usr/bin/env bash
# End to end on a real desktop (Xvfb with openbox, a session bus with the accessibility bus): every window
# opened from the draw screen comes in front of it, at full screen and windowed, and an editor that closes
# leaves its list in front; a second start brings the running draw screen forward and ends; a screen
# reader reads the status line and the rolling names, and they are the names recorded in the database.
# Usage: desktop_e2e.sh <folder holding luckydraw and Data/>
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/program_folder.sh"
require_tools xvfb-run openbox xprop xdotool sqlcipher dbus-run-session
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }
new_program_folder "$1"

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
cd "$1"
a11y="$2/a11y.py"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
db="Data/Data.dll"
sql() { printf "PRAGMA key = 'Rm4\$wqe';\n%s\n" "$1" | sqlcipher -batch "$db"; }
main='澜岳抽奖软件'
fail() { echo "FAILED: $*"; exit 1; }

# The windows from bottom to top, by title; the last one is in front.
stacking() {
  for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'); do
    xprop -id "$w" _NET_WM_NAME | sed -n 's/.*= "\(.*\)"$/\1/p'
  done
}
top() { stacking | tail -1; }
expect_top() { # title, what happened
  local t
  for _ in $(seq 30); do t="$(top)"; [ "$t" = "$1" ] && return 0; sleep 0.1; done
  fail "$2: in front is '$t', expected '$1' (stacking: $(stacking | tr '\n' '|'))"
}
draw_screen() { xdotool search --name "^$main\$" | head -1; }
# A command of the draw screen's menu: the n-th enabled entry.
menu() {
  xdotool windowactivate --sync "$(draw_screen)" 2>/dev/null || true
  xdotool mousemove 640 360 click 3
  sleep 0.4
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
  sleep 0.6
}
press() { /usr/bin/python3 "$a11y" press "$1" "$2"; sleep 0.6; }
esc() { xdotool key Escape; sleep 0.5; }

# The accessibility bus is up before the program starts, as on a desktop with a screen reader.
/usr/bin/python3 -c 'import pyatspi; pyatspi.Registry.getDesktop(0)'
./luckydraw >program.log 2>&1 &
pid=$!
for _ in $(seq 100); do [ -f "$db" ] && [ -n "$(draw_screen)" ] && break; sleep 0.1; done
sleep 1
sql "insert into tb_Prize(Title,AllNum,PerNum,PrizeTitle,PicName,Sort) values('一等奖',2,2,'电脑','',1);" >/dev/null
for i in $(seq 1 12); do sql "insert into tb_Name(Title) values('员工$i');" >/dev/null; done

for mode in "full screen" windowed; do
  menu 1;  expect_top "设置奖项" "$mode, 第一步：设置奖项"
  press "设置奖项" "增加"; expect_top "编辑奖项" "$mode, 增加"
  esc;     expect_top "设置奖项" "$mode, the prize editor closed"
  esc;     expect_top "$main" "$mode, the prize list closed"
  menu 2;  expect_top "设置名单" "$mode, 第二步：设置名单"
  press "设置名单" "导入名单"; expect_top "导入名单" "$mode, 导入名单"
  esc;     expect_top "设置名单" "$mode, the import closed"
  press "设置名单" "生成号码"; expect_top "自动生成号码" "$mode, 生成号码"
  esc;     expect_top "设置名单" "$mode, the number generator closed"
  esc;     expect_top "$main" "$mode, the participant list closed"
  menu 8;  expect_top "系统设置" "$mode, 系统设置"
  esc;     expect_top "$main" "$mode, the settings closed"
  echo "$mode: every window came in front, and each editor returned to its list"
  xdotool windowactivate --sync "$(draw_screen)"; esc # to the other mode
done

# A second start, the draw screen minimised: the running copy comes forward, the second one ends.
xdotool windowminimize --sync "$(draw_screen)"
sleep 0.5
timeout 10 ./luckydraw >second.log 2>&1 || fail "the second start did not end by itself"
expect_top "$main" "a second start"
xprop -id "$(draw_screen)" _NET_WM_STATE | grep -q HIDDEN && fail "the draw screen stayed minimised"
[ "$(pgrep -c -x luckydraw)" = 1 ] || fail "two copies run"
echo "a second start brought the draw screen forward and ended"

# Full screen again, then a draw read by a screen reader.
xdotool windowactivate --sync "$(draw_screen)"; esc
xdotool key space; sleep 0.5      # plan
xdotool key space; sleep 0.8      # roll
status="$(/usr/bin/python3 "$a11y" labels "$main" | /usr/bin/python3 -c 'import json,sys; print(next(l for l in json.load(sys.stdin) if l.startswith("正在抽取")))')"
[ "$status" = "正在抽取 一等奖，本轮抽取 2 名（第1轮 / 总1轮，已抽0名 / 共 2名）" ] || fail "status line read as '$status'"
xdotool key space; sleep 0.8      # stop
read_names="$(/usr/bin/python3 "$a11y" labels "$main" | /usr/bin/python3 -c '
import json, sys
labels = json.load(sys.stdin)
print("\n".join(sorted(next(l for l in labels if l.startswith("员工")).split("\n"))))')"
recorded="$(sql "select Title from tb_Name where PrizeID = 1 order by Title;")"
[ "$read_names" = "$recorded" ] || fail "read '$read_names', recorded '$recorded'"
echo "the screen reader read the status line and the names recorded: $(echo "$recorded" | tr '\n' ' ')"
kill "$pid"
wait "$pid" 2>/dev/null || true
DRIVE
chmod +x "$work/drive.sh"
"$here/desktop.sh" 1280x720 dbus-run-session -- "$work/drive.sh" "$work" "$here" 2> >(grep -v 'dbus-daemon' >&2) ||
  { echo "--- program output"; cat "$work/program.log"; exit 1; }
