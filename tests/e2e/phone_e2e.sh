#!/usr/bin/env bash
# End to end: the real program with sign-in from phones turned on (127.0.0.1 only), phones in a real
# browser sign in, and a draw of the signed-in only takes exactly them.
# Usage: phone_e2e.sh <folder holding luckydraw and Data/>
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/program_folder.sh"
require_tools xvfb-run openbox xdotool sqlcipher chromium chromedriver dbus-run-session
/usr/bin/python3 -c 'import selenium' 2>/dev/null || { echo "skipped: python3-selenium is not installed"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }
new_program_folder "$1"
cp "$here/phone_browser.py" "$here/phone_live.py" "$here/a11y.py" "$work/"

cat > "$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
cd "$1"
db="Data/Data.dll"
sql() { printf "PRAGMA key = 'Rm4\$wqe';\n%s\n" "$1" | sqlcipher -batch "$db"; }
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
printf '[Main]\r\nPhoneServer=1\r\nPhoneAddress=127.0.0.1\r\nPhonePort=%s\r\nDrawSignedInOnly=1\r\n' "$port" > Data/Config.ini

# The accessibility bus is up before the program starts: the remote's code is read from its box.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
/usr/bin/python3 -c 'import pyatspi; pyatspi.Registry.getDesktop(0)'
./luckydraw >"$1/program.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -f "$db" ] && xdotool search --name '澜岳抽奖软件' >/dev/null 2>&1 && break; sleep 0.1; done
for _ in $(seq 100); do python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break; sleep 0.1; done
sleep 0.5

sql "insert into tb_Prize(Title,AllNum,PerNum,PrizeTitle,PicName,Sort) values('一等奖',2,2,'','',1);" >/dev/null
sql "insert into tb_Prize(Title,AllNum,PerNum,PrizeTitle,PicName,Sort) values('二等奖',1,1,'','',2);" >/dev/null
for n in 员工1 员工2 员工3 员工4 '张三 1001' '张三 1002'; do sql "insert into tb_Name(Title) values('$n');" >/dev/null; done

answers=()
answers+=("$(/usr/bin/python3 phone_browser.py "$port" 员工2)")
answers+=("$(/usr/bin/python3 phone_browser.py "$port" 张三 1002)")
answers+=("$(/usr/bin/python3 phone_browser.py "$port" '<img src=x onerror=alert(1)>')")
printf '%s\n' "${answers[@]}"
[ "${answers[0]}" = "签到成功" ] && [ "${answers[1]}" = "签到成功" ] &&
  [ "${answers[2]}" = "名单中没有找到这个名字，请联系工作人员" ] || { echo "unexpected answers"; exit 1; }

press() { xdotool key --clearmodifiers "$1"; sleep "${2:-0.4}"; }
press space      # plan
press space 0.6  # names roll: only the signed-in
press space 0.6  # stop
winners="$(sql "select group_concat(Title, ',') from (select Title from tb_Name where PrizeID is not null order by Title);")"
signed="$(sql "select count(*) from tb_SignIn;")"
echo "winners: $winners; signed in: $signed"
[ "$winners" = "员工2,张三 1002" ] && [ "$signed" = 2 ]

# Guests follow the results and the organiser draws the second prize from a phone. 员工3 signs in now: the
# only one the second prize can take.
[ "$(/usr/bin/python3 phone_browser.py "$port" 员工3)" = "签到成功" ]
# The remote's code, from its box (the draw screen's menu entry found by typing its text).
xdotool mousemove 640 360 click 3; sleep 0.5
xdotool type "手机遥控口令"; sleep 0.3
xdotool key Return; sleep 1
code="$(/usr/bin/python3 - <<'PY'
import re, time, pyatspi
def walk(n):
    yield n
    for c in n:
        if c is not None:
            yield from walk(c)
deadline = time.time() + 5
while time.time() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "luckydraw":
            for node in walk(app):
                m = re.search(r"手机遥控口令：(\d{6})", node.name or "")
                if m:
                    print(m.group(1)); raise SystemExit
    time.sleep(0.2)
PY
)"
[ -n "$code" ] || { echo "no remote code on the screen"; exit 1; }
xdotool key Return; sleep 0.5   # the box closes: the remote's Space is refused while it is open
live="$(/usr/bin/python3 phone_live.py "$port" "$code" 二等奖 "${LUCKY_PHONE_SHOTS:-$1}")"
echo "$live"
recorded="$(sql "select group_concat(Title, '、') from tb_Name where PrizeID = (select id from tb_Prize where Title = '二等奖');")"
echo "recorded: $recorded"
[ "$live" = "{\"remote\": [\"$recorded\"], \"results\": [\"$recorded\"]}" ] && [ "$recorded" = 员工3 ]
DRIVE
chmod +x "$work/drive.sh"
"$here/desktop.sh" 1280x720 dbus-run-session -- "$work/drive.sh" "$work" 2> >(grep -v 'dbus-daemon' >&2) || { echo "--- program output"; cat "$work/program.log"; exit 1; }
