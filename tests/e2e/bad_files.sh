#!/usr/bin/env bash
# The real program on a virtual display, started over broken or hostile files: a database with the wrong
# key, truncated or random; a read-only Data folder or program folder; a database locked by another process; cues and a
# background picture missing, empty or not what their names say; a settings file of garbage, binary
# data or a 10 MB line; a disk that fills while the program writes. In every case the program must start,
# show a clear message where something could not be done, stay responsive, and leave the files it could
# not use untouched.
# Usage: bad_files.sh <folder holding luckydraw and Data/>
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

for tool in xvfb-run openbox xdotool sqlcipher; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

bin="$1"
work="$(mktemp -d)"
cleanup() {
  chattr -R -i "$work" 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cat > "$work/cases.sh" <<'CASES'
#!/usr/bin/env bash
set -euo pipefail
bin="$1"
work="$2"
key="Rm4\$wqe"
failures=0

# The visible windows' titles, one a line.
titles() {
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do xdotool getwindowname "$w" 2>/dev/null; done | sort
}

# Prepares a fresh program folder.
fresh() {
  dir="$work/$1"
  mkdir -p "$dir"
  cp "$bin/luckydraw" "$dir/"
  cp -r "$bin/Data" "$dir/"
  rm -f "$dir/Data/Data.dll" "$dir/Data/Config.ini"
}

# A database made by the program itself, with a prize and ten participants.
good_database() {
  printf "PRAGMA key = '%s';
create table tb_Prize (id integer primary key autoincrement, Title text, AllNum integer, PerNum integer, PrizeTitle text, PicName text, Sort integer);
create table tb_Name (id integer primary key autoincrement, Title text, PicName text, PrizeID integer);
create view vb_Prize_HadNum as select p.*, (select count(*) from tb_Name n where n.PrizeID = p.id) as HadNum from tb_Prize p;
insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) values ('一等奖', 3, 1, '', '', 1);
insert into tb_Name(Title) values ('甲'),('乙'),('丙'),('丁'),('戊'),('己'),('庚'),('辛'),('壬'),('癸');\n" "$key" | sqlcipher -batch "$1" >/dev/null
}

# Starts the program, waits, and checks: alive, the expected message (a window titled $2, or nothing
# when $2 is empty), still alive after the message is answered and Space and Esc are pressed.
run_case() {
  local name="$1" expect="$2" prefix="${3:-}" launcher="${4:-}"
  local pid attempt
  # Beside the folder, not in it: a folder that cannot be written takes no log either.
  local log="$dir.log"
  for attempt in 1 2 3; do
    (cd "$dir" && eval "$prefix exec $launcher ./luckydraw" >"$log" 2>&1) &
    pid=$!
    sleep 0.5
    # The virtual display now and then refuses a new client under load; that is not the program's fault.
    grep -q 'no Qt platform plugin could be initialized' "$log" 2>/dev/null || break
    wait "$pid" 2>/dev/null || true
  done
  for _ in $(seq 60); do titles | grep -q . && break; sleep 0.1; done
  sleep 1.5
  local seen
  seen="$(titles | tr '\n' '|')"
  local ok=1
  kill -0 "$pid" 2>/dev/null || { echo "FAIL $name: the program ended ($(grep -v multimedia "$log" | tail -5))"; ok=0; }
  if [ "$ok" = 1 ] && [ -n "$expect" ] && ! titles | grep -qx "$expect"; then
    echo "FAIL $name: no message titled $expect (windows: $seen)"; ok=0
  fi
  if [ "$ok" = 1 ]; then
    # Answer every box, then use the screen; it must go on running.
    for _ in 1 2 3 4 5; do xdotool key --clearmodifiers Return 2>/dev/null; sleep 0.2; done
    xdotool key --clearmodifiers space 2>/dev/null; sleep 0.5
    for _ in 1 2 3; do xdotool key --clearmodifiers Return 2>/dev/null; sleep 0.2; done
    xdotool key --clearmodifiers Escape 2>/dev/null; sleep 0.5
    kill -0 "$pid" 2>/dev/null || { echo "FAIL $name: ended after use ($(tail -3 "$log"))"; ok=0; }
  fi
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ "$ok" = 1 ]; then echo "ok   $name (windows: $seen)"; else failures=$((failures + 1)); fi
}

