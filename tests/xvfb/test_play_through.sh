#!/usr/bin/env bash
# The whole game in real windows, pressed only through xdotool at the windows' coordinates:
# start, role creation, a figure, the hall, two battles won (the second with a level-up), three
# flights (fail, fail, succeed: a fresh run's first draws), a figure changed from the hall; then
# the program closed and started again, finding the whole state in the save files. The save
# files are checked byte for byte; a screenshot of each window is kept.
exe=$1
build=$2
source "$(dirname "$0")/lib.sh"

# ---- Start and role creation (the class left at 战士) ----
begin_new_role
close_message_box
click "$figure" 124 268                   # 超级赛亚人
click "$figure" 264 332                   # 确定角色形象
wait_window 951 647
hall=$win
wait_window_gone 528 382
wait_ini "$run_dir/hb.tnw" 货币 金钻 0

# One battle against 怪物1 (稻草人: 60 hit points, two blows). $1: the player's hit points
# expected after each blow; $2: the message boxes that follow the winning blow.
fight() {
  local messages=$1
  shift
  click "$hall" 148 378                   # 怪物1
  wait_window 775 676
  battle=$win
  local hp first=1
  for hp in "$@"; do
    click "$battle" 92 520                # 普通攻击
    if [[ $first == 1 && ! -e "$shots/battle_attack.png" ]]; then
      first=0
      xdotool sleep 0.3
      screenshot "$battle" battle_attack   # during the beam
    fi
    wait_ini "$run_dir/js.tnw" 属性 当前血量 "$hp"
  done
  local i
  for i in $(seq 1 "$messages"); do
    close_message_box "battle_message_$i"
  done
  wait_window_gone 775 676
}

# ---- Two wins against 稻草人: 25 experience each; the second reaches level 1's 50 ----
fight 1 117 114
wait_ini "$run_dir/cj.tnw" 击杀成就 稻草人 1
wait_ini "$run_dir/js.tnw" 属性 当前经验 25
fight 2 111 108                           # victory, then the level-up message
wait_ini "$run_dir/cj.tnw" 击杀成就 稻草人 2
wait_ini "$run_dir/js.tnw" 个人信息 等级 2
screenshot "$hall" hall_level_2

# ---- Flights: a fresh run's draws fail, fail, then succeed ----
flee() {
  click "$hall" 148 378                   # 怪物1
  wait_window 775 676
  battle=$win
  click "$battle" 332 520                 # 逃跑
  close_message_box "$1"
}
flee flight_failed
screenshot "$battle" battle_flee_disabled
click "$battle" $((775 - 16)) 12          # the title bar's close button ends the battle
wait_window_gone 775 676
flee flight_failed_again
click "$battle" $((775 - 16)) 12
wait_window_gone 775 676
flee flight_succeeded
wait_window_gone 775 676

# ---- A new figure from the hall, for the 5 gold diamonds the role no longer has ----
click "$hall" 736 276                     # 新形象秀
wait_window 528 382
figure=$win
click "$figure" 404 268                   # 铠甲-帝皇侠
screenshot "$figure" figure_from_hall
click "$figure" 264 332                   # 确定角色形象
wait_window_gone 528 382
wait_ini "$run_dir/hb.tnw" 货币 金钻 -5
click "$hall" $((951 - 16)) 12
wait_exit

# ---- The save files, byte for byte ----
expect_file() {
  "$py" - "$run_dir/$1" "$2" <<'PY' || fail "$1 differs"
import sys
path, want = sys.argv[1], sys.argv[2].replace("|", "\r\n").encode("gbk")
got = open(path, "rb").read()
if got != want:
    print("got:  %r\nwant: %r" % (got.decode("gbk", "replace"), want.decode("gbk")), file=sys.stderr)
    sys.exit(1)
PY
}
role="[个人信息]|职业=战士|QQ=12345|角色名=勇者abc|等级=2|[军衔]|阶级=一星少尉|[地图]|位置=新手村|"
role+="[属性]|总血量=126|当前血量=108|总魔法=52.5|当前魔法=50|攻击=15.75|防御=15.75|当前经验=0|"
role+="[进度]|主线=1|[形象]|当前形象=铠甲-帝皇侠|"
expect_file js.tnw "$role"
expect_file hb.tnw "[货币]|金钻=-5|银币=100|"
expect_file csh.tnw "[初始化]|完成=2333|"
expect_file cj.tnw "[击杀成就]|稻草人=2|"
expect_file jn.tnw "[当前技能]|技能1=重斩|技能2=格挡|技能3=雷霆一击|技能4=死亡秒杀|"
levels="[升级所需经验]|1=50|2=150|3=350|4=650|5=1050|6=1500|7=2050|8=3500|9=4500|10=5500|"
levels+="11=6500|12=7750|13=10050|14=12050|15=14050|16=16050|17=19050|18=23350|19=50000|"
expect_file dj.tnw "$levels"
grep -q "GET http://127.0.0.1:47831/monster/scarecrow.png" "$web_log" ||
  fail "the monster picture was not requested: $(cat "$web_log")"
grep -q "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)" "$web_log" || fail "wrong user agent"

# ---- Started again: the hall opens from the save files, which stay as they were ----
before=$(cat "$run_dir"/*.tnw | md5sum)
start_game
wait_window 525 424
click "$win" 262 372
wait_window 951 647
hall=$win
wait_window_gone 525 424
screenshot "$hall" hall_restarted
click "$hall" $((951 - 16)) 12
wait_exit
[[ "$(cat "$run_dir"/*.tnw | md5sum)" == "$before" ]] || fail "opening the hall changed the save files"
echo "PASS: play-through in real windows"
