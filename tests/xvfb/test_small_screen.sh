#!/usr/bin/env bash
# A small screen with a panel: on an 800 x 600 screen whose work area leaves a 40-pixel panel at
# the top, every window is centred on the free part, and one that does not fit keeps its top
# left, and so its title bar, there. The start window, the hall, the battle and a message box,
# each with the class name tarnwyld and the game's icon.
exe=$1
build=$2
source "$(dirname "$0")/lib.sh"

start_xvfb 800x600x24
# What a desktop's manager announces for a panel; no manager runs, so every window stays where
# the game puts it.
set_work_area 0 40 800 560
make_run_dir
start_fake_web
write_role
start_game

# Fails unless window $1 of $2 x $3 is where the free area 0,40 800x560 puts it.
expect_placed() {
  local x=$(((800 - $2) / 2)) y=$((40 + (560 - $3) / 2))
  ((x < 0)) && x=0
  ((y < 40)) && y=40
  [[ "$(position_of "$1")" == "$x $y" ]] || fail "the ${2}x$3 window is at $(position_of "$1"), want $x $y"
}

wait_window 525 424
expect_placed "$win" 525 424
expect_class_and_icon
click "$win" 262 372                      # 开始游戏
wait_window 951 647
hall=$win
expect_placed "$hall" 951 647
wait_window_gone 525 424
expect_class_and_icon
screenshot "$hall" small_screen_hall
click "$hall" 148 378                     # 怪物1
wait_window 775 676
battle=$win
expect_placed "$battle" 775 676
expect_class_and_icon
click "$battle" 332 520                   # 逃跑: a fresh run's first flight fails
wait_message_box
expect_placed "$box" "$box_w" "$box_h"
expect_class_and_icon
xwd -silent -root >"$run_dir.root.xwd" && "$py" "$root/tools/xwd2png.py" "$run_dir.root.xwd" "$shots/small_screen.png"
echo "PASS: windows placed on the free part of a small screen"
