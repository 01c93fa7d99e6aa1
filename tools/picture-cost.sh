#!/usr/bin/env bash
# What each hostile picture costs to show in the map's box: wall and CPU time of one show
# (Google Benchmark's), the peak memory of a process that shows only it, and for the picture
# bombs (made in memory by the benchmark, which holds their bytes) how far the show itself raised
# the resident peak.
#   tools/picture-cost.sh [build folder]     (default build-dev, built with the benchmarks)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-dev}
cmake --build "$build" --target picture_bench >/dev/null
bench="$build/bench/picture_bench"
printf '%-24s %12s %10s %10s %16s\n' case "ms per show" "CPU ms" "peak MiB" "show's peak MiB"
for name in normal_jpeg lying_progressive_jpeg lying_cmyk_jpeg png_bomb ShowHugeMapFile \
  png_data_after_rows png_compressed_text gif_many_frames gif_megapixel_frames; do
  out=$(/usr/bin/time -f 'peak %M' "$bench" --benchmark_filter="[/_]$name(/|\$)" \
    --benchmark_format=csv 2>&1)
  # The CSV's header names the columns; user counters come after the standard ones.
  read -r ms cpu growth < <(awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) if ($i ~ /peak_growth_MiB/) g = i }
    /^"/ { line = $0 }
    END { split(line, f, ","); print f[3], f[4], (g && f[g] != "" ? f[g] : "-") }' <<<"$out")
  kb=$(grep -o 'peak [0-9]*' <<<"$out" | grep -o '[0-9]*')
  printf '%-24s %12.1f %10.1f %10.1f %16s\n' "$name" "$ms" "$cpu" "$(bc -l <<<"$kb/1024")" "$growth"
done
