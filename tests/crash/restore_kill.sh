#!/usr/bin/env bash
# Kills the program (kill -9) at random moments while it puts copies of the database back, one after the
# other, and checks the folder after every kill: the database passes its integrity check, the record of
# the evening keeps every line, and the data is that of the copy the record's last restore tells of.
# Usage: restore_kill.sh <crash_driver> [kills, default 30]
set -euo pipefail

driver="$1"
kills="${2:-30}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One prize of 7 a draw and 5,000 participants: a restore copies a few hundred kilobytes.
seed_sql="insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) values ('一等奖', 1000, 7, '', '', 1);
insert into tb_Name(Title) with recursive c(x) as (select 1 union all select x + 1 from c where x < 5000) select '员工' || x from c;"

RANDOM=$$
cut=0
for i in $(seq 1 "$kills"); do
  dir="$work/run"
  rm -rf "$dir"
  mkdir -p "$dir"
  "$driver" seed "$dir" "$seed_sql" >/dev/null 2>&1 || { echo "seeding failed"; exit 1; }
  : >"$dir/log"
  # The start and the two copies take about half a second; then a restore every few tenths.
  ms=$((RANDOM % 4000 + 1000))
  delay="$((ms / 1000)).$(printf '%03d' $((ms % 1000)))"
  { timeout -s KILL "$delay" "$driver" restore "$dir" "$dir/log" >"$dir/out" 2>&1; } 2>/dev/null && { echo "driver ended by itself"; cat "$dir/out"; exit 1; }
  if ! "$driver" check "$dir" "$dir/log" >"$dir/check" 2>"$dir/check.err"; then
    echo "kill $i (after ${delay}s): $(cat "$dir/check" "$dir/check.err")"
    exit 1
  fi
  grep -q '^restores' "$dir/check" && cut=$((cut + 1))
done
echo "$kills kills survived: database whole, record whole, data as the record says"
echo "killed after the two copies were made: $cut"
