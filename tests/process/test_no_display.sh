#!/usr/bin/env bash
# Without a display the game ends at once with one clear message and exit code -1 (255), and
# writes nothing beside itself; also where it may start no thread besides its own (a process
# limit), since start-up does its work on a few.
set -uo pipefail
exe=$1
run_dir=$(mktemp -d)
trap 'rm -rf "$run_dir"' EXIT
chmod 755 "$run_dir"
cp "$exe" "$run_dir/tarnwyld"

# Root's own processes are not counted against the limit, so that run is made as nobody.
limited=(prlimit --nproc=0)
[[ $(id -u) == 0 ]] && limited=(setpriv --reuid=65534 --regid=65534 --clear-groups "${limited[@]}")

status=0
for how in plain limited; do
  run=()
  [[ $how == limited ]] && run=("${limited[@]}")
  err=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "${run[@]}" "$run_dir/tarnwyld" \
    2>&1 >/dev/null)
  code=$?
  if [[ $code != 255 ]]; then
    echo "FAIL ($how): exit code $code, want 255"; status=1
  elif ! [[ $(printf '%s\n' "$err" | wc -l) == 1 && "$err" == "tarnwyld: cannot open a display"* ]]
  then
    echo "FAIL ($how): stderr was: $err"; status=1
  elif [[ $(ls "$run_dir") != "tarnwyld" ]]; then
    echo "FAIL ($how): files appeared: $(ls "$run_dir")"; status=1
  fi
done
[[ $status == 0 ]] && echo "PASS: no display"
exit $status
