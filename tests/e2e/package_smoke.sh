#!/usr/bin/env bash
# The portable package: built with CPack, unpacked into an empty folder, started on a virtual display.
# It must show its window, make its database at first start and keep running.
# Usage: package_smoke.sh <build folder>
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

for tool in xvfb-run openbox xdotool sqlcipher cpack; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -B "$work/out" >/dev/null)
tar xzf "$work"/out/luckydraw-*.tar.gz -C "$work"
app="$(echo "$work"/luckydraw-*/)"
for f in luckydraw luckydraw.desktop luckydraw.png "Data/抽奖音乐/运行程序.mp3"; do
  [ -e "$app/$f" ] || { echo "package lacks $f"; exit 1; }
done
[ -d "$app/Data/奖品图片" ] && [ -d "$app/Data/背景图片" ] || { echo "package lacks the picture folders"; exit 1; }
[ ! -e "$app/Data/Data.dll" ] || { echo "package holds a database"; exit 1; }

export HOME="$work/home"
mkdir -p "$HOME/Desktop"
cat > "$work/start.sh" <<'START'
#!/usr/bin/env bash
set -euo pipefail
cd "$1"
./luckydraw >"$1/program.log" 2>&1 &
pid=$!
for _ in $(seq 100); do xdotool search --name '澜岳抽奖软件' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 2
kill -0 "$pid" || { echo "the program ended"; exit 1; }
tables="$(printf "PRAGMA key = 'Rm4\$wqe';\nselect count(*) from sqlite_master where name in ('tb_Prize','tb_Name','vb_Prize_HadNum');\n" | sqlcipher -batch Data/Data.dll)"
kill "$pid"; wait "$pid" 2>/dev/null || true
[ "$tables" = 3 ] || { echo "database not made: $tables"; exit 1; }
ls "$HOME/Desktop/"*.desktop >/dev/null
echo "package starts, makes its database and its desktop entry"
START
chmod +x "$work/start.sh"
"$here/desktop.sh" 1280x720 "$work/start.sh" "$app" || { cat "$app/program.log"; exit 1; }
