#!/usr/bin/env bash
# A new player in real windows: start, role creation (a Chinese role name typed through the
# keyboard), the gift message and a figure choice; then the hall, closed by its title bar.
# Save files checked afterwards; a screenshot of each window kept.
exe=$1
build=$2
source "$(dirname "$0")/lib.sh"

begin_new_role 法师 shots
close_message_box gift_message            # 系统赠送5钻石，请选择您想要的形象
wait_window_gone 262 274
click "$figure" 268 268                   # 银河奥特曼
screenshot "$figure" figure
click "$figure" 264 332                   # 确定角色形象

wait_window 951 647
hall=$win
wait_window_gone 528 382
screenshot "$hall" hall_new_role

wait_ini "$run_dir/csh.tnw" 初始化 完成 2333
wait_ini "$run_dir/js.tnw" 个人信息 职业 法师
wait_ini "$run_dir/js.tnw" 个人信息 QQ 12345
wait_ini "$run_dir/js.tnw" 个人信息 角色名 勇者abc
wait_ini "$run_dir/js.tnw" 形象 当前形象 银河奥特曼
wait_ini "$run_dir/hb.tnw" 货币 金钻 0
wait_ini "$run_dir/dj.tnw" 升级所需经验 19 50000
grep -q "GET http://q1.qlogo.cn/headimg_dl?bs=qq&dst_uin=12345&src_uin=" "$web_log" ||
  fail "no avatar request seen: $(cat "$web_log")"

click "$hall" $((951 - 16)) 12            # the title bar's close button
wait_exit
echo "PASS: new role in real windows"
