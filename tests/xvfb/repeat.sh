#!/usr/bin/env bash
# Runs the real-window tests again and again, two at a time, to find rare failures: each run
# gets its own folder for screenshots, and a failing run keeps its log and screenshots in
# $out/fail-N-NAME. Usage: repeat.sh EXE OUT RUNS [TEST...]
set -uo pipefail
exe=$1 out=$2 runs=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
tests=("$@")
((${#tests[@]})) || tests=("$here"/test_*.sh)
mkdir -p "$out"
pass=0 failed=0
for n in $(seq 1 "$runs"); do
  pids=()
  k=0
  for t in "${tests[@]}"; do
    k=$((k + 1))
    name=$(basename "$t" .sh)
    dir="$out/run-$n-$k-$name"
    mkdir -p "$dir"
    (
      echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
      bash "$t" "$exe" "$dir"
    ) >"$dir/log" 2>&1 &
    pids+=("$!:$dir")
  done
  for entry in "${pids[@]}"; do
    if wait "${entry%%:*}"; then
      pass=$((pass + 1))
      rm -rf "${entry#*:}"
    else
      failed=$((failed + 1))
      mv "${entry#*:}" "$out/fail-${entry#*:$out/run-}"
    fi
  done
  echo "run $n: $pass passed, $failed failed (load $(cut -d' ' -f1 /proc/loadavg))"
done
((failed == 0))
