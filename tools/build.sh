#!/usr/bin/env bash
# Configures and builds one build folder.
# Usage: tools/build.sh <folder> [cmake options...] [-- targets...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
options=()
while (($#)) && [[ "$1" != "--" ]]; do
  options+=("$1")
  shift
done
[[ "${1:-}" == "--" ]] && shift
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >"$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log"; exit 1; }
# CMAKE_BUILD_PARALLEL_LEVEL, when set, chooses the number of jobs; else every core builds.
cmake --build "$dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
