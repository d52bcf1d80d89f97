#!/usr/bin/env bash
# Takes the README's pictures from the real program on a virtual display: the draw screen, rolling names,
# the results board, and the prize and participant windows. Usage: docs/make-screenshots.sh [build/bin]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(cd "${1:-$here/build/bin}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$bin/luckydraw" "$work/"
cp -r "$bin/Data" "$work/"
rm -f "$work/Data/Data.dll" "$work/Data/Config.ini"
export HOME="$work/home"
mkdir -p "$HOME/Desktop"

cat > "$work/shoot.sh" <<'SHOOT'
#!/usr/bin/env bash
set -euo pipefail
cd "$1"
out="$2"
sql() { printf "PRAGMA key = 'Rm4\$wqe';\n%s\n" "$1" | sqlcipher -batch Data/Data.dll >/dev/null; }
start() {
  ./luckydraw >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do xdotool search --name '澜岳抽奖软件' >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 2
}
shot() { import -window root -quality 85 "$out/$1"; }
key() { xdotool key --clearmodifiers "$1"; sleep "${2:-0.5}"; }
menu() { # the n-th entry of the draw screen's context menu
  xdotool mousemove 640 600 click 3; sleep 0.5
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return; sleep 1.5
}

start            # the first start makes the database
kill "$pid"; wait "$pid" 2>/dev/null || true
sql "insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) values
       ('特等奖', 1, 1, '笔记本电脑', '', 1), ('一等奖', 3, 3, '手机', '', 2), ('二等奖', 10, 5, '购物卡', '', 3);
     insert into tb_Name(Title) values
       ('张伟（研发部）'),('王芳（财务部）'),('李娜（人事部）'),('刘洋（销售部）'),('陈静（市场部）'),('杨帆（研发部）'),
       ('赵磊（客服部）'),('黄敏（行政部）'),('周杰（研发部）'),('吴婷（销售部）'),('徐强（采购部）'),('孙丽（财务部）'),
       ('马超（市场部）'),('朱琳（人事部）'),('胡军（研发部）'),('郭霞（客服部）'),('何勇（销售部）'),('高洁（行政部）'),
       ('林峰（研发部）'),('罗佳（市场部）'),('梁鹏（销售部）'),('宋雪（财务部）'),('郑浩（研发部）'),('谢敏（客服部）');"
printf '[Main]\nHidePrizeNameAndPic=0\nPrizeSort=desc\n' > Data/Config.ini
start
shot draw-screen.jpg
key space 1        # plan the first prize
key space 0.8      # roll
shot draw-rolling.jpg
key space 1.5      # stop: the winners stay on screen
shot draw-winners.jpg
for _ in 1 2 3; do key space 0.6; key space 1; done
key Return 3       # show every result
shot results-board.jpg
key Escape 1       # leave full screen for the windows
menu 1
shot prize-window.jpg
key Escape 1
menu 2
shot participant-window.jpg
kill "$pid"; wait "$pid" 2>/dev/null || true
SHOOT
chmod +x "$work/shoot.sh"
mkdir -p "$here/docs/screenshots"
"$here/tests/e2e/desktop.sh" 1280x720 "$work/shoot.sh" "$work" "$here/docs/screenshots"
ls -la "$here/docs/screenshots"
