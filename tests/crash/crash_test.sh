#!/usr/bin/env bash
# Kills the program's windows at random moments during draws, imports and number generation (kill -9),
# and checks the program folder after every kill: the database passes its integrity check, every stop
# is recorded wholly or not at all, no committed winner is lost, no participant is stored twice, and the
# settings file is whole. Usage: crash_test.sh <crash_driver> [kills, default 200]
set -euo pipefail

driver="$1"
kills="${2:-200}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A template folder: one prize of 7 a draw and 20,000 participants.
seed_sql="insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) values ('一等奖', 1000000, 7, '', '', 1);
insert into tb_Name(Title) with recursive c(x) as (select 1 union all select x + 1 from c where x < 20000) select '员工' || x from c;"

RANDOM=$$
survived=0
draws_cut=0
bulk_cut=0
rounds=0
for i in $(seq 1 "$kills"); do
  case $((i % 3)) in
    0) mode=draw ;;
    1) mode=import ;;
    2) mode=generate ;;
  esac
  dir="$work/run"
  # Draws start from a fresh copy each time; imports and generation go on in the same folder, so a
  # cut-short run is followed by another over the same names.
  if [ "$mode" = draw ] || [ ! -d "$dir" ] || [ $((i % 30)) -eq 0 ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    "$driver" seed "$dir" "$seed_sql" >/dev/null 2>&1 || { echo "seeding failed"; exit 1; }
  fi
  : >"$dir/log"
  # A draw needs its start-up (about half a second) before the first stop; then a stop every ~0.15 s.
  if [ "$mode" = draw ]; then ms=$((RANDOM % 2000 + 400)); else ms=$((RANDOM % 900 + 100)); fi
  delay="$((ms / 1000)).$(printf '%03d' $((ms % 1000)))"
  # (The braces keep the shell's "Killed" notice out of the output.)
  { timeout -s KILL "$delay" "$driver" "$mode" "$dir" "$dir/log" >"$dir/out" 2>&1; } 2>/dev/null && { echo "driver ended by itself"; cat "$dir/out"; exit 1; }
  if ! "$driver" check "$dir" "$dir/log" >"$dir/check" 2>"$dir/check.err"; then
    echo "kill $i ($mode after ${delay}s): $(cat "$dir/check" "$dir/check.err")"
    exit 1
  fi
  survived=$((survived + 1))
  read -r _ winners _ participants _ round _ cut <"$dir/check"
  [ "$mode" != draw ] || [ "$winners" -eq 0 ] || draws_cut=$((draws_cut + 1))
  [ "$mode" = draw ] || [ "$cut" -eq 0 ] || bulk_cut=$((bulk_cut + 1))
  [ "$mode" != draw ] || rounds=$((rounds + round))
done
echo "$survived kills survived: database whole, stops whole, no winner lost, no participant twice, settings whole"
echo "killed after winners were recorded: $draws_cut draws ($rounds stops logged in all); killed while participants were being stored: $bulk_cut imports or generations"
# The checks above prove something only for kills that landed where they claim to.
if [ "$draws_cut" -eq 0 ] || [ "$bulk_cut" -eq 0 ]; then
  echo "FAILED: no kill landed after a stop was recorded ($draws_cut) or while participants were being stored ($bulk_cut)"
  exit 1
fi