unchanged() { # file, saved checksum, case name
  [ "$(sha256sum <"$1")" = "$2" ] || { echo "FAIL $3: the file was changed"; failures=$((failures + 1)); }
}

# --- Database ---
fresh wrong_key
printf "PRAGMA key = 'other';\ncreate table t(x);\n" | sqlcipher -batch "$dir/Data/Data.dll"
sum="$(sha256sum <"$dir/Data/Data.dll")"
run_case "database with the wrong key" "错误"
unchanged "$dir/Data/Data.dll" "$sum" "wrong key"

fresh truncated
good_database "$dir/Data/Data.dll"
truncate -s 1500 "$dir/Data/Data.dll"
sum="$(sha256sum <"$dir/Data/Data.dll")"
run_case "truncated database" "错误"
unchanged "$dir/Data/Data.dll" "$sum" "truncated"

fresh random
head -c 65536 /dev/urandom >"$dir/Data/Data.dll"
sum="$(sha256sum <"$dir/Data/Data.dll")"
run_case "database of random bytes" "错误"
unchanged "$dir/Data/Data.dll" "$sum" "random"

fresh empty_db
: >"$dir/Data/Data.dll"
run_case "empty database file" ""

fresh locked
good_database "$dir/Data/Data.dll"
( printf "PRAGMA key = '%s';\nbegin exclusive;\ninsert into tb_Name(Title) values ('x');\n" "$key"; sleep 12 ) | sqlcipher -batch "$dir/Data/Data.dll" >/dev/null 2>&1 &
locker=$!
sleep 0.5
run_case "database locked by another process" "错误"
kill "$locker" 2>/dev/null || true

fresh readonly
chmod a-w "$dir/Data"
# Root writes past the permission bits: as root the program runs without that right (its bounding set
# lowered), so the bits bind it as they bind any user.
as_user=""
[ "$(id -u)" != 0 ] || as_user="setpriv --bounding-set -dac_override,-dac_read_search --"
if $as_user touch "$dir/Data/probe" 2>/dev/null; then
  rm -f "$dir/Data/probe"
  echo "skip read-only Data folder: this user writes into a folder without write permission"
else
  run_case "read-only Data folder" "错误" "" "$as_user"
fi
chmod u+w "$dir/Data"

# A program folder that cannot be written at all (a read-only medium), with a database in it: the program
# says so at start, before a name is drawn; a second start there ends and leaves the first running.
fresh readonly_folder
good_database "$dir/Data/Data.dll"
# As the program leaves it after a first start elsewhere: nothing is left to add at start.
printf "PRAGMA key = '%s';
create index ix_Name_LowerTitle on tb_Name(lower(Title)); create index ix_Name_Title on tb_Name(Title);
create index ix_Name_PrizeID on tb_Name(PrizeID); create table tb_Absent(NameID integer primary key, Time text);
create table tb_DrawRecord(id integer primary key autoincrement, Time text, Kind text, PrizeTitle text, DrawNo integer, PoolSize integer, Names text);
create trigger tr_Name_ForgetAbsent after delete on tb_Name begin delete from tb_Absent where NameID = old.id; end;\n" "$key" | sqlcipher -batch "$dir/Data/Data.dll" >/dev/null
if [ "$(id -u)" = 0 ]; then chattr +i "$dir/Data/Data.dll" "$dir/Data" "$dir" 2>/dev/null || true; else chmod a-w "$dir/Data/Data.dll" "$dir/Data" "$dir"; fi
if touch "$dir/Data/probe" 2>/dev/null; then
  rm -f "$dir/Data/probe"
  echo "skip read-only program folder: this file system cannot make a folder read-only for root"
