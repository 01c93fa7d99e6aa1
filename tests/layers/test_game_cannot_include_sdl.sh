#!/usr/bin/env bash
# A game file that includes <SDL.h> does not compile: the probe is built with exactly the game
# library's include path, and SDL's headers are not on it.
# Usage: test_game_cannot_include_sdl.sh <cmake> <build folder> ...
set -uo pipefail
cmake=$1 build=$2
if out=$("$cmake" --build "$build" --target game_sdl_probe 2>&1); then
  echo "FAIL: a game file including <SDL.h> compiled"
  exit 1
fi
grep -q "SDL.h: No such file" <<<"$out" || { echo "FAIL: the probe failed otherwise:"; echo "$out"; exit 1; }
echo "PASS: <SDL.h> is out of the game's reach"
