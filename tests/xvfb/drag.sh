# Dragging each kind of window by its title bar with the real pointer: a plain window, the modal
# battle over the hall, and a message box over both. Sourced by the tests that run it on a bare
# X server and under a window manager ($managed is 1 there); expects $exe and $build.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
kind=${kind:-$([[ $managed == 1 ]] && echo managed || echo bare)}

start_xvfb
[[ $managed == 1 ]] && start_window_manager
make_run_dir
start_fake_web
make_existing_role
saves=$(cat "$run_dir"/*.tnw | md5sum)
start_game

# Every window of the game that is on the screen, by id.
windows_now() { game_windows | sort | tr '\n' ' '; }

# ---- A plain window ----
wait_window 525 424
start=$win
shown=$(windows_now)
drag "$start" 120 10 150 -90
[[ "$(windows_now)" == "$shown" ]] || fail "dragging the start window opened or closed a window"
screenshot "$start" "drag_${kind}_start_dragged"
click "$start" 262 372                    # 开始游戏, found where the window now is
wait_window 951 647
hall=$win
wait_window_gone 525 424

# ---- The modal battle over the hall ----
click "$hall" 148 378                     # 怪物1
wait_window 775 676
battle=$win
hall_at=$(position_of "$hall")
shown=$(windows_now)
drag "$battle" 200 12 100 40
expect_position "$hall" "$hall_at"
# The hall's title bar, now out from under the battle, does not drag while the battle is open.
read -r -a at <<<"$hall_at"
xdotool mousemove "$((at[0] + 40))" "$((at[1] + 10))" mousedown 1 \
  mousemove "$((at[0] + 60))" "$((at[1] + 30))" mousemove "$((at[0] + 90))" "$((at[1] + 60))" mouseup 1
battle_at=$(position_of "$battle")
wait_on_top "$battle" 300 12              # a window manager raised the hall; the game raises the battle
click "$battle" 300 12                    # a plain press on the battle's title bar
expect_position "$hall" "$hall_at"
expect_position "$battle" "$battle_at"
[[ "$(windows_now)" == "$shown" ]] || fail "dragging the battle opened or closed a window"

# ---- A message box over both ----
click "$battle" 332 520                   # 逃跑: a fresh run's first flight fails
wait_message_box
screenshot "$box" "drag_${kind}_box_before_drag"
drag "$box" 30 10 -120 150
expect_position "$hall" "$hall_at"
expect_position "$battle" "$battle_at"
screenshot "$box" "drag_${kind}_box_dragged"
say "close the box with Enter"
xdotool key Return
for i in $(seq 1 200); do
  xwininfo -id "$box" 2>/dev/null | grep -q IsViewable || break
  sleep 0.05
done
xwininfo -id "$box" 2>/dev/null | grep -q IsViewable && fail "Enter did not close the box"
click "$battle" $((775 - 16)) 12          # close the battle
wait_window_gone 775 676

if [[ $managed == 1 ]]; then
  # ---- Minimised by its title bar, restored, drawn whole again ----
  # The pointer rests on the minimise button, where nothing shows hovering; the hall's picture
  # is taken once it has stopped changing (a control it just left may still be lit).
  say "let the hall settle"
  xdotool mousemove --window "$hall" $((951 - 46)) 12
  hall_shot="" same=0
  for i in $(seq 1 400); do
    shot=$(xwd -silent -id "$hall" | md5sum)
    [[ "$shot" == "$hall_shot" ]] && same=$((same + 1)) || same=0
    hall_shot=$shot
    ((same == 3)) && break
    sleep 0.05
  done
  click "$hall" $((951 - 46)) 12          # the minimise button
  say "wait for the hall to be iconified"
  for i in $(seq 1 400); do
    xprop -id "$hall" WM_STATE 2>/dev/null | grep -q "window state: Iconic" && break
    sleep 0.05
  done
  xprop -id "$hall" WM_STATE 2>/dev/null | grep -q "window state: Iconic" ||
    fail "the hall was not iconified"
  say "restore the hall and wait for it to be drawn as before"
  xdotool windowactivate "$hall" 2>/dev/null || true
  for i in $(seq 1 400); do
    [[ "$(xwd -silent -id "$hall" 2>/dev/null | md5sum)" == "$hall_shot" ]] && break
    sleep 0.05
  done
  screenshot "$hall" "drag_${kind}_hall_restored"
  [[ "$(xwd -silent -id "$hall" 2>/dev/null | md5sum)" == "$hall_shot" ]] ||
    fail "the restored hall is not drawn as it was"
fi

click "$hall" $((951 - 16)) 12
wait_exit
[[ "$(cat "$run_dir"/*.tnw | md5sum)" == "$saves" ]] || fail "the save files changed"
echo "PASS: dragging by the title bar ($kind)"
