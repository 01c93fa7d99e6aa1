#!/usr/bin/env bash
# Under xfwm4 (Xfce's window manager), a window that the manager moved as it appeared follows its
# title bar exactly from the first drag on: the drag starts from where the window is, not from
# where the game had asked for it.
exe=$1
build=$2
managed=1
source "$(dirname "$0")/lib.sh"

start_xvfb 800x600x24
start_xfwm4
# A work area of a panel that xfwm4 does not know of: the game puts the hall, which does not fit,
# at its top left (0, 100), and xfwm4, which sees the whole screen free, moves it to the corner.
set_work_area 0 100 800 500
start_game_into_hall
say "wait for the manager to move the hall"
wait_position "$hall" 0 0
# Steps of 15 pixels: xfwm4 holds a window within 10 pixels of the screen's edge there.
drag "$hall" 300 10 150 150
screenshot "$hall" xfwm4_hall_dragged
echo "PASS: a window the manager moved drags from where it is"
