# Shared pieces of the real-window tests: a private Xvfb on a free display, waiting for the
# game's windows by size, pressing at window coordinates through xdotool, screenshots, and
# reading save files. Source it; it expects $exe (the built tarnwyld) and $build (the build dir).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
shots="$build/screenshots"
mkdir -p "$shots"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts Xvfb on the first free display from 90 up and exports DISPLAY.
start_xvfb() {
  local n
  for n in $(seq 90 190); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    local i
    for i in $(seq 1 100); do
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$n"
        trap cleanup EXIT
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$xvfb_pid" 2>/dev/null || true
  done
  fail "no free display for Xvfb"
}

game_pid=""
cleanup() {
  [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null || true
  [[ -n "${server_pid:-}" ]] && kill "$server_pid" 2>/dev/null || true
  [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true
  [[ -n "${run_dir:-}" && -d "$run_dir" ]] && rm -rf "$run_dir"
  return 0
}

# Makes an empty runnable folder: a copy of the executable beside the game's content.
make_run_dir() {
  run_dir=$(mktemp -d /tmp/tarnwyld-xvfb-XXXXXX)
  cp "$exe" "$run_dir/tarnwyld"
  cp -r "$(dirname "$exe")/map" "$(dirname "$exe")/monster" "$run_dir/"
}

start_game() {
  (cd / && exec "$run_dir/tarnwyld") &
  game_pid=$!
}

# Waits (polling, bounded) until a visible window of the given size exists; sets $win.
wait_window() {
  local want_w=$1 want_h=$2 i id geo
  for i in $(seq 1 400); do
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
      geo=$(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ {print $2}' || true)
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
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
      geo=$(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ {print $2}' || true)
      [[ "$geo" == "${want_w}x${want_h}" ]] && found=1
    done
    [[ $found == 0 ]] && return 0
    sleep 0.05
  done
  fail "the ${want_w}x${want_h} window did not go away"
}

# Left click at window coordinates of window $1.
click() {
  xdotool mousemove --window "$1" "$2" "$3" sleep 0.05 mousedown 1 sleep 0.05 mouseup 1
}

type_text() {
  xdotool type --delay 30 "$1"
}

screenshot() {
  local id=$1 name=$2
  xwd -silent -id "$id" >"$shots/$name.xwd" && python3 "$root/tools/xwd2png.py" "$shots/$name.xwd" "$shots/$name.png"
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
  python3 - "$1" "$2" "$3" <<'PY'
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

wait_exit() {
  local i
  for i in $(seq 1 200); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
      local code=0
      wait "$game_pid" || code=$?
      game_pid=""
      [[ $code == 0 ]] || fail "the game ended with code $code"
      return 0
    fi
    sleep 0.05
  done
  fail "the game did not end"
}

# Starts the loopback stand-in for the web and points the game's HTTP client at it.
start_fake_web() {
  web_log="$run_dir.web.log"
  : >"$web_log"
  python3 "$here/fake_web.py" "$run_dir.port" "$web_log" &
  server_pid=$!
  local i
  for i in $(seq 1 200); do
    [[ -s "$run_dir.port" ]] && break
    sleep 0.05
  done
  [[ -s "$run_dir.port" ]] || fail "the fake web server did not start"
  export http_proxy="http://127.0.0.1:$(cat "$run_dir.port")"
  export no_proxy=""
}

# The newest visible window that is not one of the game's five (a message box); sets $box.
wait_message_box() {
  local i id geo
  for i in $(seq 1 400); do
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
      geo=$(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ {print $2}' || true)
      case "$geo" in
        1280x1024 | 525x424 | 262x274 | 528x382 | 951x647 | 775x676 | "") ;;
        *) box=$id; box_w=${geo%x*}; box_h=${geo#*x}; return 0 ;;
      esac
    done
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