else
  run_case "read-only program folder" "错误"
  (cd "$dir" && exec ./luckydraw >"$work/first.log" 2>&1) &
  first=$!
  for _ in $(seq 60); do titles | grep -qx "错误" && break; sleep 0.1; done
  (cd "$dir" && exec ./luckydraw >"$work/second.log" 2>&1) &
  second=$!
  ended=0
  for _ in $(seq 100); do kill -0 "$second" 2>/dev/null || { ended=1; break; }; sleep 0.1; done
  if [ "$ended" = 1 ] && kill -0 "$first" 2>/dev/null; then
    echo "ok   second start in a read-only program folder ends"
  else
    echo "FAIL second start in a read-only program folder: it runs beside the first"; failures=$((failures + 1))
  fi
  kill -9 "$first" "$second" 2>/dev/null || true
  wait "$first" "$second" 2>/dev/null || true
fi
chattr -i "$dir" "$dir/Data" "$dir/Data/Data.dll" 2>/dev/null || true
chmod u+w "$dir" "$dir/Data" "$dir/Data/Data.dll"

fresh disk_full
good_database "$dir/Data/Data.dll"
# Writes beyond 64 KB fail as on a full disk (the signal that would end the program is ignored, as the
# file system's "no space" ends only the write); 40,000 participants make the first draw's writes grow.
printf "PRAGMA key = '%s';\ninsert into tb_Name(Title) with recursive c(x) as (select 1 union all select x + 1 from c where x < 40000) select 'N' || x from c;\n" "$key" | sqlcipher -batch "$dir/Data/Data.dll" >/dev/null
run_case "disk full while writing" "" "trap '' XFSZ; ulimit -f 64;"
[ "$(printf "PRAGMA key = '%s';\nPRAGMA integrity_check;\n" "$key" | sqlcipher -batch "$dir/Data/Data.dll")" = ok ] ||
  { echo "FAIL disk full: the database is damaged"; failures=$((failures + 1)); }

# --- Cues and pictures ---
fresh cue_missing
rm "$dir/Data/抽奖音乐/运行程序.mp3"
run_case "start-up cue missing" "错误"

fresh cue_empty
: >"$dir/Data/抽奖音乐/运行程序.mp3"
run_case "start-up cue empty" "错误"

fresh cue_not_mp3
echo "not a sound" >"$dir/Data/抽奖音乐/运行程序.mp3"
run_case "start-up cue that is no MP3" "错误"

fresh rolling_cue_garbage
good_database "$dir/Data/Data.dll"
head -c 20000 /dev/urandom >"$dir/Data/抽奖音乐/抽奖进行中.mp3"
run_case "rolling cue of random bytes" ""

# A background that is not there shows the built-in one, as documented; one that is there but no picture
# is reported.
fresh background_missing
printf '[Main]\nBackgroundPic=bg.jpg\n' >"$dir/Data/Config.ini"
run_case "background picture missing" ""
for what in empty not_a_picture; do
  fresh "background_$what"
  printf '[Main]\nBackgroundPic=bg.jpg\n' >"$dir/Data/Config.ini"
  case "$what" in
    empty) : >"$dir/Data/背景图片/bg.jpg" ;;
    not_a_picture) echo "<html>" >"$dir/Data/背景图片/bg.jpg" ;;
  esac
  run_case "background picture $what" "错误"
done

# --- Settings file ---
fresh settings_garbage
printf '[Main\n=====\nMainTitle\n[[]]\nMainTitleFontSize=abc\nMainTitleFontColor=notacolour\n\n[Main]\nLuckyFontSize=-99999999999\n' >"$dir/Data/Config.ini"
run_case "settings file of garbage" ""

fresh settings_binary
head -c 100000 /dev/urandom >"$dir/Data/Config.ini"
run_case "settings file of binary data" ""

fresh settings_long_line
{ printf '[Main]\nMainTitle='; head -c 10485760 /dev/zero | tr '\0' 'x'; printf '\nSubTitle=ok\n'; } >"$dir/Data/Config.ini"
run_case "settings file with a 10 MB line" ""

echo "$failures failures"
[ "$failures" = 0 ]
CASES
chmod +x "$work/cases.sh"
export HOME="$work/home"
mkdir -p "$HOME/Desktop"
"$here/desktop.sh" 1280x720 "$work/cases.sh" "$bin" "$work"
