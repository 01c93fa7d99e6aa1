# Shared pieces of the real-window tests: a private Xvfb on a free display, waiting for the
# game's windows by size, pressing at window coordinates through xdotool, screenshots, and
# reading save files. Source it; it expects $exe (the built tarnwyld) and $build (the build dir).
set -euo pipefail
export LC_ALL=C.UTF-8
# Debian's own interpreter: a version manager's shim in front of it costs most of a second a call.
py=$(command -v /usr/bin/python3 || command -v python3)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
shots="$build/screenshots"
mkdir -p "$shots"

fail() {
  echo "FAIL: $* (last step: ${step:-none})" >&2
  if [[ -n "${game_pid:-}" ]] && ! kill -0 "$game_pid" 2>/dev/null; then
    local code=0
    wait "$game_pid" || code=$?
    echo "The game is no longer running (exit code $code)." >&2
  fi
  [[ -s "${game_log:-}" ]] && { echo "The game said:" >&2; cat "$game_log" >&2; }
  [[ -n "${DISPLAY:-}" ]] && xwd -silent -root 2>/dev/null >"$shots/failure-root.xwd" &&
    "$py" "$root/tools/xwd2png.py" "$shots/failure-root.xwd" "$shots/failure-$(basename "$0" .sh).png" 2>/dev/null
  rm -f "$shots/failure-root.xwd"
  exit 1
}

# Names the step under way, so a failure says where it happened.
say() {
  step="$*"
  echo "-- $(date +%T.%N | cut -c1-12) $step"
}

# The game's visible windows (only its own: found by its process).
game_windows() {
  [[ -n "$game_pid" ]] || return 0
  xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null || true
}

geometry_of() {
  xdotool getwindowgeometry "$1" 2>/dev/null | awk '/Geometry/ {print $2}' || true
}

# The window's top-left corner on the screen as "x y".
position_of() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    END {if (x != "") print x, y}' || true
}

