# Which window is in front and which has the keyboard: the modal battle and message boxes stay
# above the windows they block however the player reaches those (a window manager activating
# them, a press on them), and the one blue title bar follows the active window. Sourced by the
# tests that run it under a window manager ($wm: openbox, metacity) and on a bare X server
# ($wm: none); expects $exe and $build.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_xvfb
[[ $wm != none ]] && start_named_window_manager "$wm"
start_game_into_hall
wait_window_gone 525 424

# Waits until window $1 is on top of the manager's stacking and has the keyboard focus.
wait_in_front() {
  local i
  say "wait for window $1 to be in front with the keyboard"
  for i in $(seq 1 200); do
    [[ "$(top_of_stacking)" == "$1" && "$(focused_window)" == "$1" ]] && return 0
    sleep 0.05
  done
  fail "window $1 is not in front: the top is $(top_of_stacking), the focus $(focused_window)"
}

# Activates window $1 through the window manager, as a taskbar or Alt+Tab does.
activate() {
  say "activate window $1 through the window manager"
  wmctrl -i -a "$1" || fail "wmctrl could not activate window $1"
  manager_sync "$1"
}

# Waits until the title bars of the hall and the figure window (at $hall_x and $figure_x) show
# the colours $1 and $2.
wait_title_bars() {
  local i hall_bar figure_bar
  say "wait for the hall's title bar to turn $1 and the figure window's $2"
  for i in $(seq 1 200); do
    hall_bar=$(title_bar_colour "$hall" 300)
    figure_bar=$(title_bar_colour "$figure" 264)
    [[ "$hall_bar" == "$1" && "$figure_bar" == "$2" ]] && return 0
    sleep 0.05
  done
  fail "the hall's title bar is $hall_bar, the figure window's $figure_bar"
}

if [[ $wm != none ]]; then
  # ---- The battle, modal for the hall ----
  click "$hall" 148 378                   # 怪物1
  wait_window 775 676
  battle=$win
  wait_in_front "$battle"
  activate "$hall"
  wait_in_front "$battle"
  screenshot "$battle" "activation_${wm}_battle_over_hall"

  # Where a minimise button would be: the battle has none and stays on the screen. The box of
  # the failed flight that follows is shown only after the game has handled that press.
  click "$battle" $((775 - 46)) 12
  click "$battle" 332 520                 # 逃跑: a fresh run's first flight fails
  wait_message_box
  xprop -id "$battle" WM_STATE | grep -q "window state: Normal" ||
    fail "the battle was minimised: $(xprop -id "$battle" WM_STATE)"

  # ---- A message box over both ----
  wait_in_front "$box"
  activate "$hall"
  wait_in_front "$box"
  activate "$battle"
  wait_in_front "$box"
  say "close the box with Enter"
  xdotool key Return
  wait_window_gone "$box_w" "$box_h"
  wait_in_front "$battle"

  # ---- Minimised by the window manager, the battle comes back at a press on the hall ----
  # (Some managers minimise the hall with it; the hall is then activated from the taskbar.)
  say "minimise the battle through the window manager"
  xdotool windowminimize "$battle"
  for i in $(seq 1 201); do
    xprop -id "$battle" WM_STATE 2>/dev/null | grep -q "window state: Iconic" && break
    sleep 0.05
  done
  ((i <= 200)) || fail "the battle was not minimised"
  if xprop -id "$hall" WM_STATE | grep -q "window state: Iconic"; then
    activate "$hall"
  else
    click "$hall" 300 100
  fi
  wait_in_front "$battle"
  click "$battle" $((775 - 16)) 12        # the close button ends the battle
  wait_window_gone 775 676
  wait_in_front "$hall"

  # ---- A message box over the hall alone ----
  click "$hall" 150 345                   # NPC: a notice
  wait_message_box
  wait_in_front "$box"
  activate "$hall"
  wait_in_front "$box"
  say "close the box with Enter"
  xdotool key Return
  wait_window_gone "$box_w" "$box_h"
  wait_in_front "$hall"
fi

# ---- The blue title bar: the hall and the figure window side by side ----
click "$hall" 736 276                     # 新形象秀
wait_window 528 382
figure=$win
# Moved up and to the right, so that both title bars show whichever window is in front.
say "move the figure window aside"
xdotool windowmove "$figure" 700 20
wait_position "$figure" 700 20
wait_title_bars grey blue
if [[ $wm != none ]]; then
  activate "$hall"
  wait_in_front "$hall"
  wait_title_bars blue grey
  screenshot "$hall" "activation_${wm}_hall_activated"
  click "$hall" 736 276                   # 新形象秀 again: the open window comes forward
  wait_in_front "$figure"
  wait_title_bars grey blue
else
  # Without a manager the game itself raises the window pressed, and gives it the keyboard.
  click "$hall" 300 100
  wait_on_top "$hall" 700 200             # where the figure window lay over the hall
  wait_title_bars blue grey
  screenshot "$hall" "activation_${wm}_hall_pressed"
  click "$hall" 736 276                   # 新形象秀 again
  wait_on_top "$figure" 100 200
  wait_title_bars grey blue
fi
screenshot "$figure" "activation_${wm}_figure_again"

click "$figure" $((528 - 16)) 12
wait_window_gone 528 382
click "$hall" $((951 - 16)) 12
wait_exit
echo "PASS: activation and stacking ($wm)"
