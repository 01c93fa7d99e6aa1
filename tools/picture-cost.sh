#!/usr/bin/env bash
# What each hostile picture costs to show: wall time of one show (Google Benchmark's mean) and
# the peak memory of a process that shows only it.
#   tools/picture-cost.sh [build folder]     (default build-dev, built with the benchmarks)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-dev}
cmake --build "$build" --target picture_bench >/dev/null
bench="$build/bench/picture_bench"
printf '%-28s %12s %14s\n' case "ms per show" "peak MiB"
for name in normal_jpeg lying_progressive_jpeg lying_cmyk_jpeg png_bomb ShowHugeMapFile; do
  out=$(/usr/bin/time -f 'peak %M' "$bench" --benchmark_filter="[/_]$name(/|\$)" \
    --benchmark_format=csv 2>&1)
  ms=$(grep -o '^"[^"]*",[0-9]*,[0-9.e+]*' <<<"$out" | tail -1 | cut -d, -f3)
  kb=$(grep -o 'peak [0-9]*' <<<"$out" | grep -o '[0-9]*')
  printf '%-28s %12.1f %14.1f\n' "$name" "$ms" "$(bc -l <<<"$kb/1024")"
done
