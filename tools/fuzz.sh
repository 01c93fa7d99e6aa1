#!/usr/bin/env bash
# Runs the libFuzzer targets: the INI reader, each picture decoder, a picture set into a box and
# drawn, and text laid out and drawn.
#   tools/fuzz.sh short            a fixed short budget each (part of the test command)
#   tools/fuzz.sh long [runs]      millions of executions each; reports executions and crashes
# Every input has a time limit: one that takes longer fails the run like a crash does. The worst
# bounded picture takes about a second under the sanitizers. Seeds are in fuzz/corpus (the long
# streams are written by fuzz/make_long_stream_seeds.py), dictionaries in fuzz/dict.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-short}
dir="$root/build-fuzz"
mkdir -p "$dir"
"$root/tools/build.sh" "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTW_FUZZ=ON -DTW_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link,address,undefined \
  -- $(cd "$root/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//') >/dev/null
failed=0
pids=()
names=()
for exe in "$dir"/fuzz/*_fuzz; do
  [[ -x "$exe" ]] || continue
  name=$(basename "$exe")
  corpus="$dir/corpus-$name"
  mkdir -p "$corpus"
  seeds=()
  [[ -d "$root/fuzz/corpus/$name" ]] && seeds=("$root/fuzz/corpus/$name")
  if [[ "$mode" == long ]]; then
    args=(-runs="${2:-3000000}")
  else
    args=(-max_total_time=15)
  fi
  # The picture targets get their formats' dictionaries, and room for inputs of up to a megabyte:
  # with the seeds whose streams unpack to a thousand times their size, mutations can make
  # streams of a gigabyte out of that.
  dicts=()
  case "$name" in
    png_fuzz) dicts=(png) ;;
    gif_fuzz) dicts=(gif) ;;
    picture_box_fuzz) dicts=(png gif) ;;
  esac
  if ((${#dicts[@]})); then
    (cd "$root/fuzz/dict" && cat "${dicts[@]/%/.dict}") >"$dir/$name.dict"
    args+=(-dict="$dir/$name.dict")
  fi
  case "$name" in
    png_fuzz | gif_fuzz | jpeg_fuzz | picture_box_fuzz) args+=(-max_len=1048576) ;;
  esac
  (cd "$dir" && "$exe" "${args[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$corpus" "${seeds[@]}" \
    >"$dir/$name.log" 2>&1) &
  pids+=($!)
  names+=("$name")
done
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/$name.log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz $name: $runs executions, no crash"
  else
    echo "fuzz $name: FAILED (see $dir/$name.log)"
    tail -n 30 "$dir/$name.log"
    failed=1
  fi
done
exit $failed
