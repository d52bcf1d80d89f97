#!/usr/bin/env bash
# The real program started from a folder whose name is in GBK bytes (a zip made on Windows): it names the
# folder in an error box and ends, and never makes a second Data/ elsewhere.
# Usage: foreign_folder.sh <folder holding luckydraw and Data/>
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/program_folder.sh"
require_tools xvfb-run openbox xdotool
new_program_folder "$1" "$(printf '\xb3\xe9\xbd\xb1')" # 抽奖 in GBK

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -uo pipefail
cd "$1"
./luckydraw >"$2/program.log" 2>&1 &
pid=$!
for _ in $(seq 100); do xdotool search --name '^错误$' >/dev/null 2>&1 && break; sleep 0.1; done
xdotool search --name '^错误$' >/dev/null 2>&1 || { echo "no error box"; kill "$pid"; exit 1; }
xdotool key Return
wait "$pid"
echo "exit code $?"
DRIVE
chmod +x "$work/drive.sh"
out="$("$here/desktop.sh" 1280x720 "$work/drive.sh" "$folder" "$work")"
echo "$out"
[ "$(echo "$out" | tail -1)" = "exit code 1" ] || { echo "the program did not end with a refusal"; exit 1; }
[ "$(find "$work" -mindepth 1 -maxdepth 1 -type d | wc -l)" = 2 ] || { echo "a second folder appeared:"; ls -b "$work"; exit 1; }
[ ! -e "$folder/Data/Data.dll" ] || { echo "a database was made"; exit 1; }
echo "refused with the folder named; no second Data/ made"
