#!/usr/bin/env bash
# Builds Tarnwyld and starts it: installs the missing Debian packages, builds the runnable
# folder (build/run: the executable beside map/, map/img/ and monster/) and nothing else (no
# tests, no benchmarks), starts the small server that hands out the monster pictures on
# 127.0.0.1, and runs the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/ensure-packages.sh"
mkdir -p "$root/build"
"$root/tools/build.sh" "$root/build" -DTW_TESTS=OFF -DTW_BENCH=OFF -- tarnwyld
python3 "$root/tools/monster-server.py" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
status=0
"$root/build/run/tarnwyld" || status=$?
exit $status