# Waits until window $1 has its top-left corner within 2 px of ($2, $3). Under a window manager
# ($managed is 1), a motion that the manager's drag missed (it takes over the pointer a moment
# after the press) is made again by nudging the pointer where it is; without one, the game
# itself must follow every motion.
wait_position() {
  local id=$1 want_x=$2 want_y=$3 i pointer_x pointer_y
  local at=()
  for i in $(seq 1 400); do
    read -r -a at <<<"$(position_of "$id")"
    if ((${#at[@]} == 2)) && ((${at[0]} - want_x <= 2 && want_x - ${at[0]} <= 2 &&
      ${at[1]} - want_y <= 2 && want_y - ${at[1]} <= 2)); then
      return 0
    fi
    if [[ ${managed:-0} == 1 ]] && ((i % 20 == 0)); then
      read -r pointer_x pointer_y < <(xdotool getmouselocation | sed 's/x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/')
      xdotool mousemove "$((pointer_x + 1))" "$pointer_y" mousemove "$pointer_x" "$pointer_y"
    fi
    sleep 0.05
  done
  fail "window $id is at ${at[*]:-nowhere}, want $want_x $want_y"
}

# Drags window $1 by the point ($2, $3) of its title bar by ($4, $5): the real pointer pressed,
# moved in ten steps and released, the window followed at every step.
drag() {
  local id=$1 x=$2 y=$3 dx=$4 dy=$5 i
  local from=()
  say "drag window $id at $x,$y by $dx,$dy"
  read -r -a from <<<"$(position_of "$id")"
  ((${#from[@]} == 2)) || fail "window $id has no position"
  xdotool mousemove "$((from[0] + x))" "$((from[1] + y))" mousedown 1 || fail "could not press"
  for i in $(seq 1 10); do
    xdotool mousemove "$((from[0] + x + dx * i / 10))" "$((from[1] + y + dy * i / 10))" ||
      fail "could not move the pointer"
    wait_position "$id" "$((from[0] + dx * i / 10))" "$((from[1] + dy * i / 10))"
  done
  xdotool mouseup 1 || fail "could not release"
  wait_position "$id" "$((from[0] + dx))" "$((from[1] + dy))"
}

# Moves the pointer to ($2, $3) in window $1 and waits until that window is the one there.
wait_on_top() {
  local i top
  say "wait for window $1 to be on top at $2,$3"
  for i in $(seq 1 400); do
    xdotool mousemove --window "$1" "$2" "$3" || fail "could not move to window $1"
    # Under a window manager the window there is the manager's frame around ours.
    top=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
    [[ "$top" == "$1" ]] && return 0
    xwininfo -id "$top" -tree 2>/dev/null | grep -q "$(printf '0x%x ' "$1")" && return 0
    sleep 0.05
  done
  fail "window $1 is not on top"
}

# Fails unless window $1 is still at "x y" $2.
expect_position() {
  [[ "$(position_of "$1")" == "$2" ]] || fail "window $1 moved from $2 to $(position_of "$1")"
}

# Starts a private Xvfb and exports DISPLAY. The server picks a free display itself and
# reports it through -displayfd, so tests running side by side never share one. -noreset: an X
# server whose last client leaves (each xdotool call is a client) resets itself and drops the
# connections that arrive meanwhile, the game's among them. $1: the screen, 1280x1024x24 unless
# given.
start_xvfb() {
  local number_file i
  number_file=$(mktemp)
  Xvfb -displayfd 3 -noreset -screen 0 "${1:-1280x1024x24}" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap cleanup EXIT
  for i in $(seq 1 200); do
    if [[ -s "$number_file" ]] && grep -q $'\n' "$number_file"; then
      export DISPLAY=":$(tr -d '[:space:]' <"$number_file")"
      rm -f "$number_file"
      for i in $(seq 1 200); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.05
      done
      break
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$number_file"
  fail "Xvfb did not start"
}

# Starts a small window manager on the display and waits until it has announced itself.
start_window_manager() {
  say "start a window manager"
  local log="$build/window-manager.$$.log"
  ${window_manager:-openbox --sm-disable} >"$log" 2>&1 &
  wm_pid=$!
  wait_window_manager "$log"
}

game_pid=""
helper_pids=()  # further servers a test started, ended with it (and what they started)
helper_dirs=()  # and their folders
cleanup() {
  [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null || true
  # shellcheck disable=SC2046  # one process id a word
  for pid in "${helper_pids[@]}"; do kill $(ps -o pid= --ppid "$pid") "$pid" 2>/dev/null || true; done
  ((${#helper_dirs[@]} == 0)) || rm -rf "${helper_dirs[@]}"
  [[ -n "${wm_pid:-}" ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n "${server_pid:-}" ]] && kill "$server_pid" 2>/dev/null || true
  [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true
  [[ -n "${run_dir:-}" && -d "$run_dir" ]] && rm -rf "$run_dir" "$run_dir".*
  return 0
}

# Makes an empty runnable folder: a copy of the executable beside the game's content.
make_run_dir() {
  run_dir=$(mktemp -d /tmp/tarnwyld-xvfb-XXXXXX)
  cp "$exe" "$run_dir/tarnwyld"
  cp -r "$(dirname "$exe")/map" "$(dirname "$exe")/monster" "$run_dir/"
}

start_game() {
  game_log="$run_dir.game.log"
  (cd / && exec ${TW_WRAP:-} "$run_dir/tarnwyld" 2>>"$game_log") &
  game_pid=$!
}

# A new player's first steps, from a fresh Xvfb to the figure window: the start window, then a
# role with QQ 12345 and the name 勇者abc, its class 法师 when $1 says so (else the default 战士).
# Screenshots "start" and "create_role" when $2 is "shots". Leaves $figure set and the gift
# message open.
begin_new_role() {
  local class=${1:-战士} shots=${2:-}
  start_xvfb
  make_run_dir
  start_fake_web
  start_game
  wait_window 525 424
  [[ "$shots" == shots ]] && screenshot "$win" start
  click "$win" 262 372                    # 开始游戏
  wait_window 262 274
  create=$win
  [[ "$class" == 法师 ]] && click "$create" 196 124
  click "$create" 144 168                 # QQ号
  type_text "12345"
  click "$create" 144 200                 # 角色名
  type_text "勇者abc"
  [[ "$shots" == shots ]] && screenshot "$create" create_role
  click "$create" 131 249                 # 进入游戏
  wait_window 528 382
  figure=$win
}

# Waits (polling, bounded) until a visible window of the given size exists; sets $win.
wait_window() {
  local want_w=$1 want_h=$2 i id geo
  say "wait for a ${want_w}x${want_h} window"
  for i in $(seq 1 400); do
    for id in $(game_windows); do
      geo=$(geometry_of "$id")
      if [[ "$geo" == "${want_w}x${want_h}" ]]; then
        win=$id
        return 0
      fi
    done
    sleep 0.05
  done
  fail "no window of ${want_w}x${want_h} appeared"
}

# Waits until no visible window of that size is left.
wait_window_gone() {
  local want_w=$1 want_h=$2 i id geo found
  for i in $(seq 1 400); do
    found=0
    for id in $(game_windows); do
      geo=$(geometry_of "$id")
      [[ "$geo" == "${want_w}x${want_h}" ]] && found=1
    done
    [[ $found == 0 ]] && return 0
    sleep 0.05
  done
  fail "the ${want_w}x${want_h} window did not go away"
}

# Left click at window coordinates of window $1.
click() {
  say "click $2,$3 in window $1"
  # Real pointer input through XTEST, as a player's mouse makes it: move, then press and
  # release over whatever window lies there.
  # (No --sync: xdotool then waits a quarter of a minute when the pointer is already there.)
  xdotool mousemove --window "$1" "$2" "$3" || fail "could not move to window $1"
  xdotool mousedown 1 mouseup 1 || fail "could not click"
}

type_text() {
  say "type $1"
  # Bind every character the keyboard lacks to a spare key first. Left to itself xdotool remaps
  # a key for each such character and maps it back at once, which races with the game reading
  # the key on a busy machine.
  local spare=200 keysym
  for keysym in $("$py" -c 'import sys; print(" ".join(sorted({"U%04X" % ord(c) for c in sys.argv[1] if ord(c) > 127})))' "$1"); do
    xmodmap -e "keycode $spare = $keysym $keysym" || fail "xmodmap failed"
    spare=$((spare + 1))
  done
  xdotool type --delay 40 -- "$1"
}

# Screenshots are artifacts for people to look at; a window that is already gone makes none.
screenshot() {
  local id=$1 name=$2
  if xwd -silent -id "$id" >"$shots/$name.xwd" 2>/dev/null; then
    "$py" "$root/tools/xwd2png.py" "$shots/$name.xwd" "$shots/$name.png" || true
  fi
  rm -f "$shots/$name.xwd"
}

# Waits until the INI value (read as UTF-8 from the GBK file) matches; bounded.
wait_ini() {
  local file=$1 section=$2 key=$3 want=$4 i got
  for i in $(seq 1 200); do
    got=$(ini_value "$file" "$section" "$key")
    [[ "$got" == "$want" ]] && return 0
    sleep 0.05
  done
  fail "$file [$section] $key is '$got', want '$want'"
}

ini_value() {
  "$py" - "$1" "$2" "$3" <<'PY'
import sys
path, section, key = sys.argv[1:]
try:
    text = open(path, "rb").read().decode("gbk", "replace")
except OSError:
    sys.exit(0)
current = None
for line in text.splitlines():
    s = line.strip()
    if s.startswith("[") and s.endswith("]"):
        current = s[1:-1]
    elif current == section and "=" in line and line.split("=", 1)[0].strip() == key:
        print(line.split("=", 1)[1].strip())
        break
PY
}

# Waits (bounded) until the game has ended; sets $code to its exit code.
wait_ended() {
  local i
  for i in $(seq 1 200); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$game_pid" 2>/dev/null && fail "the game did not end"
  code=0
  wait "$game_pid" || code=$?
  game_pid=""
}

# Waits until the game has ended well.
wait_exit() {
  wait_ended
  [[ $code == 0 ]] || fail "the game ended with code $code"
}

# Waits until a helper server has written file $1 (its port or display); fails with $2.
wait_written() {
  local i
  for i in $(seq 1 200); do
    [[ -s "$1" ]] && return 0
    sleep 0.05
  done
  fail "$2"
}

# Starts the loopback stand-in for the web and points the game's HTTP client at it.
start_fake_web() {
  web_log="$run_dir.web.log"
  : >"$web_log"
  "$py" "$here/fake_web.py" "$run_dir.port" "$web_log" &
  server_pid=$!
  wait_written "$run_dir.port" "the fake web server did not start"
  export http_proxy="http://127.0.0.1:$(cat "$run_dir.port")"
  export no_proxy=""
}

# A visible window that is not one of the game's five (a message box): sets $box, $box_w and
# $box_h, or is false when there is none.
find_message_box() {
  local id geo
  for id in $(game_windows); do
    geo=$(geometry_of "$id")
    case "$geo" in
      1280x1024 | 525x424 | 262x274 | 528x382 | 951x647 | 775x676 | "") ;;
      *) box=$id; box_w=${geo%x*}; box_h=${geo#*x}; return 0 ;;
    esac
  done
  return 1
}

# Waits (bounded) for a message box; sets $box.
wait_message_box() {
  local i
  say "wait for a message box"
  for i in $(seq 1 400); do
    find_message_box && return 0
    sleep 0.05
  done
  fail "no message box appeared"
}

# Presses OK of the open message box.
close_message_box() {
  wait_message_box
  local shot=${1:-}
  [[ -n "$shot" ]] && screenshot "$box" "$shot"
  click "$box" $((box_w / 2)) $((box_h - 29))
  local i
  for i in $(seq 1 200); do
    xdotool getwindowgeometry "$box" >/dev/null 2>&1 || return 0
    xwininfo -id "$box" 2>/dev/null | grep -q "IsViewable" || return 0
    sleep 0.05
  done
  fail "the message box did not close"
}

# ---- Activation and stacking under a window manager ----

# Starts the named window manager (openbox or metacity) on the display.
start_named_window_manager() {
  case $1 in
    openbox) start_window_manager ;;
    # GSettings from memory: without a session bus, dconf would try to start one.
    metacity) GSETTINGS_BACKEND=memory window_manager="metacity --sm-disable --compositor=none" \
      start_window_manager ;;
    *) fail "no window manager called $1" ;;
  esac
}

# The window the manager stacks on top of all the others (_NET_CLIENT_LIST_STACKING), in
# decimal as xdotool names windows.
top_of_stacking() {
  local list
  list=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p')
  [[ -n "$list" ]] && printf '%d\n' "${list##*, }"
}

focused_window() {
  xdotool getwindowfocus 2>/dev/null || true
}

# Waits until the manager has served every request sent to it so far: it serves them in order,
# the last ones a mark on window $1 that nothing shows (kept off a pager) and its removal.
manager_sync() {
  local change i
  for change in add remove; do
    wmctrl -i -r "$1" -b "$change,skip_pager" || fail "wmctrl could not reach window $1"
    for i in $(seq 1 201); do
      if xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_SKIP_PAGER; then
        [[ $change == add ]] && break
      else
        [[ $change == remove ]] && break
      fi
      sleep 0.05
    done
    ((i <= 200)) || fail "the window manager did not $change a mark on window $1"
  done
}

# The colour of window $1's title bar at ($2, 4) as drawn on the screen: blue (the active
# window's), grey (the others') or the pixel's red, green and blue values.
title_bar_colour() {
  xwd -silent -id "$1" 2>/dev/null | "$py" -c '
import struct, sys
data = sys.stdin.buffer.read()
if len(data) < 100:
    sys.exit(0)
f = struct.unpack(">25I", data[:100])
header, width, height, order, bpp, line, colours = f[0], f[4], f[5], f[7], f[11] // 8, f[12], f[19]
x, y = int(sys.argv[1]), 4
at = header + colours * 12 + y * line + x * bpp
p = data[at:at + bpp]
r, g, b = (p[2], p[1], p[0]) if order == 0 else (p[bpp - 3], p[bpp - 2], p[bpp - 1])
print("blue" if b - r > 50 else "grey" if abs(b - r) < 40 and b > 90 else "%d %d %d" % (r, g, b))
' "$2"
}

# ---- Other desktops: a work area, xfwm4, weston ----

# Announces a work area on the root window, as a desktop's manager does for its panels: x y w h,
# the same on each of four desktops.
set_work_area() {
  xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "$(printf '%s,' "$@" "$@" "$@" "$@" | sed 's/,$//')" ||
    fail "could not set the work area"
}

# Waits until a window manager has announced itself on the root window; $1 is its log.
wait_window_manager() {
  local i
  for i in $(seq 1 400); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
  done
  fail "the window manager did not start: $(cat "$1")"
}

# Starts xfwm4, Xfce's window manager, with a session bus and a settings folder of its own.
start_xfwm4() {
  say "start xfwm4"
  local settings bus=()
  settings=$(mktemp -d)
  helper_dirs+=("$settings")
  mapfile -t bus < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
  ((${#bus[@]} == 2)) || fail "no session bus for xfwm4"
  helper_pids+=("${bus[1]}")
  DBUS_SESSION_BUS_ADDRESS=${bus[0]} XDG_CONFIG_HOME=$settings NO_AT_BRIDGE=1 \
    xfwm4 --compositor=off --sm-client-disable >"$build/xfwm4.log" 2>&1 &
  wm_pid=$!
  wait_window_manager "$build/xfwm4.log"
}

# Starts weston, the reference Wayland compositor, in a window of this X server (its X11
# backend, drawing in software) with an output of $1 x $2 and no panel, on a socket of this
# test's own. Exports WAYLAND_DISPLAY and XDG_RUNTIME_DIR; sets $weston_window, the X window
# that shows the output.
start_weston() {
  say "start weston"
  local dir i
  dir=$(mktemp -d)
  chmod 700 "$dir"
  helper_dirs+=("$dir")
  printf '%s\n' "[core]" "idle-time=0" "[shell]" "panel-position=none" "background-color=0xff203040" \
    "animation=none" "startup-animation=none" "close-animation=none" "focus-animation=none" \
    >"$dir/weston.ini"
  export XDG_RUNTIME_DIR=$dir WAYLAND_DISPLAY=tarnwyld-test
  weston --backend=x11-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --width="$1" --height="$2" \
    --config="$dir/weston.ini" >"$build/weston.log" 2>&1 &
  helper_pids+=($!)
  weston_window=""
  for i in $(seq 1 400); do
    weston_window=$(xwininfo -root -children 2>/dev/null | awk '/"Weston Compositor/ {print $1; exit}' || true)
    [[ -n "$weston_window" && -S "$dir/$WAYLAND_DISPLAY" ]] && return 0
    sleep 0.05
  done
  fail "weston did not start: $(cat "$build/weston.log")"
}

# Waits until the picture of xwd dump $1 shows in weston's output, every pixel but $4 (default
# 0) the same, with its top left at ($2, $3) ("any" for either: anywhere); sets $found to "x y".
# A move the compositor's drag missed is made again by nudging the pointer where it is.
wait_in_weston() {
  local picture=$1 want_x=$2 want_y=$3 allowed=${4:-0} i pointer_x pointer_y
  local at=()
  for i in $(seq 1 200); do
    xwd -silent -id "$weston_window" >"$run_dir.weston.xwd" 2>/dev/null || fail "no picture of weston"
    found=$("$py" "$here/find_picture.py" "$picture" "$run_dir.weston.xwd" "$allowed" || true)
    read -r -a at <<<"$found"
    if ((${#at[@]} == 2)) && [[ $want_x == any || ${at[0]} == "$want_x" ]] &&
      [[ $want_y == any || ${at[1]} == "$want_y" ]]; then
      return 0
    fi
    if ((i % 10 == 0)); then
      read -r pointer_x pointer_y < <(xdotool getmouselocation | sed 's/x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/')
      xdotool mousemove "$((pointer_x + 1))" "$pointer_y" mousemove "$pointer_x" "$pointer_y"
    fi
    sleep 0.05
  done
  "$py" "$root/tools/xwd2png.py" "$run_dir.weston.xwd" "$shots/failure-weston.png" || true
  fail "the picture is at ${found:-nowhere} in weston's output, want $want_x $want_y"
}

# Fails unless every visible window of the game has the class name tarnwyld and an icon.
expect_class_and_icon() {
  local id
  say "check the class name and icon of every window"
  for id in $(game_windows); do
    [[ "$(xprop -id "$id" WM_CLASS)" == 'WM_CLASS(STRING) = "tarnwyld", "tarnwyld"' ]] ||
      fail "window $id: $(xprop -id "$id" WM_CLASS)"
    [[ "$(xprop -id "$id" _NET_WM_ICON)" == *"Icon (64 x 64)"* ]] || fail "window $id has no icon"
  done
}

# A run folder holding a role that exists already, the game started in it and its start button
# pressed: leaves the hall open and its window in $hall.
start_game_into_hall() {
  make_run_dir
  start_fake_web
  write_role
  start_game
  wait_window 525 424
  click "$win" 262 372                    # 开始游戏
  wait_window 951 647
  hall=$win
}

# Writes the save files of a role that exists already, so the start window leads straight to
# the hall: a level 1 warrior on the first map.
write_role() {
  "$py" - "$run_dir" <<'PY'
import sys
files = {
    "csh.tnw": "[初始化]|完成=2333|",
    "js.tnw": "[个人信息]|职业=战士|QQ=12345|角色名=勇者abc|等级=1|[军衔]|阶级=一星少尉|"
              "[地图]|位置=新手村|[属性]|总血量=120|当前血量=120|总魔法=50|当前魔法=50|攻击=15|"
              "防御=15|当前经验=0|[进度]|主线=1|[形象]|当前形象=超级赛亚人|",
    "hb.tnw": "[货币]|金钻=5|银币=100|",
    "jn.tnw": "[当前技能]|技能1=重斩|技能2=格挡|技能3=雷霆一击|技能4=死亡秒杀|",
    "dj.tnw": "[升级所需经验]|1=50|2=150|",
}
for name, text in files.items():
    open(sys.argv[1] + "/" + name, "wb").write(text.replace("|", "\r\n").encode("gbk"))
PY
}
