#!/usr/bin/env bash
# Builds and runs every test: installs the missing Debian packages, then
#   1. the normal build with warnings as errors: unit, kit, runtime, game and real-window
#      (Xvfb) tests;
#   2. the same suites built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the fuzz targets (clang, libFuzzer) for a short fixed budget each.
# Exits non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/tools/ensure-packages.sh"

echo "== Build and test (warnings as errors)"
mkdir -p "$root/build-test"
"$root/tools/build.sh" "$root/build-test" -DTW_WERROR=ON
# The real-window tests run on their own afterwards: they wait on a real X server and a busy
# machine only slows them down.
ctest --test-dir "$root/build-test" --output-on-failure -j"$jobs" -LE xvfb
ctest --test-dir "$root/build-test" --output-on-failure -j2 -L xvfb

echo "== Build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
mkdir -p "$root/build-asan"
"$root/tools/build.sh" "$root/build-asan" -DTW_WERROR=ON -DTW_SANITIZE=ON -DTW_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$root/tools/lsan.supp" \
  ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" -LE xvfb

echo "== Fuzz targets, short runs"
"$root/tools/fuzz.sh" short
