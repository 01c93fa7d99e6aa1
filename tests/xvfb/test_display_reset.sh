#!/usr/bin/env bash
# An X server drops the connections that arrive while it resets (its last client has just left).
# The game gets past a few dropped connections; when the display keeps dropping them it ends with
# one message that says what the display did, and exit code -1.
exe=$1
build=$2
source "$(dirname "$0")/lib.sh"

start_xvfb
make_run_dir
real=${DISPLAY#:}

# Puts a display in front of the real one that drops the first $1 connections; sets $game_display.
dropping_display() {
  rm -f "$run_dir.number"
  "$py" "$here/dropping_display.py" "$real" "$1" "$run_dir.number" &
  server_pid=$!
  wait_written "$run_dir.number" "the dropping display did not start"
  game_display=":$(cat "$run_dir.number")"
}

say "two connections dropped"
dropping_display 2
DISPLAY=$game_display start_game
wait_window 525 424
click "$win" $((525 - 16)) 12              # the title bar's close button
wait_exit
kill "$server_pid"

say "every connection dropped"
dropping_display 100000
: >"$game_log"
DISPLAY=$game_display start_game
wait_ended
[[ $code == 255 ]] || fail "exit code $code, want 255"
[[ $(wc -l <"$game_log") == 1 ]] || fail "more than one message: $(cat "$game_log")"
grep -q "^tarnwyld: cannot open a display: .*the X server at $game_display closed the connection" \
  "$game_log" || fail "the message does not say what the display did: $(cat "$game_log")"
echo "PASS: a display that drops connections"
