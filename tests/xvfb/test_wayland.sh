#!/usr/bin/env bash
# Wayland: under weston (the reference compositor, in a window of this test's own X server) with
# SDL told to use Wayland, the start window is drawn pixel for pixel as on X11 and drags by its
# title bar; where SDL can give the window nothing to draw on, the game ends with one message.
exe=$1
build=$2
source "$(dirname "$0")/lib.sh"

start_xvfb
make_run_dir
# The pointer rests off every window, so nothing shows hovering and no cursor covers a picture.
park() { xdotool mousemove 1279 1023; }
park

say "the start window on X11, for comparison"
start_game
wait_window 525 424
# Its picture once two in a row are the same: the first frame is on the screen whole.
x11_shot="" previous=""
for i in $(seq 1 200); do
  xwd -silent -id "$win" >"$run_dir.x11.xwd"
  x11_shot=$(md5sum <"$run_dir.x11.xwd")
  [[ "$x11_shot" == "$previous" ]] && break
  previous=$x11_shot
  sleep 0.05
done
click "$win" $((525 - 16)) 12                # the title bar's close button
wait_exit
park

start_weston 800 600
# Weston draws the pointer's cursor itself, into its output: it rests in the output's corner.
park() { xdotool mousemove --window "$weston_window" 799 599; }
park
export SDL_VIDEODRIVER=wayland
say "the start window on Wayland"
start_game
wait_in_weston "$run_dir.x11.xwd" any any 1
read -r x y <<<"$found"
"$py" "$root/tools/xwd2png.py" "$run_dir.weston.xwd" "$shots/wayland_start.png"

# Dragged by its title bar: the compositor moves it, the pointer's cursor drawn over it.
say "drag the start window by its title bar"
xdotool mousemove --window "$weston_window" $((x + 120)) $((y + 10)) mousedown 1
for i in $(seq 1 10); do
  xdotool mousemove --window "$weston_window" $((x + 120 + 15 * i)) $((y + 10 + 9 * i))
  wait_in_weston "$run_dir.x11.xwd" $((x + 15 * i)) $((y + 9 * i)) 1200
done
xdotool mouseup 1
park
wait_in_weston "$run_dir.x11.xwd" $((x + 150)) $((y + 90)) 1
"$py" "$root/tools/xwd2png.py" "$run_dir.weston.xwd" "$shots/wayland_start_dragged.png"
kill "$game_pid"
wait_exit

say "a window with nothing to draw on ends the game"
SDL_FRAMEBUFFER_ACCELERATION=0 start_game
wait_ended
[[ $code == 255 ]] || fail "the game ended with code $code, want 255"
grep -qx 'tarnwyld: cannot show a window: .*' "$game_log" && [[ $(wc -l <"$game_log") == 1 ]] ||
  fail "the game said: $(cat "$game_log")"
echo "PASS: the game on Wayland"
