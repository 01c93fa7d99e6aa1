#!/usr/bin/env bash
# The pointer moving over a window at a hand's pace keeps the game asleep between the moves: a
# few wake-ups for each move, not a stream of them the game makes for itself.
exe=$1
build=$2
source "$(dirname "$0")/lib.sh"

start_xvfb
make_run_dir
start_game
wait_window 525 424

# Times the game's threads went to sleep and were woken again.
wakeups() {
  cat /proc/"$game_pid"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n + 0}'
}

moves=180
path=()
for i in $(seq 0 $((moves - 1))); do
  path+=(mousemove --window "$win" $((20 + i * 8 % 480)) $((60 + i * 8 / 480 * 90)) sleep 0.016)
done
say "move the pointer $moves times over the start window"
before=$(wakeups)
xdotool "${path[@]}" || fail "could not move the pointer"
after=$(wakeups)
woken=$((after - before))
echo "$woken wake-ups for $moves moves"
# One wake-up for each move; the half more leaves room for exposes and a loaded machine.
((woken <= moves * 3 / 2)) || fail "$woken wake-ups for $moves moves"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended"
echo "PASS: pointer moves keep the game asleep between them"
