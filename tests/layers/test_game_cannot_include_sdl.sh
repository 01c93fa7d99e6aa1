#!/usr/bin/env bash
# A game file that includes <SDL.h> or <SDL2/SDL.h> does not compile: each probe is built with
# exactly the game library's include path, where SDL's headers are not and the fence's
# stand-ins stop the system's own.
# Usage: test_game_cannot_include_sdl.sh <cmake> <build folder> ...
set -uo pipefail
cmake=$1 build=$2
status=0
for probe in game_sdl_probe game_sdl2_probe; do
  if out=$("$cmake" --build "$build" --target "$probe" 2>&1); then
    echo "FAIL: $probe compiled: a game file reached SDL"
    status=1
  elif ! grep -q "game code does not include SDL" <<<"$out"; then
    echo "FAIL: $probe failed otherwise:"
    echo "$out"
    status=1
  fi
done
((status == 0)) && echo "PASS: SDL is out of the game's reach"
exit $status
