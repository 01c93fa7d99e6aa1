#!/usr/bin/env bash
# Without a display the game ends at once with one clear message and exit code -1 (255), and
# writes nothing beside itself.
set -uo pipefail
exe=$1
run_dir=$(mktemp -d)
trap 'rm -rf "$run_dir"' EXIT
cp "$exe" "$run_dir/tarnwyld"
err=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$run_dir/tarnwyld" 2>&1 >/dev/null)
code=$?
[[ $code == 255 ]] || { echo "FAIL: exit code $code, want 255"; exit 1; }
[[ $(printf '%s\n' "$err" | wc -l) == 1 && "$err" == "tarnwyld: cannot open a display"* ]] ||
  { echo "FAIL: stderr was: $err"; exit 1; }
[[ $(ls "$run_dir") == "tarnwyld" ]] || { echo "FAIL: files appeared: $(ls "$run_dir")"; exit 1; }
echo "PASS: no display"
