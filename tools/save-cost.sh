#!/usr/bin/env bash
# What a large role file costs the real game. For each size, js.tnw is a returning player's
# role followed by that much padding of short lines and a key planted after them; the
# executable runs under a private Xvfb and is pressed through xdotool:
#   hall press     开始游戏, until the hall's window is shown
#   monster press  怪物1, until the battle's window is shown
#   attack         攻击, until the victory box is up, less the 1,488 ms that the beam and the
#                  hit wait by design (the monster has no hit points: the first blow wins)
#   peak MiB       the game's VmHWM once the attack is over
# Each press shows its wall time, which includes the polling for the window (a few hundred ms
# on a busy machine), and the CPU time the game spent meanwhile. Then whether the player was
# told of a damaged file, whether js.tnw is byte for byte what it was and whether the planted
# key is still there. A press that takes longer than SAVE_COST_TIMEOUT seconds (default 120)
# ends that size.
#   tools/save-cost.sh [build folder] [size ...]   (default build-test; 20 200; a size is in MB,
#                                                   or in KB with a K: 1000K; 0 is no padding)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-test}" && pwd)
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(20 200)
timeout=${SAVE_COST_TIMEOUT:-120}
exe="$build/run/tarnwyld"
[[ -x "$exe" ]] || { echo "no $exe: build the game first" >&2; exit 1; }
source "$root/tests/xvfb/lib.sh" >/dev/null
say() { step="$*"; }  # quiet: only the figures are printed

now() { date +%s%N; }
ms_since() { echo $((($(now) - $1) / 1000000)); }

# Waits up to $timeout s for a visible game window of the size; sets $win. False on timeout or
# when the game has gone.
wait_for_window() {
  local deadline id
  deadline=$(($(date +%s) + timeout))
  while (($(date +%s) < deadline)); do
    kill -0 "$game_pid" 2>/dev/null || return 1
    for id in $(game_windows); do
      [[ "$(geometry_of "$id")" == "$1x$2" ]] && { win=$id; return 0; }
    done
    sleep 0.02
  done
  return 1
}

# Waits up to $1 s for a message box; sets $box. False when none came.
message_box_within() {
  local deadline
  deadline=$(($(date +%s) + $1))
  while (($(date +%s) < deadline)); do
    find_message_box && return 0
    sleep 0.02
  done
  return 1
}

cpu_ms() {  # utime + stime of the game
  awk -v tck="$(getconf CLK_TCK)" '{sub(/.*\) /, ""); printf "%d", ($12 + $13) * 1000 / tck}' \
    "/proc/$game_pid/stat" 2>/dev/null || echo 0
}
# Wall time since $start and CPU time since $cpu_start, as "1234 ms (cpu 56)"; $1 ms less wall.
took() {
  echo "$(($(ms_since "$start") - ${1:-0})) ms (cpu $(($(cpu_ms) - cpu_start)))"
}

peak_mib() {
  awk '/VmHWM/ {printf "%.0f", $2 / 1024}' "/proc/$game_pid/status" 2>/dev/null || echo -
}

# The save of a returning player in 新手村, GBK, with js.tnw padded by $1 (MB, or KB with a K)
# of short lines.
write_save() {
  "$py" - "$run_dir" "$1" <<'PY'
import os, sys
run, size = sys.argv[1], sys.argv[2]
pad = int(size[:-1]) << 10 if size.endswith("K") else int(size) << 20
def ini(name, sections, pad_bytes=0):
    with open(os.path.join(run, name), "wb") as f:
        for section, keys in sections:
            f.write(f"[{section}]\r\n".encode("gbk"))
            f.write("".join(f"{k}={v}\r\n" for k, v in keys).encode("gbk"))
        if name == "js.tnw":
            f.write("[填充]\r\n".encode("gbk"))
            block = b"a=1\r\n" * (1 << 10)
            for _ in range(pad_bytes // len(block)):
                f.write(block)
            f.write("[备注]\r\n留言=埋下的键\r\n".encode("gbk"))
ini("csh.tnw", [("初始化", [("完成", "2333")])])
ini("js.tnw", [
    ("个人信息", [("职业", "战士"), ("QQ", "12345"), ("角色名", "勇者"), ("等级", "1")]),
    ("军衔", [("阶级", "一星少尉")]), ("地图", [("位置", "新手村")]),
    ("属性", [("总血量", "120"), ("当前血量", "120"), ("总魔法", "50"), ("当前魔法", "50"),
            ("攻击", "15"), ("防御", "15"), ("当前经验", "0")]),
    ("进度", [("主线", "1")]), ("形象", [("当前形象", "银河奥特曼")])], pad)
ini("hb.tnw", [("货币", [("金钻", "0"), ("银币", "100")])])
ini("jn.tnw", [("当前技能", [("技能1", "重斩"), ("技能2", "格挡"), ("技能3", "雷霆一击"),
                          ("技能4", "死亡秒杀")])])
ini("dj.tnw", [("升级所需经验", [("1", "50"), ("2", "150")])])
ini("monster/稻草人.tnw", [("怪物", [("总血量", "0"), ("攻击", "12"), ("防御", "5")]),
                         ("奖励", [("经验", "25")])])
PY
}

planted_key_kept() {
  tail -c 64 "$run_dir/js.tnw" | iconv -f gbk -t utf-8 | grep -q "留言=埋下的键"
}

start_xvfb
printf '%-8s %20s %20s %20s %9s  %s\n' padding "hall press" "monster press" attack "peak MiB" \
  "js.tnw afterwards"
for size in "${sizes[@]}"; do
  make_run_dir
  write_save "$size"
  start_fake_web
  before=$(md5sum <"$run_dir/js.tnw")
  start_game
  hall="> ${timeout} s" battle=- attack=- told=""
  if wait_for_window 525 424; then
    cpu_start=$(cpu_ms)
    click "$win" 262 372                  # 开始游戏
    start=$(now)
    if wait_for_window 951 647; then
      hall=$(took)
      hall_win=$win
      # A damaged file is told right after the hall comes up.
      if message_box_within 2; then
        told="told; "
        click "$box" $((box_w / 2)) $((box_h - 29))
        sleep 0.3
      fi
      cpu_start=$(cpu_ms)
      click "$hall_win" 148 378           # 怪物1
      start=$(now)
      battle="> ${timeout} s"
      if wait_for_window 775 676; then
        battle=$(took)
        battle_win=$win
        sleep 0.5                         # the window's first frames
        cpu_start=$(cpu_ms)
        click "$battle_win" 92 520        # 普通攻击
        start=$(now)
        attack="> ${timeout} s"
        if message_box_within "$timeout"; then attack=$(took 1488); fi
      fi
    fi
  fi
  peak=$(peak_mib)
  # A game busy inside a press does not serve the quit that SIGTERM asks for.
  kill -9 "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
  kill "$server_pid" 2>/dev/null || true
  state=changed
  [[ "$(md5sum <"$run_dir/js.tnw")" == "$before" ]] && state=unchanged
  if planted_key_kept; then state+=", planted key kept"; else state+=", planted key lost"; fi
  [[ "$size" == *K ]] && shown="${size%K} KB" || shown="$size MB"
  printf '%-8s %20s %20s %20s %9s  %s\n' "$shown" "$hall" "$battle" "$attack" "$peak" \
    "$told$state"
  rm -rf "$run_dir" "$run_dir".*
  run_dir=""
done
